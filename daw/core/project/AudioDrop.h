#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** Dropping an audio file into a session's edit: onto a new lane named after the file, onto
        an empty (or overlapped) lane that takes it over as its stem, or behind a lane's audio as
        a further clip played from the project's copy in its "Imported" folder. What the host
        keeps of the tracks, its browser's recent files and its views follow through the host
        (trackMade, laneTakesStem, audioFileUsed, tracksChanged, trackShown); the brain hears of
        a stem that leaves (a co-edit) and of the new one (kept as registered in the session's
        brain link and its registration queued, or its engine facts when asked).
        Message thread. */
    namespace drops
    {
        /** Where and how a file goes in. */
        struct DropPlace
        {
            /** The lane asked for (a track id); empty, or a lane that takes no audio (a bus, a
                return, a MIDI track): a new lane of its own. */
            juce::String target;
            /** Where the clip starts (below 0 counts as 0). */
            double startSeconds = 0.0;
            /** The brain is not told of the new stem (the caller tells it its own way). */
            bool skipRegistration = false;
            /** A new lane of its own is made known to the brain by its engine facts alone. */
            bool factsOnly = false;
        };

        /** Drops the file as one step "add audio", says so on the status line and in the feed,
            and answers {"ok": true, "track", "stack", "registered"}. Void when nothing was
            placed: no edit, no file, a file the engine cannot play (said by name with the
            reason), or a lane that could not be made. */
        juce::var dropAudio (Session&, const juce::File& file, const DropPlace& place);

        /** The file inside the project's "Imported" folder that holds the same audio (copied
            there under a free name when needed); the file itself when the copy could not be
            made. */
        juce::File copyIntoProject (const juce::File& projectFolder, const juce::File& file);
    }
}
