// The deck snapshots' stored list and the upkeep that keeps its entries on their tracks
// when a track is renamed or a pad's clip moves.
#include "daw/session/DawLauncherSnapshots.h"

#include "daw/app/StoredIds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

#include <functional>

namespace te = tracktion::engine;

juce::var dawsession::launcherSnapshots (te::Edit& edit)
{
    const auto text = edit.state.getProperty (storedids::launcherSnaps).toString();
    return text.isEmpty() ? juce::var() : juce::JSON::parse (text);
}

void dawsession::writeLauncherSnapshots (te::Edit& edit, const juce::var& list)
{
    const bool empty = ! list.isArray() || list.getArray()->isEmpty();
    const auto text = empty ? juce::String() : juce::JSON::toString (list, true, 15);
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

        if (snapshots == nullptr)
            return;

        bool changed = false;

        for (auto& snapshot : *snapshots)
            if (auto* entries = snapshot.getProperty ("on", {}).getArray())
                for (auto& entry : *entries)
                    if (auto* object = entry.getDynamicObject())
                        changed = rewrite (*object, entry) || changed;

        if (changed)
            dawsession::writeLauncherSnapshots (edit, list);
    }
}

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
        if ((int) object.getProperty ("scene") != fromSlot || launcherSnapshotEntryTrack (edit, entry) != &from)
            return false;

        object.setProperty ("track", to.getName());
        object.setProperty ("track_id", to.itemID.toString());
        object.setProperty ("scene", toSlot);
        return true;
    });
}
