#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The synth skin shared by the instrument editors: chips and module panels. Draw only. */
namespace vessomskin
{
    /** A rounded chip: pressed-looking gradient when lit, brightened when hovered, a thin top
        line and a dark outline. */
    void chip (juce::Graphics&, juce::Rectangle<float> r, bool hover, bool lit, float radius);

    /** A module panel: a vertical gradient, a faint outline and a lit top line. */
    void panel (juce::Graphics&, juce::Rectangle<float> r, float radius);
}

namespace hw
{
    /** A path stroked as a glowing trace in three passes (wide and faint, middle, the line). */
    void phosphorStroke (juce::Graphics&, const juce::Path&, juce::Colour colour, float width);
}
