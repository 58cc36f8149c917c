// The sessions' plug-in scans: each made on first use over the engine's known list and
// formats, with its pedal in the user's cache folder and the engine's abort hook for a cancel,
// and stopped as its session ends; the scan window shows it, and plugin.scan starts it when
// the host has no scanner window.
#include "daw/core/PluginScan.h"
#include "daw/core/Session.h"

#include "daw/app/SettingsPaths.h"

#include "engine/model/Engine.h"
#include "engine/model/PluginManager.h"

namespace dawcore
{
juce::String PluginScan::alreadyRunningText()
{
    return "a plug-in scan is already running - plugin_scan.scanning says when it ends";
}

juce::String PluginScan::nothingToScanText()
{
    return "nothing to scan: AudioUnits and VST3 are both off in Preferences > Plug-ins";
}

juce::File PluginScan::sessionPedalFile()
{
    auto folder = dawpaths::cachesFolder();
    folder.createDirectory();
    return folder.getChildFile ("pelvaron_pluginscan.txt");
}

namespace pluginscan
{
PluginScan& of (Session& session)
{
    auto& held = session.pluginScanSlot();

    if (held == nullptr)
    {
        auto& manager = session.engine().getPluginManager();
        held = std::make_unique<PluginScan> (manager.formats(), manager.knownPluginList, PluginScan::sessionPedalFile());
        held->onCancel = [&manager]
        {
            if (manager.scanAbortHook != nullptr)
                manager.scanAbortHook();
        };
    }

    return *held;
}

juce::String start (Session& session, bool deep)
{
    auto& scan = of (session);

    if (scan.isScanning())
        return PluginScan::alreadyRunningText();

    if (! scan.start (deep))
        return PluginScan::nothingToScanText();

    return {};
}

void release (Session& session)
{
    // Out of the session first: the scan's end may ask for nothing of the session again.
    auto scan = std::move (session.pluginScanSlot());
    scan.reset();
}
}
}
