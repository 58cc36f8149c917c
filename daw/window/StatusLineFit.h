#pragma once

#include <juce_graphics/juce_graphics.h>

class DawComponent;

/** How the engineer's status line fits the top band: wrapped at words into the lines the
    display's height holds, in its own part of the display or, when the text needs more,
    in a box grown to the left into the band's free room. */
namespace dawui
{
    /** The status line's font. */
    juce::Font statusLineFont();

    /** The status line laid out right-aligned at words in the width (no squeezing). */
    juce::TextLayout statusLineLayout (const juce::String& text, const juce::Font& font, float width,
                                       juce::Colour colour = juce::Colours::white);

    /** Whether the text, wrapped at words, reads whole in the box: each line as wide as the
        box at most and all of its lines inside the box's height. */
    bool statusLineReadsWhole (const juce::String& text, const juce::Font& font, juce::Rectangle<int> box);

    /** The box to draw the text in: `own` when it reads whole there, else `own` grown to the
        left, no further than `leftmost`, by as little as makes it read whole; `own` grown to
        `leftmost` when even that is too small. */
    juce::Rectangle<int> statusLineBox (const juce::String& text, const juce::Font& font, juce::Rectangle<int> own,
                                        int leftmost);

    /** The status line's own part of the display (`lcd`): what the lamps, the load and the
        MIDI part at its right leave. */
    juce::Rectangle<int> statusLinePart (juce::Rectangle<int> lcd);

    /** The box the band draws the status line in: its part of the display, grown to the left
        into the band's free room, up to 12 px right of `transportRight` (none when below 0 or
        when `bandTaken`: a plug-in's notice shows there), as far as the text needs. */
    juce::Rectangle<int> statusLineBoxInBand (const juce::String& text, juce::Rectangle<int> lcd, int transportRight,
                                              bool bandTaken);

    /** The box the window's band draws this status text in now. */
    juce::Rectangle<int> statusLineBoxOf (const DawComponent&, const juce::String& text);
}
