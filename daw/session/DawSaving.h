#pragma once

#include "engine/model/Edit.h"
#include "engine/model/ProjectItemID.h"

#include <vector>

/** The project's side files: what the workstation writes beside a save so that the
    assistant stays in step (the saved checkpoint of its session, co-edits it has not
    heard, renames it still owes), and the kept renders of frozen tracks. Every text file
    goes through wholefile::write with CR LF; the JSON ones are one line without a line end. */
namespace dawsession
{
    /** One batch of co-edits sent to the brain without an answer yet. */
    struct CoeditSent
    {
        juce::String batch;
        int count = 0;
    };

    /** The kept freeze renders of an edit: ".frozen/<item number>" in the project folder. */
    juce::File frozenKeepDir (const juce::File& projectFolder, tracktion::engine::ProjectItemID id);

    /** Mirrors the freeze renders the edit's current freezes need into its kept folder,
        removing what is no longer needed (and the folders that end up empty). */
    void keepFreezeFiles (tracktion::engine::Edit& edit, const juce::File& projectFolder);

    /** Gives a duplicated edit the kept freeze renders of its source: the source's kept
        folder copied, with everything inside, to the copy's. */
    void copyKeptFreezeFiles (const juce::File& projectFolder, tracktion::engine::ProjectItemID source,
                              tracktion::engine::ProjectItemID copy);

    /** The co-edit list of a queue: one {"batch", "urls"} object per sent batch, then the
        URLs never sent as plain texts. */
    juce::Array<juce::var> coeditEntries (const juce::StringArray& queue, const std::vector<CoeditSent>& sent);

    /** A text, or an object whose "urls" is an array. */
    bool isCoeditEntry (const juce::var& entry);

    /** The checkpoint of a successful save: deletes "session.discard", copies "session.json"
        to "session.saved.json" and writes "session.saved.coedits.json". False when there was
        no session to copy or a write failed. */
    bool markSessionSaved (const juce::File& brainFolder, const juce::Array<juce::var>& owedNow);

    /** Adds co-edits the brain has not heard to "session.owed.coedits.json". True when
        there was nothing to add or the file was written. */
    bool parkOwedCoedits (const juce::File& brainFolder, const juce::Array<juce::var>& entries);

    /** Writes the renames ("old\nnew") as pairs to "pending-renames.json"; no renames
        deletes the file. */
    void parkPendingRenames (const juce::File& brainFolder, const juce::StringArray& renames);

    /** Gives the edit the undo history the preferences ask for ("undoTransactions"): all of
        it for 0 or less, else exactly the last that many transactions. */
    void applyUndoPrefs (tracktion::engine::Edit& edit);

    /** Seeds a duplicated edit's brain folder from its source's: the session's stem files
        (else the folder's .wav files) and "session.json", recorded as saved with the session
        rows when given, and the pending renames parked. Never overwrites a session the copy
        has. False with the reason when a step fails. */
    bool seedDuplicateBrain (const juce::File& sourceBrain, const juce::File& copyBrain, const juce::Array<juce::var>& sessionRows,
                             juce::String& error, const juce::StringArray& pendingRenames);
}
