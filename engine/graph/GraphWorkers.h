#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace tracktion::engine
{
class GraphNode;

/** Helper threads that process the nodes of one level of the graph together with the
    audio thread. Handing out work is lock-free: a counter of the level's next node and one
    of nodes done; idle helpers spin and yield rather than sleep on a lock, so the audio
    thread is never blocked by the operating system on their account. */
class GraphWorkers
{
public:
    GraphWorkers (int numHelpers, std::function<void (GraphNode&)> processNode);
    ~GraphWorkers();

    /** Processes every node of a level, on the helpers and the calling thread; returns
        when all are done. */
    void processLevel (GraphNode* const* nodes, int numNodes) noexcept;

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

    void run();
    void takeWork (std::uint32_t levelNumber) noexcept;
};

} // namespace tracktion::engine
