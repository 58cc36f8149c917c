#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Accessibility titles that screen readers announce. Message thread only. */
namespace dawui
{
    /** Sets the title to `what`, ", " and `owner` (or `what` alone when there is no owner). */
    void speakAs (juce::Component& control, const juce::String& what, const juce::String& owner);

    /** The spoken name of a device parameter key: "attack_ms" gives "Attack". */
    juce::String spokenParamName (const juce::String& key);

    /** The spoken form of a tooltip: the trimmed text up to its first separator (" — ",
        " - ", ": ", ". ", " (", a line break, " · " or ", "; never one at its very start),
        trimmed, without one final "."; a name longer than 48 characters is cut back to
        the last space within its first 48 (all 48 when they hold none). */
    juce::String spokenFromTooltip (const juce::String& tooltip);

    /** Gives every button, slider and combo box below the root that has no usable name a
        title from its component name or its tooltip; answers how many it named. */
    int nameUnnamedControls (juce::Component& root);
}
