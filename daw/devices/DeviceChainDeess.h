#pragma once

#include "DeviceChainMem.h"

#include <juce_core/juce_core.h>

class DeviceChain;

namespace monitorchain
{
    /** Reads an enabled "deess" entry and designs its filters. */
    void readDeessParams (const juce::var& entry, DeessParams& out, double sampleRate);

    /** De-esser `slot` of the live chain over the first two channels, in place: the audio leaves
        `deessDelay` samples later, lowered (whole, or above its split) by what the sibilance band
        measured ahead of it. `dry`, when given, receives the delayed input. False, with the
        buffer untouched, when the block is empty or the de-esser's rings are not allocated. */
    bool applyDeess (DeviceChain& chain, juce::AudioBuffer<float>& buffer, int slot, juce::AudioBuffer<float>* dry) noexcept;
}
