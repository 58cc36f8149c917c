/*
 * Gives each engine a settings store whose reads and writes go through a properties file shared by
 * path across the process. The constructor resolves the path and takes the shared object from a
 * registry; the setters then pass a write on to the base class unless the window is in the
 * background and the setting describes audio devices. Since another window can change the shared
 * store, rereadEngineSettings brings stored controller devices and the plug-in list back into a
 * running engine.
 */
#include "EngineSettings.h"

#include "engine/model/Engine.h"
#include "engine/model/PluginManager.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/io/SafeParse.h"
#include "engine/io/OutsideText.h"

#include <map>
#include <mutex>

namespace dawsession
{

EngineSettings::EngineSettings (juce::String applicationName)
    : tracktion::engine::PropertyStorage (std::move (applicationName))
{
    // getPropertiesFile dereferences this pointer, so no setting may be read or written through
    // the store before it is set.
    shared = sharedFile (settingsFile());
}

EngineSettings::~EngineSettings()
{
    // The file object outlives this store while another engine holds it; this store's
    // changes still reach the disk now.
    shared->saveIfNeeded();
}

juce::File EngineSettings::settingsFile()
{
    auto dir = tracktion::engine::environmentText ("QUORVEL_ENGINE_SETTINGS_DIR", {}).trim();

    if (dir.isNotEmpty() && juce::File::isAbsolutePath (dir))
    {
        juce::File folder (dir);
        folder.createDirectory();
        return folder.getChildFile ("Settings.xml");
    }

    return getAppPrefsFolder().getChildFile ("Settings.xml");
}

std::shared_ptr<juce::PropertiesFile> EngineSettings::sharedFile (const juce::File& file)
{
    // The registry holds weak references, so the stores own the file object and a path whose last
    // store has gone gets a new one. The lock spans lookup and creation, or two engines starting
    // together could each open the file.
    static std::mutex registryLock;
    static std::map<juce::String, std::weak_ptr<juce::PropertiesFile>> registry;

    std::lock_guard<std::mutex> lock (registryLock);
    auto& slot = registry[file.getFullPathName()];

    if (auto live = slot.lock())
        return live;

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A change reaches the disk with a delay of about two seconds, which is why the destructor
    // saves explicitly.
    options.millisecondsBeforeSaving = 2000;

    // JUCE reads the file itself: one the guarded reader would refuse is kept aside first.
    tracktion::engine::keepAsideIfRefused (file);
    auto fresh = std::make_shared<juce::PropertiesFile> (file, options);
    slot = fresh;
    return fresh;
}

bool EngineSettings::isDeviceSetting (tracktion::engine::SettingID s)
{
    using tracktion::engine::SettingID;
    return s == SettingID::audio_device_setup || s == SettingID::audiosettings
        || s == SettingID::defaultWaveDevice || s == SettingID::defaultWaveInDevice;
}

bool EngineSettings::dropsWrite (tracktion::engine::SettingID s) const
{
    return inBackground.load() && isDeviceSetting (s);
}

void EngineSettings::setXmlProperty (tracktion::engine::SettingID s, const juce::XmlElement& xml)
{
    if (! dropsWrite (s))
        PropertyStorage::setXmlProperty (s, xml);
}

void EngineSettings::setPropertyItem (tracktion::engine::SettingID s, juce::StringRef item, const juce::var& v)
{
    if (! dropsWrite (s))
        PropertyStorage::setPropertyItem (s, item, v);
}

void EngineSettings::setXmlPropertyItem (tracktion::engine::SettingID s, juce::StringRef item, const juce::XmlElement& xml)
{
    if (! dropsWrite (s))
        PropertyStorage::setXmlPropertyItem (s, item, xml);
}

void rereadEngineSettings (tracktion::engine::Engine& engine)
{
    for (auto* surface : engine.getExternalControllerManager().getControllers())
    {
        if (surface == nullptr)
            continue;

        const auto [midiIn, midiOut] = engine.getExternalControllerManager().storedDevicesOf (surface->getName());

        // Devices are set only when they differ, so a surface whose stored devices are unchanged
        // is left alone.
        if (surface->getMidiInputDevice (0) != midiIn)
            surface->setMidiInputDevice (0, midiIn);

        if (surface->getBackChannelDevice (0) != midiOut)
            surface->setBackChannelDevice (0, midiOut);
    }

    auto stored = engine.getPropertyStorage().getXmlProperty (tracktion::engine::SettingID::knownPluginList64);

    if (stored == nullptr)
        return;

    auto& known = engine.getPluginManager().knownPluginList;
    auto current = known.createXml();

    // The lists are compared as XML with attribute order ignored; a current list that yields no
    // XML counts as different.
    if (current == nullptr || ! current->isEquivalentTo (stored.get(), true))
        known.recreateFromXml (*stored);
}

} // namespace dawsession
