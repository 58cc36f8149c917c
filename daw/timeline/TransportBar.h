#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The transport bar: play, stop, record, position, tempo, key and signature cells. This
    form is the bar's place in the window; its controls and their wiring come with it. */
class TransportBar : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
};
