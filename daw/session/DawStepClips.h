#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class StepClip;
class Edit;
}

/** Drum patterns on a track's step clip: finding or making the clip, finding or adding
    the row of a note, programming a whole beat from rows of step lists and switching single
    cells. Only the clip's first pattern is written. The callers open the undo transactions.
    Message thread. */
namespace dawsession
{
    /** Steps a pattern may have. */
    inline constexpr int fewestPatternSteps = 2, mostPatternSteps = 512;

    /** One step (a sixteenth) in beats at the song's start: max(denominator, 1) / 16. */
    double stepLengthBeats (const tracktion::engine::Edit&);

    /** The track's first step clip; when it has none, a new clip "Beat" at the song's start
        as long as `steps` steps (16 below 1, else 2..512). Null when none can be made. */
    tracktion::engine::StepClip* ensureStepClip (tracktion::engine::AudioTrack&, int steps);

    /** The first row playing the note; with `create` a new row at the end when there is
        none. −1 when no row can be had. */
    int stepChannelFor (tracktion::engine::StepClip&, int note, bool create);

    /** Replaces pattern 0 of the track's step clip (made when missing) by rows
        {note, velocity, steps, gates, probabilities}: every cell is cleared first, rows stay.
        Notes that find no row go to `leftOut` once each; `cleared` receives the cells that
        were on before. Answers the clip's rows afterwards; 0 without a clip. */
    int programStepBeat (tracktion::engine::AudioTrack&, const juce::var& rows, int steps,
                         juce::Array<int>* leftOut, int* cleared);

    /** Switches one cell of pattern 0 on (adding the note's row when needed; a velocity
        ≥ 0, a gate > 0 and a probability ≥ 0 are written) or off (never adding a row).
        Answers the row, or −1 for a step outside the pattern or no row. */
    int setStepCell (tracktion::engine::StepClip&, int note, int step, bool on, int velocity, double gate, float probability);
}
