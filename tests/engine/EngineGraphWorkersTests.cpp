// The helper threads of the render graph: they share a block's nodes with the audio thread,
// each node after the nodes it waits for, and sleep instead of spinning while no block is
// being rendered.
#include "engine/graph/GraphNode.h"
#include "engine/graph/AudioThreadMarks.h"
#include "engine/graph/GraphWorkers.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

namespace te = tracktion::engine;

namespace graph_workers_tests
{
    inline double processCpuSeconds()
    {
        timespec ts {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
        return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
    }

    /** The process's CPU time and the wall time, in seconds, while this thread sleeps. */
    inline std::pair<double, double> cpuWhileAsleep (std::chrono::milliseconds d)
    {
        const auto cpuBefore = processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for (d);
        return { processCpuSeconds() - cpuBefore,
                 std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count() };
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

    /** Ten nodes: 0..5 independent, 6 waits for 0..2, 7 for 3..5, 8 for 6 and 7, and 9 (a
        node sharing a plug-in with 1, say) for 1 only. Each node counts its runs and checks
        its order: when it starts in block r it has run r - 1 times, and each node it waits
        for must have run r times already. */
    struct JoiningBranches
    {
        static constexpr int numNodes = 10;

        JoiningBranches() : nodes ((size_t) numNodes), counts ((size_t) numNodes)
        {
            for (auto& n : nodes)
                schedule.nodes.push_back (&n);
            schedule.dependents = { { 6 }, { 6, 9 }, { 6 }, { 7 }, { 7 }, { 7 }, { 8 }, { 8 }, {}, {} };
        }

        /** Checks the node's order; call before its work, then ran() after it. */
        size_t starting (te::GraphNode& n)
        {
            auto i = (size_t) (&n - nodes.data());
            for (size_t from = 0; from < schedule.dependents.size(); ++from)
                for (auto d : schedule.dependents[from])
                    if ((size_t) d == i && counts[from].load() != counts[i].load() + 1)
                        ++misordered;
            return i;
        }

        void ran (size_t i)     { counts[i].fetch_add (1); }

        std::vector<te::GraphNode> nodes;
        te::GraphWorkers::Schedule schedule;
        std::vector<std::atomic<int>> counts;
        std::atomic<int> misordered { 0 };
    };
}

using namespace graph_workers_tests;

TEST (EngineGraphWorkers, IdleHelpersSleepInsteadOfBurningTheCpu)
{
    // Four helpers kept busy for a few levels, then left with nothing to do. Spinning, they
    // would use about 4 × the wall time; asleep, next to nothing. Allow a tenth of one core.
    constexpr int numHelpers = 4;
    CountingLevel level (8);
    te::GraphWorkers workers (numHelpers, te::GraphWorkers::Schedule::independent (level.pointers),
                              [&] (te::GraphNode& n) { level.processed (n, std::chrono::microseconds (100)); });

    for (int i = 0; i < 20; ++i)
        workers.processBlock();

    // Past the helpers' spin time, then measured over 200 ms.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const auto [cpu, wall] = cpuWhileAsleep (std::chrono::milliseconds (200));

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
    te::GraphWorkers workers (numHelpers, te::GraphWorkers::Schedule::independent (level.pointers),
                              [&] (te::GraphNode& n) { level.processed (n, std::chrono::milliseconds (2)); });

    for (int round = 1; round <= rounds; ++round)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        workers.processBlock();

        for (auto c : level.counts)
            ASSERT_EQ (c, round) << "every node once per level, none left out";
    }

    EXPECT_GT (level.threads.size(), 1u) << "woken helpers shared the work";
}

TEST (EngineGraphWorkers, EveryNodeRunsOnceAfterItsInputsInManyBlocksInARow)
{
    // The joining branches. Blocks follow each other with no pause: a helper late from one
    // block must never take or count a node of the next, and no node may start before every
    // node it waits for has ended.
    constexpr int rounds = 2000;
    JoiningBranches graph;
    auto& counts = graph.counts;
    constexpr int numNodes = JoiningBranches::numNodes;

    te::GraphWorkers workers (4, graph.schedule, [&] (te::GraphNode& n) { graph.ran (graph.starting (n)); });

    for (int round = 1; round <= rounds; ++round)
    {
        workers.processBlock();

        for (int i = 0; i < numNodes; ++i)
            ASSERT_EQ (counts[(size_t) i].load(), round) << "node " << i << " once per block";
    }

    EXPECT_EQ (graph.misordered.load(), 0) << "a node ran before one of the nodes it waits for";
}

TEST (EngineGraphWorkers, LightBlocksRunOnTheCallingThreadAloneAndHeavyOnesCallTheHelpersIn)
{
    // The joining branches. Light blocks run on the calling thread alone, no helper woken;
    // a block that outgrows the light time calls the helpers in for its rest; once the work
    // is light again the blocks go back to one thread. Every node runs once a block, after
    // the nodes it waits for, throughout.
    JoiningBranches graph;
    auto& counts = graph.counts;
    constexpr int numNodes = JoiningBranches::numNodes;
    std::atomic<int> onHelpers { 0 };
    std::atomic<long long> workMicroseconds { 0 };
    const auto callingThread = std::this_thread::get_id();

    te::GraphWorkers workers (4, graph.schedule, [&] (te::GraphNode& n)
    {
        const auto i = graph.starting (n);
        if (std::this_thread::get_id() != callingThread)
            ++onHelpers;
        busyFor (std::chrono::microseconds (workMicroseconds.load()));
        graph.ran (i);
    });

    int blocks = 0;
    auto block = [&] (std::chrono::nanoseconds lightTime)
    {
        workers.processBlock (lightTime);
        ++blocks;
        for (int i = 0; i < numNodes; ++i)
            ASSERT_EQ (counts[(size_t) i].load(), blocks) << "node " << i << " once per block";
    };

    // Light work: every block alone, however long the machine keeps this thread waiting.
    for (int i = 0; i < 50; ++i)
        block (std::chrono::seconds (10));
    EXPECT_EQ (workers.getLightBlockCounts().alone, 50);
    EXPECT_EQ (workers.getLightBlockCounts().calledIn, 0);
    EXPECT_EQ (onHelpers.load(), 0) << "no helper ran a light block";

    // Heavy work: 10 nodes of 300 us against a light time of 500 us. The first block starts
    // alone and calls the helpers in after a node or two; the next ones run with them.
    workMicroseconds = 300;
    block (std::chrono::microseconds (500));
    EXPECT_EQ (workers.getLightBlockCounts().calledIn, 1);
    for (int i = 0; i < 20; ++i)
        block (std::chrono::microseconds (500));
    EXPECT_EQ (workers.getLightBlockCounts().alone, 50) << "no heavy block ran alone to its end";
    EXPECT_GT (onHelpers.load(), 0) << "the helpers took part in the heavy blocks";

    // Light again: after a run of blocks with the helpers, alone again.
    workMicroseconds = 0;
    constexpr int mostBlocks = 20000;
    for (int i = 0; i < mostBlocks && workers.getLightBlockCounts().alone == 50; ++i)
        block (std::chrono::microseconds (500));
    EXPECT_GT (workers.getLightBlockCounts().alone, 50) << "light blocks went back to the calling thread";

    EXPECT_EQ (graph.misordered.load(), 0) << "a node ran before one of the nodes it waits for";
}

TEST (EngineGraphWorkers, HelpersStartedAsleepWaitForTheFirstBlockAndEndOnTheirOwnTime)
{
    // An offline render's helpers: made by a thread of their own, asleep until the first
    // block however long they would spin, then every node once a block after the nodes it
    // waits for; let go in the background, the caller goes on while they end.
    constexpr int numHelpers = 4, rounds = 500;
    JoiningBranches graph;
    std::mutex lock;
    std::set<pid_t> helpers;
    const auto caller = gettid();

    auto workers = std::make_unique<te::GraphWorkers> (numHelpers, graph.schedule, [&] (te::GraphNode& n)
    {
        graph.ran (graph.starting (n));
        if (gettid() != caller)
        {
            const std::lock_guard<std::mutex> l (lock);
            helpers.insert (gettid());
        }
    }, std::chrono::milliseconds (500), te::GraphWorkers::Start::asleep);

    // Spinning, four helpers would use four times the wall time here.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const auto [cpu, wall] = cpuWhileAsleep (std::chrono::milliseconds (100));
    EXPECT_LT (cpu, 0.1 * wall) << "CPU " << cpu << " s over " << wall << " s before the first block";

    // At least that many blocks, and on until a helper has taken a node (on a loaded machine
    // the caller may run whole blocks alone before a helper gets a core).
    const auto anyHelper = [&] { const std::lock_guard<std::mutex> l (lock); return ! helpers.empty(); };
    for (int round = 1; round <= rounds || (round <= 200 * rounds && ! anyHelper()); ++round)
    {
        workers->processBlock();
        for (int i = 0; i < JoiningBranches::numNodes; ++i)
            ASSERT_EQ (graph.counts[(size_t) i].load(), round) << "node " << i << " once per block";
    }
    EXPECT_EQ (graph.misordered.load(), 0) << "a node ran before one of the nodes it waits for";

    const std::set<pid_t> seen = [&] { const std::lock_guard<std::mutex> l (lock); return helpers; }();
    EXPECT_FALSE (seen.empty()) << "the helpers took nodes";

    te::GraphWorkers::releaseInBackground (std::move (workers));
    EXPECT_EQ (workers, nullptr);

    auto alive = [&]
    {
        return std::count_if (seen.begin(), seen.end(),
                              [] (pid_t t) { return juce::File ("/proc/self/task/" + juce::String (t)).exists(); });
    };
    for (int i = 0; i < 10000 && alive() > 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_EQ (alive(), 0) << "the helpers ended";
}

TEST (EngineGraphWorkers, HelpersOfALiveGraphSpinMicrosecondsNeverFromOneBlockToTheNext)
{
    // A sixteenth of the block, from 5 to 50 us: far less than the time between two blocks
    // at every period, the smallest too, so a helper sleeps between blocks.
    struct Case { double blockSeconds; long long expectedMicroseconds; };
    const Case cases[] = {
        { 64.0 / 48000.0,   50 },
        { 32.0 / 48000.0,   41 },
        { 16.0 / 48000.0,   20 },
        { 8.0 / 48000.0,    10 },
        { 2.0 / 48000.0,    5 },
        { 512.0 / 48000.0,  50 },
        { 8192.0 / 48000.0, 50 },
    };

    for (auto& c : cases)
    {
        const auto spin = te::GraphWorkers::spinTimeForBlock (c.blockSeconds).count();
        EXPECT_EQ (spin, c.expectedMicroseconds) << c.blockSeconds;
        EXPECT_LT ((double) spin, std::max (5.0, c.blockSeconds * 1.0e6 / 8.0)) << "spins a small part of a block";
    }
}

TEST (EngineGraphWorkers, TheAudioThreadCounterSeesEveryHelperAndSetsHostedPluginsApart)
{
    // Every node allocates once, and once more inside a mark of hosted-plug-in processing;
    // the calling thread stands for the device's callback. Whichever thread runs a node,
    // the counter sees both allocations, each under its own heading.
    constexpr int numNodes = 8, numBlocks = 50;
    std::vector<te::GraphNode> nodes ((size_t) numNodes);
    std::vector<te::GraphNode*> pointers;
    for (auto& n : nodes)
        pointers.push_back (&n);

    const auto callbackThread = std::this_thread::get_id();
    std::atomic<int> onHelpers { 0 };

    te::GraphWorkers workers (3, te::GraphWorkers::Schedule::independent (pointers), [&] (te::GraphNode&)
    {
        busyFor (std::chrono::microseconds (30));
        int* volatile own = new int (1);
        delete own;
        {
            const te::audio_thread_marks::ScopedInsideHostedPlugin inside;
            int* volatile plugin = new int (2);
            delete plugin;
        }
        if (std::this_thread::get_id() != callbackThread)
            ++onHelpers;
    });

    // On a loaded machine the helpers may not get a core for a while: keep going (within a
    // bound) until they have run a node, so the counts cover their allocations too.
    constexpr int mostBlocks = 20000;
    qtest::ScopedAudioThreadAllocationCount counter;
    int blocks = 0;
    {
        const te::audio_thread_marks::ScopedRendering rendering;
        while (blocks < numBlocks || (onHelpers.load() == 0 && blocks < mostBlocks))
        {
            workers.processBlock();
            ++blocks;
        }
    }

    // Outside the marks nothing is counted.
    int* volatile unmarked = new int (3);
    delete unmarked;

    EXPECT_EQ (counter.get(), numNodes * blocks);
    EXPECT_EQ (counter.insideHostedPlugins(), numNodes * blocks);
    EXPECT_GT (onHelpers.load(), 0) << "the helpers took part";

    // The one-thread count armed here sees the helpers' allocations as well, plug-in or not.
    onHelpers = 0;
    long seen = 0;
    {
        qtest::ScopedAllocationCount own;
        blocks = 0;
        while (blocks < numBlocks || (onHelpers.load() == 0 && blocks < mostBlocks))
        {
            workers.processBlock();
            ++blocks;
        }
        seen = own.get();
    }
    EXPECT_EQ (seen, 2 * numNodes * blocks);
    EXPECT_GT (onHelpers.load(), 0) << "the helpers took part";
}
