#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Reading what a component shown on the desktop looks like on screen, native child views
    (a plug-in's own editor) included. */
namespace nativeview
{
    /** The component's area of its desktop window as the X server shows it: invalid when the
        component has no desktop window, the window is not mapped, or the area is not wholly
        on the screen. */
    juce::Image snapshot (juce::Component& component);
}
