#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <semaphore.h>
#include <thread>
#include <vector>

namespace tracktion::engine
{
class GraphNode;

/** Helper threads that process the nodes of one level of the graph together with the
    audio thread. Handing out work is lock-free: a counter of the level's next node and one
    of nodes done. A helper that finds no work spins for a short while (the levels of one
    block follow each other closely) and then sleeps on a semaphore; the audio thread wakes
    as many sleepers as a level can use with sem_post, which never blocks, and never waits
    for them: it takes nodes itself until the level is done. */
class GraphWorkers
{
public:
    GraphWorkers (int numHelpers, std::function<void (GraphNode&)> processNode);
    ~GraphWorkers();

    /** Processes every node of a level, on the helpers and the calling thread; returns
        when all are done. */
    void processLevel (GraphNode* const* nodes, int numNodes) noexcept;

    /** How long a helper looks for work before it goes to sleep. */
    static constexpr std::chrono::microseconds spinTime { 200 };

private:
    std::function<void (GraphNode&)> process;
    std::vector<std::thread> threads;
    std::atomic<GraphNode* const*> levelNodes { nullptr };
    std::atomic<int> levelSize { 0 }, done { 0 };
    // The level's number in the high half and the next node to take in the low half, so
    // that a helper still busy with an earlier level can never take a node of this one.
    std::atomic<std::uint64_t> work { 0 };
    std::uint32_t level = 0;
    std::atomic<bool> stopping { false };

    sem_t wake;
    std::atomic<int> sleepers { 0 };    // helpers that are, or are about to be, asleep on wake

    void run();
    void takeWork (std::uint32_t levelNumber) noexcept;
    bool sleepUnless (std::uint32_t seenLevel) noexcept;
    void wakeHelpers (int wanted) noexcept;
};

} // namespace tracktion::engine
