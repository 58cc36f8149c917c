#pragma once

#include <juce_core/juce_core.h>

#include <csetjmp>
#include <cstdint>
#include <signal.h>
#include <type_traits>

/** Guarded reads of memory-mapped files.

    When the volume holding a mapped audio file goes away (or the file is cut short), the
    next access to a lost page raises SIGBUS. Every engine read of mapped memory runs in a
    guarded-read frame: the SIGBUS handler jumps back into the innermost frame of the
    faulting thread, the read reports failure and its caller answers silence. A bus error
    on a thread that is not inside a guarded read goes on to the handler that was in force
    before the guard (the application's crash reporter, or the default action).

    Only the frame of the calling thread is consulted, so audio, cache and message threads
    never see each other's frames. The read inside a frame must not take locks or own
    objects whose clean-up would be skipped by the jump. */
namespace tracktion::engine::mapped_read_guard
{
    using JumpBuffer = sigjmp_buf;

    /** The jump buffer of the innermost guarded read on the calling thread, or null.
        Async-signal-safe: one thread-local read. */
    JumpBuffer* currentFrame() noexcept;

    /** Sets the calling thread's current frame. */
    void setCurrentFrame (JumpBuffer*) noexcept;

    /** The guard's SIGBUS handler: jumps into the faulting thread's frame when it has one,
        else hands the signal to the action that was in force before the guard. */
    void onBusError (int signal, siginfo_t* info, void* context);

    /** Installs onBusError for SIGBUS unless it is already in force; the action it
        replaces becomes the chained action. */
    void install();

    /** When the action is the guard's handler, gives the action the guard chains to and
        answers true; for another SIGBUS handler that must not chain back to the guard. */
    bool chainedActionOf (const struct sigaction& action, struct sigaction& chained) noexcept;

    /** True when the SIGBUS action in force now is the guard's handler. */
    bool isInstalled() noexcept;

    /** Interval after which keepInstalled installs the handler again. */
    inline constexpr std::int64_t reinstallIntervalMs = 2000;

    /** For the audio-file cache's refresher thread, called on each of its passes with a
        monotonic time in milliseconds: installs on the first call of the process and again
        whenever more than reinstallIntervalMs have passed, so that a SIGBUS handler that
        someone installs later ends up chained behind the guard rather than in front of it.
        Answers whether it installed this time. */
    bool keepInstalled (std::int64_t nowMs);

    /** For a crash reporter's own SIGBUS handler: when the calling thread is inside a
        guarded read, jumps into it (does not return); otherwise does nothing. */
    void jumpIfGuardedRead() noexcept;

    /** Runs read(context) inside a guarded-read frame. True when it ran to its end, false
        when a bus error ended it; either way the thread's previous frame is current again. */
    bool runCallback (void (*read) (void*), void* context) noexcept;

    /** The background pass that keeps the guard's handler in force: a thread that calls
        keepInstalled a few times a second from its construction until its destruction.
        Each engine owns one, beside its audio-file cache. */
    class Refresher : private juce::Thread
    {
    public:
        Refresher();
        ~Refresher() override;

    private:
        void run() override;

        JUCE_DECLARE_NON_COPYABLE (Refresher)
    };

    /** Runs a callable inside a guarded-read frame; see runCallback. */
    template <typename Read>
    bool run (Read&& read) noexcept
    {
        using ReadType = std::remove_reference_t<Read>;
        return runCallback ([] (void* c) { (*static_cast<ReadType*> (c))(); },
                            const_cast<void*> (static_cast<const void*> (&read)));
    }
}
