#pragma once

#include "daw/agent/AgentRecords.h"
#include "daw/session/DawRouting.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tracktion::engine { class Edit; }

namespace dawcore
{
    class Session;

    /** A brain's mix result taken into the session's edit: its readout, strips, chains on the
        channels' chain nodes, buses, returns and sends made real, the tempo map, and the run's
        end told to the host (SessionHost::mixApplied: the status line, the feed, the glow of
        what changed). The session keeps what it took in its MixResultState. */
    namespace mixapply
    {
        /** Takes the result as the brain answered it (its "chains", "strip", "readout",
            "buses", "send_returns", "moves" …). On the errand thread first the co-edits the
            brain did not take go back in the queue, its refusals are said, and the chains and
            strips are read afresh when the user's own co-edits were waiting (they are sent
            first); then the edit takes the result on the message thread (posted, also when
            called there). A void result says the brain's error instead. `summary` is the line
            the caller says of it; a `resync` only catches the session up with the brain; a
            `commandRequest` says nothing without a summary; `turn` (with `label`) is the
            agent turn whose undo step the routing belongs to. Any thread. */
        void take (Session&, const juce::var& result, const juce::String& summary, bool resync, bool commandRequest,
                   int turn, const juce::String& label);

        /** A mix result an errand got from the brain (a routing answer, a restored stem, a
            remote tool's turn): the session takes it (`take`), whatever shows it, and the host
            is told (`SessionHost::mixResultArrived`). Any thread. */
        void arrived (Session&, const juce::var& result, const juce::String& summary, const juce::String& label);

        /** The message-thread half of `take`: the result as it was read, changing the edit. */
        void apply (Session&, const dawagent::MixResultTaken&);

        /** Makes the result's routing plans real on the edit: the buses (outputs the brain
            cleared back to the master first), then the returns with their sends (those that
            found no room noted), inside the turn's undo step when it has a turn, else an
            "agent routing" step. The views rebuild when a routing track came or went; new buses
            take the colour the user asked for, else their family's. Answers the names (without
            "bus:"/"return:") of the routing tracks it removed. */
        juce::StringArray realizeRouting (Session&, const dawagent::MixResultTaken&, tracktion::engine::Edit&, int tracksBefore);

        /** Keeps the members of the brain's routing answer ("buses", "bus_outputs",
            "send_returns", "routing_uids") that are plans (objects; a list names nothing). */
        void noteBrainRouting (Session&, std::initializer_list<std::pair<const char*, juce::var>> members);

        /** A co-edit's answer changed the brain's routing plan (an undo's restores and
            removals): its plans ("buses", "bus_outputs", "send_returns") kept as
            noteBrainRouting keeps them, and the routing's undo signature cleared, so that the
            next undo compares the edit with what the brain now holds. Message thread. */
        void routingAnswered (Session&, const juce::var& routing);

        /** Puts the co-edits the brain did not take back into the queue, before those sent
            since; the queue stays within its cap. Any thread. */
        void takeBackUnmirrored (Session&, const juce::var& unmirrored);

        /** Says which sends found no room on their track; their removal goes to the brain now,
            or, with `defer`, after the command's reply (which names them). */
        void noteSendsNotPlaced (Session&, const std::vector<dawsession::SendNotPlaced>& sends, bool defer);

        /** Colours a new bus and its members: the colour of its first member that has one,
            else the palette's colour of its name; the members keep their colour from before
            their grouping. */
        void colourNewBusFamily (Session&, const juce::String& busName, bool alsoGroup);

        /** A brain that knows no plain stem (neither its chains nor its strip name one) is told
            of every plain audio track that plays a file, unless it was already given that file
            as the track plays it now; says how many it tells. */
        void registerTracksOfAStemlessBrain (Session&, const juce::var& chains, const juce::var& strip);

        /** The channels' chain nodes the brain's chains are set on: the session window's,
            else (empty in a session nothing shows) every track's and the master's chain from
            the edit. */
        std::map<juce::String, tracktion::engine::DeviceChainPlugin*>& chainNodes (Session&);

        /** Wires each chain's ducker to the chain its trigger stem names (none: unwired). */
        void wireDuckSidechains (const std::map<juce::String, tracktion::engine::DeviceChainPlugin*>& nodes);

        /** The colour the palette of what shows the session gives a bus family (a group's
            name) that none of its members lends one; the session window sets it to its
            palette's. Unset (a session nothing shows): no colour. Message thread. */
        std::function<juce::Colour (const juce::String& family)>& familyColour();

        /** The co-edit that takes a send the edit could not place out of the brain's plan. */
        juce::String sendRemovalCoedit (const std::pair<juce::String, juce::String>& send);
    }
}
