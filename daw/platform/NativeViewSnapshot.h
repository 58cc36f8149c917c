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

    /** Has the X server keep the pixels of the component's desktop window, and of every window
        inside it, off the screen as well (automatic redirection: the window shows as before),
        so that `snapshot` reads the window's own pixels even where another window covers it,
        not the covering window's. Best called before the window is first shown: what it
        showed before stays as the screen had it until it paints again. False when the window
        or the server's compositing is not there. */
    bool keepOwnPixels (juce::Component& component);
}
