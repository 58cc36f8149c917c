// The helper threads of the render graph: they share a level's nodes with the audio thread,
// and sleep instead of spinning while no block is being rendered.
#include "engine/graph/GraphNode.h"
#include "engine/graph/GraphWorkers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

namespace te = tracktion::engine;

namespace graph_workers_tests
{
    inline double processCpuSeconds()
    {
        timespec ts {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
        return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
    }

    inline void busyFor (std::chrono::microseconds d)
    {
        auto until = std::chrono::steady_clock::now() + d;
        while (std::chrono::steady_clock::now() < until) {}
    }

    /** Nodes that record the threads that processed them and how often. */
    struct CountingLevel
    {
        explicit CountingLevel (int n) : nodes ((size_t) n), counts ((size_t) n, 0)
        {
            for (auto& node : nodes)
                pointers.push_back (&node);
        }

        void processed (te::GraphNode& n, std::chrono::microseconds work)
        {
            busyFor (work);
            const std::lock_guard<std::mutex> l (lock);
            ++counts[(size_t) (&n - nodes.data())];
            threads.insert (std::this_thread::get_id());
        }

        std::vector<te::GraphNode> nodes;
        std::vector<te::GraphNode*> pointers;
        std::vector<int> counts;
        std::set<std::thread::id> threads;
        std::mutex lock;
    };
}

using namespace graph_workers_tests;

TEST (EngineGraphWorkers, IdleHelpersSleepInsteadOfBurningTheCpu)
{
    // Four helpers kept busy for a few levels, then left with nothing to do. Spinning, they
    // would use about 4 × the wall time; asleep, next to nothing. Allow a tenth of one core.
    constexpr int numHelpers = 4;
    CountingLevel level (8);
    te::GraphWorkers workers (numHelpers, [&] (te::GraphNode& n) { level.processed (n, std::chrono::microseconds (100)); });

    for (int i = 0; i < 20; ++i)
        workers.processLevel (level.pointers.data(), (int) level.pointers.size());

    // Past the helpers' spin time, then measured over 200 ms.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    auto cpuBefore = processCpuSeconds();
    auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    auto cpu = processCpuSeconds() - cpuBefore;
    auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();

    EXPECT_LT (cpu, 0.1 * wall) << "CPU " << cpu << " s over " << wall << " s with " << numHelpers << " idle helpers";

    for (auto c : level.counts)
        EXPECT_EQ (c, 20);
}

TEST (EngineGraphWorkers, SleepingHelpersWakeForTheNextLevelAndEveryNodeRunsOnce)
{
    // Each round starts after the helpers have fallen asleep. The nodes take 2 ms each, so
    // the calling thread alone would need 16 ms: helpers that wake take some of them.
    constexpr int numHelpers = 3, rounds = 5;
    CountingLevel level (8);
    te::GraphWorkers workers (numHelpers, [&] (te::GraphNode& n) { level.processed (n, std::chrono::milliseconds (2)); });

    for (int round = 1; round <= rounds; ++round)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        workers.processLevel (level.pointers.data(), (int) level.pointers.size());

        for (auto c : level.counts)
            ASSERT_EQ (c, round) << "every node once per level, none left out";
    }

    EXPECT_GT (level.threads.size(), 1u) << "woken helpers shared the work";
}

TEST (EngineGraphWorkers, LevelsOfOneNodeAndManyLevelsInARowStayExact)
{
    // Alternating sizes, with no pause: helpers still busy or spinning from one level must
    // never take or count a node of the next.
    CountingLevel level (5);
    te::GraphWorkers workers (4, [&] (te::GraphNode& n) { level.processed (n, std::chrono::microseconds (0)); });

    constexpr int rounds = 2000;
    for (int i = 0; i < rounds; ++i)
        workers.processLevel (level.pointers.data(), i % 2 == 0 ? 1 : 5);

    // Node 0 runs every level, nodes 1..4 every other one.
    EXPECT_EQ (level.counts[0], rounds);
    for (size_t i = 1; i < level.counts.size(); ++i)
        EXPECT_EQ (level.counts[i], rounds / 2);
}
