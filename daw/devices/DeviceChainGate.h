#pragma once

#include "DeviceChainMem.h"
#include "DeviceChainWindows.h"

#include <juce_core/juce_core.h>

class DeviceChain;

/** The gate's four characters ("classic", "clean", "vocal", "guitar"): detector, time laws and
    the domain its gain followers work in. */
namespace gatelaw
{
    struct Character
    {
        bool linear;
        double closedOffsetDb, extraHysteresisDb, openTargetDb, openFactor, openBaseMs, detectorDecayMs,
               followerBaseMs, followerFactor, closingFactor, closingExponent, holdFactor, riseFactor, riseBaseMs, fallMs;
    };

    inline constexpr Character kCharacters[4] = {
        { false, 8.0,  7.266, 4.599,  0.3849,  0.0,    2.906,  51.06, 0.09366, 0.6319,  0.8985, 0.5219, 0.0,    0.0,    0.0 },
        { true,  4.36, 11.75, 0.7737, 0.3101,  0.3644, 1.939,  83.64, 0.2023,  1.195,   0.4507, 1.435,  0.0,    0.0,    0.0 },
        { true,  0.31, 5.936, 0.0,    0.04135, 54.68,  5.833,  61.52, 0.2119,  0.02132, 0.3,    2.325,  0.0,    1.245,  14.75 },
        { false, 0.1,  1.074, 17.81,  0.8922,  0.9958, 0.4357, 51.71, 0.2399,  3.204,   0.5035, 0.7756, 0.3548, 0.1005, 115.7 },
    };
}

namespace monitorchain
{
    /** Reads an enabled "gate" entry: its law, side-chain filters and character. */
    void readGateParams (const juce::var& entry, GateParams& out, double sampleRate);

    /** Gate `slot` of the live chain over the first two channels, in place. Nothing happens (no
        meters either) when its ratio is 1 or less or its range 0 dB or more. */
    void applyGate (DeviceChain& chain, juce::AudioBuffer<float>& buffer, int slot, GateMem& mem) noexcept;

    /** A gate's per-block constants: detector, level, opening, closing and follower coefficients,
        its hold in samples (uncapped) and its opening and closing thresholds. */
    struct GateCoefficients
    {
        double d, ar, af, h, l, m;
        bool smoothLevel;
        int holdSamples;
        double T, Tc;
    };

    GateCoefficients gateCoefficients (const GateParams& p, double sampleRate) noexcept;

    /** One channel's sample through the gate's side chain: the filters in use, then the
        character's shelves, each with its own state in `state`. */
    inline float gateSideChain (const GateParams& p, float x, float (&state)[4][2][2], int ch) noexcept
    {
        if (p.scHpfOn)
            x = tdf2 (p.scHpf, x, state[0][ch]);

        if (p.scLpfOn)
            x = tdf2 (p.scLpf, x, state[1][ch]);

        for (int sec = 0; sec < std::min (p.sectionCount, 2); ++sec)
            x = tdf2 (p.sections[sec], x, state[2 + sec][ch]);

        return x;
    }
}
