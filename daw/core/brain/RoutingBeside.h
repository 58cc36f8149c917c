#pragma once

#include "daw/agent/BrainClient.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace dawcore
{
    class Session;

    /** The session's second link to the brain, for routing asked for inside the assistant's
        turn: the brain runs the turn on a thread of its own and answers routing requests beside
        it, while the errand thread waits for the turn's end on the main link. Made when first
        needed, dropped when lost. Message thread. */
    struct RoutingBesideLink
    {
        std::unique_ptr<BrainClient> client;
        /** How long one request on it waits. */
        static inline int limitMs = 10000;
    };

    /** A new return or bus asked for inside the assistant's turn is planned at once on the
        beside link and applied inside the turn's undo step: its id is in the command's reply,
        so the rest of the turn can send to the return or route into the bus. Other routing
        changes of a turn still wait for its end (daw/core/brain/RoutingErrands.h). */
    namespace routingbeside
    {
        /** The errand makes something the turn can use at once ("add_return", "group_stems"),
            and a turn runs on a brain that is up. */
        bool routes (Session&, const juce::String& errand);
        /** The beside link is connected, made and greeted now when it is not (the running brain
            is found, never started); false when it cannot be. */
        bool linkReady (Session&);
        /** Asks the brain for the errand beside the turn and applies its answer as a command's
            mix result: the reply with the new id ("return_id" or "bus_id") and its "track",
            a new bus made the chosen one (SessionHost::routingMade) and the sends the edit
            could not place. A refusal of the brain's or an answer that leaves out part of the
            project fails the command; void when the errand makes nothing or the link is lost
            or late (the change then waits for the turn's end). Message thread. */
        juce::var route (Session&, const juce::String& errand, const juce::var& args);
    }
}
