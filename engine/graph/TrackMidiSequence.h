#pragma once

#include "../model/PluginRenderContext.h"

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
    out, notes cut at the clip's end); the audio thread only looks up one block's span. */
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

    /** Adds the events of [blockStart, blockStart + numSamples), timed in seconds from the
        block's start. No allocation when the array has room reserved. */
    void addEventsForBlock (juce::int64 blockStart, int numSamples, double sampleRate, MidiMessageArray&) const noexcept;

private:
    std::vector<Event> events;

    void addNote (int channel, int note, int velocity, double startBeat, double endBeat,
                  double clipStartBeat, double clipEndBeat, const TempoSequence&, double rate);
    void addController (const MidiControllerEvent&, double beat, double clipStartBeat, double clipEndBeat,
                        const TempoSequence&, double rate);
    static std::optional<juce::MidiMessage> createControllerMessage (const MidiControllerEvent&, int channel);
    static juce::int64 toSample (double beat, const TempoSequence&, double rate);
};

} // namespace tracktion::engine
