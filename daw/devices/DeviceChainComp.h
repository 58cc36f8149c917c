#pragma once

#include "DeviceChainMem.h"

#include <juce_core/juce_core.h>

#include <atomic>

class DeviceChain;

/** The compressor's law: the character of each of its six styles ("clean", "punch", "smooth",
    "glue", "vocal", "mastering") and which measured table a style takes its static curve from. */
namespace complaw
{
    /** A attack scale, S factor of the first envelope's attack, W allowance of the second
        envelope (dB), R release divisor, stage-two attack (ms), stage-two release base (ms)
        and factor, the linear flags of the two stages, detector hold (ms). */
    struct Character { double A, S, W, R, p2a, p2b, p2c; bool linear1, linear2; double holdMs; };

    inline constexpr Character kCompCharacters[6] = {
        { 0.333, 6.73,   0.956, 2.36,  2172.0, 42.6,  0.211,  false, false, 0.0 },
        { 0.86,  0.464,  2.44,  2.11,  0.01,   7.92,  0.0,    false, true,  0.0 },
        { 0.294, 50.2,   0.0,   6.24,  117.0,  0.01,  0.686,  true,  true,  0.0 },
        { 0.192, 5.36,   0.855, 4.27,  21.6,   0.597, 0.0229, false, true,  0.0 },
        { 5.17,  0.0961, 0.0,   2.66,  136.0,  101.0, 0.0,    true,  false, 0.0 },
        { 0.405, 1.735,  1.069, 2.349, 27.0,   410.7, 0.0,    true,  true,  27.1 },
    };

    /** Style to measured table: 0 "smooth", 1 "glue", 2 "vocal"; negative for the analytic styles. */
    inline constexpr int kCompStatic[6] = { -2, -1, 0, 1, 2, -1 };
}

namespace monitorchain
{
    /** Reads an enabled "comp" entry into the main and side records and the split flag. Attack
        and release keep the bounds a live write keeps (at least 0.01 ms and 1 ms), so that a
        stored time cannot make an envelope run away. */
    void readCompParams (const juce::var& entry, CompParams& main, CompParams& side, bool& split);

    /** The 37 points (levels -36 ... +36 dB over the threshold) of a measured table's row for a
        threshold, ratio and knee (tables 0 and 1 blend their knee tables; table 2 has none). */
    void compStaticRow (int table, float thresholdDb, float ratio, float kneeDb, float* row) noexcept;

    /** The gain (dB, at most 0) of a row at `overDb`; the last segment extends above +36 dB. */
    float compRowGainDb (const float* row, float overDb) noexcept;

    /** The static gain change (dB) of a style at a level `overDb` above the threshold: what the
        compressor settles to on a steady level, and what its face plots. */
    float compStaticDb (int style, float thresholdDb, float ratio, float kneeDb, float overDb) noexcept;

    /** One half of a compressor over the block, in place; publishes its gain reduction and level. */
    void processOneComp (juce::AudioBuffer<float>& buffer, const CompParams& p, CompEnv& env, double rate,
                         std::atomic<float>& grDb, std::atomic<float>& inDb) noexcept;

    /** Compressor `slot` of the live chain: its first half, then (split, two channels) its side half. */
    void applyComp (DeviceChain& chain, juce::AudioBuffer<float>& buffer, int slot) noexcept;
}
