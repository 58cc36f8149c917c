#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** A track's rename carried into what the session keeps of the track by name outside the
        edit (daw/core/RenameCarry.cpp): whatever waits for the brain and the lane's own state.
        Session::renameTrack and an undo that gives a track its other name back
        (undostems::tellBrain) run it, with a window or without; the host carries what its
        views keep (SessionHost::trackRenamed, SessionHost::nameCarried). Message thread. */
    namespace renamecarry
    {
        /** The queued co-edits that name the stem or the source `oldName` name `newName`
            instead ("stem=" and "source=" with the escaped names; a longer name that merely
            starts with the old one is left alone). */
        void inCoedits (Session&, const juce::String& oldName, const juce::String& newName);

        /** The lane's own state: the errands waiting for their turn (the routing jobs and the
            jobs after a turn, by their "stem", "track", "source" and "stems" arguments), the
            file the deck plays for it, a copy's plug-in id map waiting for its registration,
            the launcher capture's open and finished runs and the engine facts told to the
            brain. */
        void laneState (Session&, const juce::String& oldName, const juce::String& newName);

        /** The rename is owed to the brain (ErrandQueues::pendingRenames), told when an errand
            next catches the brain up. */
        void owed (Session&, const juce::String& oldName, const juce::String& newName);

        /** Everything: the stem the brain holds under the name, the registrations waiting
            (the stem and the source they name), the rename owed to the brain, the co-edits
            (inCoedits) and the lane's own state (laneState). */
        void outsideEdit (Session&, const juce::String& oldName, const juce::String& newName);
    }
}
