#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace tracktion::engine { class AudioTrack; class Clip; class Edit; }

namespace dawcore
{
    /** The clip clipboard: one list of copied clips for the whole process, shared by every
        session and its views, so clips copied in one project paste into another. A pasted clip
        whose audio lies outside the target project is copied into its "Imported" folder.
        Message thread. */
    struct ClipClipboard
    {
        /** One copied clip: of the clip clipboard, or of a view's time clipboard. */
        struct Entry
        {
            juce::ValueTree state;
            int lane = -1;
            double start = 0.0;
            juce::String sourceFile;
            /** The source track's name; "::chords", "::sections" or "::markers" for those bands. */
            juce::String trackName;
            juce::String editKey;
        };

        /** The lanes a paste may place clips on, in the arrangement's order: its rows, then the
            returns (the last `returnCount`). */
        struct Lanes
        {
            juce::Array<tracktion::engine::AudioTrack*> tracks;
            /** Lanes that are a bus group's header (never a paste's destination). */
            std::vector<bool> groupHeads;
            int returnCount = 0;
            /** The selected lane a single clip goes to first; -1 for none. */
            int selected = -1;

            /** The edit's rows as the arrangement lists them with none of `foldedBuses`
                folded away, then the returns. */
            static Lanes ofEdit (tracktion::engine::Edit&, const juce::StringArray& foldedBuses = {});
            /** The lane of the first track of that name; -1 for none. */
            int indexOf (const juce::String& trackName) const;
        };

        /** The clipboard every session of the process shares. */
        static ClipClipboard& shared();

        /** What tells the edit a clip was copied from (its project item and its object). */
        static juce::String editKeyOf (const tracktion::engine::Edit&);
        /** The clip as an entry copied from `lane`, the track of that name, of that edit. */
        static Entry entryOf (tracktion::engine::Clip&, int lane, const juce::String& trackName, const juce::String& editKey);

        bool empty() const noexcept     { return entries.empty(); }
        size_t size() const noexcept    { return entries.size(); }
        void clear()                    { entries.clear(); }

        /** How many tracks the copied clips come from (a track of each edit counted once). */
        int trackCount() const;

        /** Puts a copy of the clip alone on the clipboard, as copied from the lane. */
        void copyClip (tracktion::engine::Clip&, int lane, const juce::String& trackName, const juce::String& editKey);

        /** Pastes the clipboard into the edit with the first clip at `seconds` and the others
            at their distances from it, each onto `target` when one is given, else onto the
            selected lane (one clip with `preferSelectedLane`), else onto the track of its own
            name (`trackNamed`), else, for a clip of another edit, onto the lane of its place.
            A clip finds only a track of its own kind (audio or MIDI with an instrument) that is
            no agent's, sink or frozen track. What is left out is said through `say`. Opens no
            undo step. The names of the tracks that got a clip, and in `last` the last clip
            pasted. */
        juce::StringArray paste (tracktion::engine::Edit&, double seconds, tracktion::engine::AudioTrack* target,
                                 const Lanes& lanes, bool preferSelectedLane,
                                 const std::function<tracktion::engine::AudioTrack* (const juce::String&)>& trackNamed,
                                 const std::function<void (const juce::String&)>& say, tracktion::engine::Clip** last = nullptr) const;

        /** A pasted wave clip whose file lies outside the edit's project folder plays a copy in
            its "Imported" folder: a file of the same name is reused only when it holds the same
            bytes. A source that is gone is said through `say`. */
        static void materializeForeignSource (tracktion::engine::Edit&, tracktion::engine::Clip&, const juce::String& sourcePath,
                                              const std::function<void (const juce::String&)>& say);

        std::vector<Entry> entries;
    };
}
