#pragma once

#include "daw/session/DawPitchFollowUps.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

class DawComponent;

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
            assistant's clip pitch and the instrument knobs (repairs 1 to 3). */
        void repairContent();
        /** The routing and the brain told of what the step changed, then the rack chain
            nodes, the MIDI mappings, the auto-arm button and the timeline (repairs 5, 6). */
        void repairLinks();

    private:
        DawComponent& window;
        juce::String structure;
        std::map<juce::String, juce::String> stems;
        std::optional<LoopBarsAcrossUndo> loop;
        juce::StringArray arps;
    };

    // The repairs whose owners build them elsewhere, here in a first, simple form.

    /** The ids of the tracks that hold an arpeggiator (none are followed yet). */
    juce::StringArray arpsOnTracks (DawComponent&);
    /** Cuts the held notes of the arpeggiators of tracks the step removed (for now: the
        engine's arpeggiators stop with their track). */
    void cutNotesOfArpsTheUndoTook (DawComponent&, const juce::StringArray& arpsBefore);
    /** Tells the brain which tracks the step removed or brought back (for now: the next
        boot_sync resync catches the brain up). */
    void healAndTellBrainAfterUndo (DawComponent&, const std::map<juce::String, juce::String>& stemsBefore);
    /** Reports the routing the step changed (for now: marks the chains stale, so the
        next flush resyncs with the brain). */
    void reconcileRoutingAfterUndo (DawComponent&);
    /** MIDI learn mappings whose targets came back (for now: nothing to follow yet). */
    void resyncMidiMappingsAfterUndo (DawComponent&);
    /** The transport's auto-arm button (for now: it reads the edit when painted). */
    void refreshAutoArmButton (DawComponent&);
}
