#pragma once

#include "DeviceChainMem.h"

#include <juce_core/juce_core.h>

class DeviceChain;

namespace monitorchain
{
    /** Reads an enabled "mb_comp" entry: bands, shared times (attack at least 0.01 ms, release
        at least 1 ms, as a live write keeps them) and the crossover. */
    void readMbParams (const juce::var& entry, MbParams& out, double sampleRate);

    /** Reads an enabled "ott" entry (an older entry without "upward_pct" keeps its older
        defaults) and derives its band laws. */
    void readOttParams (const juce::var& entry, OttParams& out, double sampleRate);

    /** The four crossover sections at a low and a high split: low-split low-pass, high-split
        high-pass, low-split high-pass, high-split low-pass (a high split not above the low one
        moves to 1.5 x the low one). */
    void designCrossover (Biquad (&out)[4], double lowHz, double highHz, double sampleRate);

    /** Splits one sample of one channel into low, mid and high (fourth-order Linkwitz-Riley,
        the low band through the high split's all-pass). `z` is the channel's 12 x 2 state. */
    void splitThreeBands (const Biquad (&x)[4], float in, float (*z)[2], float& low, float& mid, float& high) noexcept;

    /** Multiband compressor `slot` of the live chain, in place; answers the high band's peak (dB). */
    float applyMultibandComp (DeviceChain& chain, juce::AudioBuffer<float>& buffer, int slot, MbMem& mem) noexcept;

    /** One OTT band for one sample: the band's window, envelopes and cached gain move on;
        answers the band gain (linear). */
    double ottBandGain (const OttBandP& band, OttMem& mem, int b, double meanSquare) noexcept;

    /** OTT `slot` of the live chain, in place. */
    void applyOtt (DeviceChain& chain, juce::AudioBuffer<float>& buffer, int slot, OttMem& mem) noexcept;
}
