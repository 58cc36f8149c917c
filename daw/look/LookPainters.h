#pragma once

#include <juce_graphics/juce_graphics.h>

namespace hw
{
    /** A key face: raised (the panel gradient, brighter while hovered) or, pressed or on,
        sunk (a gradient of the deck colour darkened 0.25), with a top highlight and a border.
        Nothing for an empty area. */
    void raisedButton (juce::Graphics&, juce::Rectangle<float> area, bool hover, bool pressed, bool on, float cornerSize);
}
