#pragma once

#include <juce_core/juce_core.h>

namespace dawui
{
    /** What the transport bar's key cell shows, and its tooltip. */
    struct KeyCell
    {
        juce::String text, tooltip;
    };

    /** The measured song key while the project has no key of its own, else the project key
        (empty when neither is known); the tooltip says which it is and what a click does. */
    KeyCell keyCellFor (const juce::String& projectKey, const juce::String& measuredKey);
}
