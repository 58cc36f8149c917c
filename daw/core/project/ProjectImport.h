#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace dawcore
{
    class Session;

    /** What a session keeps of another project it reaches into: the folder the next look
        goes into, the tracks and the chain the next import takes from a folder, the colours
        the last look showed, and the note that goes with a project switch the engineer
        asked for. Message thread (the errands read the fields they were started with). */
    struct ProjectImportState
    {
        /** The folder "project_peek" looks into. */
        juce::String peekDir;
        /** The folder "project_import" and "project_import_chain" take from, the tracks the
            import brings over (in order) and the colour each comes in with (by stem; none:
            the brain's). */
        juce::String importDir;
        juce::StringArray importTracks;
        std::map<juce::String, juce::String> importColours;
        /** The track whose device chain "project_import_chain" takes, and the track of this
            project it goes onto. */
        juce::String importChainTrack, importChainOnto;
        /** The folder the last look went into, and the colour it showed for each stem. */
        juce::String peekedDir;
        std::map<juce::String, juce::String> peekedColours;
        /** What a queued project switch tells the project it opens (the engineer's last
            reply, where the conversation stays); empty for none. Taken by the switch. */
        juce::String pendingHandOver;
    };

    /** Another project on disk, seen through the brain: its stems listed (the errand
        "project_peek"), some of them copied into this project as new tracks ("project_import")
        or a track's device chain taken onto a track of this one ("project_import_chain").
        The errands run on the session's errand thread (daw/core/brain/Errands.h); what they
        bring lands on the message thread. */
    namespace projectimport
    {
        /** The errands of another project. */
        bool isErrand (const juce::String& name);
        /** Runs one of them: asks the brain (it says "browsing project…", "importing track…"
            or "importing chain…" first) and hands the answer on. The errand thread. */
        void runErrand (Session&, const juce::String& name);

        /** The brain's answer to a look into another project: its tracks and their colours
            are kept (ProjectImportState::peekedDir, peekedColours) and shown through the host
            (SessionHost::projectPeeked: "browsing <name> · N tracks — drag one in"), or the
            failure ("⚠ " and the brain's error, else `lastError`, else "could not read that
            project"). Message thread. */
        void showPeeked (Session&, const juce::var& answer, const juce::String& lastError);

        /** The brain's copy of an imported stem (its "wav", only from inside the project's
            folder) becomes a track: dropped onto the lane of the stem's name or a new one,
            not registered again, in `colourText` when one is given. Message thread. */
        void addImportedStem (Session&, const juce::var& answer, const juce::String& colourText);

        /** Starts the errand that looks into the folder; false while another errand runs. */
        bool startPeek (Session&, const juce::String& dir);
        /** Starts the import of the track from the folder; a track of the project last looked
            into comes in with the colour the look showed. False while another errand runs. */
        bool startTrackImport (Session&, const juce::String& dir, const juce::String& track);
        /** Starts taking the track's device chain from the folder onto the track `onto`. */
        bool startChainImport (Session&, const juce::String& dir, const juce::String& track, const juce::String& onto);
    }
}
