// The session's watch of its audio device, on the caller's clock (the session timer's): a device
// whose stream stopped advancing is reopened (its dead input dropped first) and, when three
// reopens do not help, said once; a device its server or driver closed (a JACK server that died
// closes its device without a word) stops the transport and is said, and is then looked for
// again every second and said back when it is.
#include "daw/core/AudioWatch.h"

#include "daw/core/Session.h"
#include "daw/core/TakeCheck.h"
#include "daw/core/export/ExportRun.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/playback/TransportControl.h"

#include <sstream>

namespace dawcore
{
namespace session_audio_watch_detail
{
    /** Looks without progress before a reopen (the next one reopens), reopens before the
        warning, and how long the stream flows before both are armed again. */
    constexpr int stallChecksBeforeReopen = 2, mostReopens = 3;
    constexpr juce::uint32 flowRearmsMs = 10000;
    /** How often a lost output is looked for again. */
    constexpr juce::uint32 lookAgainMs = 1000;
}

namespace audiowatch
{
juce::String outputStoppedNotice (const juce::String& deviceName)
{
    return juce::String::fromUTF8 ("\xe2\x9a\xa0 the audio output stopped")
         + (deviceName.isNotEmpty() ? " (" + deviceName + " went away)" : juce::String())
         + juce::String::fromUTF8 (" \xe2\x80\x94 playback stopped; Quorvel reconnects by itself when it is back");
}

juce::String outputStoppedReadout()
{
    return juce::String::fromUTF8 ("audio output stopped \xe2\x80\x94 reconnecting");
}

juce::String deviceSignature (tracktion::engine::Engine& engine)
{
    auto* device = engine.getDeviceManager().getCurrentAudioDevice();

    if (device == nullptr)
        return {};

    std::ostringstream rate;
    rate << device->getCurrentSampleRate();
    return device->getName() + "@" + juce::String (rate.str()) + (device->isOpen() ? "+" : "-");
}
}

//==============================================================================
void Session::watchAudioStream()
{
    using namespace session_audio_watch_detail;
    auto& watch = audioWatchState;
    auto& devices = engineRef.getDeviceManager();
    auto* device = devices.getCurrentAudioDevice();
    auto* e = edit();

    if (audioWatchRests() || exportRun().running.load() || device == nullptr || ! device->isOpen() || e == nullptr
         || e->getTransport().getCurrentPlaybackContext() == nullptr)
    {
        watch.stallChecks = 0;
        watch.streamTime = -1;
        return;
    }

    // The audio callback advances its count with every block it is called for.
    const juce::int64 t = devices.getNumCallbacks();
    const auto now = hostRef.millisecondCounter();

    if (t == watch.streamTime)
    {
        watch.flowingSince = 0;

        if (watch.stallChecks++ < stallChecksBeforeReopen)
            return;

        watch.stallChecks = 0;

        if (watch.reopenTries < mostReopens)
        {
            ++watch.reopenTries;
            reopenStalledAudio();
        }
        else if (! watch.stallReported)
        {
            watch.stallReported = true;
            hostRef.audioDeviceLine (juce::String::fromUTF8 ("\xe2\x9a\xa0 the audio device is not responding \xe2\x80\x94 playback is silent. "
                                                             "Unplug and reconnect it, or pick a device in ")
                                     + audiowatch::preferencesPlace() + juce::String::fromUTF8 (" \xe2\x96\xb8 Audio"));
        }

        return;
    }

    watch.streamTime = t;
    watch.stallChecks = 0;

    if (watch.flowingSince == 0)
    {
        watch.flowingSince = juce::jmax ((juce::uint32) 1, now);
    }
    else if (now - watch.flowingSince > flowRearmsMs)
    {
        watch.reopenTries = 0;
        watch.stallReported = false;
    }
}

void Session::reopenStalledAudio()
{
    auto& manager = engineRef.getDeviceManager().deviceManager;
    const auto setup = manager.getAudioDeviceSetup();
    const auto input = setup.inputDeviceName;
    juce::String message;

    if (input.isNotEmpty())
    {
        // Playback goes on without the input; the user's choice of it is kept for later.
        // The inputs are closed now: the host opens outputs only when it opens the devices
        // again, and arming a track opens the inputs again.
        dawsession::keepOutputOnly (engineRef);
        inputsOpenedState = false;
        hostRef.inputsDropped();
        message = juce::String::fromUTF8 ("\xe2\x9a\xa0 playback stopped because the audio input (") + input
                + juce::String::fromUTF8 (") stopped delivering sound \xe2\x80\x94 Quorvel now plays without it. "
                                          "If it is a microphone, allow Quorvel in ")
                + audiowatch::microphoneSettings() + "; arming an audio track opens it again";
    }
    else
    {
        manager.closeAudioDevice();
        manager.restartLastAudioDevice();
        message = juce::String::fromUTF8 ("\xe2\x9a\xa0 the audio device (") + setup.outputDeviceName
                + juce::String::fromUTF8 (") stopped responding \xe2\x80\x94 it was reopened and playback goes on");
    }

    audioWatchState.deviceSig = audiowatch::deviceSignature (engineRef);

    if (auto* device = manager.getCurrentAudioDevice())
    {
        audioWatchState.deviceName = device->getName();

        if (auto* e = edit(); e != nullptr && e->getTransport().getCurrentPlaybackContext() == nullptr)
            e->getTransport().ensureContextAllocated (true);

        hostRef.audioDeviceLine (message);
    }
    else
    {
        // Gone: the transport stops, and the output watch looks for the device until it is back.
        audioWatchState.deviceName.clear();
        noteOutputLost (setup.outputDeviceName);
    }
}

//==============================================================================
void Session::watchAudioOutput()
{
    using namespace session_audio_watch_detail;
    auto& watch = audioWatchState;

    // A host behind another, or one whose devices are being opened for the front again,
    // leaves the device to the one in front.
    if (audioWatchRests())
        return;

    if (! watch.outputLost)
    {
        if (engineRef.getDeviceManager().hasLostAudioDevice())
            audioOutputLost();

        return;
    }

    const auto now = hostRef.millisecondCounter();

    if (watch.lostOutputTriedAt != 0 && now - watch.lostOutputTriedAt < lookAgainMs)
        return;

    watch.lostOutputTriedAt = juce::jmax ((juce::uint32) 1, now);
    reconnectLostOutput();
}

void Session::audioOutputLost()
{
    auto& devices = engineRef.getDeviceManager();
    auto* device = devices.getCurrentAudioDevice();
    const auto name = device != nullptr ? device->getName() : audioWatchState.deviceName;

    devices.releaseLostAudioDevice();
    audioWatchState.deviceSig = audiowatch::deviceSignature (engineRef);
    audioWatchState.deviceName.clear();
    noteOutputLost (name);
}

void Session::noteOutputLost (const juce::String& name)
{
    auto& watch = audioWatchState;
    watch.lostOutputName = name;
    watch.outputLost = true;
    watch.lostOutputTriedAt = hostRef.millisecondCounter();
    watch.streamTime = -1;
    watch.stallChecks = 0;

    // The play head stands where the sound stopped; a take keeps what reached the disk and
    // is checked as after any stop.
    if (auto* e = edit(); e != nullptr && (e->getTransport().isPlaying() || e->getTransport().isRecording()))
    {
        const bool wasRecording = e->getTransport().isRecording();
        e->getTransport().stop (false, false);

        if (wasRecording)
            takecheck::stopped (*this, hostRef);
    }

    hostRef.outputNotice (audiowatch::outputStoppedReadout());
    hostRef.audioDeviceLine (audiowatch::outputStoppedNotice (watch.lostOutputName));
}

bool Session::refusesPlay()
{
    if (hostRef.refusesPlay())
        return true;

    // A device opened meanwhile plays, though the watch has not looked yet.
    if (auto* device = engineRef.getDeviceManager().getCurrentAudioDevice();
        ! audioWatchState.outputLost || (device != nullptr && device->isOpen()))
        return false;

    hostRef.status (audiowatch::outputStoppedNotice (audioWatchState.lostOutputName));
    hostRef.outputNotice (audiowatch::outputStoppedReadout());
    return true;
}

bool Session::reconnectLostOutput()
{
    auto& watch = audioWatchState;
    auto& devices = engineRef.getDeviceManager();

    if (! devices.reopenLostAudioDevice())
        return false;

    watch.outputLost = false;
    watch.lostOutputTriedAt = 0;
    watch.reopenTries = 0;
    watch.stallReported = false;
    watch.deviceSig = audiowatch::deviceSignature (engineRef);

    auto* device = devices.getCurrentAudioDevice();
    watch.deviceName = device != nullptr ? device->getName() : watch.lostOutputName;

    if (auto* e = edit(); e != nullptr && e->getNumRendersInProgress() <= 0)
        e->getTransport().ensureContextAllocated (true);

    const auto text = juce::String::fromUTF8 ("audio output is back: ") + watch.deviceName
                    + (device != nullptr ? " @ " + juce::String (device->getCurrentSampleRate() / 1000.0, 1) + " kHz" : juce::String())
                    + juce::String::fromUTF8 (" \xe2\x80\x94 Quorvel reconnected; press Play to go on");
    hostRef.outputNotice ({});
    hostRef.audioDeviceLine (text);
    return true;
}
}

//==============================================================================
// The engine's audio devices changed.
namespace dawcore
{
namespace session_audio_change_detail
{
    /** The device is open, plays, and has an output channel on. */
    bool outputPlays (tracktion::engine::Engine& engine)
    {
        auto* device = engine.getDeviceManager().getCurrentAudioDevice();
        return device != nullptr && device->isOpen() && device->isPlaying() && device->getActiveOutputChannels().countNumberOfSetBits() > 0;
    }
}

void Session::audioDevicesChanged()
{
    auto& watch = audioWatchState;

    // Behind another window, or while the device is being opened for the front again.
    if (audioWatchRests())
        return;

    auto& devices = engineRef.getDeviceManager();

    // A device its server closed under it (it still names itself, with no rate): the output
    // watch takes it from here.
    if (devices.hasLostAudioDevice())
    {
        if (! watch.outputLost)
            audioOutputLost();

        return;
    }

    openNamedInputChannels();

    const auto sig = audiowatch::deviceSignature (engineRef);

    if (sig == watch.deviceSig)
        return;

    const auto previous = watch.deviceSig;
    watch.deviceSig = sig;

    // The engine restarts its graph on any device change: a take running through it is gone.
    bool discarded = false;

    if (auto* e = edit(); takeLookState.seenRunning && e != nullptr && ! e->getTransport().isRecording())
    {
        hostRef.audioFeedNote (juce::String::fromUTF8 (
            "\xe2\x9a\xa0 the audio device changed mid-take \xe2\x80\x94 the recording in progress was DISCARDED "
            "(the engine restarts its graph on any device change). Re-record when the device settles."));
        discarded = true;
    }

    auto* device = devices.getCurrentAudioDevice();

    if (sig.isNotEmpty() && device != nullptr)
    {
        watch.deviceName = device->getName();

        if (session_audio_change_detail::outputPlays (engineRef))
            hostRef.outputNotice ({});

        // A device opened meanwhile (picked in the preferences) ends the look for a lost one.
        if (watch.outputLost && device->isOpen())
        {
            watch.outputLost = false;
            hostRef.outputNotice ({});
        }

        if (! discarded)
            hostRef.status (juce::String::fromUTF8 ("audio \xe2\x86\x92 ") + watch.deviceName + " @ "
                            + juce::String (device->getCurrentSampleRate() / 1000.0, 1) + " kHz"
                            + (previous.isEmpty() ? juce::String::fromUTF8 (" \xe2\x80\x94 sound is back") : juce::String()));
    }
    else if (sig.isEmpty())
    {
        watch.deviceName.clear();
        audioDeviceDead();
    }
}

void Session::audioDeviceDead()
{
    const auto preferences = audiowatch::preferencesPlace();
    hostRef.status (juce::String::fromUTF8 ("\xe2\x9a\xa0 no audio output \xe2\x80\x94 playback is silent; pick a device in ") + preferences);
    hostRef.audioFeedNote (juce::String::fromUTF8 ("\xe2\x9a\xa0 the audio output device stopped \xe2\x80\x94 sound is off "
                                                   "until you pick a device in ")
                           + preferences + juce::String::fromUTF8 (" \xe2\x96\xb8 Audio"));
}

void Session::openNamedInputChannels()
{
    if (auto* e = edit(); e != nullptr && e->getTransport().isRecording())
        return;

    auto& manager = engineRef.getDeviceManager().deviceManager;
    auto setup = manager.getAudioDeviceSetup();

    if (setup.inputDeviceName.isEmpty() || ! setup.inputChannels.isZero() || manager.getCurrentAudioDevice() == nullptr)
        return;

    setup.inputChannels.setRange (0, 64, true);
    setup.useDefaultInputChannels = false;
    const auto error = manager.setAudioDeviceSetup (setup, false);

    if (error.isNotEmpty())
        hostRef.status (juce::String::fromUTF8 ("\xe2\x9a\xa0 the audio input (") + setup.inputDeviceName
                        + ") could not be opened: " + error);
}
}
