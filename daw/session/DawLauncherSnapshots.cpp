// The deck snapshots' stored list and the upkeep that keeps its entries on their tracks
// when a track is renamed.
#include "daw/session/DawLauncherSnapshots.h"

#include "daw/app/StoredIds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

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

void dawsession::renameTrackInLauncherSnapshots (te::Edit& edit, const juce::String& oldName, const juce::String& newName)
{
    auto list = launcherSnapshots (edit);
    auto* snapshots = list.getArray();

    if (snapshots == nullptr)
        return;

    bool changed = false;

    for (auto& snapshot : *snapshots)
        if (auto* entries = snapshot.getProperty ("on", {}).getArray())
            for (auto& entry : *entries)
            {
                auto* object = entry.getDynamicObject();

                if (object == nullptr || object->getProperty ("track").toString() != oldName)
                    continue;

                // An entry held by the id of a deleted track stays as it was: it is missing.
                if (object->getProperty ("track_id").toString().isNotEmpty() && launcherSnapshotEntryTrack (edit, entry) == nullptr)
                    continue;

                object->setProperty ("track", newName);
                changed = true;
            }

    if (changed)
        writeLauncherSnapshots (edit, list);
}
