#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dawtips
{
    /** The session window's tooltip window (and that of a view that may also stand in a
        window of its own): tips show only while the user's "tooltips" preference is on, and
        each component's tip only in the tip window nearest to it, so that a view with its
        own inside the session window does not show the session window's tips a second
        time, in its own place and on its own clock. */
    class TipWindow : public juce::TooltipWindow
    {
    public:
        /** Its poll ticks on the resting beat while the window rests. */
        explicit TipWindow (juce::Component* parent, int delayMs = 500);
        ~TipWindow() override;

        /** The framework's tip for the component while tooltips are on and this is the tip
            window nearest to it; empty otherwise. */
        juce::String getTipFor (juce::Component&) override;

        /** The nearest of the component and its parents that holds a tip window; none when
            no parent does. */
        static juce::Component* nearestTipParent (juce::Component&);
    };
}
