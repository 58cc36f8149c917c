// Guarded reads of memory-mapped files: a file cut short after mapping raises a real
// SIGBUS on its lost pages; inside a guarded read that fault must come back as a failed
// read, outside one it must reach the handler that was in force before the guard.
#include "engine/io/MappedReadGuard.h"
#include "engine/model/Engine.h"
#include "tests/engine/BusErrorTest.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace mrg = tracktion::engine::mapped_read_guard;

namespace mapped_read_guard_tests
{
    inline size_t pageSize()   { return (size_t) sysconf (_SC_PAGESIZE); }

    /** A file of whole pages, page i filled with the byte i + 1, mapped shared and
        read-only; truncate() cuts the file under the mapping. */
    struct LostMapping
    {
        // The file is written in full before it is opened and mapped, so every page holds real
        // data until keepPages() cuts it.
        LostMapping (const juce::File& f, int numPages) : file (f), size (pageSize() * (size_t) numPages)
        {
            juce::MemoryBlock bytes (size);
            // Filling from 1 upwards means no original page reads as 0, so a 0 from readPage() can
            // only come from a page swapped in by mapZeroPage().
            for (int i = 0; i < numPages; ++i)
                std::memset (static_cast<char*> (bytes.getData()) + (size_t) i * pageSize(), i + 1, pageSize());
            file.replaceWithData (bytes.getData(), bytes.getSize());

            auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
            // The mapping holds its own reference to the file, so it outlives the descriptor
            // closed on the next line.
            base = static_cast<const char*> (mmap (nullptr, size, PROT_READ, MAP_SHARED, fd, 0));
            ::close (fd);
        }

        // Unmaps the whole original range, which also releases any zero pages a handler has put
        // inside it.
        ~LostMapping()    { munmap (const_cast<char*> (base), size); }

        // The cut falls on a page boundary because the rest of a partly kept page would read as
        // zeros instead of faulting. With 4 pages and n = 1, page 0 stays readable and pages 1 to
        // 3 raise SIGBUS.
        void keepPages (int n)   { ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) ((size_t) n * pageSize())), 0); }

        // The volatile access forces a real load even where the caller throws the value away;
        // without it the compiler could drop the read and no fault would occur.
        char readPage (int i) const { return *static_cast<const volatile char*> (base + (size_t) i * pageSize()); }

        juce::File file;
        size_t size;
        const char* base = nullptr;
    };

    // The handler that was in force before the guard: it answers the lost page with a zero
    // page (as the application's crash reporter does) and counts its calls.
    std::atomic<int> chainedInfoCalls { 0 }, chainedPlainCalls { 0 };
    // A plain handler receives only the signal number, so a test stores the address it is about to
    // fault on here before reading it.
    std::atomic<const void*> plainFaultPage { nullptr };

    // Rounds the address down to its page, so with 4096-byte pages 0x5010 becomes 0x5000, and
    // MAP_FIXED replaces the lost page there. When the handler returns, the interrupted load runs
    // again and reads 0; without the new page it would fault again.
    inline void mapZeroPage (const void* address)
    {
        auto page = reinterpret_cast<std::uintptr_t> (address) & ~(std::uintptr_t) (pageSize() - 1);
        mmap (reinterpret_cast<void*> (page), pageSize(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    }

    inline void chainedInfoHandler (int, siginfo_t* info, void*)
    {
        ++chainedInfoCalls;
        mapZeroPage (info->si_addr);
    }

    inline void chainedPlainHandler (int)
    {
        ++chainedPlainCalls;
        mapZeroPage (plainFaultPage.load());
    }

    /** Puts a handler in force for SIGBUS, then the guard in front of it. */
    inline void installGuardInFrontOf (void (*info) (int, siginfo_t*, void*), void (*plain) (int))
    {
        struct sigaction before {};
        sigemptyset (&before.sa_mask);
        // SA_NODEFER leaves SIGBUS unblocked while the handler runs. SA_SIGINFO must agree with
        // the member filled in below, since it decides whether the handler is called with three
        // arguments or one.
        before.sa_flags = SA_NODEFER | (info != nullptr ? SA_SIGINFO : 0);
        if (info != nullptr)
            before.sa_sigaction = info;
        else
            before.sa_handler = plain;
        sigaction (SIGBUS, &before, nullptr);
        // Comes after sigaction so that the guard finds this handler already in force and has it
        // to pass unguarded faults on to.
        mrg::install();
    }

    // The steady clock does not jump when the system time is changed, so differences between two
    // calls are true waiting times.
    inline std::int64_t nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }
}

using namespace mapped_read_guard_tests;

class EngineMappedReadGuard : public engine_tests::BusErrorTest
{
protected:
    void SetUp() override
    {
        // The counters are globals that outlive a test, so they are cleared here for tests run one
        // after another in the same process.
        BusErrorTest::SetUp();
        chainedInfoCalls = 0;
        chainedPlainCalls = 0;
    }
};

TEST_F (EngineMappedReadGuard, LostPageEndsTheGuardedReadAndTheNextReadWorks)
{
    LostMapping m (home().getChildFile ("lost.bin"), 4);
    installGuardInFrontOf (chainedInfoHandler, nullptr);
    ASSERT_TRUE (mrg::isInstalled());
    m.keepPages (1);

    char seen = -1;
    bool finished = false;
    // The fault on page 2 leaves the lambda in the middle of its first statement, so neither
    // assignment takes place and run() reports false.
    EXPECT_FALSE (mrg::run ([&] { seen = m.readPage (2); finished = true; }));
    EXPECT_FALSE (finished) << "the read is abandoned at the fault";
    EXPECT_EQ (mrg::currentFrame(), nullptr) << "the frame before the read is current again";

    EXPECT_TRUE (mrg::run ([&] { seen = m.readPage (0); }));
    EXPECT_EQ (seen, 1) << "page 0 still holds the byte 1";
    // This also shows that the first jump out of the handler left SIGBUS deliverable: a fault
    // raised while the signal is blocked would kill the process.
    EXPECT_FALSE (mrg::run ([&] { seen = m.readPage (3); })) << "a second fault is caught as well";
    EXPECT_EQ (chainedInfoCalls.load(), 0) << "guarded faults never reach the chained handler";
}

TEST_F (EngineMappedReadGuard, NestedReadsRestoreTheOuterFrame)
{
    LostMapping m (home().getChildFile ("nested.bin"), 3);
    installGuardInFrontOf (chainedInfoHandler, nullptr);
    m.keepPages (1);

    // Both flags start at the value the test must see changed, so a lambda that did not run cannot
    // pass for a success.
    bool innerResult = true, outerFinished = false;
    mrg::JumpBuffer* outerFrame = nullptr;
    mrg::JumpBuffer* afterInner = nullptr;

    // The inner fault ends only the inner lambda. The outer one carries on after it, finds its own
    // frame current again and so returns true.
    EXPECT_TRUE (mrg::run ([&]
    {
        outerFrame = mrg::currentFrame();
        innerResult = mrg::run ([&] { (void) m.readPage (2); });
        afterInner = mrg::currentFrame();
        outerFinished = true;
    }));

    EXPECT_NE (outerFrame, nullptr);
    EXPECT_FALSE (innerResult);
    EXPECT_EQ (afterInner, outerFrame);
    EXPECT_TRUE (outerFinished);
    EXPECT_EQ (mrg::currentFrame(), nullptr);
}

TEST_F (EngineMappedReadGuard, FaultOutsideAGuardedReadReachesTheHandlerBefore)
{
    // Both kinds of earlier handler: with extended information and a plain one.
    for (bool withInfo : { true, false })
    {
        SCOPED_TRACE (withInfo ? "SA_SIGINFO handler" : "plain handler");
        // Both passes share one test body, so SetUp() does not clear the counts between them.
        chainedInfoCalls = 0;
        chainedPlainCalls = 0;

        LostMapping m (home().getChildFile (withInfo ? "info.bin" : "plain.bin"), 3);
        if (withInfo)
            installGuardInFrontOf (chainedInfoHandler, nullptr);
        else
            installGuardInFrontOf (nullptr, chainedPlainHandler);
        m.keepPages (1);
        // Set before the read below, because chainedPlainHandler looks the address up while the
        // fault is being handled.
        plainFaultPage = m.base + 2 * pageSize();

        EXPECT_EQ (m.readPage (2), 0) << "the earlier handler answered the page with zeros";
        EXPECT_EQ (chainedInfoCalls.load(), withInfo ? 1 : 0);
        EXPECT_EQ (chainedPlainCalls.load(), withInfo ? 0 : 1);
        EXPECT_TRUE (mrg::isInstalled()) << "passing a fault on leaves the guard in force";
    }
}

TEST_F (EngineMappedReadGuard, AnotherThreadsFaultIsNotSwallowedByThisThreadsFrame)
{
    LostMapping m (home().getChildFile ("threads.bin"), 4);
    installGuardInFrontOf (chainedInfoHandler, nullptr);
    m.keepPages (1);

    std::atomic<bool> insideGuard { false }, otherDone { false };
    bool otherGuardedResult = true;
    char otherUnguardedValue = -1;

    std::thread other ([&]
    {
        // Waits until the main thread is inside its guarded read, so both faults happen while that
        // thread's frame is active.
        while (! insideGuard.load())
            std::this_thread::yield();

        // The two reads use different lost pages: page 3 must fail through this thread's own
        // frame, while page 2 has no frame here and needs the chained handler, which accounts for
        // the single call counted at the end.
        otherGuardedResult = mrg::run ([&] { (void) m.readPage (3); });
        otherUnguardedValue = m.readPage (2);
        otherDone = true;
    });

    // This thread sits inside a guarded read of an intact page while the other one faults.
    bool finished = false;
    EXPECT_TRUE (mrg::run ([&]
    {
        insideGuard = true;
        while (! otherDone.load())
            std::this_thread::yield();
        finished = m.readPage (0) == 1;
    }));
    // The other thread's results are plain variables, so they are checked only after the join.
    other.join();

    EXPECT_TRUE (finished) << "this thread's read ran to its end";
    EXPECT_FALSE (otherGuardedResult) << "the other thread's own guarded read failed";
    EXPECT_EQ (otherUnguardedValue, 0) << "its unguarded read was answered by the handler before";
    EXPECT_EQ (chainedInfoCalls.load(), 1);
}

TEST_F (EngineMappedReadGuard, CrashReporterInFrontJumpsBackIntoTheGuardedRead)
{
    // A crash reporter that takes SIGBUS after the guard first offers the fault back to
    // the engine (jumpIfGuardedRead); only faults outside guarded reads stay its own.
    static std::atomic<int> reporterCalls { 0 };
    reporterCalls = 0;
    mrg::install();

    struct sigaction reporter {};
    sigemptyset (&reporter.sa_mask);
    reporter.sa_flags = SA_SIGINFO | SA_NODEFER;
    // Only a lambda without captures converts to a signal handler pointer, which is why the
    // counter it uses is static.
    reporter.sa_sigaction = [] (int, siginfo_t* info, void*)
    {
        // Does not return when the faulting thread is in a guarded read, so the count and the zero
        // page below happen only for other faults. Page 1 therefore leaves the count at 0 and page
        // 2 raises it to 1.
        mrg::jumpIfGuardedRead();
        ++reporterCalls;
        mapZeroPage (info->si_addr);
    };
    sigaction (SIGBUS, &reporter, nullptr);

    LostMapping m (home().getChildFile ("reporter.bin"), 3);
    m.keepPages (1);

    EXPECT_FALSE (mrg::run ([&] { (void) m.readPage (1); }));
    EXPECT_EQ (reporterCalls.load(), 0);
    EXPECT_EQ (m.readPage (2), 0);
    EXPECT_EQ (reporterCalls.load(), 1);
}

TEST_F (EngineMappedReadGuard, RefresherPutsTheGuardInFrontAgainWithinTheInterval)
{
    std::atomic<bool> stop { false };
    std::thread refresher ([&]
    {
        while (! stop.load())
        {
            // Called about every 20 ms with the current time; the check on tookMs below allows the
            // guard its whole interval plus 500 ms to return.
            mrg::keepInstalled (nowMs());
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    });

    // Gives back the time waited whether or not the guard appeared, so callers check isInstalled()
    // as well.
    auto waitForGuard = [] (int limitMs)
    {
        auto start = nowMs();
        while (! mrg::isInstalled() && nowMs() - start < limitMs)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return nowMs() - start;
    };

    waitForGuard (3000);
    ASSERT_TRUE (mrg::isInstalled());

    struct sigaction later {};
    sigemptyset (&later.sa_mask);
    later.sa_flags = SA_SIGINFO | SA_NODEFER;
    later.sa_sigaction = chainedInfoHandler;
    // Replaces the guard as the process's SIGBUS handler, the state the refresher has to notice
    // and undo.
    sigaction (SIGBUS, &later, nullptr);
    ASSERT_FALSE (mrg::isInstalled());

    auto tookMs = waitForGuard (4000);
    stop = true;
    refresher.join();

    EXPECT_TRUE (mrg::isInstalled());
    EXPECT_LE (tookMs, mrg::reinstallIntervalMs + 500) << "back in front within about the interval";

    LostMapping m (home().getChildFile ("later.bin"), 2);
    m.keepPages (1);
    EXPECT_EQ (m.readPage (1), 0);
    EXPECT_EQ (chainedInfoCalls.load(), 1) << "the later handler is chained behind the guard";
}

TEST_F (EngineMappedReadGuard, AnEngineKeepsTheGuardInForce)
{
    // Drops any guard left in force earlier. This test does not call install() itself, so a guard
    // seen later comes from the engine.
    signal (SIGBUS, SIG_DFL);
    ASSERT_FALSE (mrg::isInstalled());

    tracktion::engine::Engine engine ("QuorvelGuardRefresher");
    auto start = nowMs();
    while (! mrg::isInstalled() && nowMs() - start < 4000)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    EXPECT_TRUE (mrg::isInstalled());
    EXPECT_LE (nowMs() - start, mrg::reinstallIntervalMs + 500);
}

//==============================================================================
namespace mapped_read_guard_tests
{
    // Filled by the sigaction call in faultOutsideGuard() with the guard's own action. It sits at
    // namespace scope because a signal handler has no other way to be given it.
    struct sigaction cyclingBefore {};

    // A handler installed after the guard that passes every fault on to the guard.
    inline void cyclingHandler (int s, siginfo_t* info, void* context)
    {
        cyclingBefore.sa_sigaction (s, info, context);
    }

    // Runs in the death test's child process and is expected to die at the read.
    [[noreturn]] inline void faultOutsideGuard (const juce::File& f, bool withCycle)
    {
        if (withCycle)
        {
            mrg::install();
            struct sigaction cycling {};
            sigemptyset (&cycling.sa_mask);
            cycling.sa_flags = SA_SIGINFO | SA_NODEFER;
            cycling.sa_sigaction = cyclingHandler;
            // Saves the guard as the handler to call next. The second install() below then goes in
            // front of cyclingHandler, so a fault travels from the guard to cyclingHandler and
            // back to the guard.
            sigaction (SIGBUS, &cycling, &cyclingBefore);
        }
        else
        {
            signal (SIGBUS, SIG_DFL);
        }

        mrg::install();
        LostMapping m (f, 2);
        m.keepPages (1);
        (void) m.readPage (1);
        // Reached only if the read survives; the exit code 0 then fails the KilledBySignal check.
        _exit (0);
    }
}

TEST_F (EngineMappedReadGuard, WithNoHandlerBeforeAnUnguardedFaultEndsTheProcessByBusError)
{
    // This style runs the test program afresh for each child, so the child does not inherit the
    // parent's threads, and its handler changes stay out of the parent.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // A chain that leads back into the guard ends the same way, not in endless recursion.
    for (bool withCycle : { false, true })
        EXPECT_EXIT (faultOutsideGuard (home().getChildFile (withCycle ? "cycle.bin" : "default.bin"), withCycle),
                     ::testing::KilledBySignal (SIGBUS), "")
            << (withCycle ? "cycle" : "default");
}
