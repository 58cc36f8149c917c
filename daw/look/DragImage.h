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

    /** Called by a drop target as a drop lands, before it does anything: takes the dropped
        picture off the screen and paints the windows where it lay. The framework fades a
        dropped picture out over a short time, but a display that cannot blend windows shows
        it whole until the fade ends, and a drop whose work keeps the message thread busy
        (a kit loading, the chain and its views made again) left it over what changed under
        it. A picture that slides back (a refused drop) is left to slide. */
    void endDroppedPictures();
}
