#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Counts heap allocations made on a thread while that thread has armed the counter. The
// replacement operators serve the whole test program; unarmed they only pass through.
namespace render_allocation_counter
{
    thread_local bool armed = false;
    thread_local long count = 0;

    static void* allocate (std::size_t size)
    {
        if (armed)
            ++count;
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size)                                  { return render_allocation_counter::allocate (size); }
void* operator new[] (std::size_t size)                                { return render_allocation_counter::allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept  { try { return render_allocation_counter::allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return render_allocation_counter::allocate (size); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept                                { std::free (p); }
void operator delete[] (void* p) noexcept                              { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                   { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                 { std::free (p); }
