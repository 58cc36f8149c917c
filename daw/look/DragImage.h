#pragma once

#include <juce_graphics/juce_graphics.h>

/** The picture that follows the pointer while something is dragged: a browser row, a launcher
    clip, a device box or a rack device. It is opaque all over, because the framework shows a
    drag that may leave the window in a window of its own, painted white under the picture
    where the display cannot blend windows; a see-through picture then reads as white text on
    a white box. Its text takes whichever of the look's light and dark text colours stands
    out more from the box. */
namespace dragimage
{
    /** The picture of `text` on a box of `box` with a stripe of `mark` at its left edge (none
        when transparent); its width fits the text, from 122 to 260 px, its height 22 px. */
    juce::Image make (const juce::String& text, juce::Colour box, juce::Colour mark = {});

    /** The look's text colour that stands out more from `box`: its light text or its dark
        background. */
    juce::Colour textOn (juce::Colour box);

    /** The contrast ratio of two colours (1 to 21), from their relative luminance. */
    double contrast (juce::Colour a, juce::Colour b);
}
