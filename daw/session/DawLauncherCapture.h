#pragma once

#include "engine/core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

namespace tracktion::engine
{
    class Clip;
    class Edit;
    class LaunchHandle;
}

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

    /** A sample of what a slot played: the part of its played range from the capture start
        on, none when nothing of it lies after the start. */
    std::optional<CaptureEvent> captureEventFromPlayedRange (const juce::String& track, int slot,
                                                             tracktion::engine::BeatRange played,
                                                             double captureStartBeat);
    /** The sample as a run's first piece: with the clip's fingerprint and a copy of its state. */
    CaptureEvent beginCaptureRun (CaptureEvent sample, tracktion::engine::Clip&);
    /** Grows an open run by a new sample of its slot. When the sample belongs to another
        launch, or the clip's settings changed, the run as it stood is written to `finished`
        and the run goes on as a new piece; answers whether `finished` was written. */
    bool growCaptureRun (CaptureEvent& run, CaptureEvent sample, tracktion::engine::Clip&, CaptureEvent& finished);
    /** Notes the edit beat at which the handle's queued stop takes effect (-1 for none). */
    void noteQueuedStop (CaptureEvent& run, const tracktion::engine::LaunchHandle&);
    /** The clip's item id followed by the settings that change what a capture prints. */
    juce::String captureFingerprint (const tracktion::engine::Clip&);

    /** The beats added to every run so that the capture lands after what its tracks already
        hold in the arrangement, rounded up to whole bars; 0 when it already does. */
    double captureAppendDeltaBeats (tracktion::engine::Edit&, const std::vector<CaptureEvent>&);
    /** Prints the runs into the arrangement as clips on their tracks (runs of tracks that
        are gone are skipped); answers the clips placed. The caller holds the undo step. */
    int materializeCapture (tracktion::engine::Edit&, const std::vector<CaptureEvent>&);
}
