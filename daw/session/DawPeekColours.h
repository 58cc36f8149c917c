#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace dawsession
{
    /** The colour a stem of another project is shown and imported with: its own colour
        text; else, for a stem playing into a bus, the bus's colour (palette colour 1 when
        the bus has none) made darker by 0.15; else the palette colour of its ordinal (0 or
        more); else fully transparent (no colour). */
    juce::Colour resolvePeekedTrackColour (const juce::String& colourText, const juce::String& bus,
                                           const juce::String& busColourText, int ordinal,
                                           const std::function<juce::Colour (int)>& paletteColour);
}
