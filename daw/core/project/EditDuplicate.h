#pragma once

#include "engine/model/projects/ProjectItem.h"

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Project; }

namespace dawcore
{
    class Session;

    /** Copies of the project's edits: the folder where an edit's brain state lives, and the
        duplicate of an edit as a new edit item of the project's library. Message thread. */
    namespace editcopies
    {
        /** The brain folder of an edit of the project: the project folder itself for its main
            edit ("session.tracktionedit") or none, else ".edits/<the item's id>" in it. */
        juce::File editBrainFolder (const juce::File& projectFolder, const tracktion::engine::ProjectItem::Ptr& editItem);
        /** The brain folder of one of the project's edit files: the project folder for
            "session.tracktionedit", else that of the library's edit item the file is (see
            editBrainFolder); the empty file for any other file, or with no library. */
        juce::File brainFolderOfEditFile (const juce::File& projectFolder, const tracktion::engine::Project* library,
                                          const juce::File& editFile);

        /** Duplicates the edit item into a new edit of the library named `name` (empty: "<its
            name> copy"), its file named after the name made safe: the open edit is written as it
            stands (refused while an export or a render has it), another is copied from its file.
            The copy carries its own id, the length, the kept freeze renders and the source's
            brain folder, with the co-edits the brain has not heard yet flushed first (not while
            an agent turn holds the errand thread: `agentTurn`). The host hears libraryChanged;
            a brain state that could not be carried over is said and noted in the reply.
            {"ok": true, "id", "name"[, "note"]}, or the refusal. */
        juce::var duplicateEdit (Session&, tracktion::engine::Project& library, const tracktion::engine::ProjectItem::Ptr& item,
                                 const juce::String& name, bool agentTurn);

        /** Copies of the co-edits waiting for the brain (as session rows), read under the brain
            link's lock, and of the track renames the host has not told it yet. Any thread. */
        void copyWaitingCoedits (Session&, juce::Array<juce::var>& rows, juce::StringArray& renames);

        /** A file name made from a name as given: no path separators, no "..", nothing a file
            name cannot hold ("Edit" when nothing is left). */
        juce::String fileNameFromName (const juce::String& name);
    }
}
