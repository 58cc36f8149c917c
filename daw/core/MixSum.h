#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; }

namespace dawcore
{
    /** The mix-sum watch while the transport plays: the master's power against the sum of its
        tracks' (linear), their ratio in dB, whether there is a reading, whether a loss is
        latched and for how many more ticks, and why there is no reading (empty when there is
        one). Held by the session (`Session::mixSum`); the timer of whatever shows the session
        ticks it and the snapshot reports it. Message thread. */
    struct MixSum
    {
        double tracksPower = 0.0, masterPower = 0.0, db = 0.0;
        bool valid = false, loss = false;
        int hold = 0;
        juce::String why;

        /** Reads the edit once: no reading while nothing plays, the reading cannot be taken or
            the tracks are quiet; else the ratio, with a loss that latches. Answers whether
            what shows it changed (the reading came or went, the loss latched or let go, or the
            ratio moved by a tenth of a dB or more). */
        bool tick (tracktion::engine::Edit&);
    };
}
