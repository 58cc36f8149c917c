#include "GraphWorkers.h"

#include <cerrno>

namespace tracktion::engine
{

GraphWorkers::GraphWorkers (int numHelpers, std::function<void (GraphNode&)> fn) : process (std::move (fn))
{
    sem_init (&wake, 0, 0);

    for (int i = 0; i < numHelpers; ++i)
        threads.emplace_back ([this] { run(); });
}

GraphWorkers::~GraphWorkers()
{
    stopping = true;

    for (size_t i = 0; i < threads.size(); ++i)
        sem_post (&wake);

    for (auto& t : threads)
        t.join();

    sem_destroy (&wake);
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
    using clock = std::chrono::steady_clock;
    std::uint32_t seen = 0;
    auto lastWork = clock::now();

    while (! stopping.load (std::memory_order_acquire))
    {
        auto current = graph_workers_detail::levelOf (work.load (std::memory_order_acquire));

        if (current != seen)
        {
            seen = current;
            takeWork (current);
            lastWork = clock::now();
        }
        else if (clock::now() - lastWork < spinTime)
        {
            std::this_thread::yield();
        }
        else if (sleepUnless (seen))
        {
            lastWork = clock::now();
        }
    }
}

bool GraphWorkers::sleepUnless (std::uint32_t seenLevel) noexcept
{
    // Counted first, checked after: the audio thread publishes a level first and counts the
    // sleepers after, so either it sees this helper counted and posts, or this helper sees
    // its level here (both sequentially consistent).
    sleepers.fetch_add (1);

    if (graph_workers_detail::levelOf (work.load()) != seenLevel || stopping.load())
    {
        // Not sleeping after all: take the count back unless a post already claimed it
        // (that post then makes one later sleep return early, which does no harm).
        for (auto n = sleepers.load(); n > 0;)
            if (sleepers.compare_exchange_weak (n, n - 1))
                break;
        return false;
    }

    while (sem_wait (&wake) != 0 && errno == EINTR) {}
    return true;
}

void GraphWorkers::wakeHelpers (int wanted) noexcept
{
    for (auto n = sleepers.load(); wanted > 0 && n > 0;)
    {
        if (sleepers.compare_exchange_weak (n, n - 1))
        {
            sem_post (&wake);
            --wanted;
            n = sleepers.load();
        }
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
    work.store (graph_workers_detail::makeWord (level, numNodes));

    // The calling thread takes a node itself; sleeping helpers are woken for the rest.
    wakeHelpers (numNodes - 1);
    takeWork (level);

    while (done.load (std::memory_order_acquire) < numNodes)
        std::this_thread::yield();
}

} // namespace tracktion::engine
