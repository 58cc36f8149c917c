#pragma once

#include <juce_core/juce_core.h>

class DeviceChain;

namespace tracktion::engine
{
    /** One record per device of the chain (every entry whose type is neither empty nor
        "gain"), in chain order, from the chain engine's published read-outs: "type", "occ",
        "enabled", "in_db", "out_db", "delta_db", "out_peak_db", "gr_db" (only when reducing by
        more than 0.05 dB) and the keys of its type. Read without locking (message thread);
        every figure rounded for display. */
    juce::var deviceLevelsOf (const juce::var& chain, const DeviceChain& engine);

    /** The value rounded to the nearest multiple of `step`, halves away from zero, decided in
        single precision as the read-outs are held. */
    double roundReadout (float value, float step) noexcept;
}
