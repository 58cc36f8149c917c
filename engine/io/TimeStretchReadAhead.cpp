#include "TimeStretchReadAhead.h"

#include <chrono>

namespace tracktion::engine
{

void StretchChunkFifo::prepare (int numChannels, int chunkFrames, int numChunks)
{
    // The queue holds one slot fewer than it has: the last one tells full from empty.
    chunks.resize ((size_t) std::max (1, numChunks) + 1);
    for (auto& c : chunks)
    {
        c.audio.setSize (std::max (1, numChannels), std::max (1, chunkFrames));
        c.audio.clear();
        c.frames = 0;
        c.generation = 0;
    }

    fifo.setTotalSize ((int) chunks.size());
    fifo.reset();
}

StretchChunkFifo::Chunk* StretchChunkFifo::startWrite() noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    return size1 > 0 ? &chunks[(size_t) start1] : nullptr;
}

void StretchChunkFifo::finishWrite() noexcept
{
    fifo.finishedWrite (1);
}

const StretchChunkFifo::Chunk* StretchChunkFifo::front() const noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (1, start1, size1, start2, size2);
    return size1 > 0 ? &chunks[(size_t) start1] : nullptr;
}

void StretchChunkFifo::pop() noexcept
{
    if (fifo.getNumReady() > 0)
        fifo.finishedRead (1);
}

//==============================================================================
TimeStretchReadAhead::TimeStretchReadAhead (std::vector<Source*> sources, int numThreads)
{
    const auto n = juce::jlimit (1, std::max (1, (int) sources.size()), numThreads);

    for (int i = 0; i < n; ++i)
        workers.push_back (std::make_unique<Worker>());

    for (size_t i = 0; i < sources.size(); ++i)
        workers[i % (size_t) n]->sources.push_back (sources[i]);

    for (auto& w : workers)
        w->thread = std::thread ([this, worker = w.get()] { run (*worker); });
}

TimeStretchReadAhead::~TimeStretchReadAhead()
{
    stopping.store (true);
    wakeAll();

    for (auto& w : workers)
        w->thread.join();
}

void TimeStretchReadAhead::wakeAll() noexcept
{
    for (auto& w : workers)
        w->woken.release();
}

void TimeStretchReadAhead::wake() noexcept
{
    wakeAll();
}

void TimeStretchReadAhead::setPaused (bool shouldPause) noexcept
{
    paused.store (shouldPause);
    wakeAll();
}

void TimeStretchReadAhead::run (Worker& w)
{
    // Slept at most this long between looks, so that a wake that came early is not missed.
    constexpr auto nap = std::chrono::milliseconds (2);

    while (! stopping.load())
    {
        bool made = false;

        if (! paused.load())
            for (auto* s : w.sources)
                if (s->fillAhead())
                {
                    made = true;
                    ++chunksMade;
                }

        if (! made)
            (void) w.woken.try_acquire_for (nap);
    }
}

} // namespace tracktion::engine
