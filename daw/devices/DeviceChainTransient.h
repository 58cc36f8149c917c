#pragma once

#include "DeviceChainMem.h"

#include <juce_core/juce_core.h>

class DeviceChain;

namespace monitorchain
{
    /** Reads an enabled "transient" entry. */
    void readTransParams (const juce::var& entry, TransParams& out);

    /** Transient shaper `slot` of the live chain over the first two channels, in place: a fast
        and a slow envelope of the 10 ms peak tell attack from sustain, and the gain blends the
        two settings by how far the fast one leads. */
    void applyTransient (DeviceChain& chain, juce::AudioBuffer<float>& buffer, int slot, TransMem& mem) noexcept;
}
