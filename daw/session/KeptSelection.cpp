/*
 * Filters an old track selection down to the ids that still exist.
 */
#include "daw/session/KeptSelection.h"

namespace dawsession
{

// With b, a, b selected, focus c, anchor a and only a and b existing, the result is b, a with
// focus b and anchor a.
RebuiltSelection keepSelection (const juce::StringArray& selected, const juce::String& focus,
                                const juce::String& anchor, const juce::StringArray& existing)
{
    juce::StringArray kept;

    for (const auto& id : selected)
        if (existing.contains (id) && ! kept.contains (id))
            kept.add (id);

    if (kept.isEmpty())
        return { juce::StringArray (focus), focus, focus };

    return { kept,
             kept.contains (focus) ? focus : kept[0],
             kept.contains (anchor) ? anchor : kept[0] };
}

}
