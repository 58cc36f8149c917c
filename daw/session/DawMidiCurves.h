#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine { class MidiClip; }

/** Controller and pitch-bend curves written into a MIDI clip from a few points, with the
    gaps filled in steps so that a sparse list plays as a smooth movement. The caller opens
    the undo transaction. Message thread. */
namespace dawsession
{
    /** The most points read, and events written, in one call. */
    inline constexpr int maxCurvePoints = 1024;

    /** "pitch_bend" / "pitchbend" give the engine's pitch-wheel type; otherwise an optional
        "cc" and one to three digits below 128 give that controller; −1 for anything else. */
    int controllerTypeFor (const juce::String& name);

    /** Writes points {beat, value} (a controller: 0..127; pitch bend: −1..1) as controller
        events, after removing that controller's events with `replace`. With `smooth` the
        points are sorted by beat and the gaps filled every `stepBeats` with the rounded
        straight line, skipping repeated values. Answers the events written. */
    int addControllerCurve (tracktion::engine::MidiClip&, const juce::String& controller, const juce::var& points,
                            bool replace, juce::UndoManager*, bool smooth, double stepBeats);
}
