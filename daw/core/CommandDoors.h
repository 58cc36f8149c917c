#pragma once

#include "daw/core/TurnGate.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine { class Edit; }

namespace dawcore
{
    class Session;

    /** What the doors to the commands (menus, shortcuts, the palette) ask before and around a
        command: whether it may run now, the arguments a door gives it, and the hint an undo
        by the user owes when it leaves a later move of the engineer in place
        (daw/core/CommandDoors.cpp). */
    namespace commanddoors
    {
        /** What decides whether a door's command may run now. */
        struct DoorState
        {
            /** The errand thread runs. */
            bool errandRuns = false;
            /** The session timer is building a snapshot. */
            bool buildingSnapshot = false;
            /** The arrangement view is there. */
            bool arrangementShown = false;
        };

        /** The command may run from a door now: the agent's cancel only while an errand runs
            (but not for a snapshot being built); its runs and Auto Mix only while none does
            and no snapshot is being built; its undo, advice, transposing and reference,
            splitting into stems, export and adding or deleting tracks only while none does;
            the arrangement's clip, take and comp commands only with the arrangement shown. */
        bool isEnabled (int commandId, const DoorState& state);

        /** The arguments a door gives the command: track.add_midi adds the track with no
            instrument; void for every other. */
        juce::var argsOf (int commandId);

        /** What an undo from a door reads before it runs. */
        struct UndoWatch
        {
            /** The undo steps the edit had. */
            int before = 0;
            /** The step the undo takes back. */
            juce::String undone;
            /** A run of the engineer's was marked at that step or later. */
            bool leavesRun = false;
        };

        /** The undo watch of the edit (none: no steps) and the engineer's runs. */
        UndoWatch watchUndo (tracktion::engine::Edit* edit, const std::vector<RunMark>& runs);

        /** After the undo ran: the hint that a later mix move of the engineer stays, when the
            undo took back a step and a run was marked at it or later; empty otherwise. */
        juce::String undoHintAfter (const UndoWatch& watch, tracktion::engine::Edit* edit);

        /** The command catalogue the brain's snapshot and a remote caller's list read, each
            command's state decided by the session, whatever shows it: enabled as `isEnabled`
            answers with the session's errand thread, `asAgent` (the agent's own picture: its
            runs and Auto Mix shown disabled, what only the errand's work blocks shown enabled)
            and the arrangement taken as there (a command a caller runs finds its clips in the
            edit, not in a view); ticked as the host's views say (SessionHost::commandTicked). */
        juce::var catalogue (Session&, bool asAgent);
    }
}
