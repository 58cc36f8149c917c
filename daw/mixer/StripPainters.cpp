/*
 * Colour and drawing helpers that keep no state between calls. The painters build their shapes in
 * layers, so the order of the fills matters, and they leave the last colour set in the Graphics,
 * so a caller sets its own before drawing on.
 */
#include "daw/mixer/StripPainters.h"

juce::Colour inkOnStripSlab (juce::Colour colour, float minBrightness)
{
    // Each step closes a fifth of the gap to white, so even black gets lighter: 0, 51, about 92.
    // The test comes before each step, and the result of the eighth is returned untested, so it
    // can still be below minBrightness.
    for (int i = 0; i < 8; ++i)
    {
        if (colour.getPerceivedBrightness() >= minBrightness)
            return colour;

        colour = colour.brighter (0.25f);
    }

    return colour;
}

namespace hw
{
    void colourBar (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float cornerRadius, bool heavyBase)
    {
        if (area.isEmpty())
            return;

        const auto base = colour.withAlpha (1.0f);
        juce::Path body;
        body.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerRadius, cornerRadius,
                                  true, true, false, false);
        g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.05f), area.getY(), base.darker (0.06f), area.getBottom()));
        g.fillPath (body);

        if (heavyBase)
        {
            g.setColour (base.darker (0.45f));
            // The clamp keeps the band inside bars lower than 3 px. The base line is drawn
            // afterwards over its last pixel, leaving 2 px of the band in view.
            g.fillRect (area.withTop (juce::jmax (area.getY(), area.getBottom() - 3.0f)));
        }

        g.setColour (base.darker (0.75f).withAlpha (0.8f));
        g.fillRect (area.withTop (juce::jmax (area.getY(), area.getBottom() - 1.0f)));
    }

    void plateKey (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool down, bool on, float c)
    {
        if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
            return;

        const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
        const auto white = juce::Colours::white;
        const auto black = juce::Colours::black;

        if (! down && ! on)
        {
            g.setColour (black.withAlpha (0.38f));
            // The shadow reaches 1.5 px below the area: with y 0, h 20 and c 4 it spans 17.5 to
            // 21.5. It has to come before the translucent face, which is laid over it.
            g.fillRoundedRectangle (x, y + h - c + 1.5f, w, c, c);
            g.setGradientFill (juce::ColourGradient::vertical (white.withAlpha (highlighted ? 0.34f : 0.24f), y,
                                                               white.withAlpha (highlighted ? 0.16f : 0.09f), y + h));
            g.fillRoundedRectangle (area, c);
            g.setColour (white.withAlpha (0.3f));
            g.drawLine (x + c, y + 0.7f, x + w - c, y + 0.7f, 1.0f);
        }
        else
        {
            // A key that is on ignores down and varies with highlighted alone.
            g.setColour (black.withAlpha (down && ! on ? 0.38f : highlighted ? 0.24f : 0.3f));
            g.fillRoundedRectangle (area, c);
            g.setColour (black.withAlpha (0.45f));
            g.drawLine (x + c, y + 0.8f, x + w - c, y + 0.8f, 1.2f);
        }

        g.setColour (black.withAlpha (0.45f));
        // The half-pixel inset keeps the 1 px stroke inside the area, and the clamps stop a
        // negative size for areas under 1 px.
        g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), c, 1.0f);
    }
}
