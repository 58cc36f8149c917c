#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace dawcore
{
    class Session;

    /** The errand thread "daw-agent-run": started anew for each errand, it runs one errand and
        ends. `wake` is signalled when the thread is asked to stop, for an errand that waits on it. */
    class ErrandThread : public juce::Thread
    {
    public:
        explicit ErrandThread (std::function<void()> body);
        void run() override;
        juce::WaitableEvent wake;

    private:
        std::function<void()> body;
    };

    /** A session's errands: the work that talks to the brain off the message thread, one at a
        time, on the session's errand thread. The host runs an errand it knows
        (SessionHost::runErrand, on the errand thread: the session window's dispatcher); else the
        session runs it itself: the brain brought up and greeted, the waiting co-edits and the
        stored snapshot sent, and then the errand's own work ("flush_coedits" has none). An
        errand the session cannot run on its own ends there. */
    class Errands
    {
    public:
        explicit Errands (Session&);
        /** Stops a running errand first (its waits on the brain give up). */
        ~Errands();

        /** Starts the named errand; false, changing nothing, while one runs. Message thread. */
        bool start (const juce::String& name);
        /** An errand runs. */
        bool isRunning() const                                  { return errandThread.isThreadRunning(); }
        /** The errand thread. */
        ErrandThread& thread() noexcept                         { return errandThread; }
        /** Asks a running errand to stop, its brain waits to give up, and waits for it up to
            `joinMs` (below 0: as long as it takes); true once no errand runs. */
        bool stop (int joinMs);

        /** The errand that runs or ran last (the errand thread reads it as it starts). */
        juce::String current;

        /** The session's own errand: brings the brain up, greets it when a hello is owed and
            hands it the waiting co-edits and the stored snapshot; false when the brain could
            not be brought up or the session knows no such errand. The errand thread. */
        bool runOwn (const juce::String& name);
        /** The work of the session's own errand alone, after what runOwn does first ("readout":
            the brain's readout and observations); a host that brings the brain up its own way
            runs it after that. The errand thread. */
        void runOwnWork (const juce::String& name);
        /** The errands the session runs with no host's help. */
        static bool isOwn (const juce::String& name);

    private:
        Session& session;
        ErrandThread errandThread;

        void runCurrent();

        JUCE_DECLARE_NON_COPYABLE (Errands)
    };
}
