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
    take or count a node of the next. A helper that finds no work spins for a short while
    (the spin time: microseconds, for a node whose input another thread is finishing) and
    then sleeps on a semaphore; once it has seen the blocks come further apart than that, it
    sleeps as soon as every node of the block is taken. The audio thread wakes as many
    sleepers as there is work for with sem_post, which never blocks, and never waits for
    them: it takes nodes itself until the block is done. */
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
        to a device), the threads follow the work, measured as the sum of the nodes' times of
        the recent blocks (their peak, fading by a twentieth a block): while it fits the light
        time a block runs on the calling thread alone, in the schedule's order, and no helper
        is woken; a block that outgrows the time there calls helpers in for the rest of its
        nodes. Heavier blocks wake one helper for each light time of work beyond the first,
        and no more than that many are awake at once. Whichever way a block runs, every node
        runs once after the nodes it waits for, so the samples are the same. */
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

    /** The spin time for a graph that plays blocks of a given duration: a sixteenth of the
        block, from 5 to 50 microseconds. It bridges only the gaps inside a block (a node whose
        input another thread is finishing); between blocks the helpers sleep, even at the
        smallest periods, where a spin from one block to the next would keep every helper's
        core busy for the whole time the edit plays. */
    static std::chrono::microseconds spinTimeForBlock (double blockSeconds) noexcept;

    static constexpr std::chrono::microseconds defaultSpinTime { 200 };
    static constexpr std::chrono::microseconds shortestLiveSpin { 5 }, longestLiveSpin { 50 };

    /** The helpers' thread name, as the system shows it. */
    static constexpr const char* threadName = "graph-helper";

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
    const bool liveSpin;   // a spin of a live graph's (see spinTimeForBlock): no waiting for inputs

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

    // The calling thread's choice between a block alone and one with the helpers: the
    // recent blocks' work, measured as the sum of their nodes' times (by every thread that
    // ran one, while timing is on), and the most helpers awake for the block in progress.
    double expectedWorkNs = 0.0;
    LightBlockCounts lightCounts;
    static constexpr double workFade = 0.95;   // per block
    alignas (64) std::atomic<std::int64_t> workNs { 0 };
    std::atomic<bool> timing { false };
    std::atomic<int> helpersWanted { 0 };

    void run (bool asleepUntilFirstBlock);
    int processAlone (std::chrono::steady_clock::time_point start, std::chrono::nanoseconds lightBlockTime) noexcept;
    void publishBlock (int numDone) noexcept;
    void finishBlock() noexcept;
    void noteWork (double ns) noexcept;
    bool takeAndProcess (std::uint32_t blockNumber) noexcept;
    void queue (std::uint32_t blockNumber, int node) noexcept;
    bool sleepUnless (std::uint32_t seenBlock) noexcept;
    void wakeHelpers (int wanted) noexcept;
};

} // namespace tracktion::engine
