#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class MidiClip;
class MidiNote;
}

/** Writing notes into MIDI clips: batches of notes with overlaps settled, quantising note
    starts to a grid, grid texts and velocity edits. Positions are beats of the clip's
    sequence. Nothing here opens an undo transaction: the caller has opened its own and
    passes the undo manager to write through. Message thread. */
namespace dawsession
{
    /** A velocity change over a clip's notes. */
    struct VelocityEdit
    {
        /** Velocity to set; below 0 each note's own velocity is the base. */
        int value = -1;
        /** Factor on the base, 0..8. */
        double scale = 1.0;
        /** Added after scaling. */
        int add = 0;
        /** Random spread 0..1; 1 means up to ±32. */
        double humanize = 0.0;
        /** Only notes of this pitch; below 0 every pitch. */
        int pitch = -1;
        /** Range of note starts [startBeat, endBeat); used only while startBeat < endBeat. */
        double startBeat = 0.0, endBeat = -1.0;
        /** Seed of the humanising random numbers. */
        int seed = 1;
    };

    /** The most notes one batch writes. */
    inline constexpr int maxNotesPerBatch = 512;

    /** Writes up to 512 note objects {pitch, start_beat, length_beats, velocity} (missing
        keys: 60, 0, 1, 100; clamped to 0..127, ≥ 0, ≥ 0.01, 1..127), after clearing the clip
        with `replace`; the new notes win overlaps. Answers the notes added; 0 and no change
        when `notes` is not an array. */
    int addNotesBatch (tracktion::engine::MidiClip&, const juce::var& notes, bool replace, juce::UndoManager*);

    /** Settles overlapping notes of one pitch: a winner keeps its place against a note that
        is not one, otherwise the earlier note gives way; notes left shorter than 1/32 beat,
        or pushed past the clip's end, go. Answers the notes changed or removed. */
    int resolveNoteOverlaps (tracktion::engine::MidiClip&, const juce::Array<tracktion::engine::MidiNote*>& winners,
                             juce::UndoManager*);

    /** Moves note starts toward a grid from the clip's first beat, with strength and swing
        (both 0..1); notes before the first beat stay. Answers the notes moved. */
    int quantizeNotes (tracktion::engine::MidiClip&, double gridBeats, double strength, double swing, juce::UndoManager*);

    /** A grid text ("1/16", "1/8T", "1/4.", or a plain number of beats) in beats; 0 for an
        unusable text. `beatsPerQuarter` is the beats of one quarter note. */
    double gridStringToBeats (const juce::String& text, double beatsPerQuarter);

    /** Applies a velocity edit; one random number is drawn per note in list order, so one
        seed gives one result. Answers the notes changed. */
    int setNoteVelocities (tracktion::engine::MidiClip&, const VelocityEdit&, juce::UndoManager*);
}
