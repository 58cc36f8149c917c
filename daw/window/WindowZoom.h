#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dawmac
{
    /** A title bar's double-click: the top-level window goes between maximised and the
        bounds it had before. Nothing for a component that is not a resizable window. */
    void zoomWindow (juce::Component* topLevel);
}
