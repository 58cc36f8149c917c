#pragma once

#include "daw/snapshot/SnapshotTracks.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine
{
class Edit;
class FolderTrack;
class Project;
}

/** What the edit holds beyond single tracks: VCA folders, the chord progression and the
    key changes. Message thread; they read only. */
namespace dawsession
{
    struct ChordInfo
    {
        juce::String chord;
        double startBeat = 0.0, lengthBeats = 0.0;
    };

    struct KeyChangeInfo
    {
        juce::String tonic, scale;
        double startBeat = 0.0;
    };

    /** The top-level folder tracks that hold a VCA plug-in, in order. */
    juce::Array<tracktion::engine::FolderTrack*> vcaFolders (tracktion::engine::Edit&);
    /** The names of the folder's input tracks that are audio tracks. */
    juce::StringArray vcaMembers (tracktion::engine::FolderTrack&);
    /** Every chord of the chord track's clips, each starting where the one before ended. */
    std::vector<ChordInfo> chordProgression (tracktion::engine::Edit&);
    /** Every key entry of the edit: tonic name, scale name and start beat. */
    std::vector<KeyChangeInfo> keyChanges (tracktion::engine::Edit&);
    /** The stored deck snapshots as the assistant reads them: {"name", "on", "follow"?}
        each, every "on" entry naming its track's current name (or, for a track that is
        gone, the stored name with "gone": true) and its scene (-1 when absent). An array,
        possibly empty. */
    juce::var launcherSnapshotsForAgent (tracktion::engine::Edit&);
}

/** The snapshot keys of how the edit is organised beyond single tracks (bus groups,
    markers, sections, launcher scenes) and, with a project, its library and edits.
    Message thread. */
namespace editsnapshot
{
    /** "groups": one object per bus track, only when there is at least one. */
    void groupsInto (juce::DynamicObject& snapshot, tracktion::engine::Edit&, const LiveChainMap* liveChains);

    /** "vcas", "chord_progression" and "key_changes", each only when it has content. */
    void harmonyAndVcasInto (juce::DynamicObject& snapshot, tracktion::engine::Edit&);

    /** "markers": every marker in the marker manager's order. */
    juce::var markersVar (tracktion::engine::Edit&);

    /** "sections": only with an arranger track that holds a section. */
    void sectionsInto (juce::DynamicObject& snapshot, tracktion::engine::Edit&);

    /** "scenes", "launcher_loop_bars", "launch_quantisation" and "launcher_capture",
        only when the edit has a scene. */
    void scenesInto (juce::DynamicObject& snapshot, tracktion::engine::Edit&, bool launcherCapture);

    /** "launcher_snapshots": only when a deck snapshot is stored. */
    void launcherSnapshotsInto (juce::DynamicObject& snapshot, tracktion::engine::Edit&);

    /** "library": the project's name, item count and first 300 items. */
    juce::var libraryVar (tracktion::engine::Project&);

    /** "edits": the open edit's item id and every edit item of the project. */
    juce::var editsVar (tracktion::engine::Project&, tracktion::engine::Edit&);
}
