#include "GraphWorkers.h"

namespace tracktion::engine
{

GraphWorkers::GraphWorkers (int numHelpers, std::function<void (GraphNode&)> fn) : process (std::move (fn))
{
    for (int i = 0; i < numHelpers; ++i)
        threads.emplace_back ([this] { run(); });
}

GraphWorkers::~GraphWorkers()
{
    stopping = true;
    for (auto& t : threads)
        t.join();
}

void GraphWorkers::takeWork (std::uint32_t levelNumber) noexcept
{
    for (;;)
    {
        auto w = work.load (std::memory_order_acquire);
        if ((std::uint32_t) (w >> 32) != levelNumber)
            return;

        auto index = (int) (std::uint32_t) w;
        if (index >= levelSize.load (std::memory_order_acquire))
            return;

        if (! work.compare_exchange_weak (w, w + 1, std::memory_order_acq_rel))
            continue;

        process (*levelNodes.load (std::memory_order_acquire)[index]);
        done.fetch_add (1, std::memory_order_acq_rel);
    }
}

void GraphWorkers::run()
{
    std::uint32_t seen = 0;

    while (! stopping.load (std::memory_order_acquire))
    {
        auto current = (std::uint32_t) (work.load (std::memory_order_acquire) >> 32);
        if (current == seen)
        {
            std::this_thread::yield();
            continue;
        }

        seen = current;
        takeWork (current);
    }
}

void GraphWorkers::processLevel (GraphNode* const* nodes, int numNodes) noexcept
{
    if (numNodes <= 0)
        return;

    levelNodes.store (nodes, std::memory_order_release);
    levelSize.store (numNodes, std::memory_order_release);
    done.store (0, std::memory_order_release);
    ++level;
    work.store ((std::uint64_t) level << 32, std::memory_order_release);

    takeWork (level);

    while (done.load (std::memory_order_acquire) < numNodes)
        std::this_thread::yield();
}

} // namespace tracktion::engine
