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
        // The audio device
        // (What the watch of its stream and its output keeps is the session's:
        // daw/core/AudioWatch.h.)
        // Whether the devices were closed for another project window in front is the
        // session's (AudioWatchState::closedForBackground): devicesClosedForBackground.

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
