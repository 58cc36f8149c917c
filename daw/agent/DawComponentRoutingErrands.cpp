// The mix routing of registered stems is the brain's: a return, a bus, a stem's route or a
// group changes only by asking it, and its reply (chains, buses, routing) is applied to the
// edit. A change asked for during the assistant's turn waits as a routing job and runs as
// its errand afterwards. Renamed buses and returns carry the window's view state along.

#include "daw/commands/interpreter/RoutingCommandsLimits.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawUndoSteps.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/RoutingJobs.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

namespace routing_errands_detail
{
    juce::String routingJobText (const juce::var& args, const char* name)
    {
        return args.getProperty (name, juce::String()).toString();
    }

    /** What each routing errand shows while it works, asks and says when applied; the
        slow ones wait long and keep a late answer for the next chain read. */
    struct RoutingErrand
    {
        const char* name;
        const char* working;
        const char* summary;
        int limitMs;
        bool slow;
    };

    /** The words of a routing request that did not run, by errand. */
    const char* notMadeText (const char* errand)
    {
        const std::pair<const char*, const char*> texts[] = {
            { "add_return", "the return was not made" }, { "group_stems", "the bus was not made" },
            { "route_stem", "the track was not routed" }, { "remove_return", "the return was not removed" },
            { "remove_bus", "the bus was not removed" }, { "route_bus", "the bus was not routed" },
            { "rename_bus", "the bus was not renamed" }, { "rename_return", "the return was not renamed" },
            { "set_return_prefader", "the return was not changed" },
        };

        for (auto& [name, text] : texts)
            if (juce::String (name) == errand)
                return text;

        return "the routing was not changed";
    }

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

    void postRouting (DawComponent& window, std::function<void (DawComponent&)> call)
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (&window), call = std::move (call)]
        {
            if (auto* w = weak.get())
                call (*w);
        });
    }

    /** A set of ids: the old one goes and the new one joins (no duplicate made). */
    void rekeyMember (juce::StringArray& set, const juce::String& oldText, const juce::String& newText)
    {
        if (! set.contains (oldText))
            return;

        set.removeString (oldText);
        set.addIfNotAlreadyThere (newText);
    }

    /** A list in order: every entry equal to the old text becomes the new one in its place. */
    void rekeyInPlace (juce::StringArray& list, const juce::String& oldText, const juce::String& newText)
    {
        for (auto& entry : list)
            if (entry == oldText)
                entry = newText;
    }
}

using namespace routing_errands_detail;

//==============================================================================
juce::String DawComponent::routingErrandOfJob (const RoutingJob& job)
{
    const auto& a = job.args;
    const auto kind = job.kind;

    if (kind == "transpose")
    {
        transposeTonic = routingJobText (a, "tonic");
        return kind;
    }

    if (kind == "route_stem")
    {
        if (const auto stem = routingJobText (a, "stem"); ! routeTargetLives (stem))
        {
            postError ("route.stem (queued by the engineer) did not run: no track " + stem + " any more");
            return {};
        }
    }

    dawcore::RoutingRequest request;
    juce::String refusal;

    if (! dawcore::routingops::requestOfJob (kind, a, request, refusal))
    {
        setStatus (refusal);
        return {};
    }

    if (kind == "rename_bus")
    {
        request.renameBusColour = effectiveTrackColour ("bus:" + request.renameBusOld);
        postRouting (*this, [name = request.renameBusNew, colour = request.renameBusColour] (DawComponent& w)
        {
            w.pendingBusColourName = name;
            w.pendingBusColour = colour;
        });
    }

    pendingRouting = request;
    return kind;
}

void DawComponent::runRoutingErrand (const juce::String& name)
{
    const RoutingErrand* errand = nullptr;

    for (const auto& e : routingErrands)
        if (name == e.name)
            errand = &e;

    if (errand == nullptr)
        return;

    setStatus (juce::String (errand->working) + juce::String::fromUTF8 ("\xe2\x80\xa6"));
    juce::var reply, sent;

    // A brain that died under the request is started again and asked again, once, with the
    // routing the edit holds then; one that cannot be started refuses the request, saying so.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto params = withEditRouting (pendingRoutingParams (name));
        sent = params["routing"];
        reply = brain.request (name, params, errand->limitMs);

        if (reply.isObject() || (brain.isConnected() && ! brain.hasDied()) || attempt > 0)
            break;

        setStatus (juce::String::fromUTF8 ("the engineer stopped \xe2\x80\x94 starting it again to finish "
                                           "\xe2\x80\x9c") + errand->working + juce::String::fromUTF8 ("\xe2\x80\x9d\xe2\x80\xa6"));

        if (! ensureBrain())
        {
            refuseRoutingErrand (errand->name, "the engineer could not be started again"
                                        + (brain.lastError.isNotEmpty() ? " (" + brain.lastError + ")" : juce::String()));
            return;
        }

        setStatus (juce::String::fromUTF8 ("the engineer started again \xe2\x80\x94 ") + errand->working
                   + juce::String::fromUTF8 ("\xe2\x80\xa6"));
        brain.lastError.clear();
    }

    if (errand->slow && routingStillWorking (reply))
        return;

    if (! reply.isObject())
    {
        refuseRoutingErrand (errand->name, brain.isConnected() && ! brain.hasDied()
                                        ? (brain.lastError.isNotEmpty() ? brain.lastError : juce::String ("no answer"))
                                        : juce::String ("the engineer is not running"));
        return;
    }

    if (! routingAnswerKeepsTheEdit (name, sent, reply))
        return;

    const auto& r = pendingRouting;

    if (name == "rename_bus" && reply.isObject() && (bool) reply.getProperty ("renamed", false))
        postRouting (*this, [from = r.renameBusOld, to = r.renameBusNew] (DawComponent& w) { w.rekeyBusViewState (from, to); });

    if (name == "rename_return" && reply.isObject() && (bool) reply.getProperty ("renamed", false))
        postRouting (*this, [from = r.renameReturnOld, to = r.renameReturnNew] (DawComponent& w) { w.rekeyReturnViewState (from, to); });

    applyChainsAndReadout (reply, errand->summary, false, false, 0, {});

    if (name == "group_stems" && reply.isObject())
    {
        if (const auto busId = reply.getProperty ("bus_id", juce::String()).toString(); busId.isNotEmpty())
        {
            postRouting (*this, [busId] (DawComponent& w)
            {
                w.selectedTrackNames = { "bus:" + busId };
                w.selectionAnchor = "bus:" + busId;
                w.applyFocus ("bus:" + busId);
            });
        }
    }
}

void DawComponent::refuseRoutingErrand (const juce::String& name, const juce::String& why)
{
    const auto text = juce::String (notMadeText (name.toRawUTF8())) + ": " + why;
    juce::Logger::writeToLog ("routing: " + name + " - " + text);
    setStatus (juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + text, true, true);
}

juce::var DawComponent::routingOfEdit()
{
    return dawcore::mixapply::routingOfEdit (*session);
}

juce::var DawComponent::withEditRouting (juce::var params)
{
    return dawcore::mixapply::withEditRouting (*session, std::move (params));
}

bool DawComponent::routingAnswerKeepsTheEdit (const juce::String& errand, const juce::var& sent, const juce::var& reply)
{
    const auto leftOut = dawsession::routingLeftOut (sent, reply);

    if (leftOut.isEmpty())
        return true;

    // Only what the answer removes by name is deleted: an answer that drops more is a fault
    // of the brain's, and the project stays as it was.
    juce::Logger::writeToLog ("routing: the answer to " + errand + " left out " + leftOut.joinIntoString (", ")
                              + " - refused, nothing changed");
    setStatus (juce::String::fromUTF8 ("\xe2\x9a\xa0 the engineer's answer left out ") + leftOut.joinIntoString (", ")
               + juce::String::fromUTF8 (" \xe2\x80\x94 refused, the project is kept as it was"), false, true);
    return false;
}

juce::var DawComponent::pendingRoutingParams (const juce::String& errand) const
{
    return dawcore::routingops::requestParams (errand, pendingRouting);
}

bool DawComponent::routeTargetLives (const juce::String& trackId)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return trackById (trackId) != nullptr;

    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
    return ! lock.lockWasGained() || trackById (trackId) != nullptr;
}

bool DawComponent::routingStillWorking (const juce::var& reply)
{
    if (reply.isObject() || ! brain.connected.load() || brain.closed.load()
         || ! brain.lastError.startsWith ("brain disconnected or timed out"))
        return false;

    chainsStale = true;
    setStatus (juce::String::fromUTF8 ("the mix engine is still working on that \xe2\x80\x94 it shows here as soon as it answers"));
    return true;
}

//==============================================================================
void DawComponent::renameRoutingTrackInPlace (const juce::String& oldName, const juce::String& newName)
{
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
        trackUiStale = true;
        dawsession::midiMappingRowsFollowNames (*edit, &undo);

        if (ownStep)
            undo.beginNewTransaction();

        if (const auto node = trackedNodes.find (oldName); node != trackedNodes.end())
        {
            auto* chain = node->second;
            trackedNodes.erase (node);
            trackedNodes[newName] = chain;
        }

        return;
    }
}

void DawComponent::rekeyBusViewState (const juce::String& oldId, const juce::String& newId)
{
    renameRoutingTrackInPlace ("bus:" + oldId, "bus:" + newId);
    rekeyMember (foldedGroups, oldId, newId);

    if (focusedGroup == oldId)
        focusedGroup = newId;

    rekeyMember (ioFoldedStrips, "bus:" + oldId, "bus:" + newId);
    rekeyInPlace (selectedTrackNames, "bus:" + oldId, "bus:" + newId);

    if (focusedTrackName == "bus:" + oldId)
        focusedTrackName = "bus:" + newId;
}

void DawComponent::rekeyReturnViewState (const juce::String& oldId, const juce::String& newId)
{
    renameRoutingTrackInPlace ("return:" + oldId, "return:" + newId);
    rekeyMember (ioFoldedStrips, "return:" + oldId, "return:" + newId);
    rekeyInPlace (selectedTrackNames, "return:" + oldId, "return:" + newId);

    if (focusedTrackName == "return:" + oldId)
        focusedTrackName = "return:" + newId;

    if (selectionAnchor == "return:" + oldId)
        selectionAnchor = "return:" + newId;
}
