#pragma once

#include "engine/model/Edit.h"

#include <map>
#include <vector>

/** Relinking missing media by file name: every file below a folder indexed by its name,
    the project folder preferred over a folder the user chose, and names that match more
    than one file never guessed. Message thread. */
namespace dawsession
{
    /** Every file below a folder, by its exact name (compared case-sensitively), each list
        in the order the walk met its files. */
    struct RelinkIndex
    {
        std::map<juce::String, std::vector<juce::File>> files;
        /** The walk passed the entry limit: the index was given up and is empty. */
        bool truncated = false;
    };

    /** The most files a walk takes; a folder holding more is not used at all. */
    inline constexpr int relinkEntryLimit = 20000;

    /** Walks the folder recursively (symbolic links followed, each folder once); empty for a
        path that is not a directory, and empty with the truncated flag past the limit. */
    RelinkIndex indexForRelink (const juce::File& folder);

    /** The file a missing name relinks to: a file of that name directly in the project
        folder, else the project index's only file of that name, else the chosen index's
        only one; the empty file otherwise. A name the chosen index lists more than once, or
        any name while the chosen index is truncated, adds one to `ambiguous` (may be null). */
    juce::File relinkTarget (const juce::String& name, const RelinkIndex& chosen, const RelinkIndex& project,
                             const juce::File& projectFolder, int* ambiguous);

    /** Relinks the edit's missing clip sources, sampler sounds and drum-pad samples as one
        user step "relink missing media" (inside an open agent turn, part of its step).
        Answers how many references were relinked; each ambiguous name counts once. */
    int relinkMissingMedia (tracktion::engine::Edit& edit, const juce::File& chosenFolder,
                            const juce::File& projectFolder, int* ambiguous);

    /** The alert text that offers to search a folder for the missing names (at most six
        shown, then "…"). */
    juce::String relinkOfferText (const juce::StringArray& names);
    /** The report after a relink: how many were relinked, how many names are still
        missing and how many matched more than one file. */
    juce::String relinkResultText (int relinked, int stillMissing, int ambiguous);
}
