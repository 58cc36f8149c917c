#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Engine; }

namespace dawcore
{
    /** What the watch of the session's audio device keeps between its looks
        (Session::watchAudioStream, Session::watchAudioOutput): the device's stream, the output
        that went away and is looked for, and the device as last known. Message thread. */
    struct AudioWatchState
    {
        /** The stream time (the engine's callback count) at the last look; -1 while not watching. */
        juce::int64 streamTime = -1;
        /** Looks in a row without progress, and reopens since the stream last flowed ten seconds. */
        int stallChecks = 0, reopenTries = 0;
        /** When the stream began to flow again (millisecond counter); 0 while stalled. */
        juce::uint32 flowingSince = 0;
        /** The not-responding warning was said. */
        bool stallReported = false;
        /** The audio output went away under the session (its server or device stopped) and is
            being looked for again; the name it had, and when it was last looked for
            (millisecond counter). */
        bool outputLost = false;
        juce::String lostOutputName;
        juce::uint32 lostOutputTriedAt = 0;
        /** The audio device as last known: its signature (audiowatch::deviceSignature) and its
            name (empty while none is open). */
        juce::String deviceSig, deviceName;
        /** The session closed its devices as it went behind another project's session
            (foreground::leave): its watch rests until it is in front again. */
        bool closedForBackground = false;
    };

    /** The words of the audio device's watch, and the device's signature. */
    namespace audiowatch
    {
        /** Where the audio and MIDI devices are picked. */
        inline juce::String preferencesPlace()    { return "Preferences (Ctrl+,)"; }
        /** Where the desktop's settings give a program the microphone. */
        inline juce::String microphoneSettings()  { return juce::String::fromUTF8 ("Settings \xe2\x96\xb8 Privacy \xe2\x96\xb8 Microphone"); }

        /** The status line's notice when the output went away (the device named when known)
            and is being looked for again. */
        juce::String outputStoppedNotice (const juce::String& deviceName);
        /** The transport readout's shorter form of outputStoppedNotice. */
        juce::String outputStoppedReadout();

        /** The open audio device as "<name>@<rate><+ open | - closed>"; empty when there is none. */
        juce::String deviceSignature (tracktion::engine::Engine&);
    }
}
