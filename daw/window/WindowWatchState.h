#pragma once

#include "engine/model/surfaces/SurfaceKey.h"

#include <juce_core/juce_core.h>

#include <map>

namespace dawwindow
{
    /** What the session timer's watchers keep between ticks: the assistant's work that
        waits (chats, the reference, a rack macro mapping), the audio device's stream and
        the media it plays, the launcher's follow actions and captures, and the control
        surfaces. Message thread only. */
    struct WatchState
    {
        //==============================================================================
        // The assistant's work on the timer
        /** When the last "drain_chat" errand was started (millisecond counter). */
        juce::uint32 lastDrainAt = 0;

        //==============================================================================
        // The audio device's stream
        /** The stream time at the last check; -1 while not watching. */
        juce::int64 streamTime = -1;
        /** Checks in a row without progress, and reopens since the stream last flowed 10 s. */
        int stallChecks = 0, reopenTries = 0;
        /** When the stream began to flow again (millisecond counter); 0 while stalled. */
        juce::uint32 flowingSince = 0;
        /** The not-responding warning was shown. */
        bool stallReported = false;
        /** The window closed its audio devices for another project window in front. */
        bool devicesClosedForBackground = false;
        /** The audio output went away under the window (its server or device stopped) and
            is being looked for again; the name it had, and when it was last looked for
            (millisecond counter). */
        bool outputLost = false;
        juce::String lostOutputName;
        juce::uint32 lostOutputTriedAt = 0;

        //==============================================================================
        // Lost and returning media
        // (The lost and cut-short files the watch saw, and what the look at the missing
        // samples saw, are the session's: daw/core/MediaWatch.h.)

        //==============================================================================
        // The launcher's follow action and capture
        /** When each stem was first seen with no track playing it (high-resolution ms). */

        //==============================================================================
        // Control surfaces
        // The holds, positions sent, lights and notices are the session's
        // (daw/core/SurfaceWiring.h), and so are the faders a hand holds
        // (ridingTracks, daw/core/GainRide.h).
    };
}
