#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** What the watch of the audio device keeps between its looks (Session::audioWatch()):
        the stream's progress and the reopens of a stalled device, and an output that went
        away under the session and is being looked for again. Message thread. */
    struct AudioWatchState
    {
        /** The device's callback count at the last look; -1 while not watching. */
        juce::int64 streamTime = -1;
        /** Looks in a row without progress, and reopens since the stream last flowed 10 s. */
        int stallChecks = 0, reopenTries = 0;
        /** When the stream began to flow again (millisecond counter); 0 while stalled. */
        juce::uint32 flowingSince = 0;
        /** The not-responding warning was said. */
        bool stallReported = false;
        /** The audio output went away (its server or device stopped) and is looked for again:
            the name it had, and when it was last looked for (millisecond counter). */
        bool outputLost = false;
        juce::String lostOutputName;
        juce::uint32 lostOutputTriedAt = 0;
    };

    /** The watch of the session's audio device (daw/core/project/AudioWatch.cpp), ticked by
        the clock of whatever shows the session (the session window's slow block, else the
        session's own clock): a device whose stream stopped advancing is reopened (its dead
        input dropped first) three times, then said once not to respond; a device its server
        or driver closed stops the transport, is said, and is looked for again every second
        until it is back. What shows it hears the device taken (`audioDeviceTaken`), the
        inputs closed (`audioInputsClosed`), the transport's notice (`outputNotice`) and the
        lines (`audioWatchSaid`); a host whose device is not its own now (a window behind
        another) holds the watch (`audioWatchHeld`). Message thread. */
    namespace audiowatch
    {
        /** One look at the stream (`nowMs`: the host's millisecond counter). Nothing counts
            while the watch is held, an export renders, or no device or playback context is
            open. */
        void watchStream (Session&, juce::uint32 nowMs);
        /** One look at the output: a device lost under the session is let go and said lost;
            a lost one is looked for again once a second. */
        void watchOutput (Session&, juce::uint32 nowMs);
        /** The device its server closed: let go, and the output noted lost under its name. */
        void outputLost (Session&, juce::uint32 nowMs);
        /** The output is lost: the transport stops (a take is checked as after any stop),
            and the transport's notice and the line say so. */
        void noteOutputLost (Session&, const juce::String& deviceName, juce::uint32 nowMs);
        /** Opens the lost output again; says so and answers true when it is back. */
        bool reconnect (Session&);
        /** A stalled stream: an input that stopped delivering is dropped (playback goes on
            without it), else the output device is closed and opened again; gone after that,
            the output is noted lost. */
        void reopenStalled (Session&, juce::uint32 nowMs);

        /** The lines the watch says. */
        juce::String stalledText();
        juce::String reopenedText (const juce::String& outputName);
        juce::String inputDroppedText (const juce::String& inputName);
        juce::String outputStoppedNotice (const juce::String& deviceName);
        juce::String outputStoppedReadout();
        juce::String outputBackText (const juce::String& deviceName, double sampleRate);

        /** Where this system's program picks the audio and MIDI devices, and where the
            desktop gives a program the microphone (the texts name them). */
        juce::String preferencesPlace();
        juce::String microphoneSettingsPlace();
    }
}
