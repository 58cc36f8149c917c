#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

/** Recovery snapshots: unsaved work left by a session that did not end cleanly (the
    edits' temporary versions and the rescued edits of the settings folder), gathered in
    the project folder as ".quorvel-recovery-…" files when the project opens, offered to
    the user and put in place of the edit file on recovery. */
namespace dawsession
{
    /** Moves the edit's temporary version aside as a snapshot; the snapshot, or the empty
        file when there was none or the move failed. A temporary version byte-identical to
        the edit file is deleted instead (nothing to recover). */
    juce::File stashRecoveryTemp (const juce::File& editFile);

    /** Stashes every temporary version of an edit in the folder; the number stashed. */
    int stashAllRecoveryTemps (const juce::File& projectFolder);

    /** Deletes unfinished rescue writes in the folder and turns the rescued edits that
        belong to this project into snapshots; the number adopted. */
    int adoptRescuedSnapshots (const juce::File& projectFolder);

    /** Where a folder lies on its volume: (volume UUID, path on volume). */
    using VolumeLookup = std::function<std::pair<juce::String, juce::String> (const juce::File&)>;

    /** adoptRescuedSnapshots with the rescued folder and the volume lookup given. */
    int adoptRescuedSnapshotsFrom (const juce::File& projectFolder, const juce::File& rescuedFolder,
                                   const VolumeLookup& whereOnItsVolume);

    /** The folder's snapshots, oldest first (modification time, then file name); the
        newest is the last. */
    juce::Array<juce::File> recoverySnapshots (const juce::File& projectFolder);

    /** The edit file a snapshot belongs to. */
    juce::File recoveryTargetOf (const juce::File& snapshot);

    /** True when the file holds an edit, as XML or as a complete binary value tree. */
    bool recoverySnapshotReadable (const juce::File& file);

    /** Puts the snapshot in place of the target, keeping the target as the last save
        ("….before-recovery-<stamp>.tracktionedit", named in *kept; the empty file when
        there was no target), and prunes the kept copies to the last few. A target saved
        after the snapshot was taken is refused (never pushed aside) unless the user chose
        the snapshot over that save. On failure the last save stays and error says why. */
    bool adoptRecoverySnapshot (const juce::File& snapshot, const juce::File& target, juce::String& error,
                                juce::File* kept, bool evenIfSavedAfter = false);

    /** True when the target was saved after the snapshot was taken: the snapshot holds
        nothing the save should give way to. Told by the save stamps both carry (the stamp
        of the save the snapshot was made on top of, against the target's own): only where
        either has none, by their file times. */
    bool snapshotIsOlderThanItsTarget (const juce::File& snapshot, const juce::File& target);

    /** How many kept last saves ("….before-recovery-….tracktionedit") an edit keeps. */
    inline constexpr int keptBeforeRecoveryCopies = 3;

    /** Deletes all but the newest `keep` kept last saves of the edit; the number deleted. */
    int pruneBeforeRecoveryCopies (const juce::File& target, int keep = keptBeforeRecoveryCopies);

    /** "just now", "1 minute ago", "5 hours ago", "2 days ago". */
    juce::String snapshotAgeText (juce::int64 seconds);

    /** The question of the recovery offer for the newest snapshot of a project folder,
        saying when the snapshot was taken and how long before `now` that was. */
    juce::String recoveryOfferText (const juce::File& projectFolder, const juce::File& newest, const juce::File& target,
                                    juce::Time now = juce::Time::getCurrentTime());

    /** The question for a snapshot its edit was saved after: it is still there, and the
        user may take it over the save (which is kept) or discard it. */
    juce::String olderRecoveryOfferText (const juce::File& projectFolder, const juce::File& snapshot,
                                         const juce::File& target);

    /** Records that the user declined the unsaved chat state of an edit ("session.discard"
        in its brain folder); only when a saved checkpoint exists. True when written. */
    bool declineUnsavedSession (const juce::File& brainFolder);

    /** The gathering at opening: unless another live copy holds the project, stashes the
        temporary versions and adopts rescued edits. True when recovery is to be offered. */
    bool gatherRecoveryAtOpen (const juce::File& projectFolder, bool heldElsewhere);
}
