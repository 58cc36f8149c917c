#pragma once

#include "daw/session/DawPitchFollowUps.h"
#include "daw/window/DawComponent.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

/** What every undo or redo command does around the undo manager's step, so that the
    window, the arpeggiator notes, the loop range, the routing and the brain stay in step
    with the restored edit. Take the snapshot before the step, then run the repairs.
    Message thread. */
namespace dawsession
{
    class UndoAftercare
    {
    public:
        /** The track structure, the stems, the loop in beats and the arpeggiators now. */
        explicit UndoAftercare (DawComponent&);

        /** The notes of arpeggiators the step took out, the loop back on its bars, the
            assistant's clip pitch and the instrument knobs. */
        void repairContent();
        /** The brain told of what the step changed in tracks and routing (the window healed
            after a change of the track structure), then the rack chain nodes, the MIDI
            mappings, the auto-arm button and the timeline. */
        void repairLinks();

    private:
        DawComponent& window;
        juce::String structure;
        std::map<juce::String, juce::String> stems;
        std::optional<LoopBarsAcrossUndo> loop;
        std::vector<DawComponent::ArpOnTrack> arps;
    };
}
