/*
 * Routes the global new and delete forms defined here through malloc and free, with allocate() as
 * the single place that tallies. An allocation goes to the calling thread's own count if that
 * thread is armed, otherwise to the shared count for rendering threads if that is armed.
 * countOnAudioThread() then runs in either case under its own switch, so one allocation can appear
 * in two totals.
 */
#include "tests/support/AllocationCounter.h"
#include "engine/graph/AudioThreadMarks.h"

#include <cstdlib>
#include <new>

// Counts heap allocations made on a thread while that thread has armed the counter, and on
// the engine's audio threads while the audio-thread count is armed. The replacement
// operators serve the whole test program; unarmed they only pass through.
namespace render_allocation_counter
{
    // Per thread, so neither needs to be atomic and other threads' allocations cannot disturb an
    // armed measurement.
    thread_local bool armed = false;
    thread_local long count = 0;

    std::atomic<int> threadCountsArmed { 0 };
    std::atomic<long> otherAudioThreadCount { 0 };

    std::atomic<bool> audioThreadsArmed { false };
    std::atomic<long> audioThreadCount { 0 }, insideHostedPluginCount { 0 };

    static void countOnAudioThread() noexcept
    {
        namespace marks = tracktion::engine::audio_thread_marks;

        // Relaxed order is enough, since the counters guard no other data.
        if (! audioThreadsArmed.load (std::memory_order_relaxed) || ! marks::isRendering())
            return;

        if (marks::isInsideHostedPlugin())
            insideHostedPluginCount.fetch_add (1, std::memory_order_relaxed);
        else
            audioThreadCount.fetch_add (1, std::memory_order_relaxed);
    }

    static void* allocate (std::size_t size)
    {
        if (armed)
            ++count;
        else if (threadCountsArmed.load (std::memory_order_relaxed) > 0 && tracktion::engine::audio_thread_marks::isRendering())
            otherAudioThreadCount.fetch_add (1, std::memory_order_relaxed);
        countOnAudioThread();
        // malloc (0) may return null, which would look like exhausted memory here, so an empty
        // request takes one byte.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size)                                  { return render_allocation_counter::allocate (size); }
void* operator new[] (std::size_t size)                                { return render_allocation_counter::allocate (size); }
// The nothrow forms are tallied as well, and turn allocate()'s bad_alloc into null.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept  { try { return render_allocation_counter::allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return render_allocation_counter::allocate (size); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept                                { std::free (p); }
void operator delete[] (void* p) noexcept                              { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                   { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                 { std::free (p); }
