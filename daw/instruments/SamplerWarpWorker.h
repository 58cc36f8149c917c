#pragma once
// The sampler's warp worker: one thread per sampler, started on its first job, that stretches
// the sample for a new song tempo away from the message thread. Only the newest job counts: a
// newer one makes the stretch under way give up at its next block.
#include "SimplerPlugin.h"

#include <juce_events/juce_events.h>

namespace tracktion::engine
{

struct SimplerPlugin::WarpWorker : private juce::Thread
{
    /** What one stretch is made from, and where its result goes. */
    struct Job
    {
        SampleBlob::Ptr primary;
        uint32_t primarySerial = 0;
        bool on = false;
        double sourceBpm = 0.0, tempo = 0.0;
        uint32_t syncSerial = 0;
        juce::WeakReference<Selectable> owner;   // made on the message thread
    };

    explicit WarpWorker (const SimplerPlugin& s) : juce::Thread ("Sampler warp"), sampler (s) {}

    ~WarpWorker() override
    {
        signalThreadShouldExit();
        cancel();
        stopThread (10000);
    }

    /** Message thread: replaces any waiting job and stops the one under way. */
    void post (Job job)
    {
        {
            const juce::ScopedLock sl (lock);
            next = std::move (job);
            hasNext = true;
            serial.fetch_add (1);
        }
        wake.signal();
        if (! isThreadRunning())
            startThread();
    }

    /** Message thread: drops the waiting job and stops the one under way. */
    void cancel()
    {
        Job dropped;
        {
            const juce::ScopedLock sl (lock);
            std::swap (dropped, next);
            hasNext = false;
            serial.fetch_add (1);
        }
        wake.signal();
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            Job job;
            uint32_t mine = 0;
            {
                const juce::ScopedLock sl (lock);
                if (hasNext)
                {
                    job = std::move (next);
                    next = {};
                    hasNext = false;
                    mine = serial.load();
                }
            }

            if (job.primary == nullptr)
            {
                wake.wait (-1);
                continue;
            }

            auto stop = [this, mine] { return threadShouldExit() || serial.load() != mine; };
            auto built = sampler.makeWarped (job.primary, job.sourceBpm, job.tempo, stop);
            if (stop())
                continue;

            juce::MessageManager::callAsync ([job = std::move (job), built = std::move (built)]() mutable
            {
                if (auto* s = dynamic_cast<SimplerPlugin*> (job.owner.get()))
                    s->warpArrived (std::move (built), job.primarySerial, job.on, job.sourceBpm, job.tempo, job.syncSerial);
            });
        }
    }

    const SimplerPlugin& sampler;
    juce::CriticalSection lock;
    Job next;
    bool hasNext = false;
    std::atomic<uint32_t> serial { 0 };
    juce::WaitableEvent wake;
};

} // namespace tracktion::engine
