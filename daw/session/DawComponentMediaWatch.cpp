// The session timer's watchers of the audio device and the media a session plays: the watch
// of a device whose stream stopped advancing is the session's (daw/core/project/AudioWatch.cpp);
// after the session's look at the audio files that can no longer be read
// (daw/core/SessionMediaWatch.cpp), plug-ins that lost their own files are named; the
// samplers' look at their missing samples is the session's (watchMissingSamples).
#include "daw/window/DawComponent.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/app/CrashReporter.h"
#include "daw/app/LostFileMapGuard.h"
#include "daw/core/project/AudioWatch.h"
#include "daw/plugins/PluginFilesLost.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/plugins/PluginLostFiles.h"
#include "daw/session/DawHealing.h"

#include "engine/io/OutsideText.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/plugins/ExternalPlugin.h"

#include <cstring>

namespace te = tracktion::engine;

//==============================================================================
void DawComponent::watchAudioStream()
{
    dawcore::audiowatch::watchStream (*session, nowMs());
}

void DawComponent::reopenStalledAudio()
{
    dawcore::audiowatch::reopenStalled (*session, nowMs());
}

void DawComponent::reportAudioDeviceStalled()
{
    audioWatchSaid (dawcore::audiowatch::stalledText());
}

//==============================================================================
void DawComponent::showWatchNotice (const juce::String& text)
{
    sayStatus (text);

    if (engineerPanel != nullptr)
        engineerPanel->midTurnStatus (text);

    repaint();
}

void DawComponent::watchLostAudio()
{
    session->watchLostAudio();

    // Plug-ins that read a file whose data went away.
    const auto count = dawguard::g_foreignLostMapReads.load (std::memory_order_relaxed);

    if (count != lostReadsSeen)
    {
        lostReadsSeen = count;
        dawsession::drainLostMapReads();
        const auto active = tracktion::engine::textFromOutsideUtf8 (crashreport::g_activePlugins, ::strnlen (crashreport::g_activePlugins, sizeof (crashreport::g_activePlugins)));
        bool handled = false;

        for (const auto& seen : dawsession::g_lostMapReadsSeen)
        {
            if (seen.seq <= lostReadSeqHandled)
                continue;

            lostReadSeqHandled = seen.seq;
            handled = true;

            if (edit == nullptr)
                continue;

            const auto who = dawsession::whoLostFiles (*edit, seen);

            if (who.elsewhere)
                continue;

            const auto lost = dawsession::lostFilesText (seen, who);

            for (auto& found : who.plugins)
                dawguard::noteFilesLost (this, found.plugin, found.plugin->getAudioPluginInstance(), lost, ! who.identified,
                                         found.plugin->getInstanceSerial());

            showNotice (dawsession::lostFilesNotice (seen, who, active));
        }

        if (! handled)
            showNotice (dawsession::lostFilesNotice ({}, {}, active));

        markSnapshotOwed (false);
    }

    if (dawguard::g_pluginFilesLost.empty())
        return;

    // A record lives while its plug-in instance stays in this window's edit.
    std::vector<dawsession::HostedExternal> hosted;
    if (edit != nullptr)
        hosted = dawsession::hostedExternals (*edit);

    auto& records = dawguard::g_pluginFilesLost;
    const auto before = records.size();

    records.erase (std::remove_if (records.begin(), records.end(), [&] (const dawguard::PluginFilesLost& r)
    {
        if (r.owner != this)
            return false;

        for (auto& h : hosted)
            if (h.plugin == r.plugin && h.plugin->getAudioPluginInstance() == r.instance
                 && (r.instanceSerial == 0 || h.plugin->getInstanceSerial() == r.instanceSerial))
                return false;

        return true;
    }), records.end());

    if (records.size() != before)
        markSnapshotOwed (false);
}

//==============================================================================
void DawComponent::watchMissingSamples()
{
    session->watchMissingSamples (foregroundProcess != nullptr ? foregroundProcess() : juce::Process::isForegroundProcess());
}
