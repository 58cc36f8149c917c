#pragma once

#include "AudioTakeRecorder.h"
#include "MidiTakeRecorder.h"

namespace tracktion::engine
{
class Edit;
class Clip;

/** Turns finished takes into clips of the edit: into tracks (by the inputs' merge modes)
    and into launcher slots. Message thread; every change goes through the edit's undo
    manager inside the transaction the caller has begun. */
namespace takeplacement
{
    /** What an audio input recorded into one target. */
    struct AudioTake
    {
        EditItemID target;
        juce::String name;
        /** WaveInputDevice::MergeMode. */
        int mergeMode = 0;
        double sampleRate = 48000.0;
        std::vector<AudioTakeRecorder::Pass> passes;
        /** Passes over a loop become the takes of one clip over the loop range. */
        bool looping = false;
        TimeRange loopRange;
    };

    /** How a MIDI take meets the clips it covers. */
    enum class MidiMode
    {
        merge,
        replace,
        newClip
    };

    /** What a MIDI input recorded into one target. */
    struct MidiTake
    {
        EditItemID target;
        juce::String name;
        MidiMode mode = MidiMode::merge;
        std::vector<MidiTakeRecorder::Note> notes;
        /** Controllers, pitch bend, pressure and program changes, in time order. */
        std::vector<MidiTakeRecorder::Controller> controllers;

        bool isEmpty() const noexcept   { return notes.empty() && controllers.empty(); }
        /** The span the take covers (the loop range for a looped take). */
        TimeRange range;
    };

    /** Places every take; modes apply between the new clips and the old ones, never among
        the new ones. Answers the clips made. */
    juce::Array<Clip*> place (Edit&, const std::vector<AudioTake>&, const std::vector<MidiTake>&);
}

} // namespace tracktion::engine
