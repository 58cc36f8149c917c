#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; class EditFileOperations; }

namespace dawcore
{
    class Session;

    /** The project's own operations on a session's edit and folder, with no window: writing
        the edit, the media it misses and relinking them. Message thread. */
    namespace projectops
    {
        /** Writes the edit to its file through `files`, its state flushed first. False when it
            could not be written, with the line that says so in `failure`: the cause ("a folder
            has the file's name", "the disk is full …") or, without one, the folder that could
            not be written, then what to do. The last good file stays as it was. */
        bool writeEdit (tracktion::engine::Edit& edit, tracktion::engine::EditFileOperations& files,
                        const juce::File& projectFolder, juce::String& failure);

        /** The names of the media the edit misses (clip sources, sampler sounds, drum-pad
            samples), each once, in the order they are met; a reference without a file name is
            named by where it is used. Empty without an edit. */
        juce::StringArray missingMediaNames (const Session& session);

        /** Relinks the edit's missing media by file name from the chosen folder (the project
            folder preferred; a name found twice is never guessed) as one user step "relink
            missing media". When anything was relinked the host hears `tracksChanged`, and of
            each track whose audio now plays from outside the project folder has its stem
            registered from that file (stems::registerPlayedFile, once per track). Answers how many references were relinked; each ambiguous name
            adds one to `ambiguous` (may be null). */
        int relinkMissing (Session& session, const juce::File& chosenFolder, int* ambiguous);

        /** The save's checkpoint for the brain (daw/core/project/Saving.cpp): the user's "Don't
            Save" forgotten, then the brain's chat copied as saved in the edit's brain folder
            with the co-edits still owed (`dawsession::markSessionSaved`); while a flush is on
            its way it is owed until the flush has landed. */
        void markSavedCheckpoint (Session& session);

        /** Starts the errand "flush_coedits" when co-edits wait and no errand runs (in a session
            no window holds, once its brain link is up); true when it started. */
        bool kickCoeditFlush (Session& session);
    }
}
