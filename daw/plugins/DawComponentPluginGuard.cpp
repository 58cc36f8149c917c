// The session window's side of the plug-in crash guard: the pedal stamped before a load and
// refreshed after every change of hosted plug-ins, and the timer's watch for plug-ins that
// lost a file they were reading.
#include "daw/window/DawComponent.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/app/CrashReporter.h"
#include "daw/plugins/PluginFilesLost.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/plugins/PluginLostFiles.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawHealing.h"
#include "engine/plugins/ExternalPlugin.h"

namespace dawcomponent_guard_detail
{
    /** How long the same notice stays quiet after it was shown. */
    constexpr juce::uint32 noticeQuietMs = 30000;
    /** The band at the window's top the notice line is painted in. */
    constexpr int noticeBandHeight = 38;
}

void DawComponent::stampPluginPedalBeforeLoad (const juce::File& editFile, juce::StringArray alsoLive)
{
    auto names = dawsession::hostedPluginNamesInEditFile (engine, editFile);

    // Quarantined plug-ins will not load: a crash during the load is not theirs.
    if (auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&engine.getEngineBehaviour()))
        for (auto& name : behaviour->quarantined)
            names.removeString (name, true);

    for (auto& name : alsoLive)
        if (! names.contains (name))
            names.add (name);

    if (names.isEmpty())
        return;

    dawguard::g_livePluginRegistry.set (pedalKey, names);
    dawguard::g_livePluginRegistry.flush (dawguard::defaultPaths());

    if (dawguard::g_preloadStampObserver)
        dawguard::g_preloadStampObserver (names);
}

void DawComponent::refreshPluginPedal()
{
    syncRackChainNodes();

    // The pedal names what is live now: a crash inside a hosted plug-in is pinned on it.
    dawguard::g_livePluginRegistry.set (pedalKey, edit != nullptr ? dawsession::hostedExternalPluginNames (*edit)
                                                                   : juce::StringArray());
    dawguard::setActivePlugins (dawguard::g_livePluginRegistry.flush (dawguard::defaultPaths()));

    // The plug-in boxes show their new state once the device-chain view exists to rebuild.
}

void DawComponent::leavePluginGuard()
{
    auto& records = dawguard::g_pluginFilesLost;
    records.erase (std::remove_if (records.begin(), records.end(),
                                   [this] (const dawguard::PluginFilesLost& r) { return r.owner == this; }),
                   records.end());

    dawguard::g_livePluginRegistry.remove (pedalKey);
    dawguard::setActivePlugins (dawguard::g_livePluginRegistry.flush (dawguard::defaultPaths()));
}

void DawComponent::showNotice (const juce::String& text)
{
    using namespace dawcomponent_guard_detail;
    const auto now = juce::Time::getMillisecondCounter();

    if (auto shown = lostNoticeShownAt.find (text); shown != lostNoticeShownAt.end() && now - shown->second < noticeQuietMs)
        return;

    lostNoticeShownAt[text] = now;
    noticeText = text;
    noticeAt = now;
    repaint (0, 0, getWidth(), noticeBandHeight);

    if (engineerPanel != nullptr)
        engineerPanel->midTurnStatus (text);
}
