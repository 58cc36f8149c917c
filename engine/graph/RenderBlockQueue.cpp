/*
 * Blocks travel round a ring of slots, one semaphore counting the free slots and another the
 * queued ones. The pushed and written counts only grow, and each, modulo the number of slots,
 * picks its side's next slot. One thread must pair every acquire() with a push(), while run()
 * consumes on the other.
 */
#include "RenderBlockQueue.h"

namespace tracktion::engine
{

RenderBlockQueue::RenderBlockQueue (int numSlots, int numChannels, int blockSize, WriteFunction fn)
    : slots ((size_t) std::max (1, numSlots)), lengths (slots.size(), 0), write (std::move (fn)),
      freeSlots ((std::ptrdiff_t) slots.size())
{
    for (auto& s : slots)
    {
        s.setSize (numChannels, blockSize);
        s.clear();
    }

    // Started last, since run() uses the slots sized above.
    thread = std::thread ([this] { run(); });
}

RenderBlockQueue::~RenderBlockQueue()
{
    stopping.store (true, std::memory_order_release);
    // Wakes run() if it sleeps on an empty queue; the flag, set first, makes it return.
    queuedSlots.release();
    thread.join();
}

int RenderBlockQueue::slotsForBlockSize (int blockSize) noexcept
{
    // A block size of 512 gives 128 slots; 64 gives 1024, held to 256.
    return juce::jlimit (4, 256, 65536 / std::max (1, blockSize));
}

juce::AudioBuffer<float>& RenderBlockQueue::acquire() noexcept
{
    if (! freeSlots.try_acquire())
    {
        waitsForWriter.fetch_add (1, std::memory_order_relaxed);
        freeSlots.acquire();
    }

    return slots[(size_t) (pushed.load (std::memory_order_relaxed) % (std::int64_t) slots.size())];
}

void RenderBlockQueue::push (int numSamples) noexcept
{
    auto n = pushed.load (std::memory_order_relaxed);
    lengths[(size_t) (n % (std::int64_t) slots.size())] = numSamples;
    pushed.store (n + 1, std::memory_order_release);
    queuedSlots.release();
}

bool RenderBlockQueue::flush() noexcept
{
    const auto target = pushed.load (std::memory_order_relaxed);

    // The count rises one block at a time, so a wake-up may come before the target.
    for (auto w = written.load (std::memory_order_acquire); w < target; w = written.load (std::memory_order_acquire))
        written.wait (w, std::memory_order_acquire);

    return ! hasFailed();
}

void RenderBlockQueue::run() noexcept
{
    for (;;)
    {
        queuedSlots.acquire();

        if (stopping.load (std::memory_order_acquire))
            return;

        auto n = written.load (std::memory_order_relaxed);
        auto index = (size_t) (n % (std::int64_t) slots.size());

        // After a failure blocks are still counted and freed, so flush() and acquire() don't wait
        // forever.
        if (! hasFailed() && ! write (slots[index], lengths[index]))
            failed.store (true, std::memory_order_release);

        written.store (n + 1, std::memory_order_release);
        written.notify_all();
        freeSlots.release();
    }
}

} // namespace tracktion::engine
