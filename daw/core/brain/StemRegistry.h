#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The stems registered with the brain, as the session keeps them (the brain link's
        `registeredStems` and `brainStemNames`), and the edit's clips moved onto the project's
        copy of a stem once the brain made one (daw/core/brain/StemRegistry.cpp). The errands
        that talk to the brain call these on the message thread with its answers. */
    namespace stems
    {
        /** What a stem's registration names: its file and its clip's start (never before 0). */
        juce::String registration (const juce::String& path, double startS);

        /** Moves the track's wave clips that play `oldFile`, a file outside the project, onto
            the brain's copy `wav` (a path inside the project folder, never one that leaves it):
            only when the copy exists and is the same audio (its rate and, within a
            millisecond, its length). Answers whether a clip moved. */
        bool repointRegisteredClips (Session&, const juce::String& trackId, const juce::File& oldFile, const juce::String& wav);

        /** The brain took the stem from `path` (its copy in the project `wav`; `changed`: it
            heard something new): the stem is one it holds, its facts are followed, its clips
            move onto the copy, and it stands registered as it plays now. A stem that comes
            after the first readout while the grid still follows the song has the readout made
            again. */
        void registered (Session&, const juce::String& stem, const juce::String& path, const juce::String& wav,
                         bool changed, double startS);

        /** The brain refused the stem from `path`: the note goes to the feed, the stem stands
            unregistered, and the track of that name no longer counts the file as a source the
            brain holds. */
        void refused (Session&, const juce::String& stem, const juce::String& path, const juce::String& note);

        /** The names of the audio tracks that play a stem (every one but MIDI tracks). */
        juce::StringArray playedByTracks (Session&);
        /** Takes the stems out of the brain's mix (each told as "excluded" as a carried co-edit,
            `coedits::carried`, out of the stems its chains named, its strip excluded; one the edit has
            no track of is remembered as taken out) and says so in the feed, naming four. */
        void takeOutOfTheMix (Session&, const juce::StringArray& stems);
        /** A resync's strip: its plain stems that no track plays (nor a name in `alsoPlayed`,
            the renames still on their way), that are not excluded and not taken out already,
            leave the brain's mix. */
        void retireNoTrackPlays (Session&, const juce::var& strip, const juce::StringArray& alsoPlayed);
        /** One look of the session timer's watch, once the brain's chains arrived: while
            `busy` (something under way may give a stem its track back) the dwell starts over;
            else a plain stem the brain holds and includes that no track plays leaves the mix
            once it has waited the dwell (at least half a second) from its first look at
            `nowMs`. */
        void watchNoTrackPlays (Session&, bool busy, double nowMs);
        /** Something under way may give a stem its track back: an errand runs, a co-edit
            flush is in flight, a command waits for the turn's end, a registration, a restore,
            a track rename or a co-edit waits for the brain. Message thread. */
        bool underWay (Session&);
        /** The watch's look as the session timer takes it: nothing before the brain's chains
            arrived; else watchNoTrackPlays, busy while something is under way (`underWay`). */
        void watch (Session&, double nowMs);
        /** Both names of every track rename still owed to the brain (old, new, …): a stem of
            either name still has its track. Any thread. */
        juce::StringArray owedRenameNames (Session&);
    }
}
