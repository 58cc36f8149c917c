#pragma once

#include <juce_core/juce_core.h>

#include "engine/model/EditItemID.h"

namespace dawwindow
{
    /** The window's focus, and the MIDI arm that follows it. */
    struct FocusState
    {
        /** True while another project window is in front: OSC, surfaces and MIDI-arm
            following ignore this window. */
        bool backgrounded = false;

        /** The node the zoomed device is pinned to (empty: it follows the focus); what it
            shows is `expandedDeviceType` and `expandedDeviceOccurrence`. */
        juce::String dockOverlayNode;
    };
}
