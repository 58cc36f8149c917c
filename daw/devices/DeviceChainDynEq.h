#pragma once

#include "DeviceChainMem.h"

class DeviceChain;

namespace monitorchain
{
    /** The bell of a dynamic-EQ band at step `p` (p x 0.1 dB, boost or cut by `direction`): the
        analog peaking prototype matched to a digital section at the band's frequency. */
    BiquadD dynEqBell (double freqHz, double q, int p, int direction, double sampleRate) noexcept;

    /** Runs dynamic-EQ band `band` of the live chain (all bands when negative) over the block.
        Detect-only runs move the detectors and the level read-outs and leave the audio and the
        change read-out (0) alone. Each bell step's section is designed once and cached. */
    void applyDynamicEq (DeviceChain& chain, juce::AudioBuffer<float>& buffer, bool detectOnly, int band) noexcept;
}
