/*
 * Turns source ids into numbers and back: a table serves the named sources, arithmetic the
 * controllers above them.
 */
#include "FourOscModulation.h"

namespace tracktion::engine::fourosc
{
    // The index here is the source's number, so the order must follow ModSource.
    static const char* const namedSourceIds[] = { "lfo1", "lfo2", "env1", "env2", "mpePressure",
                                                  "mpeTimbre", "midiNote", "midiVelocity" };

    int sourceForId (const juce::String& id)
    {
        for (int i = 0; i < (int) firstController; ++i)
            if (id == namedSourceIds[i])
                return i;

        // "cc74" gives 8 + 74 = 82; "cc" without digits gives 8.
        if (id.startsWith ("cc"))
            return (int) firstController + std::max (0, id.getTrailingIntValue());

        return -1;
    }

    juce::String idForSource (int source)
    {
        if (source >= 0 && source < (int) firstController)
            return namedSourceIds[source];
        if (source >= (int) firstController && source < (int) numModSources)
            return "cc" + juce::String (source - (int) firstController);
        return {};
    }
} // namespace tracktion::engine::fourosc
