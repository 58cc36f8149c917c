#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The LCD look of the transport readouts, shared by the bar, its cells and other editors. */
namespace transportbar
{
    /** The ink of the TIME and BAR·BEAT values. */
    inline const juce::Colour kStateInk { 0xffe8ecef };

    /** The twelve tonic names, sharps only, from C. */
    inline const char* const kTonics[12] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    /** One labelled value: the value in the top part (a soft halo behind bright colours), the
        label in bold dim text in the bottom `labelHeight` pixels. */
    void drawCell (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& value, const juce::String& label,
                   float valueSize, juce::Colour colour, int labelHeight, float labelSize);

    /** A recessed LCD well: the filled face, an inner top shadow and a dark border. */
    void drawWell (juce::Graphics& g, juce::Rectangle<int> area);
}
