#pragma once

#include <juce_core/juce_core.h>

namespace dawsession
{
    /** A track selection carried across a rebuild of the track views. */
    struct RebuiltSelection
    {
        juce::StringArray selection;
        juce::String focus, anchor;
    };

    /** Keeps the selected node ids that still exist (in order, each once, exact case); the
        focus and the anchor stay when kept, else become the first kept id. When nothing is
        kept the selection is the focus alone, which stays as given, and so is the anchor. */
    RebuiltSelection keepSelection (const juce::StringArray& selected, const juce::String& focus,
                                    const juce::String& anchor, const juce::StringArray& existing);
}
