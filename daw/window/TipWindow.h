#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dawtips
{
    /** The session window's tooltip window: tips show only while the user's "tooltips"
        preference is on. */
    class TipWindow : public juce::TooltipWindow
    {
    public:
        explicit TipWindow (juce::Component* parent, int delayMs = 500) : juce::TooltipWindow (parent, delayMs) {}

        /** The framework's tip for the component while tooltips are on; empty otherwise. */
        juce::String getTipFor (juce::Component&) override;
    };
}
