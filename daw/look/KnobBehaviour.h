#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hw
{
    /** Gives a knob the program's knob behaviour: a double click resets it to its reset value
        (the double-click value, or the range's start), and marks it with the properties
        "uxAttached" and "uxResetVal". The owner is the component the knob lives on. */
    void attachKnobUX (juce::Slider& knob, juce::Component& owner);
}
