#pragma once

#include "DeviceChainMem.h"

#include <juce_core/juce_core.h>

#include <memory>

class DeviceChain;

namespace monitorchain
{
    /** Reads an enabled "duck" entry (an older entry with "depth_db" or "threshold_db" and no
        "curve" becomes a track-triggered "Duck 1" whose mix matches its depth) and, for a track
        trigger, its captured hits into a new shared record (`hits` is cleared otherwise). */
    void readDuckParams (const juce::var& entry, DuckParams& out, std::shared_ptr<const DuckHits>& hits);

    /** The gain factor of curve `curve` (1 ... 16) at `phase` (0 ... 1). `hint` keeps the last
        segment found so that consecutive phases cost a comparison or two. */
    double duckCurveAt (int curve, double phase, int& hint) noexcept;

    /** The curve as the audio takes it: `duckCurveAt` with each segment's power worked out in
        single precision, within 1e-5 of it (the tests hold it to that over every curve). */
    double duckCurveGainAt (int curve, double phase, int& hint) noexcept;

    /** Duck `slot` of the live chain over the first two channels, in place: locked to the beat
        ("sync"), to the captured hits while the transport plays, or to onsets of the key signal.
        Answers the curve phase at the block's end (-1 when idle). */
    double applyDuck (DeviceChain& chain, juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* key,
                      long long timelineSample, bool playing, int slot, DuckMem& mem) noexcept;
}
