#pragma once

// Counts heap allocations made on a thread while that thread has armed the counter. The
// replacement operators (tests/support/GtestAllocationCounter.cpp) serve the whole test program;
// unarmed they only pass through.
namespace render_allocation_counter
{
    extern thread_local bool armed;
    extern thread_local long count;
}

namespace qtest
{
    /** Keeps allocations on this thread counted while it lives. */
    struct ScopedAllocationCount
    {
        ScopedAllocationCount()     { render_allocation_counter::count = 0; render_allocation_counter::armed = true; }
        ~ScopedAllocationCount()    { render_allocation_counter::armed = false; }
        ScopedAllocationCount (const ScopedAllocationCount&) = delete;
        ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;
        long get() const            { return render_allocation_counter::count; }
    };
}
