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

namespace graph_workers_detail
{
    // The work word holds the level's number (16 bits), the level's size (16 bits) and the
    // next node to take (32 bits). Keeping the size in the same word as the level means a
    // helper still finishing an earlier level can never pair that level's index with the
    // next level's size, and so can never take (or count) a node that is not its own.
    constexpr std::uint64_t makeWord (std::uint32_t level, int size) noexcept
    {
        return ((std::uint64_t) (level & 0xffffu) << 48) | ((std::uint64_t) (std::uint32_t) size << 32);
    }
    constexpr std::uint32_t levelOf (std::uint64_t w) noexcept  { return (std::uint32_t) (w >> 48); }
    constexpr int sizeOf (std::uint64_t w) noexcept             { return (int) ((w >> 32) & 0xffffu); }
    constexpr int indexOf (std::uint64_t w) noexcept            { return (int) (std::uint32_t) w; }
    constexpr int maxLevelSize = 0xffff;
}

void GraphWorkers::takeWork (std::uint32_t levelNumber) noexcept
{
    using namespace graph_workers_detail;

    for (;;)
    {
        auto w = work.load (std::memory_order_acquire);
        if (levelOf (w) != (levelNumber & 0xffffu))
            return;

        const auto index = indexOf (w);
        if (index >= sizeOf (w))
            return;

        if (! work.compare_exchange_weak (w, w + 1, std::memory_order_acq_rel))
            continue;

        // The level cannot move on before this claimed node is done, so the node list is
        // still this level's.
        process (*levelNodes.load (std::memory_order_acquire)[index]);
        done.fetch_add (1, std::memory_order_acq_rel);
    }
}

void GraphWorkers::run()
{
    std::uint32_t seen = 0;

    while (! stopping.load (std::memory_order_acquire))
    {
        auto current = graph_workers_detail::levelOf (work.load (std::memory_order_acquire));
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

    if (numNodes > graph_workers_detail::maxLevelSize)
    {
        for (int i = 0; i < numNodes; ++i)
            process (*nodes[i]);
        return;
    }

    levelNodes.store (nodes, std::memory_order_release);
    levelSize.store (numNodes, std::memory_order_release);
    done.store (0, std::memory_order_release);
    level = (level + 1) & 0xffffu;
    work.store (graph_workers_detail::makeWord (level, numNodes), std::memory_order_release);

    takeWork (level);

    while (done.load (std::memory_order_acquire) < numNodes)
        std::this_thread::yield();
}

} // namespace tracktion::engine
