#pragma once

#include <juce_core/juce_core.h>

namespace dawwindow
{
    /** The window's focus, the MIDI arm that follows it, the audio device it saw last
        and a MIDI learn that waits. */
    struct FocusState
    {
        /** True while another project window is in front: OSC, surfaces and MIDI-arm
            following ignore this window. */
        bool backgrounded = false;

        /** The follow routed the MIDI inputs to the armed track itself; a focus change came
            while recording (the session timer follows once the recording is over). */
        bool midiFollowAssignedInput = false, midiFollowOwed = false;
        /** The node the zoomed device is pinned to (empty: it follows the focus), its device
            and index (-1 none). */
        juce::String dockOverlayNode, dockOverlayDevice;
        int dockOverlayIndex = -1;

        /** The signature taken at construction and at every device change. */
        juce::String audioDeviceSig;

        /** The session timer saw a recording running at its last tick. */
        bool takeSeenRunning = false;

        juce::String midiLearnTrack, midiLearnParamText;
        double midiLearnDeadline = 0.0;
        /** The rack macro being mapped through the learn state; -1 while none is. */
        int macroArmIndex = -1;
        /** The track following the selection could not arm (the armed one is
            implicitArmTrackName). */
        juce::String midiFollowPending;
    };
}
