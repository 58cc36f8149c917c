// The brain's bus and return plans made real in the edit. Every write is skipped when the
// edit already holds the value, so that realising an unchanged plan is silent.
#include "daw/session/DawRouting.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTrackSnapshot.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/racks/RackType.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>

namespace te = tracktion::engine;

namespace dawrouting_detail
{
    const juce::String busPrefix = "bus:", returnPrefix = "return:";
    constexpr double sendLevelToleranceDb = 0.05;

    te::AudioTrack* trackNamed (te::Edit& edit, const juce::String& name)
    {
        for (auto* track : te::getAudioTracks (edit))
            if (track->getName() == name)
                return track;

        return nullptr;
    }

    /** The track named so, or a new one at the end of the edit carrying that name. */
    te::AudioTrack* findOrAppendTrack (te::Edit& edit, const juce::String& name)
    {
        if (auto* found = trackNamed (edit, name))
            return found;

        const int count = te::getAudioTracks (edit).size();
        edit.ensureNumberOfAudioTracks (count + 1);
        auto tracks = te::getAudioTracks (edit);

        if (tracks.size() <= count)
            return nullptr;

        auto* track = tracks.getLast();
        track->setName (name);
        return track;
    }

    te::DeviceChainPlugin* firstChain (te::AudioTrack& track)
    {
        return track.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    }

    /** The track's first chain, made at the index (-1: the end) when it has none. */
    te::DeviceChainPlugin* ensureChain (te::Edit& edit, te::AudioTrack& track, bool atHead)
    {
        if (auto* chain = firstChain (track))
            return chain;

        if (auto plugin = edit.getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}))
            track.pluginList.insertPlugin (plugin, atHead ? 0 : track.pluginList.size());

        return firstChain (track);
    }

    /** A stored output the plan never moves: "sends_only", "track:…" or "device:…". */
    bool keepsOwnOutput (const te::AudioTrack& track)
    {
        const auto stored = track.state[storedids::outputTarget].toString();
        return stored == "sends_only" || stored.startsWith ("track:") || stored.startsWith ("device:");
    }

    void deleteWithRacks (te::Edit& edit, te::AudioTrack& track)
    {
        const auto racks = dawsession::racksOnTrack (track);
        edit.deleteTrack (&track);
        dawsession::dropUnplacedRacks (edit, racks);
    }

    /** Deletes the track at once (in the change's undo step); a track removed while it
        plays (a return's tail) first has its fader fade out over the next block, which the
        playback renders before it takes the graph without the track, so its sound ends
        without a click. */
    void deleteAfterFade (te::Edit& edit, te::AudioTrack& track)
    {
        if (auto* volume = track.getVolumePlugin(); volume != nullptr && edit.getTransport().isPlaying())
            volume->fadeOutForRemoval();

        deleteWithRacks (edit, track);
    }

    /** Deletes the tracks with the prefix whose ids the answer removed by name (and only
        those), forgetting their chains and the rack types only they used. With fadeFirst a
        track playing at the time fades out first (a return's tail). */
    void deleteRemoved (te::Edit& edit, const juce::String& prefix, const juce::StringArray& removedIds,
                        dawsession::ChainNodeMap& nodes, bool fadeFirst)
    {
        juce::Array<te::AudioTrack*> doomed;

        for (auto* track : te::getAudioTracks (edit))
            if (track->getName().startsWith (prefix) && removedIds.contains (track->getName().substring (prefix.length())))
                doomed.add (track);

        for (auto* track : doomed)
        {
            nodes.erase (track->getName());

            if (fadeFirst)
                deleteAfterFade (edit, *track);
            else
                deleteWithRacks (edit, *track);
        }
    }

    /** The ids of the tracks with the prefix that the plan does not name and the answer does
        not remove: they stay as the edit holds them. */
    std::set<juce::String> keptUnplanned (te::Edit& edit, const juce::String& prefix, const std::set<juce::String>& wanted,
                                          const juce::StringArray& removedIds)
    {
        std::set<juce::String> kept;

        for (auto* track : te::getAudioTracks (edit))
            if (const auto name = track->getName(); name.startsWith (prefix) && wanted.count (name) == 0
                                                     && ! removedIds.contains (name.substring (prefix.length())))
                kept.insert (name.substring (prefix.length()));

        return kept;
    }

    //==============================================================================
    // Returns
    struct ReturnPlan
    {
        std::map<juce::String, int> number;      // return id → bus number
        std::map<juce::String, bool> preFader;
        std::set<juce::String> wanted;           // "return:" + id
        std::set<juce::String> kept;             // ids the plan does not name and keeps as they are
    };

    void setIfChanged (te::AudioTrack& track, const juce::Identifier& id, const juce::var& value)
    {
        if (! track.state.hasProperty (id) || track.state[id] != value)
            track.state.setProperty (id, value, &track.edit.getUndoManager());
    }

    void makeReturnTrack (te::Edit& edit, const juce::String& id, const juce::var& entry, int bus, dawsession::ChainNodeMap& nodes)
    {
        auto* track = findOrAppendTrack (edit, returnPrefix + id);

        if (track == nullptr)
            return;

        // The edit holds what the return is, so that a routing request can tell the brain.
        if (const auto kind = entry.getProperty ("kind", {}).toString(); kind.isNotEmpty() && kind != "blank")
            setIfChanged (*track, storedids::returnKind, kind);

        setIfChanged (*track, storedids::returnPreFader, (bool) entry.getProperty ("pre_fader", false));

        auto* aux = track->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>();

        if (aux == nullptr)
        {
            if (auto plugin = edit.getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {}))
                track->pluginList.insertPlugin (plugin, 0);

            aux = track->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>();
        }

        if (aux != nullptr && (aux->getBusNumber() != bus || ! aux->state.hasProperty (te::IDs::busNumber)))
            aux->setBusNumber (bus);

        if (auto* chain = ensureChain (edit, *track, false))
            nodes[returnPrefix + id] = chain;

        track->getOutput().setOutputToDefaultDevice (false);
    }

    bool sendInPlace (te::AudioTrack& track, te::AuxSendPlugin& send, bool pre)
    {
        auto& list = track.pluginList;
        auto* volume = track.getVolumePlugin();
        auto* chain = firstChain (track);

        if (volume == nullptr || chain == nullptr)
            return true;

        const int s = list.indexOf (&send), v = list.indexOf (volume), c = list.indexOf (chain);

        if (! pre)
            return s > v;

        if (s < c || s > v)
            return false;

        for (int i = s + 1; i < v; ++i)
            if (dynamic_cast<te::AuxSendPlugin*> (list[i]) == nullptr)
                return false;

        return true;
    }

    void moveSend (te::AudioTrack& track, te::AuxSendPlugin& send, bool pre)
    {
        te::Plugin::Ptr held (&send);
        send.removeFromParent();
        track.pluginList.insertPlugin (held, dawsession::sendInsertIndex (track, pre));
    }

    /** Brings one track's sends in line with the plan; answers whether a send was re-numbered. */
    bool realizeSendsOf (te::Edit& edit, te::AudioTrack& track, const juce::var& sends, const ReturnPlan& plan,
                         const std::map<int, juce::String>& oldIds,
                         const std::function<bool (te::AudioTrack&)>& keepLocalOf,
                         std::vector<dawsession::SendNotPlaced>* notPlaced)
    {
        const auto name = track.getName();
        const bool isReturn = name.startsWith (returnPrefix);
        // A track the plan does not name keeps the sends it has when the keep-local predicate
        // says they live in the edit alone (buses and returns included: the plan may not
        // know a send the user made from one).
        const bool keepLocal = keepLocalOf != nullptr && name.isNotEmpty()
                            && ! (sends.getDynamicObject() != nullptr && sends.getDynamicObject()->hasProperty (name))
                            && keepLocalOf (track);

        int own = 0;

        if (isReturn)
            if (auto found = plan.number.find (name.fromFirstOccurrenceOf (":", false, false)); found != plan.number.end())
                own = found->second;

        std::map<juce::String, double> wanted;

        if (sends.isObject() && ! keepLocal)
            if (auto* levels = sends.getProperty (name, {}).getDynamicObject())
                for (auto& property : levels->getProperties())
                    if (auto n = plan.number.find (property.name.toString()); n != plan.number.end() && (! isReturn || n->second > own))
                        wanted[property.name.toString()] = (double) property.value;

        auto preFor = [&] (const juce::String& id)
        {
            if (isReturn)
                return false;

            const auto found = plan.preFader.find (id);
            return found != plan.preFader.end() && found->second;
        };

        std::set<int> seen;
        bool renumbered = false;
        juce::Array<te::AuxSendPlugin*> existing;

        for (auto* plugin : track.pluginList)
            if (auto* send = dynamic_cast<te::AuxSendPlugin*> (plugin))
                existing.add (send);

        for (auto* send : existing)
        {
            const auto oldId = oldIds.find (send->getBusNumber());
            const auto planned = oldId != oldIds.end() ? plan.number.find (oldId->second) : plan.number.end();
            // A send into a return the plan keeps unplanned stays as it is, renumbered only.
            const bool keptAsIs = planned != plan.number.end() && plan.kept.count (oldId->second) > 0;

            if (planned == plan.number.end() || (! keepLocal && ! keptAsIs && wanted.count (oldId->second) == 0)
                || seen.count (planned->second) > 0)
            {
                send->removeFromParent();
                continue;
            }

            const auto& id = oldId->second;
            const int n = planned->second;
            seen.insert (n);

            if (send->getBusNumber() != n)
            {
                send->setBusNumber (n);
                renumbered = true;
            }

            if (keptAsIs)
                continue;

            if (! keepLocal && std::abs ((double) send->getGainDb() - wanted[id]) > sendLevelToleranceDb)
                send->setGainDb ((float) wanted[id]);

            const bool pre = preFor (id);

            if (! sendInPlace (track, *send, pre))
                moveSend (track, *send, pre);
        }

        for (auto& [id, level] : wanted)
        {
            const int n = plan.number.at (id);

            if (seen.count (n) > 0)
                continue;

            seen.insert (n);

            if (! dawsession::trackHasPluginRoom (track))
            {
                if (notPlaced != nullptr)
                    notPlaced->push_back ({ name, id });

                continue;
            }

            auto plugin = edit.getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});

            if (auto* send = dynamic_cast<te::AuxSendPlugin*> (plugin.get()))
            {
                send->setBusNumber (n);
                send->setGainDb ((float) level);
                track.pluginList.insertPlugin (plugin, dawsession::sendInsertIndex (track, preFor (id)));
            }
        }

        return renumbered;
    }
}

//==============================================================================
void dawsession::realizeBuses (te::Edit& edit, const juce::var& buses, ChainNodeMap& nodes, const juce::var& busOutputs,
                               const juce::StringArray& removedBuses)
{
    using namespace dawrouting_detail;
    auto* plan = buses.getDynamicObject();

    if (plan == nullptr)
        return;

    std::map<juce::String, te::AudioTrack*> candidates;

    for (auto* track : te::getAudioTracks (edit))
        if (! track->getName().startsWith (busPrefix) && ! track->getName().startsWith (returnPrefix))
            candidates[track->getName()] = track;

    std::map<juce::String, te::AudioTrack*> planned;
    std::set<juce::String> routed, wanted;

    for (auto& property : plan->getProperties())
    {
        const auto busName = property.name.toString();
        auto* bus = findOrAppendTrack (edit, busPrefix + busName);

        if (bus == nullptr)
            continue;

        planned[busName] = bus;

        if (auto* chain = ensureChain (edit, *bus, true))
            nodes[busPrefix + busName] = chain;

        if (auto* members = property.value.getArray())
        {
            for (auto& member : *members)
            {
                const auto memberName = member.toString();
                const auto found = candidates.find (memberName);

                if (found == candidates.end() || keepsOwnOutput (*found->second))
                    continue;

                found->second->getOutput().setOutputToTrack (bus);
                routed.insert (memberName);
            }
        }
    }

    for (auto& property : plan->getProperties())
        wanted.insert (busPrefix + property.name.toString());

    // A bus the plan does not name and the answer does not remove stays, with its members.
    const auto kept = keptUnplanned (edit, busPrefix, wanted, removedBuses);

    // Members the plan no longer puts on a bus go back to the master.
    for (auto& [memberName, track] : candidates)
    {
        if (routed.count (memberName) > 0)
            continue;

        auto* destination = track->getOutput().getDestinationTrack();

        if (destination == nullptr || ! destination->getName().startsWith (busPrefix)
            || kept.count (destination->getName().substring (busPrefix.length())) > 0)
            continue;

        if (wanted.count (destination->getName()) == 0)
            givePreGroupColourBack (*track, destination->getColour());

        track->getOutput().setOutputToDefaultDevice (false);
    }

    // Buses into buses, in two passes so that a plan naming two buses as each other's
    // output (or a route left from the previous plan) never closes a loop: first every bus
    // not already where it belongs goes to the master, then the bus routes are made unless
    // the target already feeds this bus.
    auto* outputs = busOutputs.getDynamicObject();
    std::map<juce::String, te::AudioTrack*> target;

    for (auto& [busName, bus] : planned)
    {
        te::AudioTrack* into = nullptr;

        if (outputs != nullptr)
            if (auto named = planned.find (outputs->getProperty (busName).toString()); named != planned.end() && named->second != bus)
                into = named->second;

        target[busName] = into;

        if (bus->getOutput().getDestinationTrack() != into)
            bus->getOutput().setOutputToDefaultDevice (false);
    }

    for (auto& [busName, bus] : planned)
        if (auto* into = target[busName]; into != nullptr && ! into->getOutput().feedsInto (bus))
            bus->getOutput().setOutputToTrack (into);

    deleteRemoved (edit, busPrefix, removedBuses, nodes, false);
}

//==============================================================================
std::set<juce::String> dawsession::realizeReturns (te::Edit& edit, const juce::var& sendReturns, ChainNodeMap& nodes,
                                                   const std::function<bool (te::AudioTrack&)>& keepLocal,
                                                   std::vector<SendNotPlaced>* notPlaced, const juce::StringArray& removedReturns)
{
    using namespace dawrouting_detail;

    if (! sendReturns.isObject())
        return {};

    const auto oldIds = returnIdsByBus (edit);
    ReturnPlan plan;
    int k = 0;

    if (auto* entries = sendReturns.getProperty ("returns", {}).getArray())
    {
        for (auto& entry : *entries)
        {
            const auto id = entry.getProperty ("id", {}).toString();

            if (id.isEmpty())
                continue;

            plan.number[id] = ++k;
            plan.preFader[id] = (bool) entry.getProperty ("pre_fader", false);
            plan.wanted.insert (returnPrefix + id);
        }

        // In plan order; a repeated id is made once, with its later number.
        std::set<juce::String> made;

        for (auto& entry : *entries)
            if (const auto id = entry.getProperty ("id", {}).toString(); id.isNotEmpty() && made.insert (id).second)
                makeReturnTrack (edit, id, entry, plan.number[id], nodes);
    }

    // Returns the plan does not name and the answer does not remove stay, numbered after
    // the planned ones in the order of their buses, their sends as the edit holds them.
    plan.kept = keptUnplanned (edit, returnPrefix, plan.wanted, removedReturns);

    for (auto& [bus, id] : oldIds)
    {
        if (plan.kept.count (id) == 0 || plan.number.count (id) > 0)
            continue;

        plan.number[id] = ++k;

        if (auto* track = trackNamed (edit, returnPrefix + id))
            if (auto* aux = track->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>(); aux != nullptr && aux->getBusNumber() != k)
                aux->setBusNumber (k);
    }

    deleteRemoved (edit, returnPrefix, removedReturns, nodes, true);

    const auto sends = sendReturns.getProperty ("sends", {});
    bool renumbered = false;

    for (auto* track : te::getAudioTracks (edit))
        renumbered = realizeSendsOf (edit, *track, sends, plan, oldIds, keepLocal, notPlaced) || renumbered;

    if (renumbered)
        edit.restartPlayback();

    makeReturnsSoloSafe (edit);
    return plan.wanted;
}

//==============================================================================
void dawsession::notePreGroupColour (te::Track& track, juce::Colour colour)
{
    if (! track.state.hasProperty (storedids::preGroupColour))
        track.state.setProperty (storedids::preGroupColour, colour.isTransparent() ? juce::String() : colour.toString(),
                                 &track.edit.getUndoManager());
}

void dawsession::givePreGroupColourBack (te::Track& track, juce::Colour groupColour)
{
    if (! track.state.hasProperty (storedids::preGroupColour))
        return;

    const auto stored = track.state[storedids::preGroupColour].toString();
    track.state.removeProperty (storedids::preGroupColour, &track.edit.getUndoManager());

    if (track.getColour() == groupColour)
        track.setColour (stored.isEmpty() ? juce::Colour() : juce::Colour::fromString (stored));
}
