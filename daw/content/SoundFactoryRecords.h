#pragma once

#include "daw/session/DawTrackSnapshot.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/** The records the sound factory passes between its planner, its renderer and the reply
    builders of the sound and pack commands: one note, one sound to render, and what the
    render of one sound gave. Plain values, copied freely between threads. */
namespace soundfactory
{
    /** One note of a planned sound. */
    struct Note
    {
        /** MIDI note 0..127 (60 is middle C, called C3). */
        int pitch = 60;
        double startBeat = 0.0;
        double lengthBeats = 1.0;
        /** 1..127. */
        int velocity = 100;
    };

    /** One sound to render, self-contained: the factory renders it without looking at the
        song again. */
    struct Plan
    {
        /** Unique within its call, ignoring case. */
        juce::String name;
        /** "preset", "patch" or "track". */
        juce::String source;
        /** The preset's id. */
        juce::String preset;
        /** The track's own name. */
        juce::String track;
        /** The canonical kind, when the sound gave one. */
        juce::String kind;
        juce::var presetPatch;
        /** Apply presetPatch strictly (false for a user preset). */
        bool presetStrict = true;
        /** Laid over the preset or the track's synth. */
        juce::var patch;
        /** Played by a copy of a track of the song. */
        bool fromTrack = false;
        dawsession::TrackSnapshot snapshot;
        /** The track's synth's patch when the plan was made. */
        juce::var trackPatch;
        /** A range of the song, played by the track's own clips. */
        bool isRange = false;
        /** For a range: a copy of the song's tempo sequence state. */
        juce::ValueTree tempoState;
        /** What the track copy could not carry. */
        juce::StringArray leftOut;
        std::vector<Note> notes;
        double bpm = 120.0;
        /** A loop's length in beats; 0 for a one-shot. */
        double loopBeats = 0.0;
        /** A loop keeps its ringing tail. */
        bool loopTail = false;
        /** The synth's patch is read back after building. */
        bool wantPatch = false;
        double startS = 0.0;
        double endS = 0.0;
        /** The longest tail kept after the last note, in seconds. */
        double tailS = 10.0;
        /** The WAV file the sound is rendered to. */
        juce::File file;
    };

    /** What rendering one plan gave; one per plan, in plan order. */
    struct Rendered
    {
        /** The sound was rendered and its file read back. */
        bool ok = false;
        /** Why not; "cancelled" when the job was cancelled before or during the plan. */
        juce::String error;
        double lengthS = 0.0;
        /** Highest sample of the file in dBFS; -200 for a silent file. */
        double peakDb = -200.0;
        /** Milliseconds the plan took in the factory. */
        int appMs = 0;
        /** The synth's patch read back after building, when the plan asked for it. */
        juce::var patch;
    };
}
