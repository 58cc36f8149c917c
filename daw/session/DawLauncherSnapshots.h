#pragma once

#include "engine/model/launcher/MonotonicBeat.h"

#include <juce_core/juce_core.h>

#include <optional>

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

    /** The snapshot a query names: the first whose trimmed name equals the trimmed query
        ignoring case, else a query of digits only read as an index; -1 when none. */
    int launcherSnapshotIndex (const juce::var& list, const juce::String& query);
    /** Whether a snapshot other than the skipped index (-1: none) carries the name (both
        trimmed, case ignored). */
    bool launcherSnapshotNameTaken (const juce::var& list, const juce::String& name, int skipIndex);
    /** The name when it is free, else the first free of "<name> 2", "<name> 3" ... (the name
        is not trimmed here). */
    juce::String uniqueLauncherSnapshotName (const juce::var& list, const juce::String& name, int skipIndex);

    /** Appends a snapshot of the pads the channels play (scene below 0) or of the row's
        filled pads, named from the trimmed name made unique, or "SNAP A", "SNAP B" ... "SNAP
        A2" ... when empty. Answers the stored name; empty (nothing stored) without a pad. */
    juce::String saveLauncherSnapshot (tracktion::engine::Edit&, juce::String name, int scene);

    /** The follow actions in the order refusals list them. */
    const juce::StringArray& snapshotFollowActions();
    /** Sets (or with "none" removes) a snapshot's follow {"action", "after_bars"}; the
        stored object (void when removed) goes to `follow`. Answers the refusal, empty when
        done. */
    juce::String setLauncherSnapshotFollow (tracktion::engine::Edit&, const juce::String& snap, const juce::String& action,
                                            int afterBars, juce::var& follow);

    /** What a recall did: whether the snapshot was there, the channels launched, the
        channels that played and were told to stop, and the entries it could not launch
        ({"track", "scene"} each). */
    struct SnapshotRecall
    {
        bool found = false;
        int launched = 0, stopped = 0;
        juce::Array<juce::var> missing;
    };
    /** Launches every pad the snapshot names at the launch beat and stops every other
        channel on it; with no pad left to launch, starts and stops nothing. */
    SnapshotRecall recallLauncherSnapshot (tracktion::engine::Edit&, const juce::String& snap,
                                           std::optional<tracktion::engine::MonotonicBeat> at);

    /** Renames a snapshot to the trimmed name, made unique among the others; false when the
        snapshot is missing or the name empty. */
    bool renameLauncherSnapshot (tracktion::engine::Edit&, const juce::String& snap, const juce::String& newName);
    /** Removes a snapshot; false when it is missing. */
    bool deleteLauncherSnapshot (tracktion::engine::Edit&, const juce::String& snap);

    /** A scene was inserted at the index: every entry at or after it moves one row down;
        writes only when an entry changed. */
    void remapLauncherSnapshotsForSceneInsert (tracktion::engine::Edit&, int insertedScene);
    /** A scene was deleted at the index: its entries go, later entries move one row up,
        and a snapshot left with no entries goes too; writes only when something changed. */
    void remapLauncherSnapshotsForSceneDelete (tracktion::engine::Edit&, int deletedScene);
}
