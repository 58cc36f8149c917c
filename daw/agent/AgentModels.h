#pragma once

#include <juce_core/juce_core.h>

/** The language models the assistant can use. Pure functions, any thread. */
namespace agentmodels
{
    /** The current model ids, in the order the choices list them. */
    juce::StringArray ids();

    /** A current id comes back unchanged; an older id of a known family becomes that
        family's current id; anything else becomes the first id. */
    juce::String successorOf (const juce::String& id);
}
