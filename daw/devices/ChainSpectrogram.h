#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class DeviceChainPlugin; struct ChainBandRow; }

/** A channel's recent spectrum as track.spectrogram answers it, read from the band history
    its chain's meters keep (a row every quarter second, up to a minute). */
namespace chainspectrogram
{
    /** The shortest and longest history a reply reads, in seconds. */
    constexpr double shortestWindowS = 1.0, longestWindowS = 60.0;

    /** A row holds sound: a band above the meters' silence (-99.5 dB). */
    bool rowHasSignal (const tracktion::engine::ChainBandRow& row);

    /** The last `windowS` seconds of the chain's history: read at the first enabled
        spectrogram device among the chain's first four (the tap "spectrogram#<n>"), else at
        its output, as {"ok", "track": id, "tap", "window_s", "active_s", "row_s", "bands"
        (each band's range with its mean and maximum over the rows that held sound), "history"
        (up to 60 rows of eight levels), "lufs_m", "band_tilt_db_per_oct" (void with fewer than
        three bands heard)}; the refusal when nothing has played there yet. */
    juce::var historyReply (const tracktion::engine::DeviceChainPlugin& chain, const juce::String& id, double windowS);
}
