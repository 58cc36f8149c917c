#pragma once

#include "../model/AutomatableParameter.h"

namespace tracktion::engine
{
    /** Gives an instrument's knob the unit its value counts in as its label, and a shown text
        of the value with that many decimals and the unit ("-6.0 dB", "0.250 s", "1000 Hz");
        an empty unit shows the plain number. */
    inline void showKnobInUnit (AutomatableParameter& knob, const juce::String& unit, int decimals)
    {
        knob.setLabel (unit);
        knob.valueToStringFunction = [unit, decimals] (float value)
        {
            const auto number = decimals > 0 ? juce::String (value, decimals) : juce::String (juce::roundToInt (value));
            return unit.isEmpty() ? number : number + " " + unit;
        };
    }
}
