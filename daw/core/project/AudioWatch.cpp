// The watch of the session's audio device: a stream that stopped advancing reopened (its
// dead input dropped first) and, when that does not help, said once; an output its server
// or driver closed let go, said, and looked for again every second until it is back.
#include "daw/core/project/AudioWatch.h"

#include "daw/core/Session.h"
#include "daw/core/SessionHost.h"
#include "daw/core/TakeCheck.h"
#include "daw/core/export/ExportRun.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace audio_watch_detail
{
    constexpr int stallChecksBeforeReopen = 2, mostReopens = 3;
    constexpr juce::uint32 flowRearmsMs = 10000;
    /** How often a lost output is looked for again. */
    constexpr juce::uint32 lookAgainMs = 1000;

    juce::String dash()     { return juce::String::fromUTF8 (" \xe2\x80\x94 "); }
    juce::String warning()  { return juce::String::fromUTF8 ("\xe2\x9a\xa0 "); }
}

namespace dawcore::audiowatch
{
juce::String preferencesPlace()         { return "Preferences (Ctrl+,)"; }
juce::String microphoneSettingsPlace()  { return juce::String::fromUTF8 ("Settings \xe2\x96\xb8 Privacy \xe2\x96\xb8 Microphone"); }

juce::String stalledText()
{
    using namespace audio_watch_detail;
    return warning() + "the audio device is not responding" + dash() + "playback is silent. Unplug and reconnect it, or pick a device in "
         + preferencesPlace() + juce::String::fromUTF8 (" \xe2\x96\xb8 Audio");
}

juce::String reopenedText (const juce::String& outputName)
{
    using namespace audio_watch_detail;
    return warning() + "the audio device (" + outputName + ") stopped responding" + dash() + "it was reopened and playback goes on";
}

juce::String inputDroppedText (const juce::String& inputName)
{
    using namespace audio_watch_detail;
    return warning() + "playback stopped because the audio input (" + inputName + ") stopped delivering sound" + dash()
         + "Quorvel now plays without it. If it is a microphone, allow Quorvel in " + microphoneSettingsPlace()
         + "; arming an audio track opens it again";
}

juce::String outputStoppedNotice (const juce::String& deviceName)
{
    using namespace audio_watch_detail;
    return warning() + "the audio output stopped" + (deviceName.isNotEmpty() ? " (" + deviceName + " went away)" : juce::String())
         + dash() + "playback stopped; Quorvel reconnects by itself when it is back";
}

juce::String outputStoppedReadout()
{
    return juce::String::fromUTF8 ("audio output stopped \xe2\x80\x94 reconnecting");
}

juce::String outputBackText (const juce::String& deviceName, double sampleRate)
{
    return "audio output is back: " + deviceName + (sampleRate > 0.0 ? " @ " + juce::String (sampleRate / 1000.0, 1) + " kHz" : juce::String())
         + audio_watch_detail::dash() + "Quorvel reconnected; press Play to go on";
}

//==============================================================================
void watchStream (Session& session, juce::uint32 now)
{
    using namespace audio_watch_detail;
    auto& host = session.host();
    auto& w = session.audioWatch();
    auto& devices = session.engine().getDeviceManager();
    auto* device = devices.getCurrentAudioDevice();
    auto* edit = session.edit();

    if (host.audioWatchHeld() || host.exportRendering() || session.exportRun().inProgress() || device == nullptr || ! device->isOpen()
         || edit == nullptr || edit->getTransport().getCurrentPlaybackContext() == nullptr)
    {
        w.stallChecks = 0;
        w.streamTime = -1;
        return;
    }

    // The audio callback advances its count with every block it is called for.
    const juce::int64 t = devices.getNumCallbacks();

    if (t == w.streamTime)
    {
        w.flowingSince = 0;

        if (w.stallChecks++ < stallChecksBeforeReopen)
            return;

        w.stallChecks = 0;

        if (w.reopenTries < mostReopens)
        {
            ++w.reopenTries;
            reopenStalled (session, now);
        }
        else if (! w.stallReported)
        {
            w.stallReported = true;
            host.audioWatchSaid (stalledText());
        }

        return;
    }

    w.streamTime = t;
    w.stallChecks = 0;

    if (w.flowingSince == 0)
    {
        w.flowingSince = juce::jmax ((juce::uint32) 1, now);
    }
    else if (now - w.flowingSince > flowRearmsMs)
    {
        w.reopenTries = 0;
        w.stallReported = false;
    }
}

void reopenStalled (Session& session, juce::uint32 now)
{
    auto& host = session.host();
    auto& manager = session.engine().getDeviceManager().deviceManager;
    const auto setup = manager.getAudioDeviceSetup();
    const auto input = setup.inputDeviceName;
    juce::String message;

    if (input.isNotEmpty())
    {
        // Playback goes on without the input; the user's choice of it is kept for later.
        // The inputs are closed now: a window coming back to the front opens outputs only,
        // and arming a track opens the inputs again.
        dawsession::keepOutputOnly (session.engine());
        host.audioInputsClosed();
        message = inputDroppedText (input);
    }
    else
    {
        manager.closeAudioDevice();
        manager.restartLastAudioDevice();
        message = reopenedText (setup.outputDeviceName);
    }

    if (auto* device = manager.getCurrentAudioDevice())
    {
        host.audioDeviceTaken (device->getName());

        if (auto* edit = session.edit(); edit != nullptr && edit->getTransport().getCurrentPlaybackContext() == nullptr)
            edit->getTransport().ensureContextAllocated (true);

        host.audioWatchSaid (message);
    }
    else
    {
        // Gone: the transport stops, and the output watch looks for the device until it is back.
        host.audioDeviceTaken ({});
        noteOutputLost (session, setup.outputDeviceName, now);
    }
}

//==============================================================================
void watchOutput (Session& session, juce::uint32 now)
{
    using namespace audio_watch_detail;

    // A host behind another, or one whose devices are being opened for the front again,
    // leaves the device to the one in front.
    if (session.host().audioWatchHeld())
        return;

    auto& w = session.audioWatch();

    if (! w.outputLost)
    {
        if (session.engine().getDeviceManager().hasLostAudioDevice())
            outputLost (session, now);

        return;
    }

    if (w.lostOutputTriedAt != 0 && now - w.lostOutputTriedAt < lookAgainMs)
        return;

    w.lostOutputTriedAt = juce::jmax ((juce::uint32) 1, now);
    reconnect (session);
}

void outputLost (Session& session, juce::uint32 now)
{
    auto& devices = session.engine().getDeviceManager();
    auto* device = devices.getCurrentAudioDevice();
    const auto name = device != nullptr ? device->getName() : session.host().audioDeviceShown();

    devices.releaseLostAudioDevice();
    session.host().audioDeviceTaken ({});
    noteOutputLost (session, name, now);
}

void noteOutputLost (Session& session, const juce::String& name, juce::uint32 now)
{
    auto& host = session.host();
    auto& w = session.audioWatch();
    w.lostOutputName = name;
    w.outputLost = true;
    w.lostOutputTriedAt = now;
    w.streamTime = -1;
    w.stallChecks = 0;

    // The play head stands where the sound stopped; a take keeps what reached the disk and
    // is checked as after any stop.
    if (auto* edit = session.edit(); edit != nullptr && (edit->getTransport().isPlaying() || edit->getTransport().isRecording()))
    {
        const bool wasRecording = edit->getTransport().isRecording();
        edit->getTransport().stop (false, false);

        if (wasRecording)
            takecheck::stopped (session, host);
    }

    host.outputNotice (outputStoppedReadout());
    host.audioWatchSaid (outputStoppedNotice (w.lostOutputName));
}

bool reconnect (Session& session)
{
    auto& host = session.host();
    auto& w = session.audioWatch();
    auto& devices = session.engine().getDeviceManager();

    if (! devices.reopenLostAudioDevice())
        return false;

    w.outputLost = false;
    w.lostOutputTriedAt = 0;
    w.reopenTries = 0;
    w.stallReported = false;

    auto* device = devices.getCurrentAudioDevice();
    const auto name = device != nullptr ? device->getName() : w.lostOutputName;
    host.audioDeviceTaken (name);

    if (auto* edit = session.edit(); edit != nullptr && edit->getNumRendersInProgress() <= 0)
        edit->getTransport().ensureContextAllocated (true);

    host.outputNotice ({});
    host.audioWatchSaid (outputBackText (name, device != nullptr ? device->getCurrentSampleRate() : 0.0));
    return true;
}
}
