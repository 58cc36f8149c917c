#pragma once

#include "DeviceChainState.h"

#include <juce_core/juce_core.h>

/** The readers of the dynamic EQ and the band-width device: their records and identities. */
namespace monitorchain::spectralread
{
    /** Identity of a dynamic EQ from its frequency and Q (as float32 bits); never 0. */
    std::uint32_t dynEqIdentity (float freqHz, float q) noexcept;

    /** Identity of a band-width device from its edges (as float32 bits); never 0. */
    std::uint32_t bandWidthIdentity (double loHz, double hiHz) noexcept;

    /** Reads an enabled "dynamic_eq" into slot `index` (below the slot limit) and keys it. */
    void readDynamicEq (ChainState& s, const juce::var& entry, int index, double sampleRate);

    /** Reads an enabled "band_width" into slot `index` (below the slot limit) and keys it. */
    void readBandWidth (ChainState& s, const juce::var& entry, int index, double sampleRate);
}
