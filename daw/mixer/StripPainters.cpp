#include "daw/mixer/StripPainters.h"

juce::Colour inkOnStripSlab (juce::Colour colour, float minBrightness)
{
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
            g.fillRect (area.withTop (juce::jmax (area.getY(), area.getBottom() - 3.0f)));
        }

        g.setColour (base.darker (0.75f).withAlpha (0.8f));
        g.fillRect (area.withTop (juce::jmax (area.getY(), area.getBottom() - 1.0f)));
    }
}
