#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Small stateless painters of the console look shared by the views: a raised key, a square
    lamp, a headphones glyph and an editor title bar. The phosphor trace and the synth skin's
    chip and panel are in VessomSkin.h, the magnifier in HardwareLook.h. */
namespace hw
{
    /** A raised key, or a pressed one when down or on: a vertical gradient (brighter while
        hovered), a top line and an inset border outline. */
    void raisedButton (juce::Graphics&, juce::Rectangle<float> r, bool hover, bool down, bool on, float corner);

    /** A square lamp: lit, with three halos reaching 4.8 px outside; unlit, a dark square. */
    void ledSquare (juce::Graphics&, juce::Rectangle<float> r, bool on, juce::Colour colour);

    /** A headphones glyph fitted into the area (proportions kept, centred) in one colour. */
    void headphones (juce::Graphics&, juce::Rectangle<float> r, juce::Colour colour);

    /** An editor title bar with its caption upper-cased between the insets (`text` when
        active, `textFaint` when not); nothing without width or height. */
    void titleBar (juce::Graphics&, juce::Rectangle<int> r, const juce::String& text, bool active, int leftInset, int rightInset);
}
