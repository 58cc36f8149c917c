// The routing errands: a return, a bus, a stem's route or a group asked of the brain with the
// edit's routing, its answer handed to the host, and the routing queued behind a turn.
#include "daw/core/brain/RoutingErrands.h"

#include "daw/agent/ErrandNames.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/commands/interpreter/RoutingCommandsLimits.h"
#include "daw/core/RoutingJobs.h"
#include "daw/core/Session.h"
#include "daw/core/TrackSelection.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/ReferenceErrands.h"
#include "daw/core/brain/RoutingBeside.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawTurnState.h"
#include "daw/session/DawUndoSteps.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

namespace dawcore::routingerrands
{
namespace
{
    /** What each routing errand shows while it works and says when applied, and how long it
        waits; the slow ones keep a late answer for the next chain read. */
    struct RoutingErrand
    {
        const char* name;
        const char* working;
        const char* summary;
        int limitMs;
        bool slow;
    };

    constexpr RoutingErrand routingErrands[] = {
        { "set_return_prefader", "updating return", "return updated", 180000, true },
        { "add_return", "adding return", "return added", 180000, true },
        { "remove_return", "removing return", "return removed", 180000, true },
        { "remove_bus", "removing group", "bus removed", 180000, true },
        { "route_bus", "routing group", "bus routing updated", 180000, true },
        { "rename_bus", "renaming group", "bus renamed", 30000, false },
        { "rename_return", "renaming return", "return renamed", 30000, false },
        { "route_stem", "routing", "routing updated", 180000, true },
        { "group_stems", "creating bus", "bus created", 30000, false },
    };

    /** The words of a routing request that did not run, by errand. */
    const char* notMadeText (const juce::String& errand)
    {
        const std::pair<const char*, const char*> texts[] = {
            { "add_return", "the return was not made" }, { "group_stems", "the bus was not made" },
            { "route_stem", "the track was not routed" }, { "remove_return", "the return was not removed" },
            { "remove_bus", "the bus was not removed" }, { "route_bus", "the bus was not routed" },
            { "rename_bus", "the bus was not renamed" }, { "rename_return", "the return was not renamed" },
            { "set_return_prefader", "the return was not changed" },
        };

        for (auto& [name, text] : texts)
            if (errand == name)
                return text;

        return "the routing was not changed";
    }

    /** Runs the read on the message thread: at once there, else under its lock; `otherwise`
        when the lock cannot be had. */
    template <typename Read, typename Value>
    Value onMessageThread (Read&& read, Value otherwise)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            return read();

        const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
        return lock.lockWasGained() ? read() : otherwise;
    }

    /** Whether the track still exists; true when the message thread cannot be had. */
    bool routeTargetLives (Session& session, const juce::String& trackId)
    {
        return onMessageThread ([&] { return session.tracks().trackById (trackId) != nullptr; }, true);
    }
}

//==============================================================================
juce::var routingOfEdit (Session& session)
{
    return onMessageThread ([&]
    {
        auto* edit = session.edit();
        return edit != nullptr ? dawsession::editRouting (*edit, dawsession::undoStepsTaken().load(), dawcmd::maxReturns)
                               : juce::var();
    }, juce::var());
}

juce::var withEditRouting (Session& session, juce::var params)
{
    if (auto* object = params.getDynamicObject())
        if (const auto routing = routingOfEdit (session); routing.isObject())
            object->setProperty ("routing", routing);

    return params;
}

bool answerKeepsTheEdit (Session& session, const juce::String& errand, const juce::var& sent, const juce::var& reply)
{
    const auto leftOut = dawsession::routingLeftOut (sent, reply);

    if (leftOut.isEmpty())
        return true;

    // Only what the answer removes by name is deleted: an answer that drops more is a fault
    // of the brain's, and the project stays as it was.
    juce::Logger::writeToLog ("routing: the answer to " + errand + " left out " + leftOut.joinIntoString (", ")
                              + " - refused, nothing changed");
    session.host().warn (juce::String::fromUTF8 ("\xe2\x9a\xa0 the engineer's answer left out ") + leftOut.joinIntoString (", ")
                         + juce::String::fromUTF8 (" \xe2\x80\x94 refused, the project is kept as it was"));
    return false;
}

bool stillWorking (Session& session, const juce::var& reply)
{
    auto& brain = session.brain().client();

    if (reply.isObject() || ! brain.connected.load() || brain.closed.load()
         || ! brain.lastError.startsWith ("brain disconnected or timed out"))
        return false;

    // The chains the session holds are stale until the next chain read.
    session.mixResults().chainsStale = true;
    session.host().brainChainsLate();
    session.host().status (juce::String::fromUTF8 ("the mix engine is still working on that \xe2\x80\x94 it shows here as soon as it answers"));
    return true;
}

juce::String notMadeWords (const juce::String& errand)
{
    return notMadeText (errand);
}

juce::String madeWords (const juce::String& errand)
{
    for (const auto& e : routingErrands)
        if (errand == e.name)
            return e.summary;

    return {};
}

void followRenamed (Session& session, const juce::String& oldId, const juce::String& newId)
{
    session.brain().later ([oldId, newId] (BrainLink& l)
    {
        renameTrackInPlace (l.owner(), oldId, newId);
        followRename (l.owner().selection(), oldId, newId);
    });
    session.host().routingRenamed (oldId, newId);
}

void renameTrackInPlace (Session& session, const juce::String& oldName, const juce::String& newName)
{
    auto* edit = session.edit();

    if (edit == nullptr || oldName == newName)
        return;

    const auto tracks = tracktion::engine::getAudioTracks (*edit);

    for (auto* track : tracks)
        if (track->getName() == newName)
            return;

    for (auto* track : tracks)
    {
        if (track->getName() != oldName)
            continue;

        // One undo step of its own (within the assistant's turn, a part of the turn's step):
        // an undo brings the old name back and the brain follows through the undo's routing
        // co-edits.
        auto& undo = edit->getUndoManager();
        const bool ownStep = ! dawsession::agentTurnActiveFlag (undo).load();

        if (ownStep)
            undo.beginNewTransaction ("rename " + oldName);

        track->state.setProperty ("name", newName, &undo);
        session.mixResults().trackUiStale = true;
        dawsession::midiMappingRowsFollowNames (*edit, &undo);

        if (ownStep)
            undo.beginNewTransaction();

        auto& nodes = session.mixResults().chainNodes;

        if (const auto node = nodes.find (oldName); node != nodes.end())
        {
            auto* chain = node->second;
            nodes.erase (node);
            nodes[newName] = chain;
        }

        return;
    }
}

void start (Session& session, const juce::String& errand, const RoutingRequest& request)
{
    session.errandQueues().routing = request;
    session.startErrand (errand);
}

void refuse (Session& session, const juce::String& errand, const juce::String& why)
{
    const auto text = juce::String (notMadeText (errand)) + ": " + why;
    juce::Logger::writeToLog ("routing: " + errand + " - " + text);
    session.host().errandStatus (juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + text, true, true);
}

//==============================================================================
juce::var queueJob (Session& session, const juce::String& errand, const juce::var& args)
{
    auto& queues = session.errandQueues();
    {
        const juce::ScopedLock sl (queues.routingLock);
        queues.routingJobs.push_back ({ errand, args.isObject() ? args.clone() : juce::var (new juce::DynamicObject()) });
    }

    session.host().status (errand.replaceCharacter ('_', ' ') + " queued after this pass");
    return dawcmd::Call::queuedReply (dawcmd::Call::routingQueuedNote);
}

juce::var busy (Session& session, const juce::String& errand, const juce::var& args, bool agentTurn)
{
    if (auto answer = session.host().routingBusy (errand, args, agentTurn); ! answer.isVoid())
        return answer;

    if (! session.errands().isRunning())
        return {};

    // A new return or bus inside a turn is made at once, beside the turn, when the brain can
    // be reached so; otherwise it is queued for the turn's end.
    if (agentTurn && routingbeside::routes (session, errand))
        if (auto answer = routingbeside::route (session, errand, args); ! answer.isVoid())
            return answer;

    if (! agentTurn)
        return dawcmd::Call::fail (juce::String::fromUTF8 (dawcmd::Call::routingBusyText));

    return queueJob (session, errand, args);
}

juce::String takeQueuedJob (Session& session)
{
    auto& queues = session.errandQueues();
    dawagent::RoutingJob job;
    {
        const juce::ScopedLock sl (queues.routingLock);

        if (queues.routingJobs.empty())
            return {};

        job = queues.routingJobs.front();
        queues.routingJobs.pop_front();
    }

    const auto& kind = job.kind;
    auto& host = session.host();

    // A transpose queued behind a turn runs here with its tonic; any other kind that is no
    // routing errand is refused below, saying so.
    if (kind == "transpose")
    {
        session.errands().current = kind;
        session.turnInputs().transposeTonic = job.args.getProperty ("tonic", juce::String()).toString();
        referenceerrands::runTranspose (session);
        return {};
    }

    if (kind == "route_stem")
    {
        if (const auto stem = job.args.getProperty ("stem", juce::String()).toString(); ! routeTargetLives (session, stem))
        {
            // Posted: the host says it on the message thread, as a line of its own.
            const auto text = "route.stem (queued by the engineer) did not run: no track " + stem + " any more";
            session.brain().later ([text] (BrainLink& link) { link.owner().host().warn (text); });
            return {};
        }
    }

    RoutingRequest request;
    juce::String refusal;

    if (! routingops::requestOfJob (kind, job.args, request, refusal))
    {
        host.status (refusal);
        return {};
    }

    if (kind == "rename_bus")
        request.renameBusColour = juce::Colour (host.busRenameQueued (request.renameBusOld, request.renameBusNew));

    queues.routing = request;
    return kind;
}

void run (Session& session, const juce::String& name)
{
    const RoutingErrand* errand = nullptr;

    for (const auto& e : routingErrands)
        if (name == e.name)
            errand = &e;

    if (errand == nullptr)
        return;

    auto& host = session.host();
    auto& link = session.brain();
    auto& brain = link.client();
    const auto request = session.errandQueues().routing;
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    host.status (juce::String (errand->working) + ellipsis);
    juce::var reply, sent;

    // A brain that died under the request is started again and asked again, once, with the
    // routing the edit holds then; one that cannot be started refuses the request, saying so.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto params = withEditRouting (session, routingops::requestParams (name, request));
        sent = params["routing"];
        reply = brain.request (name, params, errand->limitMs);

        if (reply.isObject() || (brain.isConnected() && ! brain.hasDied()) || attempt > 0)
            break;

        host.status (juce::String::fromUTF8 ("the engineer stopped \xe2\x80\x94 starting it again to finish \xe2\x80\x9c")
                     + errand->working + juce::String::fromUTF8 ("\xe2\x80\x9d") + ellipsis);

        if (! link.ensure())
        {
            refuse (session, name, "the engineer could not be started again"
                                       + (brain.lastError.isNotEmpty() ? " (" + brain.lastError + ")" : juce::String()));
            return;
        }

        host.status (juce::String::fromUTF8 ("the engineer started again \xe2\x80\x94 ") + errand->working + ellipsis);
        brain.lastError.clear();
    }

    if (errand->slow && stillWorking (session, reply))
        return;

    if (! reply.isObject())
    {
        refuse (session, name, brain.isConnected() && ! brain.hasDied()
                                   ? (brain.lastError.isNotEmpty() ? brain.lastError : juce::String ("no answer"))
                                   : juce::String ("the engineer is not running"));
        return;
    }

    if (! answerKeepsTheEdit (session, name, sent, reply))
        return;

    const bool renamed = (bool) reply.getProperty ("renamed", false);

    // The renamed bus or return keeps its track (and what it holds) before the answer lands,
    // which would otherwise make a new one beside it; the selection and the focus follow it.
    if (name == "rename_bus" && renamed)
        followRenamed (session, "bus:" + request.renameBusOld, "bus:" + request.renameBusNew);

    if (name == "rename_return" && renamed)
        followRenamed (session, "return:" + request.renameReturnOld, "return:" + request.renameReturnNew);

    mixapply::arrived (session, reply, errand->summary, {});

    if (name == "group_stems")
        if (const auto busId = reply.getProperty ("bus_id", juce::String()).toString(); busId.isNotEmpty())
            host.routingMade ("bus:" + busId);
}
}
