// The session timer's watchers of the audio device and the media a session plays: a device
// whose stream stopped advancing is reopened (its dead input dropped first) and, when that
// does not help, reported once; after the session's look at the audio files that can no
// longer be read (daw/core/SessionMediaWatch.cpp), plug-ins that lost their own files are
// named; the samplers' look at their missing samples is the session's (watchMissingSamples).
#include "daw/window/DawComponent.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/app/CrashReporter.h"
#include "daw/app/LostFileMapGuard.h"
#include "daw/plugins/PluginFilesLost.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/plugins/PluginLostFiles.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/window/WindowTexts.h"

#include "engine/devices/DeviceManager.h"
#include "engine/io/OutsideText.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/playback/TransportControl.h"

#include <cstring>

namespace te = tracktion::engine;

namespace media_watch_detail
{
    constexpr int stallChecksBeforeReopen = 2, mostReopens = 3;
    constexpr juce::uint32 flowRearmsMs = 10000;
}

//==============================================================================
void DawComponent::watchAudioStream()
{
    using namespace media_watch_detail;
    auto& devices = engine.getDeviceManager();
    auto* device = devices.getCurrentAudioDevice();

    if (devicesClosedForBackground || backgrounded || exportRunning.load() || device == nullptr || ! device->isOpen()
         || edit == nullptr || edit->getTransport().getCurrentPlaybackContext() == nullptr)
    {
        stallChecks = 0;
        streamTime = -1;
        return;
    }

    // The audio callback advances its count with every block it is called for.
    const juce::int64 t = devices.getNumCallbacks();
    const auto now = nowMs();

    if (t == streamTime)
    {
        flowingSince = 0;

        if (stallChecks++ < stallChecksBeforeReopen)
            return;

        stallChecks = 0;

        if (reopenTries < mostReopens)
        {
            ++reopenTries;
            reopenStalledAudio();
        }
        else if (! stallReported)
        {
            stallReported = true;
            reportAudioDeviceStalled();
        }

        return;
    }

    streamTime = t;
    stallChecks = 0;

    if (flowingSince == 0)
    {
        flowingSince = juce::jmax ((juce::uint32) 1, now);
    }
    else if (now - flowingSince > flowRearmsMs)
    {
        reopenTries = 0;
        stallReported = false;
    }
}

void DawComponent::reopenStalledAudio()
{
    auto& manager = engine.getDeviceManager().deviceManager;
    const auto setup = manager.getAudioDeviceSetup();
    const auto input = setup.inputDeviceName;
    juce::String message;

    if (input.isNotEmpty())
    {
        // Playback goes on without the input; the user's choice of it is kept for later.
        // The inputs are closed now: a window coming back to the front opens outputs only,
        // and arming a track opens the inputs again.
        dawsession::keepOutputOnly (engine);
        inputsOpened = false;
        message = juce::String::fromUTF8 ("\xe2\x9a\xa0 playback stopped because the audio input (") + input
                + juce::String::fromUTF8 (") stopped delivering sound \xe2\x80\x94 Quorvel now plays without it. "
                                          "If it is a microphone, allow Quorvel in ")
                + windowtexts::microphoneSettings() + "; arming an audio track opens it again";
    }
    else
    {
        manager.closeAudioDevice();
        manager.restartLastAudioDevice();
        message = juce::String::fromUTF8 ("\xe2\x9a\xa0 the audio device (") + setup.outputDeviceName
                + juce::String::fromUTF8 (") stopped responding \xe2\x80\x94 it was reopened and playback goes on");
    }

    audioDeviceSig = currentAudioDevSig();

    if (auto* device = manager.getCurrentAudioDevice())
    {
        audioDeviceName = device->getName();

        if (edit != nullptr && edit->getTransport().getCurrentPlaybackContext() == nullptr)
            edit->getTransport().ensureContextAllocated (true);

        sayStatus (message);

        if (engineerPanel != nullptr)
            engineerPanel->append (message);
    }
    else
    {
        // Gone: the transport stops, and the output watch looks for the device until it is back.
        audioDeviceName.clear();
        noteOutputLost (setup.outputDeviceName);
    }
}

void DawComponent::reportAudioDeviceStalled()
{
    const auto text = juce::String::fromUTF8 ("\xe2\x9a\xa0 the audio device is not responding \xe2\x80\x94 playback is silent. "
                                              "Unplug and reconnect it, or pick a device in ")
                    + windowtexts::preferences() + juce::String::fromUTF8 (" \xe2\x96\xb8 Audio");
    sayStatus (text);

    if (engineerPanel != nullptr)
        engineerPanel->append (text);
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
