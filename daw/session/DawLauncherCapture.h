#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace dawsession
{
    /** One run of the launcher capture: a stretch of edit beats during which one slot of
        one track played on with unchanged clip settings. start − offset is the run's origin
        (where the clip's played range began). */
    struct CaptureEvent
    {
        /** The name of the track that played. */
        juce::String track;
        /** The slot (scene row), from 0. */
        int slot = 0;
        /** Where the run begins and ends (so far, while open) on the edit's beat line. */
        double start = 0.0, end = 0.0;
        /** How far into the clip's playback the run begins, in beats. */
        double offset = 0.0;
        /** The slot clip's state when the run began or its settings last changed. */
        juce::ValueTree clipState;
        /** The clip's settings fingerprint at that moment; empty when none was taken. */
        juce::String fingerprint;
        /** The edit beat of the clip's queued stop, or -1. */
        double queuedStop = -1.0;
    };
}
