// The deck snapshots' stored list and the upkeep that keeps its entries on their tracks
// when a track is renamed or a pad's clip moves.
#include "daw/session/DawLauncherSnapshots.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/io/SafeParse.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/CheckedNumbers.h"

#include <functional>

namespace te = tracktion::engine;

// Each call parses the stored text afresh, so the caller gets a tree of its own. Callers change
// its arrays and objects in place, and none of that reaches the edit until the tree goes through
// writeLauncherSnapshots.
juce::var dawsession::launcherSnapshots (te::Edit& edit)
{
    const auto text = edit.state.getProperty (storedids::launcherSnaps).toString();
    return text.isEmpty() ? juce::var() : tracktion::engine::safeParseJson (text);
}

void dawsession::writeLauncherSnapshots (te::Edit& edit, const juce::var& list)
{
    // A list that is no array counts as empty here, so storing a void var clears the property's
    // text just as storing [] does.
    const bool empty = ! list.isArray() || list.getArray()->isEmpty();
    const auto text = empty ? juce::String() : tracktion::engine::json::toString (list, true, 15);
    // The whole list is one property value, so undoing a single write brings back the complete
    // text from before it.
    edit.state.setProperty (storedids::launcherSnaps, text, &edit.getUndoManager());
}

te::AudioTrack* dawsession::launcherSnapshotEntryTrack (te::Edit& edit, const juce::var& entry)
{
    const auto id = entry.getProperty ("track_id", {}).toString();
    const auto name = entry.getProperty ("track", {}).toString();

    for (auto* track : te::getAudioTracks (edit))
    {
        if (track->getName().startsWith ("bus:"))
            continue;

        // With an id present the name is not looked at: an entry with "track" Drums and "track_id"
        // 1012 gives null when no track has id 1012, even if another track is called Drums.
        // Without an id, the first track in edit order with that exact name wins.
        if (id.isNotEmpty() ? track->itemID.toString() == id : track->getName() == name)
            return track;
    }

    return nullptr;
}

namespace
{
    /** Calls the rewrite on every entry of every stored snapshot; writes the list back when
        any call answered that it changed its entry. */
    void rewriteSnapshotEntries (te::Edit& edit, const std::function<bool (juce::DynamicObject&, const juce::var&)>& rewrite)
    {
        auto list = dawsession::launcherSnapshots (edit);
        auto* snapshots = list.getArray();

        // Returning here leaves text that is no array as it stands, instead of replacing it with
        // an empty list.
        if (snapshots == nullptr)
            return;

        bool changed = false;

        // The arrays and objects reached here are shared with the list by reference count, so a
        // rewrite changes the list itself. The rewrite stands before the || so that it still runs
        // for the entries after the first change.
        for (auto& snapshot : *snapshots)
            if (auto* entries = snapshot.getProperty ("on", {}).getArray())
                for (auto& entry : *entries)
                    if (auto* object = entry.getDynamicObject())
                        changed = rewrite (*object, entry) || changed;

        // Skipping the write when nothing changed also keeps an empty action out of the undo
        // history.
        if (changed)
            dawsession::writeLauncherSnapshots (edit, list);
    }
}

// Entries are matched by their stored name, not by track. An entry without an id can only be found
// by name, so it would stop resolving after the rename if it kept the old text. An entry with an
// id resolves either way, and here only its displayed name is brought up to date.
void dawsession::renameTrackInLauncherSnapshots (te::Edit& edit, const juce::String& oldName, const juce::String& newName)
{
    rewriteSnapshotEntries (edit, [&] (juce::DynamicObject& object, const juce::var& entry)
    {
        if (object.getProperty ("track").toString() != oldName)
            return false;

        // An entry held by the id of a deleted track stays as it was: it is missing.
        if (object.getProperty ("track_id").toString().isNotEmpty() && launcherSnapshotEntryTrack (edit, entry) == nullptr)
            return false;

        object.setProperty ("track", newName);
        return true;
    });
}

void dawsession::moveLauncherSnapshotEntry (te::Edit& edit, te::AudioTrack& from, int fromSlot, te::AudioTrack& to, int toSlot)
{
    rewriteSnapshotEntries (edit, [&] (juce::DynamicObject& object, const juce::var& entry)
    {
        // The scene is compared first because resolving the entry walks the edit's tracks.
        // Resolving, rather than comparing names, also catches an entry that has no id.
        if (tracktion::engine::checked::toInt (object.getProperty ("scene")) != fromSlot || launcherSnapshotEntryTrack (edit, entry) != &from)
            return false;

        // The three properties change together. An entry for Drums at scene 3, moved to pad 5 of
        // Bass, ends with Bass's name, Bass's id and scene 5. An entry that had no id gains one.
        object.setProperty ("track", to.getName());
        object.setProperty ("track_id", to.itemID.toString());
        object.setProperty ("scene", toSlot);
        return true;
    });
}

void dawsession::remapLauncherSnapshotsForSceneInsert (te::Edit& edit, int insertedScene)
{
    rewriteSnapshotEntries (edit, [&] (juce::DynamicObject& object, const juce::var&)
    {
        // An entry without a scene is left alone. With a row inserted at 2, entries at scenes 1, 2
        // and 3 end at 1, 3 and 4.
        if (! object.hasProperty ("scene") || tracktion::engine::checked::toInt (object.getProperty ("scene")) < insertedScene)
            return false;

        // The upper limit is one below the largest int, which leaves room for the + 1.
        object.setProperty ("scene", tracktion::engine::checked::toInt (object.getProperty ("scene"), 0, std::numeric_limits<int>::max() - 1) + 1);
        return true;
    });
}

// This walks the list itself instead of using rewriteSnapshotEntries, because it removes entries
// and whole snapshots, and that helper's callback can only change an entry in place.
void dawsession::remapLauncherSnapshotsForSceneDelete (te::Edit& edit, int deletedScene)
{
    auto list = launcherSnapshots (edit);
    auto* snapshots = list.getArray();

    if (snapshots == nullptr)
        return;

    bool changed = false;

    // Both loops run backwards, so removing an element does not shift the ones still to be
    // visited.
    for (int s = snapshots->size(); --s >= 0;)
    {
        // The var returned by getProperty is a temporary, but it shares its array with the
        // snapshot, so the pointer stays valid and removals act on the list.
        auto* entries = snapshots->getReference (s).getProperty ("on", {}).getArray();

        // A snapshot without an "on" list is not ours to judge; it stays.
        if (entries == nullptr)
            continue;

        for (int e = entries->size(); --e >= 0;)
        {
            auto* object = entries->getReference (e).getDynamicObject();

            if (object == nullptr || ! object->hasProperty ("scene"))
                continue;

            const int scene = tracktion::engine::checked::toInt (object->getProperty ("scene"));

            // With scene 2 deleted, entries at 1, 2 and 3 become 1, removed and 2.
            if (scene == deletedScene)
            {
                entries->remove (e);
                changed = true;
            }
            else if (scene > deletedScene)
            {
                object->setProperty ("scene", scene - 1);
                changed = true;
            }
        }

        if (entries->isEmpty())
        {
            snapshots->remove (s);
            changed = true;
        }
    }

    if (changed)
        writeLauncherSnapshots (edit, list);
}

//==============================================================================
int dawsession::launcherSnapshotIndex (const juce::var& list, const juce::String& query)
{
    const auto* snapshots = list.getArray();

    if (snapshots == nullptr)
        return -1;

    const auto wanted = query.trim();

    // Names are tried before indexes, so a snapshot called "2" is found by the query 2 whatever
    // its position.
    for (int i = 0; i < snapshots->size(); ++i)
        if ((*snapshots)[i].getProperty ("name", {}).toString().trim().equalsIgnoreCase (wanted))
            return i;

    // Indexes count from 0: the query 0 gives the first snapshot when none is named "0". A sign is
    // no digit, so -1 is never read as an index.
    if (wanted.isNotEmpty() && wanted.containsOnly ("0123456789"))
    {
        const auto index = wanted.getLargeIntValue();

        if (index < snapshots->size())
            return (int) index;
    }

    return -1;
}

bool dawsession::launcherSnapshotNameTaken (const juce::var& list, const juce::String& name, int skipIndex)
{
    const auto* snapshots = list.getArray();

    if (snapshots == nullptr)
        return false;

    const auto wanted = name.trim();

    // The skipped index is the snapshot being renamed. Without it, changing "drop" to "Drop" would
    // clash with itself and give "Drop 2".
    for (int i = 0; i < snapshots->size(); ++i)
        if (i != skipIndex && (*snapshots)[i].getProperty ("name", {}).toString().trim().equalsIgnoreCase (wanted))
            return true;

    return false;
}

juce::String dawsession::uniqueLauncherSnapshotName (const juce::var& list, const juce::String& name, int skipIndex)
{
    if (! launcherSnapshotNameTaken (list, name, skipIndex))
        return name;

    // With "Drop" and "drop 2" stored, asking for "Drop" gives "Drop 3", since case is ignored.
    // The list is finite, so a free number is reached.
    for (int n = 2;; ++n)
        if (const auto candidate = name + " " + juce::String (n); ! launcherSnapshotNameTaken (list, candidate, skipIndex))
            return candidate;
}

juce::String dawsession::saveLauncherSnapshot (te::Edit& edit, juce::String name, int scene)
{
    juce::Array<juce::var> entries;

    for (auto* track : te::getAudioTracks (edit))
    {
        if (track->getName().startsWith ("bus:"))
            continue;

        // While this stays at -1 the track gets no entry.
        int slot = -1;

        if (scene < 0)
        {
            slot = playingSlotIndex (*track);
        }
        else if (auto* pad = track->getClipSlotList().getSlot (scene); pad != nullptr && pad->getClip() != nullptr)
        {
            slot = scene;
        }

        if (slot < 0)
            continue;

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("track", track->getName());
        entry->setProperty ("track_id", track->itemID.toString());
        entry->setProperty ("scene", slot);
        entries.add (juce::var (entry));
    }

    // This comes before the list is read or a name is chosen, so a save without pads changes
    // nothing.
    if (entries.isEmpty())
        return {};

    auto list = launcherSnapshots (edit);

    // Stored text that is no array gives way to a new list here, because append needs an array to
    // add to.
    if (! list.isArray())
        list = juce::Array<juce::var>();

    // Trimming comes first because uniqueLauncherSnapshotName does not trim, and a name of spaces
    // alone must take the automatic branch.
    name = name.trim();

    if (name.isNotEmpty())
    {
        name = uniqueLauncherSnapshotName (list, name, -1);
    }
    else
    {
        // Attempts 0 to 25 give SNAP A to SNAP Z, attempt 26 gives SNAP A2 and attempt 52 gives
        // SNAP A3. The first free one is taken, so the letter of a deleted snapshot is used again.
        for (int attempt = 0;; ++attempt)
        {
            name = "SNAP " + juce::String::charToString ((juce::juce_wchar) ('A' + attempt % 26))
                   + (attempt >= 26 ? juce::String (attempt / 26 + 1) : juce::String());

            if (! launcherSnapshotNameTaken (list, name, -1))
                break;
        }
    }

    auto* snapshot = new juce::DynamicObject();
    snapshot->setProperty ("name", name);
    snapshot->setProperty ("on", entries);
    list.append (juce::var (snapshot));
    writeLauncherSnapshots (edit, list);
    return name;
}

const juce::StringArray& dawsession::snapshotFollowActions()
{
    // This one list both checks an action and supplies the refusal text. "stop" and "none" lead to
    // no snapshot: snapshotFollowTarget answers -1 for them.
    static const juce::StringArray actions { "next", "previous", "first", "last", "any", "other", "again", "stop", "none" };
    return actions;
}

// Each refusal comes before the first change, so a refused call leaves both the stored list and
// `follow` as they were.
juce::String dawsession::setLauncherSnapshotFollow (te::Edit& edit, const juce::String& snap, const juce::String& action,
                                                    int afterBars, juce::var& follow)
{
    auto list = launcherSnapshots (edit);
    const int index = launcherSnapshotIndex (list, snap);

    if (index < 0)
        return "no snapshot named " + snap;

    const auto chosen = action.trim().toLowerCase();

    if (! snapshotFollowActions().contains (chosen))
        return "action is one of " + snapshotFollowActions().joinIntoString (", ") + " - not \"" + action + "\"";

    if (afterBars < 1 || afterBars > 256)
        return "after_bars is 1 to 256";

    auto* snapshot = list[index].getDynamicObject();

    // A query read as an index can land on an array element that is no object, which has nowhere
    // to keep a follow.
    if (snapshot == nullptr)
        return "no snapshot named " + snap;

    if (chosen == "none")
    {
        snapshot->removeProperty ("follow");
        follow = juce::var();
    }
    else
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("action", chosen);
        object->setProperty ("after_bars", afterBars);
        // The caller's var and the snapshot share this one object; it is not a copy.
        follow = juce::var (object);
        snapshot->setProperty ("follow", follow);
    }

    writeLauncherSnapshots (edit, list);
    return {};
}

// Works in two passes: the first only judges the entries and fills `missing`, the second launches
// or stops channel by channel.
dawsession::SnapshotRecall dawsession::recallLauncherSnapshot (te::Edit& edit, const juce::String& snap,
                                                               std::optional<te::MonotonicBeat> at)
{
    SnapshotRecall result;
    const auto list = launcherSnapshots (edit);
    const int index = launcherSnapshotIndex (list, snap);

    if (index < 0)
        return result;

    result.found = true;
    bool anyGood = false;
    const auto entries = list[index].getProperty ("on", {});

    for (int e = 0; e < entries.size(); ++e)
    {
        const auto& entry = entries[e];
        // An entry without a scene reads as -1, gets no pad below and so ends up among the
        // missing.
        const int scene = tracktion::engine::checked::toInt (entry.getProperty ("scene", -1));
        auto* track = launcherSnapshotEntryTrack (edit, entry);
        auto* pad = track != nullptr && scene >= 0 ? track->getClipSlotList().getSlot (scene) : nullptr;

        if (pad != nullptr && pad->getClip() != nullptr)
        {
            anyGood = true;
            continue;
        }

        auto* gone = new juce::DynamicObject();
        gone->setProperty ("track", entry.getProperty ("track", {}).toString());
        gone->setProperty ("scene", scene);
        result.missing.add (juce::var (gone));
    }

    // This must stay ahead of the loop below, which would otherwise stop every channel when none
    // of the snapshot's pads is left.
    if (! anyGood)
        return result;

    // The loop goes over tracks, not entries, so that channels the snapshot does not name are
    // reached and stopped too.
    for (auto* track : te::getAudioTracks (edit))
    {
        if (track->getName().startsWith ("bus:"))
            continue;

        // The first entry naming the track holds its pad.
        int scene = -1;

        for (int e = 0; e < entries.size(); ++e)
            if (launcherSnapshotEntryTrack (edit, entries[e]) == track)
            {
                scene = entries[e].getProperty ("scene", -1);
                break;
            }

        // When launchSlot answers false the channel falls through and is stopped like one the
        // snapshot does not name.
        if (scene >= 0 && launchSlot (*track, scene, true, at))
        {
            ++result.launched;
            continue;
        }

        // The playing pad is asked for before the stop goes out, so the count tells what was
        // playing at the recall. The stop itself goes to the channel in either case.
        if (playingSlotIndex (*track) >= 0)
            ++result.stopped;

        stopTrackClips (*track, at);
    }

    return result;
}

bool dawsession::renameLauncherSnapshot (te::Edit& edit, const juce::String& snap, const juce::String& newName)
{
    auto list = launcherSnapshots (edit);
    const int index = launcherSnapshotIndex (list, snap);
    const auto name = newName.trim();

    if (index < 0 || name.isEmpty())
        return false;

    if (auto* snapshot = list[index].getDynamicObject())
    {
        snapshot->setProperty ("name", uniqueLauncherSnapshotName (list, name, index));
        writeLauncherSnapshots (edit, list);
    }

    return true;
}

bool dawsession::deleteLauncherSnapshot (te::Edit& edit, const juce::String& snap)
{
    auto list = launcherSnapshots (edit);
    const int index = launcherSnapshotIndex (list, snap);

    if (index < 0 || ! list.isArray())
        return false;

    // getArray points into the parsed list, so the removal shows in what is written next.
    list.getArray()->remove (index);
    writeLauncherSnapshots (edit, list);
    return true;
}
