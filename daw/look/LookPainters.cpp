#include "daw/look/LookPainters.h"

#include "daw/look/PelPalette.h"

#include <algorithm>

namespace hw
{
    void raisedButton (juce::Graphics& g, juce::Rectangle<float> area, bool hover, bool pressed, bool on, float cornerSize)
    {
        if (area.isEmpty())
            return;

        const bool sunk = pressed || on;
        const auto top = sunk ? PelPalette::deck.darker (0.25f) : (hover ? PelPalette::panelHi.brighter (0.08f) : PelPalette::panelHi);
        const auto bottom = sunk ? PelPalette::deck.darker (0.4f) : (hover ? PelPalette::panel.brighter (0.08f) : PelPalette::panel);
        g.setGradientFill (juce::ColourGradient::vertical (top, area.getY(), bottom, area.getBottom()));
        g.fillRoundedRectangle (area, cornerSize);

        g.setColour (juce::Colours::white.withAlpha (sunk ? 0.03f : 0.08f));
        g.drawHorizontalLine (juce::roundToInt (area.getY() + 1.0f), area.getX() + cornerSize, area.getRight() - cornerSize);

        g.setColour (PelPalette::border);
        g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.0f);
    }
}

void hw::titleBar (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption, bool rounded, int barHeight, int textInset)
{
    const auto r = area.toFloat().reduced (1.0f);

    if (r.isEmpty())
        return;

    g.setColour (juce::Colour (0xff1b1e20));

    if (rounded)
        g.fillRoundedRectangle (r, 3.0f);
    else
        g.fillRect (r);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (r.getX(), r.getBottom() - 1.0f, r.getWidth(), 1.0f);

    if (caption.isNotEmpty())
    {
        g.setColour (PelPalette::textDim);
        g.setFont (juce::Font (10.0f, juce::Font::bold).withExtraKerningFactor (0.1f));
        g.drawText (caption.toUpperCase(), area.withHeight (std::min (area.getHeight(), barHeight)).withTrimmedLeft (textInset),
                    juce::Justification::centredLeft, true);
    }
}

void hw::headphones (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const float side = std::min (area.getWidth(), area.getHeight());

    if (side <= 0.0f)
        return;

    const auto box = juce::Rectangle<float> (side, side).withCentre (area.getCentre());
    const float stroke = std::max (1.0f, side * 0.12f);
    juce::Path band;
    band.addCentredArc (box.getCentreX(), box.getY() + side * 0.55f, side * 0.4f, side * 0.42f, 0.0f,
                        -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    g.setColour (colour);
    g.strokePath (band, juce::PathStrokeType (stroke));
    const float cupW = side * 0.24f, cupH = side * 0.38f, cupY = box.getY() + side * 0.55f;
    g.fillRoundedRectangle (box.getX() + side * 0.06f, cupY, cupW, cupH, cupW * 0.3f);
    g.fillRoundedRectangle (box.getRight() - side * 0.06f - cupW, cupY, cupW, cupH, cupW * 0.3f);
}
