#pragma once

#include "FaceFramework.h"

/*  Plain text drawing of the faces that lay out their own words: a bold font with extra
    kerning, and a text drawn in a box and noted to the face-text recorder. */
namespace devicegraphs
{
    inline juce::Font boldFaceFont (float height, float kerning = 0.0f)
    {
        juce::Font font (height, juce::Font::bold);
        font.setExtraKerningFactor (kerning);
        return font;
    }

    inline void drawFaceText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, const juce::Font& font,
                              juce::Colour colour, juce::Justification justification, bool ellipsis = false)
    {
        g.setFont (font);
        g.setColour (colour);
        g.drawText (text, box, justification, ellipsis);
        noteFaceText (text, box);
    }
}
