#pragma once

// The cases of a hand's fader move ridden into a channel's gain lane, shared by the session's
// rides (tests/core/CoreGainRideTests.cpp) and the strip faders that reach them
// (tests/app/AppMixerRidesTests.cpp): by the track's automation mode, whether the edit plays
// and whether the fader is held, what the ride does while the fader moves and after release,
// and whether the lane took points.
#include "engine/model/Track.h"

#include <array>

namespace qtest::gainride
{
    struct Case
    {
        const char* what;
        tracktion::engine::AutomationMode mode;
        bool playing, held;
        bool ridingWhileMoving, ridingAfterRelease, pointsWritten;
    };

    inline constexpr std::array<Case, 7> cases {{
        { "touch, a single move", tracktion::engine::AutomationMode::touch, true, false, false, false, true },
        { "touch, held", tracktion::engine::AutomationMode::touch, true, true, true, false, true },
        { "write, held", tracktion::engine::AutomationMode::write, true, true, true, false, true },
        { "latch, a single move", tracktion::engine::AutomationMode::latch, true, false, true, true, true },
        { "latch, held", tracktion::engine::AutomationMode::latch, true, true, true, true, true },
        { "touch, stopped", tracktion::engine::AutomationMode::touch, false, true, false, false, false },
        { "read, playing", tracktion::engine::AutomationMode::read, true, true, false, false, false },
    }};
}
