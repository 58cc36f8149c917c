#pragma once

#include <juce_graphics/juce_graphics.h>

/** A colour made readable on the dark strip background: brightened by 0.25 at a time (at
    most eight times) until its perceived brightness reaches minBrightness. */
juce::Colour inkOnStripSlab (juce::Colour colour, float minBrightness);

namespace hw
{
    /** The colour stripe of a strip or track head: a vertical gradient of the opaque colour
        (brightened 0.05 to darkened 0.06) with rounded top corners, with heavyBase a 3 px band
        at the bottom darkened 0.45, and always a 1 px base line darkened 0.75 at alpha 0.8.
        Nothing for an empty area. */
    void colourBar (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, float cornerRadius, bool heavyBase);

    /** The face of an unlit plate key: raised (a shadow under a white-washed face with a lit
        top edge), or pressed while down or on (a dark fill with an inner top shadow); always
        a dark outline. Nothing for an empty area. */
    void plateKey (juce::Graphics&, juce::Rectangle<float> area, bool highlighted, bool down, bool on, float cornerRadius);
}
