// The routing an undo or redo left, held against the brain's record of its last readout:
// buses and returns to restore or remove, stems to route, send levels to set, and tracks
// left playing into a track that is no bus. Reported once per change of what differs.
#include "daw/core/UndoRouting.h"

#include "daw/app/StoredIds.h"
#include "daw/core/Session.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawUndoSteps.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"

#include <cmath>
#include <map>
#include <set>

namespace te = tracktion::engine;

namespace undo_routing_detail
{
    bool isRoutingTrackName (const juce::String& name)
    {
        return name.startsWith ("bus:") || name.startsWith ("return:");
    }

    /** One routing co-edit: {"change": verb, field: value …} (dawsession::routingCoedit). */
    juce::var change (const char* verb, std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("change", verb);

        for (auto& [key, value] : fields)
            object->setProperty (key, value);

        return juce::var (object);
    }

    juce::var routingChange (const char* verb, const juce::String& kind, const juce::String& id, const juce::String& uid)
    {
        auto entry = change (verb, { { "kind", kind }, { "id", id } });

        if (uid.isNotEmpty())
            entry.getDynamicObject()->setProperty ("uid", uid);

        return entry;
    }

    /** The return ids the brain's send returns list, in their order. */
    juce::StringArray brainReturnIds (const juce::var& sendReturns)
    {
        juce::StringArray ids;

        if (auto* returns = sendReturns["returns"].getArray())
            for (auto& entry : *returns)
                ids.add (entry["id"].toString());

        return ids;
    }

    /** The bus the brain's buses put the stem on ("bus:" and the last such id), else empty. */
    juce::String recordedBusOf (const juce::var& buses, const juce::String& stem)
    {
        juce::String found;

        if (auto* object = buses.getDynamicObject())
            for (auto& bus : object->getProperties())
                if (auto* stems = bus.value.getArray(); stems != nullptr && stems->contains (juce::var (stem)))
                    found = "bus:" + bus.name.toString();

        return found;
    }

    juce::StringArray texts (const juce::Array<juce::var>& changes)
    {
        juce::StringArray out;

        for (auto& entry : changes)
            out.add (dawsession::coeditText (entry));

        return out;
    }

    juce::String notice (const juce::StringArray& misrouted)
    {
        const bool one = misrouted.size() == 1;
        const juce::String them (one ? "it" : "them");

        return juce::String::fromUTF8 ("\xe2\x9a\xa0 the undo left ") + juce::String (misrouted.size())
             + (one ? " track" : " tracks") + " playing where nothing routed " + them + " ("
             + misrouted.joinIntoString (", ") + juce::String::fromUTF8 (") \xe2\x80\x94 put back where the session has ") + them;
    }
}

namespace dawcore::undorouting
{
    void reconcile (Session& session)
    {
        using namespace undo_routing_detail;
        ++dawsession::undoStepsTaken();

        auto* edit = session.edit();

        if (edit == nullptr)
            return;

        auto& results = session.mixResults();
        const auto& brainRouting = results.brainRouting;

        std::map<juce::String, te::AudioTrack*> routingTracks;

        for (auto* track : te::getAudioTracks (*edit))
            if (isRoutingTrackName (track->getName()))
                routingTracks[track->getName()] = track;

        const auto brainBuses = brainRouting["buses"], brainSendReturns = brainRouting["send_returns"];
        const bool brainHasBuses = brainBuses.getDynamicObject() != nullptr;   // a list is no bus record
        const bool brainHasReturns = brainSendReturns["returns"].isArray();
        const auto returnIds = brainReturnIds (brainSendReturns);
        auto recordedUid = [&brainRouting] (const juce::String& name) { return brainRouting["routing_uids"][juce::Identifier (name)].toString(); };

        juce::Array<juce::var> restore, remove, route, sends;
        juce::StringArray misrouted;

        // Buses and returns the edit has and the brain lacks (or knows under another uid).
        for (const auto& [name, track] : routingTracks)
        {
            const bool bus = name.startsWith ("bus:");

            if (bus ? ! brainHasBuses : ! brainHasReturns)
                continue;

            const auto id = name.fromFirstOccurrenceOf (":", false, false);
            const bool known = bus ? brainBuses.hasProperty (juce::Identifier (id)) : returnIds.contains (id);
            const auto uid = track->state[storedids::routingUid].toString();
            const auto theirs = recordedUid (name);

            if (! known || (uid.isNotEmpty() && theirs.isNotEmpty() && uid != theirs))
            {
                auto entry = routingChange ("restore_routing", bus ? "bus" : "return", id, uid);

                if (! bus)
                    entry.getDynamicObject()->setProperty ("return_kind", dawsession::returnKindOf (*track));

                restore.add (entry);
            }
        }

        // Buses and returns the brain lists that the edit no longer has.
        auto removeMissing = [&] (const juce::String& kind, const juce::String& id)
        {
            if (id.isNotEmpty() && routingTracks.count (kind + ":" + id) == 0)
                remove.add (routingChange ("remove_routing", kind, id, recordedUid (kind + ":" + id)));
        };

        if (auto* buses = brainBuses.getDynamicObject())
            for (auto& bus : buses->getProperties())
                removeMissing ("bus", bus.name.toString());

        for (auto& id : returnIds)
            removeMissing ("return", id);

        // One bus or return the brain lacks and one it lists that the edit lacks: the undo took
        // back (or redid) a rename, which the brain takes as a rename so the return keeps its
        // kind, place and sends.
        for (const juce::String kind : { "bus", "return" })
        {
            auto ofKind = [&kind] (const juce::Array<juce::var>& list)
            {
                juce::Array<juce::var> found;

                for (auto& entry : list)
                    if (entry["kind"].toString() == kind)
                        found.add (entry);

                return found;
            };

            const auto restored = ofKind (restore), removedOfKind = ofKind (remove);

            if (restored.size() != 1 || removedOfKind.size() != 1)
                continue;

            restore.removeFirstMatchingValue (restored[0]);
            remove.removeFirstMatchingValue (removedOfKind[0]);
            restore.add (change ("rename_routing", { { "kind", kind }, { "from", removedOfKind[0]["id"] }, { "to", restored[0]["id"] } }));
        }

        auto isPlainStem = [&session] (te::AudioTrack& track)
        {
            const auto name = track.getName();
            return ! isRoutingTrackName (name) && name != dawsession::nullSinkName && ! coedits::trackHasNoBrainStem (session, name);
        };

        // Stems on another bus than the brain's record, and tracks playing into a plain track.
        if (brainHasBuses)
        {
            for (auto* track : te::getAudioTracks (*edit))
            {
                if (! isPlainStem (*track))
                    continue;

                const auto stored = track->state[storedids::outputTarget].toString();

                if (stored == "sends_only" || stored.startsWith ("track:") || stored.startsWith ("device:"))
                    continue;

                const auto name = track->getName();
                auto* into = track->getOutput().getDestinationTrack();

                if (into != nullptr && ! into->getName().startsWith ("bus:"))
                {
                    misrouted.add (name + juce::String::fromUTF8 (" \xe2\x86\x92 ") + into->getName());
                    continue;
                }

                const auto now = into != nullptr ? into->getName() : juce::String();

                if (now != recordedBusOf (brainBuses, name))
                    route.add (change ("route_stem", { { "stem", name }, { "bus", now } }));
            }
        }

        // Send levels that differ from the brain's record by more than a rounding.
        if (brainHasReturns)
        {
            const auto byBus = dawsession::returnIdsByBus (*edit);
            const auto recordedSends = brainSendReturns["sends"];

            for (auto* track : te::getAudioTracks (*edit))
            {
                const auto name = track->getName();

                if (! isRoutingTrackName (name) && ! isPlainStem (*track))
                    continue;

                const auto current = dawsession::trackSendsDb (byBus, *track);
                const auto recorded = recordedSends[juce::Identifier (name)];
                std::set<juce::String> ids;

                for (auto& [id, db] : current)
                    ids.insert (id);

                if (auto* object = recorded.getDynamicObject())
                    for (auto& entry : object->getProperties())
                        ids.insert (entry.name.toString());

                for (auto& id : ids)
                {
                    const auto mine = current.find (id);
                    const double now = mine != current.end() ? juce::jmax (mine->second, -60.0) : -60.0;
                    const auto theirs = recorded[juce::Identifier (id)];
                    const double before = theirs.isVoid() ? -60.0 : (double) theirs;

                    if (std::abs (now - before) > 0.08)
                        sends.add (dawsession::sendCoedit (name, id, now));
                }
            }
        }

        if (restore.isEmpty() && remove.isEmpty() && route.isEmpty() && sends.isEmpty() && misrouted.isEmpty())
            return;

        juce::StringArray parts;

        for (auto* list : { &restore, &remove, &route, &sends })
            parts.add (texts (*list).joinIntoString ("\n"));

        parts.add (misrouted.joinIntoString ("\n"));
        const auto signature = parts.joinIntoString ("|");

        // The same mismatches were reported after an earlier undo: nothing new to say.
        if (signature == results.routingUndoSignature)
            return;

        results.routingUndoSignature = signature;

        if (! misrouted.isEmpty())
        {
            // Shown with the brain's next readout, which a stale chain asks for.
            results.resyncNotice = notice (misrouted);
            results.chainsStale = true;
        }

        {
            auto& brain = session.brain();
            const juce::ScopedLock sl (brain.coeditLock);

            for (auto* list : { &restore, &remove, &route, &sends })
                brain.coeditQueue.addArray (texts (*list));
        }

        if (! session.errands().isRunning())
            session.startErrand ("flush_coedits");
    }
}
