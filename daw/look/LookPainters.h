#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Painters of the panels' hardware look shared by the views. */
namespace hw
{
    /** A panel's title bar: a dark rounded bar inset by 1 px with a shadow line along its
        bottom, and the caption in capitals when there is one (`rounded` rounds its corners;
        `barHeight` is the height the caption is centred in and `textInset` its left inset). */
    void titleBar (juce::Graphics&, juce::Rectangle<int> area, const juce::String& caption, bool rounded, int barHeight, int textInset);
}
