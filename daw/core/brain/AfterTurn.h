#pragma once

#include <juce_core/juce_core.h>

namespace dawcmd { class Call; }

namespace dawcore
{
    class Session;

    /** The commands put off while the errand thread runs (ErrandQueues::afterTurnJobs): one
        the assistant asked for inside its turn waits for the turn's end, and the user's open
        of an edit behind a running errand waits for that errand; the session's tick runs the
        first once the errand thread has been idle for three ticks (daw/core/brain/AfterTurn.cpp).
        Message thread. */
    namespace afterturn
    {
        /** Puts the command on the queue (unless the same id with the same arguments waits
            there already), says "<key> — runs when this turn ends" and answers the after-turn
            reply. */
        juce::var queue (Session&, const dawcmd::Call&);

        /** While an errand runs: the command queued for the turn's end inside an agent turn,
            else refused as busy; void when the errand thread is idle. */
        juce::var errandWait (Session&, const dawcmd::Call&);

        /** A command that waits for the errand (an open): inside an agent turn whose errand
            runs it waits for the turn's end (`queue`); otherwise a waiting one of the same id
            is dropped (a later open replaces it) and, behind a running errand that is no turn
            and when it `waits`, it is queued as the user's own with the reply "<what> in a
            moment: <errand> — <until>". Void when it may run now. */
        juce::var waitForErrand (Session&, const dawcmd::Call&, bool waits, const juce::String& what, const juce::String& until);

        /** One tick of the session's clock (`tickSpan` thirtieths of a second): the idle
            ticks count while no errand runs, no agent turn is busy and no render holds the
            edit (Session::rendering); the first job runs on the third of them. */
        void tick (Session&, int tickSpan);

        /** Runs the first waiting job: a project switch the engineer asked for hands over
            the engineer's last reply (ProjectImportState::pendingHandOver) while it runs; a
            job that fails says whose it was on the host's error line (SessionHost::errorLine).
            Nothing when none waits. */
        void runNext (Session&);
    }
}
