#include "daw/look/LookPainters.h"

#include "daw/look/PelPalette.h"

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
