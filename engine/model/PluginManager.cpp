/*
 * Turns stored plug-in trees into live plug-ins by looking up their type name in a per-engine
 * registry, and keeps the list of scanned plug-ins in the settings. The constructor fills the
 * registry and restores the list; later changes to the list arrive through the change listener and
 * are written out. Hosted formats are made separately, on first use. The child-process entry
 * points are static and need no manager.
 */
#include "PluginManager.h"
#include "Engine.h"
#include "PluginIdentifiers.h"
#include "PluginScanChild.h"
#include "PluginScanner.h"
#include "../plugins/AuxReturnPlugin.h"
#include "../plugins/AuxSendPlugin.h"
#include "../plugins/FourOscPlugin.h"

#include "../plugins/ExternalPlugin.h"
#include "../plugins/LevelMeterPlugin.h"
#include "../plugins/LowPassPlugin.h"
#include "../plugins/PlaceholderPlugin.h"
#include "../plugins/SamplerPlugin.h"
#include "../plugins/VCAPlugin.h"
#include "../plugins/VolumeAndPanPlugin.h"
#include "racks/RackInstance.h"

namespace tracktion::engine
{

PluginManager::PluginManager (Engine& e) : engine (e)
{
    createBuiltInType<VolumeAndPanPlugin>();
    createBuiltInType<LevelMeterPlugin>();
    createBuiltInType<AuxSendPlugin>();
    createBuiltInType<AuxReturnPlugin>();
    createBuiltInType<VCAPlugin>();
    createBuiltInType<LowPassPlugin>();
    createBuiltInType<RackInstance>();
    createBuiltInType<SamplerPlugin>();
    createBuiltInType<FourOscPlugin>();

    createBuiltInType<ExternalPlugin>();

    if (auto xml = engine.getPropertyStorage().getXmlProperty (SettingID::knownPluginList64))
        knownPluginList.recreateFromXml (*xml);

    // The list takes ownership of the scanner, so its raw pointer is captured before the move; the
    // hook is valid only while the list keeps this scanner.
    auto scanner = std::make_unique<PluginScanner> (*this);
    scanAbortHook = [s = scanner.get()] { s->abort(); };
    knownPluginList.setCustomScanner (std::move (scanner));

    // Listening starts after the restore, so loading the stored list does not write it straight
    // back.
    knownPluginList.addChangeListener (this);
}

PluginManager::~PluginManager()
{
    knownPluginList.removeChangeListener (this);
}

void PluginManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The scan only fills the list; the list keeps itself in the settings.
    if (auto xml = knownPluginList.createXml())
        engine.getPropertyStorage().setXmlProperty (SettingID::knownPluginList64, *xml);
}

void PluginManager::addBuiltInType (std::unique_ptr<BuiltInType> t)
{
    if (t == nullptr)
        return;
    // Erasing first keeps type names unique, so findBuiltInType can stop at its first match. It
    // also destroys the old entry: hold no BuiltInType pointer across a registration.
    std::erase_if (builtInTypes, [&t] (auto& existing) { return existing->type == t->type; });
    builtInTypes.push_back (std::move (t));
}

juce::StringArray PluginManager::getBuiltInTypeNames() const
{
    juce::StringArray names;
    for (auto& t : builtInTypes)
        names.add (t->type);
    return names;
}

PluginManager::BuiltInType* PluginManager::findBuiltInType (const juce::String& type) const
{
    for (auto& t : builtInTypes)
        if (t->type == type)
            return t.get();
    return nullptr;
}

Plugin::Ptr PluginManager::createPlugin (Edit& edit, const juce::ValueTree& v, bool isNew)
{
    // A missing type property reads as an empty name, which takes the same lookup and fallback as
    // an unknown one.
    auto type = v[IDs::type].toString();
    if (auto* builtIn = findBuiltInType (type))
        return builtIn->create (PluginCreationInfo (edit, v, isNew));

    return new PlaceholderPlugin (PluginCreationInfo (edit, v, isNew));
}

juce::AudioPluginFormatManager& PluginManager::formats() const
{
    // Concurrent first callers wait here until the formats are added, and no later call adds them
    // twice.
    std::call_once (formatsMade, [this] { pluginFormatManager.addDefaultFormats(); });
    return pluginFormatManager;
}

juce::AudioPluginFormat* PluginManager::findFormat (const juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    // The match is exact, case included: "vst3" does not find "VST3".
    for (auto* f : formats.getFormats())
        if (f->getName() == name)
            return f;
    return nullptr;
}

bool PluginManager::isChildProcessPluginScan (const juce::String& commandLine)
{
    return pluginscan::isChildCommandLine (commandLine);
}

bool PluginManager::startChildProcessPluginScan (const juce::String& commandLine)
{
    return pluginscan::startChild (commandLine);
}

} // namespace tracktion::engine
