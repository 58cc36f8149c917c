#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** The feed's text placement: a text drawn left or right sits on one line, vertically
    centred in its box and cut with an ellipsis when too long; a text's width is its
    measured width rounded up to a whole pixel. */
namespace feeddraw
{
    inline int textWidth (const juce::Font& font, const juce::String& text)
    {
        return (int) std::ceil (font.getStringWidthFloat (text));
    }

    inline void drawLeft (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box)
    {
        if (! box.isEmpty())
            g.drawText (text, box, juce::Justification::centredLeft, true);
    }

    inline void drawRight (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box)
    {
        if (! box.isEmpty())
            g.drawText (text, box, juce::Justification::centredRight, true);
    }

    /** The middle dot between two words, centred in its box. */
    inline void drawDot (juce::Graphics& g, juce::Rectangle<int> box)
    {
        g.drawText (juce::String::fromUTF8 ("\xc2\xb7"), box, juce::Justification::centred, false);
    }
}
