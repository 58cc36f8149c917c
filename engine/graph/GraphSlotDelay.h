#pragma once

#include "GraphDelayLine.h"
#include "../model/PluginRenderContext.h"

#include <cstdint>
#include <vector>

namespace tracktion::engine
{

/** Keeps a track's launcher playback in line with its arrangement when the track receives
    another track's signal. Such a track plays its arrangement the input latency L behind
    the graph's position, while its slot clips and the hand-over between them and the
    arrangement are worked out for the graph's position: their sound, their events and the
    hand-over's silence pass through this L-sample delay. Everything is sized when the graph
    is built; the audio thread only moves samples and events.

    The delay counts the samples the node renders, not timeline positions: slot clips play
    on monotonic beats, which run on across loop wraps and locates, so what waits here is
    carried into the blocks after them. A transport stop ends it all on the stop's sample. */
class GraphSlotDelay
{
public:
    /** Message thread, when the graph is built: a delay of delaySamples (nothing to do when
        0) for blocks of up to maxBlockSize samples; audio for a track with audio slot clips,
        midiCapacity events waiting at most (0 for none), the hand-over for a track that may
        give way to slot clips. */
    void prepare (int delaySamples, int maxBlockSize, bool audio, int midiCapacity, bool handOver);

    bool isActive() const noexcept         { return delay > 0; }
    /** Whether the hand-over goes through the delay (a playback graph's delayed track that
        may give way to slot clips). */
    bool delaysHandOver() const noexcept   { return ! handOverRing.empty(); }
    int getDelay() const noexcept          { return delay; }

    /** Whether the delay holds no sound: a block processAudio is given nothing to sound in
        then adds nothing. */
    bool holdsNoSound() const noexcept     { return quietSamples > delay; }

    //==============================================================================
    /** Adds the slot clips' sound, delayed, into dest: render adds this block's sound into
        the buffer it is given (only called while a slot clip may sound, or the delay still
        holds some). */
    template <typename Render>
    void processAudio (juce::AudioBuffer<float>& dest, int numSamples, bool mayBeSounding, Render&& render) noexcept
    {
        if (! mayBeSounding && holdsNoSound())
            return;   // nothing in the line and nothing coming: the line holds silence

        float* channels[2] = { scratch.getWritePointer (0), scratch.getWritePointer (1) };
        juce::AudioBuffer<float> block (channels, 2, numSamples);
        block.clear();
        render (block);
        audio.processAdding (block, dest, numSamples);
        quietSamples = mayBeSounding ? 0 : quietSamples + numSamples;
    }

    //==============================================================================
    /** Takes the slot clips' events of the block now being rendered (in time order, timed
        in seconds from its start) to be given out delaySamples later. Events that find the
        queue full are dropped, as a slot clip drops those past its own room in a piece. */
    void pushEvents (const MidiMessageArray&, double sampleRate) noexcept;
    /** Adds the events falling due in this block of numSamples samples, then moves on by it. */
    void popDueEvents (int numSamples, double sampleRate, MidiMessageArray&) noexcept;

    //==============================================================================
    /** The hand-over: takes this block's silent span [silentFrom, silentTo) of the
        arrangement (clamped to the block) and answers whether each sample of the block is
        silent, delayed (valid until the next call). Only while delaysHandOver(). */
    const std::uint8_t* delayHandOver (int silentFrom, int silentTo, int numSamples) noexcept;

    //==============================================================================
    /** The transport stopped: the note-offs waiting are given out on the block's first
        sample, every other event is dropped, and the sound and the hand-over waiting are
        forgotten. */
    void flushAtStop (MidiMessageArray&) noexcept;

private:
    struct Event
    {
        juce::int64 due = 0;   // in samples rendered
        juce::MidiMessage message;
    };

    int delay = 0;

    GraphDelayLine audio;
    juce::AudioBuffer<float> scratch;
    int quietSamples = 0;

    std::vector<Event> events;   // a ring of the capacity prepared
    int head = 0, numEvents = 0;
    juce::int64 rendered = 0;

    std::vector<std::uint8_t> handOverRing, handOverBlock;
    int handOverPos = 0;
    bool handOverFresh = true;   // the first span given fills the line
};

} // namespace tracktion::engine
