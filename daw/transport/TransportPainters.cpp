/*
 * Paints the recessed LCD background in three layers, each drawn over the one before: fill, top
 * shadow line, border.
 */
#include "daw/transport/TransportPainters.h"

#include "daw/look/PelPalette.h"

namespace transportbar
{
    void drawWell (juce::Graphics& g, juce::Rectangle<int> area)
    {
        // An area 100 wide at x 10 spans 10.5 to 109.5; jmax keeps an empty area from giving a
        // negative size.
        const juce::Rectangle<float> r ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                                        (float) juce::jmax (area.getWidth() - 1, 0), (float) juce::jmax (area.getHeight() - 1, 0));
        g.setColour (PelPalette::lcd);
        g.fillRoundedRectangle (r, 3.0f);

        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawLine (r.getX() + 3.0f, r.getY() + 1.0f, r.getX() + r.getWidth() - 3.0f, r.getY() + 1.0f, 1.6f);

        g.setColour (juce::Colour (0xff060808));
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                juce::jmax (r.getHeight() - 1.0f, 0.0f), 3.0f, 1.0f);
    }
}
