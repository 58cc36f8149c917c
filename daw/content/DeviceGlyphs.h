#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small line drawings that stand for a built-in device, an instrument or a library edit
    in a browser row: a 16 x 16 design box scaled to fit the rectangle and centred in it. */
namespace deviceglyphs
{
    /** Draws the glyph of a device type key ("mb_sat" draws "saturation"; a key without a
        glyph of its own draws the default one) in the colour, its companion strokes fainter. */
    void draw (juce::Graphics&, juce::Rectangle<float> area, const juce::String& key, juce::Colour colour);
}
