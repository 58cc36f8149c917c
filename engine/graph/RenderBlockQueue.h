#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <semaphore>
#include <thread>
#include <vector>

namespace tracktion::engine
{

/** Hands a render's blocks to a thread of their own that writes them (converting and
    dithering on the way), so that the graph goes on rendering while the file is written.

    The queue is bounded and allocated up front: the render thread takes a free slot, renders
    into it and pushes it; the writer thread writes the slots in the order they were pushed
    and gives them back. When every slot is waiting to be written the render thread waits for
    one (a slow writer slows the render, it never loses or reorders a block). Neither side
    allocates or locks once the queue is built.

    The write function runs on the writer thread only and may change the block it is given
    (dither is added in place). A write that fails stops the writing:
    later blocks are given back unwritten and the failure shows in hasFailed(). */
class RenderBlockQueue
{
public:
    using WriteFunction = std::function<bool (juce::AudioBuffer<float>&, int numSamples)>;

    /** Starts the writer thread with numSlots blocks of up to blockSize samples of numChannels. */
    RenderBlockQueue (int numSlots, int numChannels, int blockSize, WriteFunction);

    /** Stops the writer thread; blocks not written yet are dropped (the render was abandoned:
        flush() first to keep them). */
    ~RenderBlockQueue();

    /** The next free slot to render into, waiting while every slot is queued. Render thread. */
    juce::AudioBuffer<float>& acquire() noexcept;

    /** Queues the slot acquire() gave, holding numSamples samples. Render thread. */
    void push (int numSamples) noexcept;

    /** Waits until every pushed block has been written; answers false when a write failed. */
    bool flush() noexcept;

    bool hasFailed() const noexcept                 { return failed.load (std::memory_order_acquire); }

    /** How often the render thread found every slot queued and waited for the writer. */
    int getNumWaitsForWriter() const noexcept       { return waitsForWriter.load(); }

    /** Slots for a block size: about a second and a half of audio at 44.1 kHz, at least 4. */
    static int slotsForBlockSize (int blockSize) noexcept;

private:
    std::vector<juce::AudioBuffer<float>> slots;
    std::vector<int> lengths;
    WriteFunction write;

    std::counting_semaphore<> freeSlots, queuedSlots { 0 };
    std::atomic<std::int64_t> pushed { 0 }, written { 0 };
    std::atomic<bool> failed { false }, stopping { false };
    std::atomic<int> waitsForWriter { 0 };
    std::thread thread;

    void run() noexcept;

    JUCE_DECLARE_NON_COPYABLE (RenderBlockQueue)
};

} // namespace tracktion::engine
