#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace tracktion::engine
{

/** The bounded queue between one recorder on the audio thread and the disk writer: the
    samples of the blocks heard, each with the edit sample it belongs to. One writer (the
    audio thread) and one reader (the disk writer); neither blocks, and neither allocates
    once the FIFO is made.

    A block that does not fit (the disk fell behind) is dropped whole and counted; the
    next block that fits carries the number of samples dropped before it, so the reader
    can write silence in their place and everything after keeps its position. Samples
    dropped after the last block that fitted are read with takeTrailingGap once the
    audio thread has let go of the FIFO. */
class RecordingFifo
{
public:
    RecordingFifo (int numChannels, int capacitySamples);

    int getNumChannels() const noexcept                     { return samples.getNumChannels(); }
    int getCapacity() const noexcept                        { return capacity; }

    //==============================================================================
    /** Audio thread: queues numSamples of each channel (a null channel reads silent), heard
        at edit sample editStart. False when the block was dropped for want of room. */
    bool push (const float* const* channels, int numChannels, int numSamples, juce::int64 editStart) noexcept;

    /** Audio thread: counts a block dropped for want of room without offering it (used when a
        block cannot be queued for another reason, e.g. a failed file). */
    void drop (int numSamples) noexcept;

    //==============================================================================
    /** One queued block as the reader sees it. */
    struct Block
    {
        juce::int64 editStart = 0;
        int numSamples = 0;
        /** Samples dropped just before this block. */
        juce::int64 gapBefore = 0;
    };

    /** Reader: the oldest block, copied into dest from destStart (dest must have the FIFO's
        channels and room for the block); false when nothing is queued. */
    bool pop (Block& info, juce::AudioBuffer<float>& dest, int destStart = 0) noexcept;
    /** Reader: the size of the oldest block, without taking it; 0 when none is queued. */
    int peekNumSamples() const noexcept;

    /** Reader, after the audio thread has let go: samples dropped after the last queued
        block (answered once). */
    juce::int64 takeTrailingGap() noexcept                  { return pendingGap.exchange (0); }

    /** Blocks dropped so far, and their samples. */
    int getNumOverruns() const noexcept                     { return numOverruns.load(); }
    juce::int64 getNumSamplesDropped() const noexcept       { return samplesDropped.load(); }

private:
    struct Header
    {
        juce::int64 editStart, gapBefore;
        int numSamples;
    };

    const int capacity;
    juce::AudioBuffer<float> samples;
    juce::AbstractFifo sampleFifo;
    std::vector<Header> headers;
    juce::AbstractFifo headerFifo;

    std::atomic<juce::int64> pendingGap { 0 }, samplesDropped { 0 };
    std::atomic<int> numOverruns { 0 };

    JUCE_DECLARE_NON_COPYABLE (RecordingFifo)
};

} // namespace tracktion::engine
