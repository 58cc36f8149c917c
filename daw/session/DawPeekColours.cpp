/*
 * Falls through the colour sources from most to least specific and returns at the first that
 * applies.
 */
#include "daw/session/DawPeekColours.h"

juce::Colour dawsession::resolvePeekedTrackColour (const juce::String& colourText, const juce::String& bus,
                                                   const juce::String& busColourText, int ordinal,
                                                   const std::function<juce::Colour (int)>& paletteColour)
{
    if (colourText.isNotEmpty())
        return juce::Colour::fromString (colourText);

    // The darkening covers the palette fallback too, so a bus without its own colour still gives a
    // darkened colour 1.
    if (bus.isNotEmpty())
        return (busColourText.isNotEmpty() ? juce::Colour::fromString (busColourText) : paletteColour (1)).darker (0.15f);

    if (ordinal >= 0)
        return paletteColour (ordinal);

    return juce::Colours::transparentBlack;
}
