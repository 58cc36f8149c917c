#pragma once

#include "daw/core/ClipSelection.h"
#include "daw/core/TimeOps.h"

#include <algorithm>

namespace tracktion::engine { class AudioTrack; class Edit; }

namespace dawcore
{
    /** A time range picked over a range of the arrangement's lanes (the rows as the
        arrangement shows them, then the returns; -1 for none). */
    struct TimeSelection
    {
        bool active = false;
        double start = 0.0, end = 0.0;
        int firstLane = -1, lastLane = -1;

        /** Counts only while active and longer than 1 ms (a range set to exactly 1 ms may be
            stored a hair longer). */
        bool isLive() const noexcept   { return active && end - start > 0.001 + 1.0e-9; }
    };

    /** The arrangement's time selection, its clip selection and its time clipboard, held by
        the session (`Session::arrangeSelection`): the arrangement view reads and writes the
        same state for its gestures and shows a change a command made when the host hears
        `arrangeSelectionChanged` (the clips: `clipSelectionChanged`); the time commands act on
        it when they name no span, the bare clip commands on its clips.

        The time edits on it change the edit and what they leave selected; none opens an
        undo step (the caller opens the one the edit is: delete time, duplicate time, paste
        time). `lanes` are the arrangement's lanes in order (ClipClipboard::Lanes), a track is
        found by name through `trackNamed`. Message thread. */
    struct ArrangeSelection
    {
        TimeSelection time;
        /** The selected clips. */
        ClipSelection clips;
        /** What the last time copy or cut holds. */
        timeops::Copied timeCopy;

        /** Selects a..b over every one of `laneCount` lanes. */
        void selectOverLanes (double a, double b, int laneCount) noexcept
        {
            time = { true, a, b, 0, std::max (laneCount - 1, 0) };
        }

        /** The time clipboard holds a span to paste. */
        bool hasTimeCopy() const noexcept   { return timeCopy.length > 0.001; }

        /** Copies a..b of the lanes into the time clipboard. */
        void copyTime (tracktion::engine::Edit&, const juce::Array<tracktion::engine::AudioTrack*>& lanes, double a, double b);
        /** Deletes a..b and closes the gap; the time selection goes. */
        void deleteTime (tracktion::engine::Edit&, double a, double b);
        /** Repeats a..b right after itself and selects the copy over every lane. */
        void duplicateTime (tracktion::engine::Edit&, const juce::Array<tracktion::engine::AudioTrack*>& lanes, double a, double b,
                            const timeops::TrackNamed& trackNamed);
        /** Pastes the time clipboard at x and selects what came over every lane; false (and
            nothing changed) when it holds no span. */
        bool pasteTime (tracktion::engine::Edit&, double x, const juce::Array<tracktion::engine::AudioTrack*>& lanes,
                        const timeops::TrackNamed& trackNamed);
    };
}
