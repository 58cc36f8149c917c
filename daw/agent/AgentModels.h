#pragma once

#include <juce_core/juce_core.h>

/** The language models the assistant can use: the fixed table of the three models, their
    reasoning-effort levels and fast output. Pure functions, any thread. */
namespace agentmodels
{
    /** One model: the service's id, the label shown, the family word and the accepted
        effort ids separated by single blanks. */
    struct Row
    {
        const char* id;
        const char* label;
        const char* family;
        const char* efforts;
    };

    /** The table, in the order the choices list it; count is set to its length. */
    const Row* models (int& count);

    /** The current model ids, in the order the choices list them. */
    juce::StringArray ids();

    /** "Low", "Medium", "High", "X-High", "Max"; any other id with its first letter upper-cased. */
    juce::String effortLabel (const juce::String& effort);

    /** A current id comes back unchanged; an older id of a known family becomes that
        family's current id; anything else becomes the first id. */
    juce::String successorOf (const juce::String& id);

    /** The model has the service's fast output. */
    bool hasFast (const juce::String& id);

    /** The efforts the model accepts, in table order; empty for an id outside the table. */
    juce::StringArray effortsFor (const juce::String& id);

    /** The effort the model really runs at when asked for wanted: wanted when it takes it,
        else the highest level it has below it (medium for an effort off the ladder), else
        its lowest; empty for an id outside the table. */
    juce::String effectiveEffort (const juce::String& id, const juce::String& wanted);
}
