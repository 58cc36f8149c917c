#include "daw/look/LookPainters.h"

#include "daw/look/PelPalette.h"

#include <algorithm>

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
