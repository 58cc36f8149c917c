#pragma once

#include "../model/PluginRenderContext.h"
#include "../model/groove/GrooveTemplate.h"

#include <limits>
#include <optional>
#include <vector>

namespace tracktion::engine
{
class Clip;
class MidiClip;
class MidiControllerEvent;
class StepClip;
class TempoSequence;

/** The MIDI a track's clips play (notes, their velocities scaled by a MIDI clip's volume,
    and the clip's controller events), as messages stamped with their sample on the timeline
    at the render rate. Built when the graph is built (loops unrolled, muted notes left
    out, note starts moved by the clip's groove, notes cut at the clip's end); the audio
    thread only looks up one block's span. A MIDI clip plays on its sequence's channel, a
    step clip each row on that row's channel. */
class TrackMidiSequence
{
public:
    struct Event
    {
        juce::int64 sample = 0;
        juce::MidiMessage message;
    };

    void addClip (MidiClip&, const TempoSequence&, double sampleRate);
    void addClip (StepClip&, const TempoSequence&, double sampleRate);
    /** Orders the events by time (note-offs before note-ons at the same sample). */
    void finalise();

    bool isEmpty() const noexcept       { return events.empty(); }
    int size() const noexcept           { return (int) events.size(); }
    /** The sample of the first event (after finalise); the latest sample there is when empty. */
    juce::int64 getFirstSample() const noexcept { return events.empty() ? std::numeric_limits<juce::int64>::max() : events.front().sample; }

    /** Adds the events of [blockStart + fromSample, blockStart + numSamples), timed in
        seconds from the block's start. No allocation when the array has room reserved. */
    void addEventsForBlock (juce::int64 blockStart, int numSamples, double sampleRate, MidiMessageArray&,
                            int fromSample = 0) const noexcept;

    /** The message a controller event sends on a channel (1..16): none for the kinds that
        send nothing (note velocities, SysEx). */
    static std::optional<juce::MidiMessage> createControllerMessage (const MidiControllerEvent&, int channel);

private:
    std::vector<Event> events;

    /** Where a clip's notes may sound, in song beats. */
    struct ClipSpan
    {
        double startBeat = 0.0, endBeat = 0.0;
        const TempoSequence& tempo;
        double rate = 0.0;
    };

    /** Adds a note whose written start lies in the span; it sounds from playStart (its start
        under the groove) to playEnd, both kept within the span, and ends with the release
        velocity. */
    void addNote (int channel, int note, int velocity, double writtenStart,
                  double playStart, double playEnd, const ClipSpan&, int releaseVelocity = 0);
    void addController (const MidiControllerEvent&, int channel, double beat, const ClipSpan&);
    /** The clip's notes written in [fromBeat, toBeat) of its content (ends cut at toBeat),
        with content beat 0 placed at contentStartBeat. */
    void addNotes (const MidiClip&, const GrooveTemplate*, int channel, double contentStartBeat,
                   double fromBeat, double toBeat, const ClipSpan&);
    static std::optional<GrooveTemplate> findGroove (const MidiClip&);
    static juce::int64 toSample (double beat, const TempoSequence&, double rate);
};

} // namespace tracktion::engine
