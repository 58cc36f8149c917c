#pragma once

#include "FaceFramework.h"

/*  The EQ face's one way of drawing a text: in the current font and colour, noted to the
    face-text recorder with its area. */
namespace devicegraphs::eqtext
{
    inline void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification just)
    {
        if (text.isEmpty() || area.isEmpty())
            return;

        g.drawText (text, area, just, false);
        noteFaceText (text, area);
    }
}
