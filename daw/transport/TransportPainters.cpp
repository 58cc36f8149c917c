#include "daw/transport/TransportPainters.h"

#include "daw/look/PelPalette.h"

#include <algorithm>

void transportbar::drawCell (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& value, const juce::String& label,
                             float valueSize, juce::Colour colour, int labelHeight, float labelSize)
{
    const int lh = std::min (area.getHeight(), labelHeight);
    auto top = area.withHeight (area.getHeight() - lh);
    const auto bottom = area.withTrimmedTop (area.getHeight() - lh);

    g.setFont (juce::Font (valueSize));

    if (colour.getBrightness() > 0.45f)
    {
        g.setColour (colour.withAlpha (0.22f));
        g.drawText (value, top.translated (-1, 0), juce::Justification::bottomLeft, false);
        g.drawText (value, top.translated (1, 0), juce::Justification::bottomLeft, false);
    }

    g.setColour (colour);
    g.drawText (value, top, juce::Justification::bottomLeft, false);

    g.setColour (PelPalette::textDim);
    g.setFont (juce::Font (labelSize, juce::Font::bold));
    g.drawText (label, bottom, juce::Justification::topLeft, false);
}

void transportbar::drawWell (juce::Graphics& g, juce::Rectangle<int> area)
{
    const juce::Rectangle<float> r ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                                    std::max ((float) area.getWidth() - 1.0f, 0.0f), std::max ((float) area.getHeight() - 1.0f, 0.0f));
    g.setColour (PelPalette::lcd);
    g.fillRoundedRectangle (r, 3.0f);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawLine (r.getX() + 3.0f, r.getY() + 1.0f, r.getRight() - 3.0f, r.getY() + 1.0f, 1.6f);

    g.setColour (juce::Colour (0xff060808));
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                            std::max (r.getHeight() - 1.0f, 0.0f), 3.0f, 1.0f);
}
