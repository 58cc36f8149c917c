#pragma once

#include "DeviceChainState.h"

#include <juce_core/juce_core.h>

/** The fixed numbers of the algorithmic reverb: its sixteen-line loop, the input diffusers, the
    early reflections and the two voicing tables. The designs built from them are the static
    members `DeviceChain::designReverb` and friends. */
namespace reverblaw
{
    inline constexpr double kLineMs[monitorchain::kRevLines] = { 9.1, 11.3, 13.7, 16.1, 18.9, 22.3, 25.7, 29.9,
                                                                 34.3, 39.1, 44.9, 50.3, 56.9, 63.7, 71.3, 79.9 };
    inline constexpr double kDiffLeftMs[4] = { 1.53, 2.31, 3.97, 5.61 };
    inline constexpr double kDiffRightMs[4] = { 1.67, 2.53, 3.71, 5.89 };
    inline constexpr double kEarlyMs[8] = { 0.4, 3.1, 6.7, 9.9, 14.3, 18.1, 23.9, 29.3 };

    /** 0.08 x exp(-t / 25 ms) at the early tap times. */
    inline constexpr double kEarlyGain[8] = { 0.07873018560442281, 0.07067038727062007, 0.06119262248822912, 0.05384053567499091,
                                              0.04515164144954866, 0.03878473086138746, 0.030754201980030284, 0.024779746216257666 };

    inline constexpr double kLineModMs = 0.18;
    inline constexpr double kOutTrim = 0.8649679187756932;   // -1.26 dB, after the voicing
    inline constexpr double kPreDelayExtraMs = 6.5;           // every reverb waits this much longer than asked
    inline constexpr double kMaxPreDelayMs = 250.0;

    /** Decay points (s) and the band decay ratios at each of them. */
    inline constexpr double kTsS[5]   = { 0.6, 1.2, 2.5, 5.0, 10.0 };
    inline constexpr double kTsLow[5] = { 1.03, 1.13, 1.08, 1.06, 1.09 };
    inline constexpr double kTsMid[5] = { 0.82, 0.87, 0.87, 0.85, 0.85 };
    inline constexpr double kTsHi[5]  = { 0.7, 0.72, 0.7, 0.61, 0.46 };

    /** The output voicing: filter-law shape (1 low shelf, 2 high shelf, 3 low-pass, 4 high-pass),
        frequency, gain dB, Q and slope. */
    struct OutEqRow { int shape; double freqHz, gainDb, q; int slope; };
    inline constexpr OutEqRow kOutEq[4] = { { 1, 202.1, 4.36, 0.908, 12 }, { 2, 1171.7, 1.78, 2.184, 12 },
                                            { 3, 6541.5, 0.0, 0.937, 12 }, { 4, 20.0, 0.0, 0.7, 12 } };

    /** The tone pair by tone (0, 0.125, ..., 1): high-shelf frequency, its gain dB and Q, and the
        gain dB of the low shelf at 400 Hz. */
    struct ToneRow { double tone, shelfHz, shelfDb, shelfQ, lowDb; };
    inline constexpr ToneRow kTone[9] = {
        { 0.0, 2293.8, -32.39, 0.34, 2.14 },    { 0.125, 2874.5, -24.0, 0.43, 1.65 }, { 0.25, 3582.3, -15.83, 0.5, 1.1 },
        { 0.375, 4435.8, -7.71, 0.64, 0.41 },  { 0.5, 6000.0, 0.0, 0.66, 0.0 },      { 0.625, 9806.4, 10.0, 0.69, -0.56 },
        { 0.75, 9806.4, 14.67, 0.69, -2.08 },  { 0.875, 10014.6, 14.89, 0.68, -3.98 }, { 1.0, 9936.0, 14.81, 0.68, -6.44 },
    };

    /** The tone row for a tone, interpolated column by column between its two neighbours. */
    ToneRow toneRowAt (double tone) noexcept;
}

/** The delay's fixed numbers. */
namespace delaylaw
{
    inline constexpr double kMinMs = 20.0, kMaxMs = 2000.0;
    inline constexpr double kModDepthMs = 1.4;
    inline constexpr double kHighPassHz = 200.0;
    inline constexpr double kWetGain = 0.6998419960022735;   // -3.1 dB
}

/** Reading return devices from a chain description into their slot. */
namespace returnsread
{
    /** Reads one return item (an in-line return entry, or one element of a send's
        "return_entries") into `slot`, designs what it needs at `sampleRate` and answers the kind
        bits it set: delay 1, reverb 2, convolution 4 (0 for a "gain" or an unknown item). */
    int readItem (const juce::var& item, monitorchain::SendReturnParams& slot, double sampleRate);

    /** The kind bits a return type names: "return_delay" 1, "return_reverb" 2,
        "return_convolution" 4, else 0. */
    int kindBitsOf (const juce::String& type) noexcept;
}
