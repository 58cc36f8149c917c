#pragma once

#include <juce_graphics/juce_graphics.h>

namespace transportbar
{
    /** A recessed well of the LCD look: the LCD colour with an inner top shadow and a dark
        border. */
    void drawWell (juce::Graphics& g, juce::Rectangle<int> area);
}
