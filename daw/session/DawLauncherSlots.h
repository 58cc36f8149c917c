#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class AudioTrack;
class Clip;
class Edit;
}

/** What the launcher's pads hold: loading an audio file or a new MIDI clip into a pad,
    clearing it, a pad's clip back onto the arrangement, pad to pad and duplicating. Every
    operation that changes what a pad holds first stops the launch handle of the clip it
    replaces or removes, at once. Message thread; the caller opens the undo step. Each answers
    the clip it produced, or null (false) when it did nothing. */
namespace dawsession
{
    /** Loads an audio file (an absolute path to an existing wav, aif, aiff, flac, mp3 or ogg
        file holding sound), or a new empty MIDI clip of lengthBeats (1..4096) when the source
        is empty or "midi" (any case), into the pad, growing the scenes and slots to it and
        replacing what was there. Null for a pad outside 0..511 or a bad source. */
    tracktion::engine::Clip* setSlotClip (tracktion::engine::Edit&, tracktion::engine::AudioTrack&, int slot,
                                          const juce::String& source, double lengthBeats, juce::UndoManager*);

    /** Stops and removes the pad's clip; the track leaves slot mode once all its pads are
        empty. False for a missing or empty pad. */
    bool clearSlotClip (tracktion::engine::AudioTrack&, int slot);

    /** Moves (or copies) the pad's clip onto the track's arrangement at startSeconds (never
        before 0), clearing the overlaps it makes. A moved clip stops, leaves the pad and gets
        its arrangement form back when its predeck record allows; a copy carries no record,
        the pad plays on, and a frozen track takes none. Null for a missing or empty pad. */
    tracktion::engine::Clip* slotClipToArrangement (tracktion::engine::AudioTrack&, int slot, double startSeconds, bool copy);

    /** Moves (or copies) a pad's clip to another pad of the same or another track; a MIDI
        clip goes only to a track that takes MIDI clips and an audio clip never to a MIDI
        track. The same pad answers the clip unchanged. */
    tracktion::engine::Clip* moveSlotClip (tracktion::engine::Edit&, tracktion::engine::AudioTrack& from, int fromSlot,
                                           tracktion::engine::AudioTrack& to, int toSlot, bool copy);

    /** Copies the pad's clip into the first missing or empty pad below it (up to 511). */
    tracktion::engine::Clip* duplicateSlotClip (tracktion::engine::Edit&, tracktion::engine::AudioTrack&, int slot);

    /** Removes the clip's state from its parent through the clip's undo manager. */
    void detachClipForSlot (tracktion::engine::Clip&);
    /** Switches the clip's proxy playback off and makes sure it has its follow actions. */
    void slotClipPlaysDirect (tracktion::engine::Clip&);

    /** The record of what a clip was in the arrangement before it moved into a pad. */
    namespace predeck
    {
        /** A PREDECK tree with the kept properties the clip has, the names of those it lacks
            ("absent") and a copy of its loop info. Not stored. */
        juce::ValueTree take (const tracktion::engine::Clip&);
        /** Notes the pad's region on the record and stores it on the clip as one-line XML. */
        void stamp (tracktion::engine::Clip&, juce::ValueTree record);
        /** The kept property names, in order; count is set to their number. */
        const juce::Identifier* kept (int& count);
        /** The pad's loop region as text: "<start>/<length override>". */
        juce::String regionOf (const tracktion::engine::Clip&);
        /** Removes the record and, when the clip loops with auto-tempo on and its region is
            the one stamped, puts the arrangement state back. True when restored. */
        bool restore (tracktion::engine::Clip&);
    }
}
