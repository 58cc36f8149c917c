#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dawui
{
    /** What juce::Component::isShowing answers (the component and every parent visible, on a
        window that is not minimised), for the live refreshes that ask it many times a second.
        JUCE asks the window system whether the window is minimised on every call, a round trip
        to the X server; here each window's answer is kept for a quarter of a second, so a
        refresh may run that long after its window was minimised, never before it shows.
        Message thread only. */
    bool isShowingOnDesktop (const juce::Component&);
}
