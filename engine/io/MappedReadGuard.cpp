#include "MappedReadGuard.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <pthread.h>

namespace tracktion::engine::mapped_read_guard_detail
{
    using mapped_read_guard::JumpBuffer;

    // Initial-exec TLS: reading these in a signal handler is a plain load relative to the
    // thread pointer, with no lazy allocation behind it.
    thread_local JumpBuffer* frameOfThread __attribute__ ((tls_model ("initial-exec"))) = nullptr;

    // While this thread hands an unguarded fault on to the chained handler: the fault's
    // address and the handler's stack position, so that a chained handler that itself
    // chained the guard (it was installed after us) cannot bounce the fault back forever.
    thread_local const void* passingOnAddress __attribute__ ((tls_model ("initial-exec"))) = nullptr;
    thread_local std::uintptr_t passingOnStack __attribute__ ((tls_model ("initial-exec"))) = 0;

    // The chained action is written to the slot the handler is not reading, then published.
    struct sigaction chainedActions[2];
    std::atomic<int> chainedSlot { -1 };
    std::mutex installLock;

    constexpr std::int64_t neverInstalled = std::numeric_limits<std::int64_t>::min();
    std::atomic<std::int64_t> lastInstallMs { neverInstalled };

    static void restoreDefaultAction (int signal) noexcept
    {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset (&action.sa_mask);
        sigaction (signal, &action, nullptr);
    }

    // A handler that jumps to us may have run with SIGBUS blocked (installed without
    // SA_NODEFER); the jump does not restore the mask, and a later bus error while it is
    // blocked would kill the process outright.
    static void unblockBusError() noexcept
    {
        sigset_t set;
        sigemptyset (&set);
        sigaddset (&set, SIGBUS);
        pthread_sigmask (SIG_UNBLOCK, &set, nullptr);
    }

    static bool isGuardAction (const struct sigaction& action) noexcept
    {
        return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == mapped_read_guard::onBusError;
    }

    static void passOn (const struct sigaction& action, int signal, siginfo_t* info, void* context)
    {
        if ((action.sa_flags & SA_SIGINFO) != 0)
        {
            if (action.sa_sigaction != nullptr)
                return action.sa_sigaction (signal, info, context);
        }
        else if (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN && action.sa_handler != nullptr)
        {
            return action.sa_handler (signal);
        }

        // Default action back; returning repeats the fault, which then ends the process.
        restoreDefaultAction (signal);
    }
}

namespace tracktion::engine::mapped_read_guard
{
using namespace mapped_read_guard_detail;

JumpBuffer* currentFrame() noexcept
{
    return frameOfThread;
}

void setCurrentFrame (JumpBuffer* frame) noexcept
{
    std::atomic_signal_fence (std::memory_order_seq_cst);
    frameOfThread = frame;
    std::atomic_signal_fence (std::memory_order_seq_cst);
}

void onBusError (int signal, siginfo_t* info, void* context)
{
    if (auto* frame = frameOfThread)
        siglongjmp (*frame, 1);

    const char here = 0;
    const auto stackHere = reinterpret_cast<std::uintptr_t> (&here);
    const void* address = info != nullptr ? info->si_addr : nullptr;

    if (passingOnStack != 0 && stackHere < passingOnStack && address == passingOnAddress)
    {
        // The chained handler handed this very fault back: the chain is a cycle.
        restoreDefaultAction (signal);
        return;
    }

    const int slot = chainedSlot.load();

    if (slot < 0)
    {
        restoreDefaultAction (signal);
        return;
    }

    const auto savedAddress = passingOnAddress;
    const auto savedStack = passingOnStack;
    passingOnAddress = address;
    passingOnStack = stackHere;
    passOn (chainedActions[slot], signal, info, context);
    passingOnAddress = savedAddress;
    passingOnStack = savedStack;
}

void install()
{
    const std::lock_guard<std::mutex> lock (installLock);

    struct sigaction current {};

    if (sigaction (SIGBUS, nullptr, &current) != 0 || isGuardAction (current))
        return;

    const int slot = chainedSlot.load() == 0 ? 1 : 0;
    chainedActions[slot] = current;
    chainedSlot.store (slot);

    struct sigaction guard {};
    guard.sa_sigaction = onBusError;
    guard.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset (&guard.sa_mask);
    sigaction (SIGBUS, &guard, nullptr);
}

bool chainedActionOf (const struct sigaction& action, struct sigaction& chained) noexcept
{
    if (! isGuardAction (action))
        return false;

    const int slot = chainedSlot.load();

    if (slot < 0)
    {
        chained = {};
        chained.sa_handler = SIG_DFL;
        sigemptyset (&chained.sa_mask);
        return true;
    }

    chained = chainedActions[slot];
    return true;
}

bool isInstalled() noexcept
{
    struct sigaction current {};
    return sigaction (SIGBUS, nullptr, &current) == 0 && isGuardAction (current);
}

bool keepInstalled (std::int64_t nowMs)
{
    auto last = lastInstallMs.load();

    if (last != neverInstalled && nowMs - last <= reinstallIntervalMs)
        return false;

    if (! lastInstallMs.compare_exchange_strong (last, nowMs))
        return false;

    install();
    return true;
}

void jumpIfGuardedRead() noexcept
{
    if (auto* frame = frameOfThread)
        siglongjmp (*frame, 1);
}

Refresher::Refresher() : juce::Thread ("Guarded read refresher")
{
    startThread (juce::Thread::Priority::low);
}

Refresher::~Refresher()
{
    stopThread (2000);
}

void Refresher::run()
{
    while (! threadShouldExit())
    {
        keepInstalled ((std::int64_t) juce::Time::getMillisecondCounterHiRes());
        wait (250);
    }
}

bool runCallback (void (*read) (void*), void* context) noexcept
{
    JumpBuffer* const previous = frameOfThread;
    JumpBuffer frame;

    if (sigsetjmp (frame, 0) != 0)
    {
        setCurrentFrame (previous);
        unblockBusError();
        return false;
    }

    setCurrentFrame (&frame);
    read (context);
    setCurrentFrame (previous);
    return true;
}

} // namespace tracktion::engine::mapped_read_guard
