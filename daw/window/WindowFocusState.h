#pragma once

#include <juce_core/juce_core.h>

#include "engine/model/EditItemID.h"

namespace dawwindow
{
    /** The window's focus, the MIDI arm that follows it, the audio device it saw last
        and a rack macro's map-by-touch. */
    struct FocusState
    {
        /** True while another project window is in front: OSC, surfaces and MIDI-arm
            following ignore this window. */
        bool backgrounded = false;

        /** The follow routed the MIDI inputs to the armed track itself; a focus change came
            while recording (the session timer follows once the recording is over). */
        bool midiFollowAssignedInput = false, midiFollowOwed = false;
        /** The node the zoomed device is pinned to (empty: it follows the focus); what it
            shows is `expandedDeviceType` and `expandedDeviceOccurrence`. */
        juce::String dockOverlayNode;

        /** The signature taken at construction and at every device change. */
        juce::String audioDeviceSig;

        /** The session timer saw a recording running at its last tick. */
        bool takeSeenRunning = false;

        /** The rack macro being mapped through the learn state; -1 while none is. */
        int macroArmIndex = -1;
        /** Beside macroArmIndex, the map-by-touch of a rack macro: the slot of the shown
            channel whose rack is armed (-1 none), when the arm gives up (seconds of the
            high-resolution millisecond counter; 0 while idle), the note shown beside the
            rack, and the armed rack (by id, so a rack deleted meanwhile is simply not found). */
        struct MacroArm
        {
            int slot = -1;
            double deadline = 0.0;
            juce::String note;
            tracktion::engine::EditItemID rack;
            /** The last touched target a mapping was refused for: its refusal is said once
                while the same target is touched again. */
            juce::String refusedTarget;
        };
        MacroArm macroArm;
    };
}
