#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

namespace tracktion::engine
{

/** Stretched audio made ahead of the audio thread, in chunks: one thread writes them, one
    thread reads them, and neither waits for the other. Every chunk carries the timeline
    sample of its first frame and the generation of the request it answers, so the reader
    can tell chunks it no longer wants (after a jump) from the ones it asked for. Memory is
    taken in prepare; writing and reading allocate nothing. */
class StretchChunkFifo
{
public:
    struct Chunk
    {
        juce::AudioBuffer<float> audio;
        juce::int64 start = 0;
        int frames = 0;
        int generation = 0;
    };

    /** Makes room for numChunks chunks of up to chunkFrames frames (message thread). */
    void prepare (int numChannels, int chunkFrames, int numChunks);

    /** Writer: the chunk to fill next, or nullptr while the queue is full. */
    Chunk* startWrite() noexcept;
    /** Writer: hands the chunk startWrite gave to the reader. */
    void finishWrite() noexcept;

    /** Reader: the oldest chunk, or nullptr while the queue is empty. */
    const Chunk* front() const noexcept;
    /** Reader: lets go of the oldest chunk. */
    void pop() noexcept;

    int getNumReady() const noexcept        { return fifo.getNumReady(); }
    int getCapacity() const noexcept        { return (int) chunks.size() - 1; }

private:
    std::vector<Chunk> chunks;
    juce::AbstractFifo fifo { 1 };
};

/** The threads that make stretched audio ahead of playback for the stretch nodes of one
    graph (the clips that play through a time-stretcher), when the engine's behaviour
    switches read-ahead on. Each node fills its own chunk queue when asked; the nodes are
    shared out among the threads, each goes round its own, and sleeps when none has
    anything to do until a node wakes it. */
class TimeStretchReadAhead
{
public:
    /** A node the thread fills. */
    struct Source
    {
        virtual ~Source() = default;
        /** Makes one chunk ahead when there is room and something asked for; answers whether
            it made one. Called on the read-ahead thread only. */
        virtual bool fillAhead() noexcept = 0;
    };

    /** Starts up to numThreads threads (at least one, at most one a source) over the
        sources, which must outlive them. */
    TimeStretchReadAhead (std::vector<Source*>, int numThreads);
    /** Stops the threads. */
    ~TimeStretchReadAhead();

    /** Asks the thread to look at its sources now (any thread: never blocks, never
        allocates). */
    void wake() noexcept;

    /** Holds the threads back (they make nothing until released), so that tests can run the
        nodes' queues dry; the nodes then make their audio themselves. */
    void setPaused (bool) noexcept;

    /** How many chunks the threads have made. */
    int getNumChunksMade() const noexcept   { return chunksMade.load(); }

    /** A node found its queue dry and stretched its audio on the audio thread (any thread). */
    void noteDryRun() noexcept              { ++dryRuns; }
    /** How often the nodes found their queues dry. */
    int getNumDryRuns() const noexcept      { return dryRuns.load(); }

private:
    struct Worker
    {
        std::vector<Source*> sources;
        std::counting_semaphore<> woken { 0 };
        std::thread thread;
    };

    std::vector<std::unique_ptr<Worker>> workers;
    std::atomic<bool> stopping { false }, paused { false };
    std::atomic<int> chunksMade { 0 }, dryRuns { 0 };

    void run (Worker&);
    void wakeAll() noexcept;

    JUCE_DECLARE_NON_COPYABLE (TimeStretchReadAhead)
};

} // namespace tracktion::engine
