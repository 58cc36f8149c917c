/*
 * Draws the lamp as a rounded box with a centred word; it keeps no state, so the caller settles
 * the phase flag before each paint.
 */
#include "StereoFaceLamp.h"

#include "FaceText.h"

#include "daw/look/PelPalette.h"

namespace devicegraphs
{

void paintPhaseLamp (juce::Graphics& g, juce::Rectangle<int> area, bool phase, bool enabled, float alpha,
                     float fontHeight, float kerning, const juce::String& safeWord)
{
    const auto colour = phase ? juce::Colour (0xffe5564e) : PelPalette::accent;
    const auto r = area.toFloat();
    g.setColour (enabled ? colour.withAlpha (0.9f) : juce::Colour (0xff1a1e21));
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (r.reduced (0.5f), 2.0f, 1.0f);
    // The alpha argument dims the word of a disabled lamp; the fill, the outline and the enabled
    // word do not use it.
    drawFaceText (g, phase ? juce::String ("PHASE") : safeWord, area, boldFaceFont (fontHeight, kerning),
                  enabled ? juce::Colour (0xff0b1210) : PelPalette::textFaint.withAlpha (0.6f * alpha),
                  juce::Justification::centred);
}

}
