#pragma once

// The brain's duck hits as the tests hand them in and read them back off a chain.
#include <juce_core/juce_core.h>

namespace qtest::duckhits
{
    /** The hit times (seconds) entry `entry` of the chain carries, as JSON. */
    inline juce::String hitsOf (const juce::var& chain, int entry)
    {
        return juce::JSON::toString (chain["entries"][entry]["hits_s"], true);
    }

    /** A mix result whose chain for "Bass" ducks it under "Vox" at the hits it captured. */
    inline const char* const duckWithHits = R"({"chains": {"Bass": {"entries": [
        {"type": "duck", "trigger": "track", "key_stem_id": "Vox", "hits_s": [0.5, 1.5], "hits_q": [1, 3]},
        {"type": "comp"}]}}})";
}
