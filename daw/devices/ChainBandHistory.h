#pragma once

#include <array>

namespace tracktion::engine
{
    /** One row of a chain tap's band history, as the chain's meters keep it: the eight band
        levels in dB (sub, bass, low_mid, mid, high_mid, presence, brilliance, air) over a
        quarter second, and the momentary loudness then. */
    struct ChainBandRow
    {
        std::array<float, 8> bands {};
        float lufs = -100.0f;
    };
}
