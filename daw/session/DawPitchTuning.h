#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class AudioClipBase;
class AudioTrack;
}

/** Tune Notes: single off notes of a sung or played part are cut out of their audio clip
    as clips of their own and pitched by the correction, scaled by a strength, with short
    fades at the seams. Message thread; the caller opens the transaction "tune notes". */
namespace dawsession
{
    /** One off note: where it lies, in seconds after the clip's start, and how far off it
        is in cents (positive is sharp). */
    struct NoteTuning
    {
        double startS = 0.0, endS = 0.0, centsOff = 0.0;
    };

    /** The most notes one call tunes. */
    inline constexpr int maxTunedNotes = 48;

    /** Splits every note out of the clip and pitches it by strength × −cents ÷ 100
        semitones on top of the clip's own. Empty on success, else why nothing was done;
        `tuned` (may be null) gets the pieces retuned. An empty list answers "nothing to
        tune" after the clip's own refusals, so callers can test a clip with it. */
    juce::String applyNoteTuning (tracktion::engine::AudioTrack&, tracktion::engine::AudioClipBase&,
                                  const juce::Array<NoteTuning>& notes, double strength, juce::UndoManager*, int* tuned);
}
