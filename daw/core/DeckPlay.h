#pragma once

#include "daw/session/DawLauncherCapture.h"
#include "daw/session/DawSlotRecording.h"

#include <juce_core/juce_core.h>

#include <map>
#include <utility>
#include <vector>

namespace dawcore
{
    /** The launcher deck as a player, held by the session (`Session::deck`): whether the deck
        owns playback (or waits for its launched pads to sound before it takes it over), where
        the arrangement goes back to when it hands playback back, the capture of what the deck
        plays into the arrangement, the slot takes recorded into pads until they land, and the
        files the pads played.
        What shows the session reads it; the session's deck operations
        (daw/core/SessionDeck.cpp) write it. Message thread. */
    struct DeckPlay
    {
        /** The deck owns playback; `pending` while a quantised launch has not sounded yet (the
            arrangement plays on until it does). */
        bool playback = false, pending = false;
        /** Where the arrangement was when the deck took playback (seconds): the transport goes
            back there when the deck hands playback back, and the arrangement shows its
            playhead there meanwhile. */
        double returnSeconds = 0.0;

        /** The capture of what the deck plays is armed, from this edit beat; the open runs by
            lane and slot, and the finished runs in the order they finished. */
        bool capture = false;
        double captureStartBeat = 0.0;
        std::map<std::pair<juce::String, int>, dawsession::CaptureEvent> captureRuns;
        std::vector<dawsession::CaptureEvent> captureEvents;

        /** The slot takes under way: one record per input pointed at a pad (empty: none), the
            beat the take was asked at and the launch-grid beat it counts from (-1: none), the
            bars it was planned to run (0: until stopped) and the beat it stops by itself at
            (-1: none). */
        std::vector<dawsession::SlotRecordRestore> pendingSlotTakes;
        double slotTakeAskedBeat = -1.0, slotTakeStartBeat = -1.0, slotTakePlannedBars = 0.0;
        double slotRecordStopBeat = -1.0;

        /** The file each channel's pad last played while the deck ran, by channel name: it
            becomes the channel's source for the brain once playback stops
            (daw/core/DeckWatch.h). */
        std::map<juce::String, juce::String> playedSources;
    };
}
