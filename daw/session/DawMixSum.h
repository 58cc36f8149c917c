#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; }

/** The master against the sum of the tracks that feed it: when tracks cancel each other
    (a polarity flip, two microphones out of phase, a doubled part with an offset) the
    master is quieter than the power its tracks send. Message thread. */
namespace dawsession
{
    struct MixSumReading
    {
        bool ok = false;
        /** The tracks' summed power and the master's, its own gain taken out (linear). */
        double tracksPower = 0.0, masterPower = 0.0;
        /** Why there is no reading (empty when ok, or when there is simply none). */
        juce::String reason;
    };

    /** Reads every heard track that plays to the default output through its device chain,
        and the master chain. Not ok, with the reason, when a track is frozen, a track plays
        through an enabled plug-in after its own devices, or the master has no chain. */
    MixSumReading readMixSum (tracktion::engine::Edit& edit);

    /** The latched loss after one measured tick of `db` (the master against the tracks'
        sum): it sets at -3 dB or lower with a hold of 18 ticks, holds while the hold runs
        down, and clears only once the hold is out and the reading is above -1.5 dB. */
    bool mixSumLossAfter (double db, bool loss, int& hold) noexcept;
}
