#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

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
        (SessionHost::runErrand, on the errand thread; the session window knows none); else the
        session runs it itself: the brain brought up and greeted, the waiting co-edits and the
        stored snapshot sent, and then the errand's own work (runOwnWork: the readout,
        daw/core/brain/Readout.h; another project's look and imports,
        daw/core/project/ProjectImport.h; the clip analyses and the stem split,
        daw/core/brain/ClipAnalysis.h, Separation.h; the assistant's turns and the undo of a
        run, daw/core/brain/Turns.h; a reference's profile and a transposition,
        daw/core/brain/ReferenceErrands.h; the stems' registration,
        daw/core/brain/RegisterErrand.h; "flush_coedits" has none), the host told of its end
        (SessionHost::errandEnded). A name no errand has runs as the assistant's turn "run". A
        session no window holds starts the stem's errand waiting once an errand ends
        (daw/core/brain/RegisterErrand.h, `startWaiting`), else the next clip analysis waiting,
        else the routing queued behind a turn ("routing_job"). */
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
        /** Set while the errand thread reads the asides' answers after an errand
            (chatsend::drainAsides): a switch of the edit gives that a moment to end. Any
            thread. */
        std::atomic<bool>& drainingAsides() noexcept            { return drainingAsidesFlag; }
        /** Asks a running errand to stop, its brain waits to give up, and waits for it up to
            `joinMs` (below 0: as long as it takes); true once no errand runs. */
        bool stop (int joinMs);

        /** The errand that runs or ran last (the errand thread reads it as it starts). */
        juce::String current;

        /** The session's own errand: brings the brain up, greets it when a hello is owed and
            hands it what the host holds for it, the waiting co-edits and the stored snapshot,
            then does the errand's work (a name no errand has: the turn "run"); false when the
            brain could not be brought up. The errand thread. */
        bool runOwn (const juce::String& name);
        /** The own errand's work once the brain is up and has heard what it missed ("readout":
            the brain's readout and observations; "flush_coedits" has none). The errand thread. */
        void runOwnWork (const juce::String& name);
        /** The errands the session runs with no host's help. */
        static bool isOwn (const juce::String& name);

        /** What every errand does first once the brain is up: the brain greeted when a hello
            is owed (a scratch folder became a project), then told what it missed: the track
            renames, the user's co-edits and the stored snapshot. The errand thread. */
        void catchUp();
        /** Tells the brain the track renames waiting ("rename_stem", each within `limitMs`):
            one not heard while the brain is unreachable or busy goes back first for a later
            pass; one it could not follow is said on the status line. The thread allowed to
            wait. */
        void drainPendingRenames (int limitMs);

        //==============================================================================
        // What the errands' launcher asks of an errand by its name
        /** The errand changes nothing of the project: a scratch folder stays one. */
        static bool leavesFolderAlone (const juce::String& name);
        /** The errand only talks to the brain: the edit may be copied and rendered meanwhile. */
        static bool isBrainOnly (const juce::String& name);
        /** The errand is one of the assistant's turns. */
        static bool isAgentTurn (const juce::String& name);
        /** What a refusal says the errand is still doing ("something is still finishing"
            for one with no words of its own). */
        static juce::String words (const juce::String& name);

    private:
        Session& session;
        std::atomic<bool> drainingAsidesFlag { false };

        /** Starts the stem's errand waiting (on a brain that is up, unless the errand that
            ended, `ended`, was a stem's), else the clip analysis that waits, else the routing
            job queued behind a turn, once no errand runs (tried again every 5 ms, `triesLeft`
            times, while the ended errand's thread is still on its way out). */
        static void startNextAnalysis (juce::WeakReference<Session>, int triesLeft, const juce::String& ended);
        ErrandThread errandThread;

        void runCurrent();

        JUCE_DECLARE_NON_COPYABLE (Errands)
    };
}
