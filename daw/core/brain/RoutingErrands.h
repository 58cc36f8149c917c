#pragma once

#include "daw/core/RoutingOps.h"

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The session's routing errands: the brain plans the returns and buses, so a return, a
        bus, a stem's route or a group changes only by asking it, with the routing the edit
        holds, and its answer (chains, buses, routing) goes to the host as a mix result. A
        change asked for during the assistant's turn waits in the session's routing queue
        (ErrandQueues::routingJobs) and runs as "routing_job" once the turn ends. */
    namespace routingerrands
    {
        /** The routing the edit holds now, as a routing request carries it
            (dawsession::editRouting), read on the message thread (from another thread under
            its lock; void when the lock cannot be had or there is no edit). */
        juce::var routingOfEdit (Session&);
        /** The params with "routing" (routingOfEdit) added: the brain answers from the edit's
            routing, never from a plan older than the edit. */
        juce::var withEditRouting (Session&, juce::var params);
        /** Holds a routing answer against the routing its request carried: an answer that
            leaves out a return or a bus the request held is refused (logged, said as a
            warning, nothing changed) and false is answered. The errand thread. */
        bool answerKeepsTheEdit (Session&, const juce::String& errand, const juce::var& sent, const juce::var& reply);
        /** A routing reply that timed out while the brain stays connected: the session's
            chains stand stale (MixResultState::chainsStale, read again at the next chain
            read), the host is told (SessionHost::brainChainsLate) and the status line says the
            mix engine is still working. The errand thread. */
        bool stillWorking (Session&, const juce::var& reply);

        /** Starts the routing errand on the request, as the command hands it over: the request
            waits in ErrandQueues::routing for the errand (Session::startErrand), which links
            the brain first and, when no brain can be started, refuses saying so (`refuse`).
            The command's reply is its "ok" either way, in a session a window holds or not.
            Message thread. */
        void start (Session&, const juce::String& errand, const RoutingRequest& request);

        /** A routing errand that could not run says so: "the return was not made: <why>" on
            the status line (a warning with a retry), and in the log. Any thread. */
        void refuse (Session&, const juce::String& errand, const juce::String& why);
        /** What a routing errand that did not run says it left undone ("the return was not
            made"; "the routing was not changed" for a name no routing errand has). */
        juce::String notMadeWords (const juce::String& errand);
        /** What the status line says once the routing errand's answer is applied ("return
            added"); empty for a name no routing errand has. */
        juce::String madeWords (const juce::String& errand);

        /** A bus or return the brain renamed keeps its track: the track of `oldName` takes
            `newName` (nothing when no track has the old name or one already has the new),
            as an undo step of its own (within the assistant's turn, a part of the turn's), the
            MIDI mapping rows and the chain node following the name. Message thread. */
        void renameTrackInPlace (Session&, const juce::String& oldName, const juce::String& newName);

        /** A bus or return the brain renamed (full names): on the message thread its track is
            renamed in place (`renameTrackInPlace`) and the selection follows it; the host
            hears it (SessionHost::routingRenamed) to carry what it shows along. Any thread. */
        void followRenamed (Session&, const juce::String& oldId, const juce::String& newId);

        /** Puts the routing errand with the command's arguments (a copy; none: an empty
            object) on the routing queue behind the running turn (ErrandQueues::routingJobs),
            says "<errand> queued after this pass" and answers the queued reply. Message thread. */
        juce::var queueJob (Session&, const juce::String& errand, const juce::var& args);

        /** A routing errand asked for (with the command's `args`): the host's answer first
            (SessionHost::routingBusy); else void while the errand thread is idle, and while it
            runs, inside an agent turn, a new return or bus made beside the turn
            (daw/core/brain/RoutingBeside.h) or else the job queued behind the turn
            (`queueJob`), outside one the busy refusal. Message thread. */
        juce::var busy (Session&, const juce::String& errand, const juce::var& args, bool agentTurn);

        /** Takes the oldest job of the routing queue (none: empty) and fills the routing
            request from it; answers the errand to run, empty when the job ends here (its stem
            is gone, nothing to group, a kind that is no routing errand). A queued
            transpose runs here with its tonic (daw/core/brain/ReferenceErrands.h) and ends
            here too.
            The errand thread. */
        juce::String takeQueuedJob (Session&);

        /** Runs the routing errand on the session's routing request (ErrandQueues::routing):
            asks the brain (once more after starting a brain that died under the request) and
            hands its answer to the host; a slow answer while the brain stays connected is left
            for the next chain read. The errand thread, the brain up. */
        void run (Session&, const juce::String& errand);
    }
}
