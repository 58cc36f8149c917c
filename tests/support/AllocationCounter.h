#pragma once

#include <atomic>

// Counts heap allocations. The replacement operators (tests/support/GtestAllocationCounter.cpp)
// serve the whole test program; unarmed they only pass through.
//  - ScopedAllocationCount counts what one thread allocates while it has armed the counter,
//    and what the engine's other audio threads (the graph's helpers, a device's callback
//    thread) allocate meanwhile: a graph the thread runs shares its blocks with them.
//  - ScopedAudioThreadAllocationCount counts what every thread allocates while the engine marks
//    it as rendering audio for the device (the device's callback and the graph's helper
//    threads), with what hosted plug-ins allocate inside their own processing counted apart.
namespace render_allocation_counter
{
    extern thread_local bool armed;
    extern thread_local long count;

    extern std::atomic<int> threadCountsArmed;
    extern std::atomic<long> otherAudioThreadCount;

    extern std::atomic<bool> audioThreadsArmed;
    extern std::atomic<long> audioThreadCount, insideHostedPluginCount;
}

namespace qtest
{
    /** Keeps allocations on this thread, and on the engine's other audio threads, counted
        while it lives. */
    struct ScopedAllocationCount
    {
        ScopedAllocationCount()
        {
            render_allocation_counter::count = 0;
            render_allocation_counter::otherAudioThreadCount = 0;
            render_allocation_counter::armed = true;
            ++render_allocation_counter::threadCountsArmed;
        }

        ~ScopedAllocationCount()
        {
            render_allocation_counter::armed = false;
            --render_allocation_counter::threadCountsArmed;
        }

        ScopedAllocationCount (const ScopedAllocationCount&) = delete;
        ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;
        long get() const    { return render_allocation_counter::count + render_allocation_counter::otherAudioThreadCount.load(); }
    };

    /** Keeps allocations on every audio thread counted while it lives: those of the engine's
        own code (get) and those inside hosted plug-ins' processing (insideHostedPlugins). */
    struct ScopedAudioThreadAllocationCount
    {
        ScopedAudioThreadAllocationCount()
        {
            render_allocation_counter::audioThreadCount = 0;
            render_allocation_counter::insideHostedPluginCount = 0;
            render_allocation_counter::audioThreadsArmed = true;
        }

        ~ScopedAudioThreadAllocationCount()     { render_allocation_counter::audioThreadsArmed = false; }
        ScopedAudioThreadAllocationCount (const ScopedAudioThreadAllocationCount&) = delete;
        ScopedAudioThreadAllocationCount& operator= (const ScopedAudioThreadAllocationCount&) = delete;

        long get() const                    { return render_allocation_counter::audioThreadCount.load(); }
        long insideHostedPlugins() const    { return render_allocation_counter::insideHostedPluginCount.load(); }
    };
}
