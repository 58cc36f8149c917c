#pragma once

#include "daw/core/SnapshotPush.h"

#include <juce_core/juce_core.h>

#include <map>

namespace dawcore
{
    class Session;

    /** What an errand's start does on the message thread before its thread starts, whatever
        shows the session (daw/core/brain/ErrandStart.cpp): an assistant's turn stores a fresh
        snapshot and keeps the channels' chains as they are (`Session::turnStartChains`); an
        errand that may change the project takes the standing rescue copy first; a routing
        errand or an import stores the snapshot again when the edit changed since the last one.
        Message thread. */
    namespace errandstart
    {
        /** Deep copies of the session's channels' chains (the session's chain nodes: the
            window's as it made them, else the edit's), by channel name: the errand thread
            keeps them while the message thread changes the chains. */
        std::map<juce::String, juce::var> liveChains (Session&);

        /** The work before the named errand starts (`build` builds the snapshot the brain is
            handed: the window's with its views' choices, or `snapshotpush::sessionBuild`);
            `editFile` is the file the edit is saved as. */
        void prepare (Session&, const juce::String& name, const juce::File& editFile, const snapshotpush::Build& build);

        /** Starts the named errand, in a session a window holds or not (Session::startErrand and
            the window's startAction start every errand so): refused while an errand runs; a
            scratch folder first made a project unless the errand leaves the folder alone; the
            turn's flag (TurnState::turnErrandRuns) set while one of the assistant's turns runs
            (a remote tool's run among them); then, on the message thread, a session holding
            its own edit stores its snapshot for the brain (the window's is its own) and what
            the start does before it is done (`prepare`, the snapshots built by `build`); then
            the errand thread. Any thread (off the message thread nothing is prepared). */
        bool start (Session&, const juce::String& name, const juce::File& editFile, const snapshotpush::Build& build);

        /** Takes the standing rescue copy of the edit (RecoveryState::standingCopy), handed to
            the rescue save, while the edit holds unsaved changes; drops it once none are left.
            Never under an errand that may change the project nor while a render reads the
            edit on another thread. Unforced, it waits for the edit to be still for
            `RecoveryState::standingCopyQuietMs` and for the pace the last copy's cost set, and
            copies again only when the edit or a hosted plug-in's state changed; forced, it
            copies now (the undo manager's pending changes dispatched first) and sets the crash
            reporter's unsaved-edits bit (recovery::noteUnsavedEditsBit). */
        void refreshStandingCopy (Session&, const juce::File& editFile, bool forced);

        /** One tick of a clock's errand starts, once no errand runs: a stem's errand waiting
            first (daw/core/brain/RegisterErrand.h, `startWaiting`; on a session no window
            holds only on a brain that is up, as an errand's end starts it there), else the
            groove extraction waiting, else the tuning. At most one starts (the session window's
            timer and the session's own clock, daw/core/project/SessionClock.h, tick it). */
        void tickStarts (Session&);

        /** One tick of the follow-up errands, once no errand runs: a key match waiting, a
            groove extraction waiting, the flush of what the brain is owed (when `flushWanted`,
            once it has been wanted for BrainLinkState::coeditFlushAfterTicks thirtieths of a
            second, counted in `flushTicks` by `tickSpan` a tick; not wanted puts the count back
            to 0), and the routing queued behind a turn (ErrandQueues::routingJobs). Starting
            is refused while an errand runs: at most one of them starts. The session window's
            timer and the session's own clock tick it. */
        void tickFollowUps (Session&, bool flushWanted, int& flushTicks, int tickSpan);
    }
}
