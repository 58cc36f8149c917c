// The lane verbs of the session window: deleting lanes (alone or the selection, routing lanes
// handed to their own remove commands) and duplicating them, with the brain's record of the
// stems kept honest as lanes leave and copies arrive.
#include "daw/session/DawTrackVerbs.h"

#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTrackSnapshot.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/racks/RackType.h"

#include <set>

namespace te = tracktion::engine;

namespace track_verbs_detail
{
    // The name's prefix alone decides, and the match is case-sensitive; the track's type plays no
    // part.
    bool isRoutingLane (const juce::String& name)
    {
        return name.startsWith ("bus:") || name.startsWith ("return:");
    }

    /** A one- or two-digit number suffix: its value, else -1. */
    int numberSuffix (const juce::String& tail)
    {
        // The length is tested as well because containsOnly holds for empty text. "7" gives 7 and
        // "07" gives 7, while "2024" gives -1 and so stays part of the name.
        return tail.length() >= 1 && tail.length() <= 2 && tail.containsOnly ("0123456789") ? tail.getIntValue() : -1;
    }

    /** The regular lanes in edit order (no routing lanes, no sink). */
    juce::StringArray regularLaneNames (te::Edit& edit)
    {
        // trackRemoving and trackRemoved both index this list, so a position noted before a
        // removal can pick the neighbour after it. Both must therefore filter alike.
        juce::StringArray names;

        for (auto* track : te::getAudioTracks (edit))
            if (! isRoutingLane (track->getName()) && ! dawsession::isSinkTrack (track))
                names.add (track->getName());

        return names;
    }
}

namespace dawsession
{
// With "Lane" in use, "Lane 2 copy" loses " copy", then "2", and is numbered on from "Lane": "Lane
// 2" if free, else "Lane 3". With "Lane" not in use, "Lane 2" is kept whole and numbering starts
// at 3.
juce::String duplicateName (const juce::String& asked, const std::function<bool (const juce::String&)>& inUse)
{
    auto name = asked.trimEnd();

    // Each further round has shortened the name, so the loop ends. It repeats because endings can
    // be stacked, as in "Lane copy 2 copy".
    for (;;)
    {
        if (name.endsWith (" copy"))
        {
            name = name.dropLastCharacters (5).trimEnd();
            continue;
        }

        const int space = name.lastIndexOfChar (' ');

        // No space, or only a leading one, leaves no head that a number could repeat.
        if (space < 1)
            break;

        const auto head = name.substring (0, space).trimEnd();

        // "Take 5" keeps its number unless a lane "Take" exists, since the 5 may belong to the
        // name; after " copy" a number is always a counter.
        if (track_verbs_detail::numberSuffix (name.substring (space + 1)) >= 0 && (head.endsWith (" copy") || inUse (head)))
        {
            name = head;
            continue;
        }

        break;
    }

    if (name.isEmpty())
        name = "Audio";

    auto base = name;
    int n = 2;

    if (const int space = name.lastIndexOfChar (' '); space >= 0)
        if (const int suffix = track_verbs_detail::numberSuffix (name.substring (space + 1)); suffix >= 0)
        {
            base = name.substring (0, space).trimEnd();
            n = suffix + 1;
        }

    // The stripped name itself is tried first, so a copy of "Lane copy" becomes plain "Lane" when
    // no lane holds that name any more.
    auto candidate = name;

    while (inUse (candidate))
        candidate = base + " " + juce::String (n++);

    return candidate;
}
}

bool dawsession::brainHoldsStemOf (DawComponent& window, te::AudioTrack& lane)
{
    // The stored kind wins over the look of the track: a lane marked "audio" is never tested with
    // isMidiTrack, and one marked "midi" is refused at once.
    const auto kind = lane.state.getProperty (storedids::trackKind).toString();

    if (kind == "midi" || (kind != "audio" && dawsession::isMidiTrack (lane)))
        return false;

    // Until the first report the name list says nothing, so a clip on the lane stands in for a
    // stem.
    if (! window.stemFactsReported)
        return lane.getNumClips() > 0;

    return window.brainStemNames.contains (lane.getName());
}

void dawsession::noteStemTakenOut (DawComponent& window, te::AudioTrack& lane)
{
    // This must come before the name leaves brainStemNames, because brainHoldsStemOf reads that
    // list.
    if (brainHoldsStemOf (window, lane))
        window.takenOutStems.addIfNotAlreadyThere (lane.getName());

    window.brainStemNames.removeString (lane.getName());
}

void DawComponent::deleteTrack (const juce::String& id, bool openTransaction)
{
    session->deleteTrack (id, openTransaction);
}

void DawComponent::trackRemoving (const juce::String& id, te::AudioTrack* lane)
{
    // Without a lane object there is only the focus to move: the selection falls back to the
    // master, and the lane cleanup below is skipped.
    if (lane == nullptr)
    {
        if (focusedNode == id)
        {
            selectedTrackNames = juce::StringArray ("master");
            selectionAnchor = "master";
            selectNode ("master");
        }

        return;
    }

    // The id travels inside a query string, so characters such as "&" or a space have to be
    // escaped.
    queueCoedit ("/api/set_stem?stem=" + juce::URL::addEscapeChars (id, true) + "&excluded=true", true);
    dawsession::noteStemTakenOut (*this, *lane);

    // Focus and position are noted now, while the lane is still in the edit; trackRemoved uses
    // them to choose the next lane.
    removedLaneFocused = focusedNode == id;
    removedLanePosition = edit != nullptr ? track_verbs_detail::regularLaneNames (*edit).indexOf (id) : -1;

    // The lane's height goes with its key: the track's address must not lend it to a later one.
    if (const int key = laneLayout.laneTracks.indexOf (lane); key >= 0)
    {
        laneLayout.laneTracks.remove (key);

        // Heights are matched to laneTracks by index, but the list can be shorter, hence the
        // bound.
        if (key < (int) laneLayout.heights.size())
            laneLayout.heights.erase (laneLayout.heights.begin() + key);
    }

    trackedNodes.erase (id);
    trackNames.removeString (id);
    selectedTrackNames.removeString (id);

    if (deviceView != nullptr)
        deviceView->forgetFolds (id);

    // The step grid and piano roll are matched by the track object, so they are closed while it
    // can still be asked for.
    if (stepGridOnTrack (lane))
        closeStepGrid();

    if (pianoRollOnTrack (lane))
        closePianoRoll();
}

void DawComponent::trackRemoved (const juce::String& id)
{
    juce::ignoreUnused (id);
    // trackRemoving has already erased the lane's node, so the size is the new count.
    chainNodeCount = (int) trackedNodes.size();

    // The track's hosted plug-ins left with it.
    refreshPluginPedal();

    if (removedLaneFocused && edit != nullptr)
    {
        const auto left = track_verbs_detail::regularLaneNames (*edit);
        // The lane that moved up into the gap gets the focus, or the new last one. Of A, B, C,
        // deleting B (position 1) focuses C; deleting C (position 2, clamped to 1) focuses B.
        const auto next = left.isEmpty() ? juce::String ("master") : left[juce::jmin (removedLanePosition, left.size() - 1)];
        focusedNode = next;
        focusedTrackName = next;
        selectedTrackNames.addIfNotAlreadyThere (next);

        if (arrangeView != nullptr)
            arrangeView->setSelectedTrack (next);
    }

    // The null-lane path of trackRemoving does not set these, so a leftover true would move the
    // focus after an unrelated removal.
    removedLaneFocused = false;
    removedLanePosition = -1;
    buildTrackUI();
    editChangedMark = true;
    repaint();
}

void DawComponent::deleteTracksFrom (const juce::String& id)
{
    if (edit == nullptr)
        return;

    if (takeInProgress())
    {
        setStatus ("stop recording first - this would throw away the take in progress");
        return;
    }

    // The whole selection is meant only when the lane asked for is part of it. This is a copy,
    // which matters because trackRemoving takes names out of selectedTrackNames while the loop
    // below runs.
    const auto targets = selectedTrackNames.size() > 1 && selectedTrackNames.contains (id) ? selectedTrackNames
                                                                                          : juce::StringArray (id);
    juce::StringArray regular, routing;

    for (const auto& name : targets)
    {
        // The master and VCA rows are passed over, so a mixed selection still deletes its other
        // lanes.
        if (name.isEmpty() || name == "master" || name.startsWith ("vca:"))
            continue;

        (track_verbs_detail::isRoutingLane (name) ? routing : regular).addIfNotAlreadyThere (name);
    }

    // One lane alone, or routing lanes alone (the first of them: each owns its undo step).
    if (routing.isEmpty() && regular.size() <= 1)
    {
        // When every target was passed over, the id itself goes on to deleteTrack unchanged.
        deleteTrack (regular.isEmpty() ? id : regular[0], true);
        return;
    }

    if (regular.isEmpty())
    {
        deleteTrack (routing[0], true);
        return;
    }

    // The step is opened once here and each deletion is told not to open its own, so the lanes
    // share one undo step.
    dawsession::openUserEditStep (edit->getUndoManager(), regular.size() > 1 ? "delete tracks" : "delete track");

    for (const auto& name : regular)
        deleteTrack (name, false);

    // In a mixed selection the routing lanes stay, and the status line names them.
    if (! routing.isEmpty())
        setStatus ("deleted " + juce::String (regular.size()) + juce::String::fromUTF8 (" tracks \xe2\x80\x94 ")
                   + "remove " + routing.joinIntoString (", ") + " on its own");
}

// The order matters: the name is settled first, then the undo step opened, then the copy made, and
// only a finished copy reaches the window's lists and the brain.
juce::String dawsession::duplicateTrackById (DawComponent& window, const juce::String& id, bool openTransaction, bool batch, juce::Array<juce::var>* batchOut)
{
    auto* edit = window.getEdit();
    auto* lane = window.trackById (id);

    if (edit == nullptr || lane == nullptr)
        return {};

    // The names in use, read once: numbering a copy of "Lane 1" beside "Lane 2" … "Lane 390"
    // tries every one of them. A reserved name is counted as taken, so a lane "master copy"
    // numbers on ("master 2").
    std::set<juce::String> taken;

    for (auto* track : te::getAudioTracks (*edit))
        taken.insert (track->getName());

    const auto newName = dawsession::duplicateName (lane->getName(), [&taken] (const juce::String& name)
    {
        return dawsession::isReservedTrackName (name) || taken.count (name) > 0;
    });

    if (openTransaction)
        dawsession::openUserEditStep (edit->getUndoManager(), "duplicate track");

    // The colour the views show for the source, also when it has none of its own.
    const auto colour = window.effectiveTrackColour (id);
    te::DeviceChainPlugin* chain = nullptr;
    std::map<juce::String, juce::String> idMap;
    auto* copy = dawsession::restoreTrack (*edit, dawsession::snapshotTrack (*lane), newName, lane, &chain, &idMap);

    if (copy == nullptr)
        return {};

    // Stays void when no ids were mapped, which the batch entry tests further down.
    juce::var afterMap;

    if (! idMap.empty())
    {
        auto* map = new juce::DynamicObject();

        for (auto& [from, to] : idMap)
            map->setProperty (from, to);

        // The var holds the object by reference count and so owns the raw pointer from here on.
        afterMap = juce::var (map);

        // A single copy parks its map under the new name; a batch sends it inside the entry
        // instead.
        if (! batch)
            window.pendingAfterMaps[newName] = afterMap;
    }

    copy->setColour (colour);

    // The pointer stays null unless restoreTrack filled it in, and a null chain must not be
    // counted as a node.
    if (chain != nullptr)
        window.trackedNodes[newName] = chain;

    window.trackNames.addIfNotAlreadyThere (newName);
    window.chainNodeCount = (int) window.trackedNodes.size();

    window.buildTrackUI();
    window.selectionAnchor = newName;
    window.selectNode (newName);

    if (window.arrangeView != nullptr)
        window.arrangeView->revealTrack (newName);

    window.editChangedMark = true;
    window.sayStatus ("duplicated " + id + " -> " + newName);
    window.repaint();

    const auto bus = window.busOfTrack (id);
    // The copy's stem plays where its clip does, as the source's does.
    const auto source = dawsession::trackStemSource (*copy);
    // An empty path means the copy has no stem file: alone it is then not registered, and in a
    // batch its entry carries no "path".
    const auto file = source.file == juce::File() ? juce::String() : source.file.getFullPathName();

    if (! batch)
    {
        if (file.isNotEmpty())
            window.enqueueRegister (file, newName, bus, id, false, false, source.startS);
    }
    else if (batchOut != nullptr)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("track", newName);
        entry->setProperty ("source", id);

        if (file.isNotEmpty())
            entry->setProperty ("path", file);

        if (bus.isNotEmpty())
            entry->setProperty ("bus", bus);

        // The strip is read under the new name, so it describes the copy, not its source.
        entry->setProperty ("strip", window.liveStripVar (newName));

        if (! afterMap.isVoid())
            entry->setProperty ("after_map", afterMap);

        batchOut->add (juce::var (entry));
    }

    return newName;
}
