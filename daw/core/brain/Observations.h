#pragma once

#include "daw/agent/AgentRecords.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace tracktion::engine { class DeviceChainPlugin; }

namespace dawcore
{
    struct MixResultState;

    /** The observation cards the Engineer offers while its chat is empty
        (daw/core/brain/Observations.cpp): the brain's own observations first, then what the
        session reads of the song's readout and of the chains as they play. */
    namespace observations
    {
        /** The brain's "observations" ("text", "verb", "brief" each) as cards: each text ends
            with a dash, as a card's headline does. */
        std::vector<dawagent::Observation> fromBrain (const juce::var& observations);

        /** The cards: the brain's, then headroom against a streaming target and a true peak at
            the ceiling (from the readout), a dark or a bright balance (its tilt), with `live`
            (the master plays) the first two of `tracks` whose chain output stacks up between 60
            and 150 Hz, and with a stereo `width` below 0.06 (negative: none measured) a nearly
            mono mix of more than one track; at most three. `chainOf` finds a track's chain
            (null when none). */
        std::vector<dawagent::Observation> cards (const std::vector<dawagent::Observation>& fromBrain,
                                                  const MixResultState& readout, const juce::StringArray& tracks,
                                                  const std::function<tracktion::engine::DeviceChainPlugin* (const juce::String&)>& chainOf,
                                                  bool live, float width);
    }
}
