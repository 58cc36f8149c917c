#pragma once

#include "DeviceChainState.h"

#include <juce_core/juce_core.h>

/*  The designs of the built-in dynamics, colour and stereo devices: the coefficients and derived
    values their audio code runs, computed off the audio path (when a chain is read and when a
    live write changes a parameter) and stored into the parameter records of the chain state.
    None of them allocates. */

/** The gate's characters: shelf sections layered on the gated signal. */
namespace gatechar
{
    struct Shelf { int shape; double freqHz, q, gainDb; };
    struct Character { int count; Shelf shelves[2]; };

    inline constexpr int kCharacters = 4;
    inline constexpr Character kCharacter[kCharacters] = {
        { 0, {} },
        { 0, {} },
        { 2, { { 2, 3631.17, 0.59, 12.92 }, { 2, 4124.35, 0.94, 12.92 } } },
        { 1, { { 1, 169.68, 0.66, -2.97 } } },
    };
}

/** The de-esser's band law: the bell that makes up the level a narrow band loses. */
namespace deesslaw
{
    struct BellRow { double octaves, gainDb, q; };

    inline constexpr int kBellRows = 5;
    inline constexpr BellRow kBandBell[kBellRows] = {
        { 0.32, 17.7, 5.57 }, { 0.58, 12.5, 2.85 }, { 1.0, 6.4, 0.78 }, { 1.42, 2.1, 0.28 }, { 2.0, 0.0, 0.28 },
    };

    /** The top of a band is kept at least 0.32 octave above its bottom. */
    inline constexpr double kMinBandRatio = 1.24833054271267;

    /** Gain and Q of the bell for a band `octaves` wide (linear between rows, first row below). */
    BellRow bellFor (double octaves) noexcept;
}

/** The three-band OTT law: low, mid, high. */
namespace ottlaw
{
    inline constexpr double kUpExp[3]      = { 0.806, 0.91, 0.802 };
    inline constexpr double kDownExp[3]    = { 1.278, 1.158, 1.251 };
    inline constexpr double kMakeupDb[3]   = { 13.962, 9.351, 13.975 };
    inline constexpr double kUpThrDb[3]    = { -44.964, -45.08, -43.973 };
    inline constexpr double kUpThrK[3]     = { 2.654, 2.538, 2.533 };
    inline constexpr double kUpSlope[3]    = { 0.739, 0.746, 0.739 };
    inline constexpr double kUpKneeDb[3]   = { 0.973, 0.679, 1.082 };
    inline constexpr double kUpCapDb[3]    = { 35.969, 35.983, 35.96 };
    inline constexpr double kDownThrDb[3]  = { -37.833, -33.314, -38.622 };
    inline constexpr double kDownThrK[3]   = { 2.585, 2.659, 2.567 };
    inline constexpr double kDownSlope[3]  = { 1.03, 1.01, 1.014 };
    inline constexpr double kDownKneeDb[3] = { 0.955, 0.834, 0.154 };
    inline constexpr double kDownCapDb[3]  = { 41.092, 39.788, 40.17 };
    inline constexpr double kWindowMs[3]   = { 0.921, 5.285, 6.188 };
    inline constexpr double kAttackMs[3]   = { 3.809, 0.469, 0.017 };
    inline constexpr double kFloorMs[3]    = { 6.329, 9.709, 5.813 };
    inline constexpr double kReleaseK[3]   = { 28.6, 31.0, 16.3 };

    /** The longest level window a band may have, in samples. */
    inline constexpr int kMaxWindow = 2048;
}

/** How a "band_width" entry names its band: by edges, a label, or a centre and Q. */
namespace bandwidthspec
{
    inline constexpr double kEdgesHz[9] = { 20.0, 60.0, 150.0, 400.0, 1000.0, 2000.0, 4000.0, 8000.0, 20000.0 };

    /** "sub" 0, "bass" 1, "low_mid" 2, "mid" 3, "high_mid" 4, "presence" 5, "brilliance" 6, "air" 7;
        anything else -1. */
    int labelIndex (const juce::String& label) noexcept;

    /** The band's edges for an entry at a sample rate (0 or below: no rate limit but 20 kHz). */
    void edges (const juce::var& entry, double sampleRate, double& lo, double& hi);
}

namespace monitorchain
{
    /** One second-order Butterworth-family stage given by its damping term (1/Q): the low-pass
        from C = 1/tan(pi f / fs), the high-pass from K = tan(pi f / fs). The frequency is limited
        to 2 Hz .. 0.49 fs. */
    BiquadD dampedStage (bool lowPass, double sampleRate, double freqHz, double damping) noexcept;

    /** The utility's bass-mono split at its bass_mono_hz: a 4th-order Butterworth low-pass and
        high-pass, each two stages, stored low d1, low d2, high d1, high d2. */
    void setUtilityCrossover (UtilityParams& u, double sampleRate) noexcept;

    /** The de-esser's band filters, its three vocal sections and its smoothing kernel, from its
        freq_hz (band bottom) and top_hz. */
    void setDeessFilters (DeessParams& p, double sampleRate) noexcept;

    /** Stores the gate character (clamped to 0..3) and designs its shelves. */
    void setGateCharacter (GateParams& p, int character, double sampleRate) noexcept;

    /** The derived values of the three OTT bands from the device's depth, time, amounts and
        thresholds; raises the record's version. */
    void deriveOtt (OttParams& p, double sampleRate) noexcept;

    /** The overdrive's amp-character gains for its drive: the shaper input gain and the output
        compensation (both 1 for the classic character 0). */
    void setOverdriveCharacter (OdParams& p) noexcept;

    /** Runs the designs a device record needs after its parameters were read, so that a record
        whose reader wrote only plain values still holds a consistent design. */
    void designDeviceRecord (ChainState& s, LinStep kind, int instance, double sampleRate) noexcept;
}
