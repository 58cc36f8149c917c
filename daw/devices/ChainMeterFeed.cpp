#include "ChainMeterFeed.h"

#include "DeviceChain.h"

#include <cerrno>
#include <ctime>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace tracktion::engine
{

namespace
{
    struct ChainMeterDrainHolder
    {
        std::mutex mutex;
        std::weak_ptr<ChainMeterDrain> current;
    };

    ChainMeterDrainHolder& chainMeterDrainHolder()
    {
        static ChainMeterDrainHolder holder;
        return holder;
    }
}

//==============================================================================
ChainMeterDrain::ChainMeterDrain() : juce::Thread (threadName)
{
    sem_init (&bell, 0, 0);
}

ChainMeterDrain::~ChainMeterDrain()
{
    signalThreadShouldExit();
    notify();
    sem_post (&bell);   // a resting thread sees the exit at once; an unused post does no harm
    stopThread (2000);

    {
        const juce::ScopedLock sl (lock);
        feeds.clear();
    }

    sem_destroy (&bell);
}

std::shared_ptr<ChainMeterDrain> ChainMeterDrain::acquire()
{
    auto& holder = chainMeterDrainHolder();
    const std::lock_guard<std::mutex> guard (holder.mutex);

    if (auto running = holder.current.lock())
        return running;

    auto made = std::make_shared<ChainMeterDrain>();
    made->startThread();
    holder.current = made;
    return made;
}

bool ChainMeterDrain::exists()
{
    auto& holder = chainMeterDrainHolder();
    const std::lock_guard<std::mutex> guard (holder.mutex);
    return ! holder.current.expired();
}

void ChainMeterDrain::add (ChainMeterFeed* feed)
{
    const juce::ScopedLock sl (lock);
    feeds.addIfNotAlreadyThere (feed);
    feed->noteWritten();   // its meters were prepared anew: they are drained until they rest
}

void ChainMeterDrain::remove (ChainMeterFeed* feed)
{
    const juce::ScopedLock sl (lock);
    feeds.removeAllInstancesOf (feed);
}

bool ChainMeterDrain::sweep()
{
    const double began = juce::Time::getMillisecondCounterHiRes();
    bool moving = false;

    // The lock is taken per feed, so a feed that stops waits for one drain at most.
    for (int index = 0;; ++index)
    {
        const juce::ScopedLock sl (lock);

        if (index >= feeds.size())
            break;

        if (feeds.getUnchecked (index)->drainIfOwed())
            moving = true;
    }

    const double took = juce::Time::getMillisecondCounterHiRes() - began;
    totalSweep.store (totalSweep.load (std::memory_order_relaxed) + took, std::memory_order_relaxed);
    sweeps.fetch_add (1, std::memory_order_relaxed);

    if (took > longestSweep.load (std::memory_order_relaxed))
        longestSweep.store (took, std::memory_order_relaxed);

    return moving;
}

void ChainMeterDrain::ring() noexcept
{
    if (listening.load() && listening.exchange (false))
        sem_post (&bell);
}

void ChainMeterDrain::takeBell()
{
    while (sem_wait (&bell) != 0 && errno == EINTR) {}
}

bool ChainMeterDrain::anyWritten()
{
    const juce::ScopedLock sl (lock);

    for (auto* feed : feeds)
        if (feed->isWritten())
            return true;

    return false;
}

bool ChainMeterDrain::waitForWriter (int timeoutMs)
{
    listening.store (true);

    if (threadShouldExit() || anyWritten())
    {
        if (! listening.exchange (false))
            takeBell();   // a writer rang meanwhile: its post is taken

        return true;
    }

    bool rung = false;

    if (timeoutMs < 0)
    {
        resting.store (true, std::memory_order_release);
        rests.fetch_add (1, std::memory_order_acq_rel);
        takeBell();
        resting.store (false, std::memory_order_release);
        rung = true;
    }
    else
    {
        timespec due {};
        clock_gettime (CLOCK_MONOTONIC, &due);
        due.tv_nsec += (long) timeoutMs * 1000000L;
        due.tv_sec += due.tv_nsec / 1000000000L;
        due.tv_nsec %= 1000000000L;

        int result;
        while ((result = sem_clockwait (&bell, CLOCK_MONOTONIC, &due)) != 0 && errno == EINTR) {}
        rung = result == 0;
    }

    // Rung just as the wait ended: the post is taken here, so that the next wait waits.
    if (! rung && ! listening.exchange (false))
    {
        takeBell();
        rung = true;
    }

    return rung;
}

void ChainMeterDrain::run()
{
    bool justWoken = false;

    while (! threadShouldExit())
    {
        const bool moving = sweep();

        if (threadShouldExit())
            break;

        // While meters move the sweeps keep the period; when none does the thread rests
        // until a write, and the first period after that listens for the block's other writes.
        if (moving && ! justWoken)
            wait (periodMs);
        else
            justWoken = waitForWriter (moving ? periodMs : -1) && ! moving;
    }
}

//==============================================================================
ChainMeterFeed::ChainMeterFeed() : drain (ChainMeterDrain::acquire())
{
    // Every chain of an edit has a feed, and the drain runs them all: what no view shows
    // (the live spectra, the true peak, the main meters' spectrogram) is not worked out.
    meters.setSpectraOnRead (true);
    meters.setSpectrogramOnRead (true);
}

ChainMeterFeed::~ChainMeterFeed()
{
    stop();

    for (auto& live : tapMetersLive)
        live.store (nullptr, std::memory_order_release);
}

void ChainMeterFeed::start (double rate, int channels, int blockSize)
{
    stop();

    numChannels = juce::jlimit (1, 2, channels);
    const int capacity = juce::jmax (8 * blockSize, (int) rate);

    // The FIFO reads only what was written since its reset, so its memory is not cleared
    // here: a second of audio for every chain of a large edit would hold up the opening.
    // The drain maps the pages in before the audio thread's first writes need them.
    if (fifoBuffer.getNumSamples() != capacity || fifoBuffer.getNumChannels() != numChannels)
    {
        fifoBuffer.setSize (numChannels, capacity);
        pagesOwed.store (true, std::memory_order_release);
    }

    writeChannels[0] = fifoBuffer.getWritePointer (0);
    writeChannels[1] = numChannels > 1 ? fifoBuffer.getWritePointer (1) : nullptr;

    fifo.setTotalSize (juce::jmax (1, capacity));
    fifo.reset();

    meters.prepare (rate, numChannels);
    sampleRate = rate > 0.0 ? rate : 48000.0;

    if (monitor != nullptr)
        monitor->tapFeed.store (this, std::memory_order_release);

    if (drain != nullptr)
        drain->add (this);
}

void ChainMeterFeed::stop()
{
    if (drain != nullptr)
        drain->remove (this);

    if (monitor != nullptr)
    {
        ChainMeterFeed* self = this;
        monitor->tapFeed.compare_exchange_strong (self, nullptr, std::memory_order_acq_rel);
    }

    fifo.reset();
}

void ChainMeterFeed::noteWritten() noexcept
{
    written.store (true);

    if (drain != nullptr)
        drain->ring();
}

void ChainMeterFeed::push (const juce::AudioBuffer<float>& block, float gainLeft, float gainRight) noexcept
{
    const int samples = block.getNumSamples();
    const int blockChannels = block.getNumChannels();

    if (samples <= 0 || blockChannels <= 0 || fifo.getTotalSize() < 2 || writeChannels[0] == nullptr)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (samples, start1, size1, start2, size2);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* dest = writeChannels[ch];

        if (dest == nullptr)
            continue;

        const float* source = block.getReadPointer (juce::jmin (ch, blockChannels - 1));
        const float gain = ch == 0 ? gainLeft : gainRight;

        if (size1 > 0)
            juce::FloatVectorOperations::multiply (dest + start1, source, gain, size1);

        if (size2 > 0)
            juce::FloatVectorOperations::multiply (dest + start2, source + size1, gain, size2);
    }

    fifo.finishedWrite (size1 + size2);
    noteWritten();
}

void ChainMeterFeed::mapPagesIfOwed()
{
    if (! pagesOwed.load (std::memory_order_acquire) || ! pagesOwed.exchange (false, std::memory_order_acq_rel)
        || fifoBuffer.getNumSamples() == 0)
        return;

    // Mapping the pages writable changes none of their content, so the audio thread may
    // write into the FIFO meanwhile. Only whole pages inside the buffer are asked for.
    const auto page = (std::uintptr_t) ::sysconf (_SC_PAGESIZE);
    const auto first = (std::uintptr_t) fifoBuffer.getReadPointer (0);
    const auto end = (std::uintptr_t) (fifoBuffer.getReadPointer (numChannels - 1) + fifoBuffer.getNumSamples());
    const auto from = (first + page - 1) / page * page, to = end / page * page;

    if (to > from)
        ::madvise ((void*) from, to - from, MADV_POPULATE_WRITE);
}

void ChainMeterFeed::drainOnce()
{
    bool fed = false;

    while (fifo.getNumReady() > 0)
    {
        fed = true;
        int start1, size1, start2, size2;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

        if (size1 > 0)
            meters.process (fifoBuffer, start1, size1);

        if (size2 > 0)
            meters.process (fifoBuffer, start2, size2);

        fifo.finishedRead (size1 + size2);
    }

    // A chain that sends nothing (it sleeps while idle) leaves its settled meters as they stand.
    if (fed || ! meters.isAtRest())
        meters.updateSnapshot();

    if (monitor == nullptr)
        return;

    // The reader holds one reference, small enough for the function's own storage: no
    // allocation per drain.
    struct TapRead { ChainMeterFeed& feed; int tap; bool fed; } read { *this, 0, false };
    const DeviceChain::SpectrogramReader reader = [&read] (const float* left, const float* right, int start, int length,
                                                            int generation, double timeS)
    {
        read.feed.feedTap (read.tap, left, right, start, length, generation, timeS);
        read.fed = true;
    };

    for (int tap = 0; tap < kTaps; ++tap)
    {
        read.tap = tap;
        read.fed = false;
        monitor->drainSpectrogramTap (tap, reader);

        if (auto* live = tapMetersLive[(size_t) tap].load (std::memory_order_acquire))
            if (read.fed || live->isUpdatePending())
                live->updateSnapshot();
    }
}

bool ChainMeterFeed::drainIfOwed()
{
    const bool owed = written.load (std::memory_order_relaxed) && written.exchange (false, std::memory_order_acq_rel);

    if (! owed && settled)
        return false;

    mapPagesIfOwed();
    drainOnce();

    settled = meters.isAtRest();

    for (auto& live : tapMetersLive)
        if (auto* tapMeters = live.load (std::memory_order_acquire); tapMeters != nullptr && tapMeters->isUpdatePending())
            settled = false;

    return ! settled;
}

LiveMeters& ChainMeterFeed::tapMetersFor (int tap)
{
    auto* live = tapMetersLive[(size_t) tap].load (std::memory_order_acquire);

    if (live == nullptr)
    {
        auto made = std::make_unique<LiveMeters>();
        made->setSpectraOnRead (true);   // a tap's spectrogram and band history are kept throughout
        made->prepare (sampleRate, 2);
        live = made.get();
        tapMetersLive[(size_t) tap].store (nullptr, std::memory_order_release);
        tapMeters[(size_t) tap] = std::move (made);
        tapMetersLive[(size_t) tap].store (live, std::memory_order_release);
    }
    else if (live->getSampleRate() != sampleRate)
    {
        live->prepare (sampleRate, 2);
    }

    return *live;
}

void ChainMeterFeed::feedTap (int tap, const float* left, const float* right, int start, int length, int generation, double timeS)
{
    const bool made = tapMetersLive[(size_t) tap].load (std::memory_order_acquire) == nullptr;
    auto* live = &tapMetersFor (tap);

    if (made)
    {
        tapGeneration[(size_t) tap] = generation;
    }
    else if (generation != tapGeneration[(size_t) tap])
    {
        live->restart();
        tapGeneration[(size_t) tap] = generation;
    }

    live->setNextBlockTime (timeS);

    float* channels[2] { const_cast<float*> (left), const_cast<float*> (right) };
    const juce::AudioBuffer<float> ring (channels, 2, monitorchain::SgTap::kRingSamples);
    live->process (ring, start, length);
}

LiveMeters* ChainMeterFeed::getTapMeters (int tap) const noexcept
{
    if (tap < 0 || tap >= kTaps)
        return nullptr;

    return tapMetersLive[(size_t) tap].load (std::memory_order_acquire);
}

} // namespace tracktion::engine
