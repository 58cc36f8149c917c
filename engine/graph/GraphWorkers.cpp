#include "GraphWorkers.h"
#include "AudioThreadMarks.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <system_error>

#include <pthread.h>

#if defined (__x86_64__) || defined (__i386__)
 #include <immintrin.h>
#endif

namespace tracktion::engine
{

namespace graph_workers_detail
{
    constexpr std::uint64_t makeWord (std::uint32_t blockNumber, std::uint32_t count) noexcept
    {
        return ((std::uint64_t) blockNumber << 32) | count;
    }
    constexpr std::uint32_t blockOf (std::uint64_t w) noexcept  { return (std::uint32_t) (w >> 32); }
    constexpr std::uint32_t countOf (std::uint64_t w) noexcept  { return (std::uint32_t) w; }

    /** Tells the core this thread is spinning (cheaper for its sibling than a busy loop). */
    inline void pause() noexcept
    {
       #if defined (__x86_64__) || defined (__i386__)
        _mm_pause();
       #elif defined (__aarch64__)
        asm volatile ("yield");
       #else
        std::this_thread::yield();
       #endif
    }

    /** One wait for work: the first tries only pause the core, so work that comes within
        a microsecond or two is taken at once; after them the thread yields its core, so that
        on a machine with more busy threads than cores the thread that holds the work runs. */
    constexpr int pausesBeforeYield = 64;

    inline void backOff (int& tries) noexcept
    {
        if (++tries < pausesBeforeYield)
            pause();
        else
            std::this_thread::yield();
    }
}

GraphWorkers::Schedule GraphWorkers::Schedule::independent (const std::vector<GraphNode*>& n)
{
    return { n, std::vector<std::vector<int>> (n.size()) };
}

GraphWorkers::GraphWorkers (int helpers, Schedule schedule, std::function<void (GraphNode&)> fn,
                            std::chrono::microseconds spin, Start start)
    : GraphWorkers (helpers, std::move (schedule), ByIndex { [this, f = std::move (fn)] (int i) { f (*nodes[(size_t) i]); } }, spin, start)
{
}

GraphWorkers::GraphWorkers (int helpers, Schedule schedule, ByIndex fn, std::chrono::microseconds spin, Start start)
    : process (std::move (fn.processTask)), nodes (std::move (schedule.nodes)), numNodes ((int) nodes.size()), spinTime (spin),
      liveSpin (spin <= longestLiveSpin),
      numHelpers (std::max (0, helpers)), startedAsleep (start == Start::asleep)
{
    // The edges flattened into one list, and how many inputs each node waits for.
    initialPending.assign ((size_t) numNodes, 0);
    for (int i = 0; i < numNodes; ++i)
    {
        dependentsStart.push_back ((int) dependentsList.size());
        if ((size_t) i < schedule.dependents.size())
            for (auto d : schedule.dependents[(size_t) i])
                if (d > i && d < numNodes)   // only later nodes: the order one thread keeps
                {
                    dependentsList.push_back (d);
                    ++initialPending[(size_t) d];
                }
    }
    dependentsStart.push_back ((int) dependentsList.size());

    for (int i = 0; i < numNodes; ++i)
        (initialPending[(size_t) i] == 0 ? roots : waiting).push_back (i);

    pending.reset (new Pending[(size_t) std::max (1, numNodes)]);
    ready.reset (new std::atomic<std::uint64_t>[(size_t) std::max (1, numNodes)]);
    for (int i = 0; i < numNodes; ++i)
        ready[(size_t) i].store (0);

    sem_init (&wake, 0, 0);

    if (start == Start::asleep && numHelpers > 0)
    {
        // Making a thread takes tens of microseconds: the first helper makes the others
        // while the caller goes on setting up.
        starter = std::thread ([this]
        {
            for (int i = 1; i < numHelpers; ++i)
                threads.emplace_back ([this] { run (true); });
            run (true);
        });
        return;
    }

    for (int i = 0; i < numHelpers; ++i)
        threads.emplace_back ([this] { run (false); });
}

GraphWorkers::~GraphWorkers()
{
    stopping = true;

    for (int i = 0; i < numHelpers; ++i)
        sem_post (&wake);

    // The starter has made every other helper by the time it returns.
    if (starter.joinable())
        starter.join();

    for (auto& t : threads)
        t.join();

    sem_destroy (&wake);
}

void GraphWorkers::releaseInBackground (std::unique_ptr<GraphWorkers> w) noexcept
{
    if (w == nullptr)
        return;

    // Told at once, so that helpers still spinning stop taking cores from the caller.
    w->stopping = true;
    for (int i = 0; i < w->numHelpers; ++i)
        sem_post (&w->wake);

    try
    {
        std::thread ([w = std::move (w)]() mutable { w.reset(); }).detach();
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the lambda (and with it the workers) went with the failed
        // call, having joined the helpers here.
    }
}

std::chrono::microseconds GraphWorkers::spinTimeForBlock (double blockSeconds) noexcept
{
    // Only the short gaps inside a block are bridged (a node whose input another thread is
    // just finishing): between blocks a helper sleeps, however close they follow each other.
    const auto share = (std::chrono::microseconds::rep) (blockSeconds * 1.0e6 / 16.0);
    return std::chrono::microseconds (std::clamp (share, shortestLiveSpin.count(), longestLiveSpin.count()));
}

void GraphWorkers::queue (std::uint32_t blockNumber, int node) noexcept
{
    using namespace graph_workers_detail;
    // Only threads working on this block queue nodes, so the count cannot cross blocks.
    auto slot = countOf (tail.fetch_add (1, std::memory_order_acq_rel));
    ready[slot].store (makeWord (blockNumber, (std::uint32_t) node + 1), std::memory_order_release);
}

bool GraphWorkers::takeAndProcess (std::uint32_t blockNumber) noexcept
{
    using namespace graph_workers_detail;

    auto h = head.load (std::memory_order_acquire);

    for (;;)
    {
        if (blockOf (h) != blockNumber)
            return false;

        auto t = tail.load (std::memory_order_acquire);
        if (blockOf (t) != blockNumber || countOf (h) >= countOf (t))
            return false;

        if (head.compare_exchange_weak (h, h + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            break;
    }

    // The slot is ours: its node is written by the thread that counted it a moment ago.
    const auto slot = countOf (h);
    std::uint64_t entry;
    for (int tries = 0; blockOf (entry = ready[slot].load (std::memory_order_acquire)) != blockNumber
                          || countOf (entry) == 0;)
        backOff (tries);

    const auto node = (int) countOf (entry) - 1;

    if (timing.load (std::memory_order_relaxed))
    {
        const auto began = std::chrono::steady_clock::now();
        process (node);
        workNs.fetch_add ((std::chrono::steady_clock::now() - began).count(), std::memory_order_relaxed);
    }
    else
    {
        process (node);
    }

    // The nodes waiting for this one: each becomes ready with its last input, and the
    // thread that finished that input queues it (and will most likely take it next).
    int newlyReady = 0;
    for (int k = dependentsStart[(size_t) node]; k < dependentsStart[(size_t) node + 1]; ++k)
    {
        auto d = dependentsList[(size_t) k];
        if (pending[(size_t) d].count.fetch_sub (1, std::memory_order_acq_rel) == 1)
        {
            queue (blockNumber, d);
            ++newlyReady;
        }
    }

    if (newlyReady > 1)
        wakeHelpers (newlyReady - 1);

    done.fetch_add (1, std::memory_order_acq_rel);
    return true;
}

void GraphWorkers::run (bool asleepUntilFirstBlock)
{
    // A helper renders for the device's callback whenever it works.
    const audio_thread_marks::ScopedRendering rendering;
    ::pthread_setname_np (::pthread_self(), threadName);

    // Before the first block (block numbers start at 1) there is nothing to look for.
    if (asleepUntilFirstBlock && graph_workers_detail::blockOf (head.load (std::memory_order_acquire)) == 0)
        sleepUnless (0);

    using clock = std::chrono::steady_clock;
    auto lastWork = clock::now();
    int spins = 0;
    // The last wait for a block outlasted the spin: the blocks come further apart than it.
    bool blocksFarApart = false;

    while (! stopping.load (std::memory_order_acquire))
    {
        const auto seen = head.load (std::memory_order_acquire);
        const auto current = graph_workers_detail::blockOf (seen);

        if (takeAndProcess (current))
        {
            lastWork = clock::now();
            spins = 0;
            continue;
        }

        // Every node of the block is taken, so no work comes before the next block; when that
        // comes later than the spin would last, the helper sleeps now instead of spinning in
        // vain (a device's blocks while the edit stands still or plays). A live graph's helper
        // does not wait either for nodes whose inputs are still running (a bus, the master):
        // the thread that finishes their last input takes one itself and wakes helpers for
        // the others.
        const bool allTaken = graph_workers_detail::countOf (seen) >= (std::uint32_t) slotsOfBlock.load (std::memory_order_relaxed);
        if (blocksFarApart && (allTaken || (liveSpin && spins >= graph_workers_detail::pausesBeforeYield)))
        {
            const auto asleep = clock::now();

            if (sleepUnless (current))
            {
                lastWork = clock::now();
                blocksFarApart = lastWork - asleep >= spinTime;
                spins = 0;
            }

            continue;
        }

        // Reading the clock costs more than a pause: look at it every so often.
        if (spins % 64 != 63 || clock::now() - lastWork < spinTime)
        {
            graph_workers_detail::backOff (spins);
        }
        else if (sleepUnless (current))
        {
            lastWork = clock::now();
            blocksFarApart = true;
            spins = 0;
        }
    }
}

bool GraphWorkers::sleepUnless (std::uint32_t seenBlock) noexcept
{
    // Counted first, checked after: the audio thread publishes a block first and counts the
    // sleepers after, so either it sees this helper counted and posts, or this helper sees
    // its block here (both sequentially consistent).
    sleepers.fetch_add (1);

    if (graph_workers_detail::blockOf (head.load()) != seenBlock || stopping.load())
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
    // No more helpers awake than the block has work for (those not counted asleep are awake).
    const auto most = helpersWanted.load (std::memory_order_relaxed);

    for (auto n = sleepers.load(); wanted > 0 && n > 0 && numHelpers - n < most;)
    {
        if (sleepers.compare_exchange_weak (n, n - 1))
        {
            sem_post (&wake);
            --wanted;
            n = sleepers.load();
        }
    }
}

int GraphWorkers::processAlone (std::chrono::steady_clock::time_point start, std::chrono::nanoseconds lightBlockTime) noexcept
{
    // The schedule's order is one in which every node comes after the nodes it waits for.
    // No block is published meanwhile, so a helper still awake finds nothing to take.
    int numDone = 0;
    while (numDone < numNodes)
    {
        process (numDone++);
        if (numDone < numNodes && std::chrono::steady_clock::now() - start >= lightBlockTime)
            break;
    }
    return numDone;
}

void GraphWorkers::publishBlock (int numDone) noexcept
{
    using namespace graph_workers_detail;

    // Every helper is done with the last block (all its nodes were counted done), so the
    // counters can be set for this one before it is published.
    block = block + 1 == 0 ? 1 : block + 1;
    // Only the counters that were counted down: a root's stays at nothing to wait for, and
    // each store is a cache line another core wrote last.
    for (auto i : waiting)
        pending[(size_t) i].count.store (initialPending[(size_t) i], std::memory_order_relaxed);
    done.store (numDone, std::memory_order_relaxed);

    std::uint32_t numReady = 0;
    if (numDone == 0)
    {
        for (auto r : roots)
            ready[numReady++].store (makeWord (block, (std::uint32_t) r + 1), std::memory_order_relaxed);
    }
    else
    {
        // The nodes the calling thread already ran count for the nodes waiting for them;
        // the first node not run waits for earlier nodes only, so something is ready.
        for (int n = 0; n < numDone; ++n)
            for (int k = dependentsStart[(size_t) n]; k < dependentsStart[(size_t) n + 1]; ++k)
                pending[(size_t) dependentsList[(size_t) k]].count.fetch_sub (1, std::memory_order_relaxed);

        for (int n = numDone; n < numNodes; ++n)
            if (pending[(size_t) n].count.load (std::memory_order_relaxed) == 0)
                ready[numReady++].store (makeWord (block, (std::uint32_t) n + 1), std::memory_order_relaxed);
    }

    // The nodes run already take no slot.
    slotsOfBlock.store (numNodes - numDone, std::memory_order_relaxed);
    tail.store (makeWord (block, numReady), std::memory_order_release);
    head.store (makeWord (block, 0));   // publishes the block (sequentially consistent, see sleepUnless)

    // Helpers asleep since they started are all woken for the first block: the work they
    // share grows as its first nodes are done, and each stays awake from then on.
    wakeHelpers (startedAsleep && block == 1 ? numHelpers : (int) numReady - 1);
}

void GraphWorkers::processBlock (std::chrono::nanoseconds lightBlockTime) noexcept
{
    using clock = std::chrono::steady_clock;

    if (numNodes == 0)
        return;

    if (lightBlockTime.count() <= 0 || numHelpers == 0)
    {
        timing.store (false, std::memory_order_relaxed);
        helpersWanted.store (numHelpers, std::memory_order_relaxed);
        publishBlock (0);
        finishBlock();
        return;
    }

    // The work of the recent blocks (the sum of their nodes' times) says how many threads this
    // one needs: one while it fits the light time, which runs here alone without waking anyone.
    const auto light = (double) lightBlockTime.count();
    const auto start = clock::now();
    int numDone = 0;
    double work = expectedWorkNs;

    if (expectedWorkNs < light)
    {
        numDone = processAlone (start, lightBlockTime);
        const auto took = (double) (clock::now() - start).count();

        if (numDone == numNodes)
        {
            ++lightCounts.alone;
            noteWork (took);
            return;
        }

        // The work grew: the helpers take the rest, as many as the nodes run so far say it needs.
        ++lightCounts.calledIn;
        work = took / numDone * (numNodes - numDone);
        workNs.store ((std::int64_t) took, std::memory_order_relaxed);
    }
    else
    {
        workNs.store (0, std::memory_order_relaxed);
    }

    const auto threads = (int) std::ceil (work / light);
    helpersWanted.store (std::clamp (threads - 1, 1, numHelpers), std::memory_order_relaxed);
    timing.store (true, std::memory_order_relaxed);
    publishBlock (numDone);
    finishBlock();
    noteWork ((double) workNs.load (std::memory_order_relaxed));
}

void GraphWorkers::finishBlock() noexcept
{
    // The calling thread takes nodes too until every node of the block is done.
    for (int tries = 0; done.load (std::memory_order_acquire) < numNodes;)
    {
        if (takeAndProcess (block))
            tries = 0;
        else
            graph_workers_detail::backOff (tries);
    }
}

void GraphWorkers::noteWork (double ns) noexcept
{
    // The last block's work, or the recent peak as it fades: a single light block after heavy
    // ones does not send the next heavy one off alone.
    expectedWorkNs = std::max (ns, expectedWorkNs * workFade);
}

} // namespace tracktion::engine
