// Adding, renaming and deleting tracks on the edit: what the track commands and the views'
// own gestures ask of the session. What the host keeps of the tracks (chain nodes, the
// brain's stems, focus and selection, the views) follows through its track hooks.
#include "daw/core/ChainNodes.h"
#include "daw/core/LaneStems.h"
#include "daw/core/RenameCarry.h"
#include "daw/core/Session.h"
#include "daw/core/ShownRefusal.h"
#include "daw/core/TrackSelection.h"
#include "daw/core/TrackStructure.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTrackSnapshot.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/racks/RackType.h"

namespace te = tracktion::engine;

namespace session_track_verbs_detail
{
    juce::String dash()     { return juce::String::fromUTF8 ("\xe2\x80\x94"); }

    /** The selection lets go of a track that left (a host that moved its focus on already
        did). */
    /** The regular lanes in edit order (no routing lanes, no sink). */
    juce::StringArray regularLaneNames (te::Edit& edit)
    {
        juce::StringArray names;

        for (auto* track : te::getAudioTracks (edit))
            if (const auto name = track->getName(); ! name.startsWith ("bus:") && ! name.startsWith ("return:")
                                                    && ! dawsession::isSinkTrack (track))
                names.add (name);

        return names;
    }

    void selectionForgets (dawcore::TrackSelection& selection, const juce::String& id)
    {
        selection.selected.removeString (id);

        for (auto* held : { &selection.anchor, &selection.focused })
            if (*held == id)
                held->clear();
    }

}

namespace dawcore
{
juce::String Session::addBlankTrack (const juce::String& asked, bool deckChannel)
{
    using namespace session_track_verbs_detail;
    auto* e = edit();

    if (e == nullptr)
        return {};

    turnState.openUserEditStep (e->getUndoManager(), deckChannel ? "add Rizu Vuva channel" : "add track");
    juce::String name;

    if (asked.isNotEmpty())
    {
        if (dawsession::isReservedTrackName (asked))
        {
            hostRef.status ("\"" + asked + "\" is a reserved name (bus: / return: are the routing lanes)");
            return {};
        }

        name = uniqueTrackName (asked, [this] (const juce::String& candidate) { return lanestems::nameHeld (*this, candidate); });
    }
    else
    {
        name = nextDefaultTrackName();
    }

    auto* track = dawsession::addBlankAudioTrack (*e, name, nullptr);

    if (track == nullptr)
        return {};

    // Its chain node is mapped, and it becomes the chosen track, as the views show it.
    trackstructure::registerChainNode (*this, track);
    trackSelection.selected = juce::StringArray (name);
    trackSelection.anchor = name;
    trackSelection.focused = name;
    hostRef.trackAdded (*track);
    hostRef.snapshotOwed (true);
    hostRef.statusNow (deckChannel ? "added \"" + name + "\" to the Rizu Vuva"
                                   : "added empty track \"" + name + "\" " + dash() + " drop audio onto it to fill it");
    hostRef.feed (juce::String::fromUTF8 ("\xc2\xb7 ") + (deckChannel ? "added Rizu Vuva channel " : "added empty track ") + name);
    return name;
}

juce::String Session::renameTrack (const juce::String& oldName, const juce::String& asked, juce::var* reply)
{
    using namespace session_track_verbs_detail;
    auto* e = edit();

    if (e == nullptr || oldName == "master")
        return oldName;

    auto name = asked.trim();

    if (oldName.startsWith ("bus:") || oldName.startsWith ("return:"))
    {
        const bool bus = oldName.startsWith ("bus:");
        auto* args = new juce::DynamicObject();
        args->setProperty (bus ? "bus" : "id", oldName.fromFirstOccurrenceOf (":", false, false));
        args->setProperty ("new_name", name);
        const auto answer = run (bus ? "bus.rename" : "return.rename", juce::var (args));
        dawcore::showRefusal (hostRef, answer);

        if (reply != nullptr)
            *reply = answer;

        return (bool) answer.getProperty ("ok", false) ? name : oldName;
    }

    name = dawsession::fitTrackName (name, {});
    auto* lane = trackIndex.trackById (oldName);

    if (lane == nullptr || name.isEmpty() || name == oldName)
        return oldName;

    if (dawsession::isReservedTrackName (name))
    {
        hostRef.statusNow ("\"" + name + "\" can't be a track's name (\"master\""
                           + juce::String::fromUTF8 (", and any name with a ':' \xe2\x80\x94 the routing lanes' mark \xe2\x80\x94 are reserved) \xe2\x80\x94 pick another"));
        return oldName;
    }

    const auto held = [this] (const juce::String& candidate) { return lanestems::nameHeld (*this, candidate); };

    if (trackNameTaken (name) || held (name))
        name = uniqueTrackName (name, held);

    auto& undo = e->getUndoManager();
    turnState.openUserEditStep (undo, "rename track");
    lane->setName (name);
    dawsession::midiMappingRowsFollowNames (*e, &undo);

    // Tracks that play into this one name it in their stored output target.
    retargetOutputs (*lane, oldName, name, undo);
    dawsession::renameTrackInLauncherSnapshots (*e, oldName, name);
    // Its chain node and the devices keyed to it follow the new name.
    chainnodes::followRename (*this, oldName, name);
    // What waits for the brain and the lane's state beside the edit follow, then the host's.
    renamecarry::outsideEdit (*this, oldName, name);
    // The selection, its anchor and the focus follow before the host's views look again.
    dawcore::followRename (trackSelection, oldName, name);
    hostRef.trackRenamed (*lane, oldName);

    // The co-edits and the rename owed to the brain are flushed: at once under a window (its
    // errand tries the brain and keeps what none heard); a session no window holds waits for
    // its brain link (until then they wait for the link's first flush).
    if (! errands().isRunning() && (isHeldByWindow() || brain().isUp()))
        startErrand ("flush_coedits");

    hostRef.statusNow ("renamed to " + name);
    return name;
}

void Session::deleteTrack (const juce::String& id, bool openTransaction)
{
    using namespace session_track_verbs_detail;
    auto* e = edit();

    if (e == nullptr || id == "master")
        return;

    if (hostRef.takeInProgress())
    {
        hostRef.status ("stop recording first - this would throw away the take in progress");
        return;
    }

    if (id.startsWith ("bus:") || id.startsWith ("return:"))
    {
        // A focused routing lane hands the focus to the master.
        if (trackSelection.focused == id)
        {
            trackSelection.selected = juce::StringArray ("master");
            trackSelection.anchor = "master";
            selectTrack (*this, "master");
        }

        hostRef.trackRemoving (id, nullptr);

        // The routing commands own their undo steps and their messages.
        auto* args = new juce::DynamicObject();

        if (id.startsWith ("bus:"))
        {
            args->setProperty ("id", id);
            run ("bus.remove", juce::var (args));
        }
        else
        {
            args->setProperty ("id", id.fromFirstOccurrenceOf (":", false, false));
            dawcore::showRefusal (hostRef, run ("return.remove", juce::var (args)));
        }

        return;
    }

    auto* lane = trackIndex.trackById (id);

    if (lane == nullptr)
        return;

    auto& undo = e->getUndoManager();

    if (openTransaction)
        turnState.openUserEditStep (undo, "delete track");

    // Tracks that played into this lane go back to the default output, their stored target gone.
    releaseOutputsInto (*lane, undo);
    // The brain hears the stem is out of the mix, and the lane's node leaves the map.
    lanestems::leaving (*this, id, *lane);
    const bool focused = trackSelection.focused == id;
    const int position = regularLaneNames (*e).indexOf (id);
    // The lane leaves the selection before the host lets its views go (the focus follows below).
    trackSelection.selected.removeString (id);
    hostRef.trackRemoving (id, lane);

    const auto racks = dawsession::racksOnTrack (*lane);
    e->deleteTrack (lane);
    dawsession::dropUnplacedRacks (*e, racks);
    dawsession::pruneNullSink (*e);
    selectionForgets (trackSelection, id);

    // The focus goes to the lane that took the deleted one's place (the last, the master when
    // none is left), which joins the selection.
    if (focused)
    {
        const auto left = regularLaneNames (*e);
        const auto next = left.isEmpty() ? juce::String ("master") : left[juce::jmin (position, left.size() - 1)];
        trackSelection.focused = next;
        trackSelection.selected.addIfNotAlreadyThere (next);
    }

    hostRef.trackRemoved (id);
    hostRef.statusNow ("deleted " + id);
}

void Session::deleteTracksFrom (const juce::String& id)
{
    auto* e = edit();

    if (e == nullptr)
        return;

    if (hostRef.takeInProgress())
    {
        hostRef.status ("stop recording first - this would throw away the take in progress");
        return;
    }

    const auto& selected = trackSelection.selected;
    const auto targets = selected.size() > 1 && selected.contains (id) ? selected : juce::StringArray (id);
    juce::StringArray regular, routing;

    for (const auto& name : targets)
    {
        if (name.isEmpty() || name == "master" || name.startsWith ("vca:"))
            continue;

        ((name.startsWith ("bus:") || name.startsWith ("return:")) ? routing : regular).addIfNotAlreadyThere (name);
    }

    // One lane alone, or routing lanes alone (the first of them: each owns its undo step).
    if (routing.isEmpty() && regular.size() <= 1)
    {
        deleteTrack (regular.isEmpty() ? id : regular[0], true);
        return;
    }

    if (regular.isEmpty())
    {
        deleteTrack (routing[0], true);
        return;
    }

    turnState.openUserEditStep (e->getUndoManager(), regular.size() > 1 ? "delete tracks" : "delete track");

    for (const auto& name : regular)
        deleteTrack (name, false);

    if (! routing.isEmpty())
        hostRef.status ("deleted " + juce::String (regular.size()) + juce::String::fromUTF8 (" tracks \xe2\x80\x94 ")
                       + "remove " + routing.joinIntoString (", ") + " on its own");
}
}
