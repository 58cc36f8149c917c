#pragma once

// The observation cards' headlines as the tests read them.
#include "daw/agent/AgentRecords.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace qtest::observationcards
{
    /** The dash each card's headline ends with. */
    inline const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94");

    /** The cards' headlines, in order. */
    inline juce::StringArray headlines (const std::vector<dawagent::Observation>& cards)
    {
        juce::StringArray out;

        for (const auto& c : cards)
            out.add (c.text);

        return out;
    }
}
