#pragma once

#include "../../core/TimeTypes.h"

#include <compare>

namespace tracktion::engine
{

/** A beat of playback's own count, which only ever increases while the transport runs:
    unlike the edit's beats it does not jump back when playback loops or is moved, so a
    launch at a monotonic beat happens exactly once. */
struct MonotonicBeat
{
    BeatPosition v;

    auto operator<=> (const MonotonicBeat&) const = default;
};

/** One moment of playback seen both ways: its monotonic beat and the edit beat that
    plays there. */
struct SyncPoint
{
    MonotonicBeat monotonicBeat;
    BeatPosition beat;
};

/** One block of playback, from the sync point at its start to the one at its end. Within
    a block the edit beats advance with the monotonic ones (a loop jump ends a block). */
struct SyncRange
{
    SyncPoint start, end;
};

} // namespace tracktion::engine
