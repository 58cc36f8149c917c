#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine { class Edit; class MidiClip; }

/** Which notes of a MIDI clip fall outside the song's key. Message thread; nothing is changed. */
namespace dawsession
{
    /** One note outside the key in force where it plays. */
    struct OutOfKeyNote
    {
        /** The note's index in the clip's notes, as the snapshot numbers them. */
        int index = 0;
        int pitch = 0;
        /** Its start in beats from the clip's source start. */
        double startBeat = 0.0;
        /** The key it falls outside, e.g. "A minor". */
        juce::String key;
    };

    /** True when the song has a key of its own: more than the edit's plain C major from the
        start, which every new edit holds. */
    bool songHasKey (const tracktion::engine::Edit&);

    /** The key in force at an edit beat as text ("A minor"). */
    juce::String keyNameAt (const tracktion::engine::Edit&, double editBeat);

    /** The clip's notes whose pitch class lies outside the key in force at the beat where
        each starts to play, in note order; empty when the song has no key of its own. */
    std::vector<OutOfKeyNote> notesOutOfKey (const tracktion::engine::MidiClip&);
}
