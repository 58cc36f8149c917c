#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    /** What the session keeps of the MIDI arm that follows the focus: the MIDI track that
        following armed by itself, and the focused track it could not arm yet. An arm or
        disarm the user asks for ends what following did to that track. Message thread. */
    struct RecordArms
    {
        /** The MIDI track following the focus armed (empty: none). */
        juce::String implicitArmTrack;
        /** The focused track following could not arm (the armed one is implicitArmTrack). */
        juce::String midiFollowPending;
        /** Following gave the armed track its MIDI input (it had none): disarming takes it
            away again. */
        bool assignedInput = false;
        /** The focus moved while a take ran: the focused track is followed once the take ends
            (sessionticks::takeSteps). */
        bool followOwed = false;
    };
}
