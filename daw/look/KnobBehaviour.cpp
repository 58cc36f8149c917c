// The knob behaviour every knob of the program shares.
#include "daw/look/KnobBehaviour.h"

void hw::attachKnobUX (juce::Slider& knob, juce::Component& owner)
{
    juce::ignoreUnused (owner);
    const double reset = knob.isDoubleClickReturnEnabled() ? knob.getDoubleClickReturnValue() : knob.getMinimum();
    knob.getProperties().set ("uxAttached", true);
    knob.getProperties().set ("uxResetVal", reset);
    knob.setDoubleClickReturnValue (true, reset);
}
