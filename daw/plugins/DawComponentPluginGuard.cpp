// The session window's side of the plug-in crash guard: the session's pedal stamped before a
// load and refreshed after every change of hosted plug-ins (daw/core/PluginPedal.h), and the
// notice of plug-ins that lost a file they were reading.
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
    session->pluginPedal().stampBeforeLoad (engine, editFile, alsoLive);
}

void DawComponent::refreshPluginPedal()
{
    syncRackChainNodes();
    session->pluginPedal().refresh (edit.get());

    // The plug-in boxes show their new state once the device-chain view exists to rebuild.
}

void DawComponent::leavePluginGuard()
{
    auto& records = dawguard::g_pluginFilesLost;
    records.erase (std::remove_if (records.begin(), records.end(),
                                   [this] (const dawguard::PluginFilesLost& r) { return r.owner == this; }),
                   records.end());

    session->pluginPedal().leave();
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
