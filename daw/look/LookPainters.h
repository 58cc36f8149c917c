#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Painters of the panels' hardware look shared by the views. */
namespace hw
{
    /** A key face: raised (the panel gradient, brighter while hovered) or, pressed or on,
        sunk (a gradient of the deck colour darkened 0.25), with a top highlight and a border.
        Nothing for an empty area. */
    void raisedButton (juce::Graphics&, juce::Rectangle<float> area, bool hover, bool pressed, bool on, float cornerSize);

    /** A panel's title bar: a dark rounded bar inset by 1 px with a shadow line along its
        bottom, and the caption in capitals when there is one (`rounded` rounds its corners;
        `barHeight` is the height the caption is centred in and `textInset` its left inset). */
    void titleBar (juce::Graphics&, juce::Rectangle<int> area, const juce::String& caption, bool rounded, int barHeight, int textInset);

    /** A headphones glyph (a headband arc and two ear cups) filled in `colour`, scaled to fit
        and centred in the area. */
    void headphones (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
}
