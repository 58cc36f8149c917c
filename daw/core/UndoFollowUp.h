#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** What an undo or redo leaves of the session beside the edit, brought back in line on the
        session alone (HistoryStep runs it for every step, with a window or without): the
        channels' chain-node map (MixResultState::chainNodes) taken from the edit again, the
        racks' chain nodes, the MIDI mappings that reach chain parameters, and the focus and
        selection when the step changed the track list. Message thread. */
    namespace undofollowup
    {
        /** The tracks that are no agent tracks (busses, returns and the user's tracks), in
            edit order. */
        juce::StringArray plainTracks (Session&);

        /** The MIDI mappings that name a chain parameter find it made again, and the engine
            reads the mappings from the edit; nothing when the edit has none. */
        void resyncMidiMappings (Session&);

        /** The engine's selection (the control surfaces') holds the focused track alone, or
            nothing when the focus is no track. */
        void selectFocusOnSurfaces (Session&);

        /** After a step that changed the track list: the host hands on what its views hold for
            the nodes as they were (SessionHost::structureHealing), the chain-node map is
            harvested afresh, a focus on a channel that is gone falls back to the master, the
            selection becomes the focus alone with the anchor on it, the surfaces select it,
            and a snapshot is owed. */
        void healStructure (Session&);

        /** Takes the engineer's last run back through the brain: its "undo" errand on the
            run's gesture (TurnInputs::undoGesture), which also undoes the run's timeline
            edits, started as the session starts any errand (the host's way when it has one).
            False when it could not start. */
        bool takeBackRun (Session&, const juce::String& gesture);
    }
}
