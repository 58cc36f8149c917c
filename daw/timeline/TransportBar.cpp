/*
 * Paints the bar as one flat fill in the palette's deck colour.
 */
#include "daw/timeline/TransportBar.h"

#include "daw/look/PelPalette.h"

void TransportBar::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::deck);
}
