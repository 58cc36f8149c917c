#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
}

/** The launcher's deck snapshots as the edit stores them: one JSON array of snapshots
    {"name", "on": [{"track", "track_id", "scene"}], "follow"?} written as text on the edit
    (empty text for none), through the edit's undo manager. Nothing is cached: every call
    reads the property again, so undo is seen at once. Message thread. */
namespace dawsession
{
    /** The parsed list; anything that is not an array (empty text, bad JSON) stands for
        no snapshots. */
    juce::var launcherSnapshots (tracktion::engine::Edit&);
    /** Stores the list on one line (the empty text when it is empty or no array). */
    void writeLauncherSnapshots (tracktion::engine::Edit&, const juce::var& list);
    /** The track an entry names: by "track_id" when that is not empty (and then only by
        it), else the first track named "track" exactly; bus tracks never match. */
    tracktion::engine::AudioTrack* launcherSnapshotEntryTrack (tracktion::engine::Edit&, const juce::var& entry);
    /** Every entry naming the old track name takes the new one, except an entry whose
        "track_id" resolves to no track; writes only when an entry changed. */
    void renameTrackInLauncherSnapshots (tracktion::engine::Edit&, const juce::String& oldName, const juce::String& newName);
    /** Every entry on the source track's pad takes the target track (name and id) and pad;
        writes only when an entry changed. */
    void moveLauncherSnapshotEntry (tracktion::engine::Edit&, tracktion::engine::AudioTrack& from, int fromSlot,
                                    tracktion::engine::AudioTrack& to, int toSlot);
}
