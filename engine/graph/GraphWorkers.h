#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <semaphore.h>
#include <thread>
#include <vector>

namespace tracktion::engine
{
class GraphNode;

/** Helper threads that process the nodes of a block together with the audio thread.

    The graph's nodes come with the order one thread would run them in and, for each node,
    the nodes that must wait for it (those that read its output or its sends, and those
    that share a plug-in with it). Each block every node waits only for its own inputs,
    never for a whole level: a node is ready the moment its last input is done, and the
    thread that finished that input queues it. Because a node sums its inputs in its own
    fixed order, the samples are the same whichever thread runs which node.

    Handing out work is lock-free: a queue of ready nodes with one slot per node and
    counters of the nodes each one still waits for, all sized when the workers are made,
    with the block's number in every word so that a helper late from one block can never
    take or count a node of the next. A helper that finds no work spins for a while (the
    blocks of a playing graph follow each other closely, so helpers stay hot while it
    plays) and then sleeps on a semaphore; the audio thread wakes as many sleepers as
    there is work for with sem_post, which never blocks, and never waits for them: it
    takes nodes itself until the block is done. */
class GraphWorkers
{
public:
    /** The nodes in the order one thread would run them, and for each the indexes (into
        that order) of the later nodes that wait for it. */
    struct Schedule
    {
        std::vector<GraphNode*> nodes;
        std::vector<std::vector<int>> dependents;

        /** Nodes with no edges between them. */
        static Schedule independent (const std::vector<GraphNode*>&);
    };

    /** How the helpers start: at once, looking for work from the start (a graph that plays
        to a device), or asleep until the first block, made by a thread of their own so the
        caller goes on at once (an offline render, which sets its writer up before its first
        block: helpers spinning through that only take cores from it). */
    enum class Start
    {
        spinning,
        asleep
    };

    /** Starts the helpers. spinTime is how long a helper looks for work before it sleeps. */
    GraphWorkers (int numHelpers, Schedule, std::function<void (GraphNode&)> processNode,
                  std::chrono::microseconds spinTime = defaultSpinTime, Start = Start::spinning);

    /** The same, for a schedule whose entries are tasks told apart by their index (the
        same node may come several times, e.g. once for each part of a batch of blocks). */
    struct ByIndex
    {
        std::function<void (int)> processTask;
    };
    GraphWorkers (int numHelpers, Schedule, ByIndex, std::chrono::microseconds spinTime = defaultSpinTime,
                  Start = Start::spinning);
    ~GraphWorkers();

    /** Stops the helpers and lets the workers go on a thread of its own, so the caller does
        not wait for every helper to be given a core to end on (on a busy machine that can
        take a scheduler's time slice). No block may be in progress: the helpers only look
        for work from then on, and touch nothing but the workers' own state. */
    static void releaseInBackground (std::unique_ptr<GraphWorkers>) noexcept;

    /** Processes every node of the schedule once, each after the nodes it waits for, on
        the helpers and the calling thread; returns when all are done.

        With a light-block time (a small share of the block's period, for a graph that plays
        to a device), a block whose work is light runs on the calling thread alone, in the
        schedule's order, and no helper is woken: a block starts alone unless the last one
        that did outgrew the time, and one that outgrows it calls the helpers in for the rest
        of its nodes. After that the blocks run with the helpers; they try alone again after
        a run of blocks that grows while the work stays heavy, and never while a block takes
        that long even with the helpers. Whichever way a block runs, every node runs once
        after the nodes it waits for, so the samples are the same. */
    void processBlock (std::chrono::nanoseconds lightBlockTime = {}) noexcept;

    /** Of the blocks processed with a light-block time: those that ran on the calling thread
        alone to the end, and those that started alone and called the helpers in. Read them
        on the thread that processes the blocks. */
    struct LightBlockCounts
    {
        std::int64_t alone = 0, calledIn = 0;
    };
    LightBlockCounts getLightBlockCounts() const noexcept   { return lightCounts; }

    int getNumNodes() const noexcept                { return numNodes; }

    /** The spin time for blocks of a given duration: long enough to bridge from one block
        to the next where that takes a few milliseconds at most, so helpers stay hot while a
        graph plays small blocks and sleep soon after it stops; the default otherwise. */
    static std::chrono::microseconds spinTimeForBlock (double blockSeconds) noexcept;

    static constexpr std::chrono::microseconds defaultSpinTime { 200 };

private:
    struct alignas (64) Pending
    {
        std::atomic<int> count { 0 };
    };

    std::function<void (int)> process;
    std::vector<GraphNode*> nodes;
    std::vector<int> dependentsStart, dependentsList, initialPending, roots, waiting;
    std::unique_ptr<Pending[]> pending;
    std::unique_ptr<std::atomic<std::uint64_t>[]> ready;   // the block's number and node + 1
    int numNodes = 0;
    const std::chrono::microseconds spinTime;

    // Each word holds the block's number in its high half and a count in its low half.
    alignas (64) std::atomic<std::uint64_t> head { 0 };     // next ready slot to take
    alignas (64) std::atomic<std::uint64_t> tail { 0 };     // next ready slot to fill
    alignas (64) std::atomic<int> done { 0 };
    std::atomic<int> slotsOfBlock { 0 };                    // the ready slots the block fills in all
    alignas (64) std::atomic<int> sleepers { 0 };           // helpers that are, or are about to be, asleep
    std::uint32_t block = 0;
    std::atomic<bool> stopping { false };
    sem_t wake;
    const int numHelpers;
    const bool startedAsleep;
    std::thread starter;                // with Start::asleep: the first helper, which starts the others
    std::vector<std::thread> threads;   // the other helpers (with Start::asleep, the starter's)

    // The calling thread's choice between a block alone and one with the helpers.
    int helperBlocksLeft = 0, helperRun = shortestHelperRun;
    LightBlockCounts lightCounts;
    static constexpr int shortestHelperRun = 8, longestHelperRun = 256;

    void run (bool asleepUntilFirstBlock);
    int processAlone (std::chrono::steady_clock::time_point start, std::chrono::nanoseconds lightBlockTime) noexcept;
    void publishBlock (int numDone) noexcept;
    bool takeAndProcess (std::uint32_t blockNumber) noexcept;
    void queue (std::uint32_t blockNumber, int node) noexcept;
    bool sleepUnless (std::uint32_t seenBlock) noexcept;
    void wakeHelpers (int wanted) noexcept;
};

} // namespace tracktion::engine
