#pragma once

#include <atomic>

namespace dawcore
{
    class Session;

    /** What holds the brain's requests and the ends of its turns off the message thread: the
        user's hand on a control (a while), and the "Recover unsaved work" question until it is
        answered; a Recover opens the project again, and what waited for it is refused rather
        than run on the edit let go of. Set by whatever shows the session (its pointer, the
        recovery question); any thread. */
    struct RequestHold
    {
        /** How long the user's hand on a control holds a request at the most. */
        static inline int handWaitMs = 6000;

        /** The user is in the middle of a gesture on a control. */
        std::atomic<bool> handDown { false };
        /** The recovery question is up for this session's project. */
        std::atomic<bool> recoveryAsking { false };
        /** The answer was Recover: the project opens again. */
        std::atomic<bool> recoveryReopening { false };
        /** How many requests wait for the recovery answer. */
        std::atomic<int> waitingOnRecovery { 0 };
    };

    /** The hold's waits (daw/core/brain/RequestHold.cpp). */
    namespace requesthold
    {
        /** Off the message thread, waits while the user's hand is down (`handWaitMs` at the
            most) or the recovery question is up (until it is answered, counted in
            `waitingOnRecovery`), or until the errand thread is asked to stop; false when the
            project is being opened again with its recovered work. True at once on the
            message thread. */
        bool wait (Session&);

        /** Waits until no request waits for the recovery answer, `timeoutMs` at the most; true
            when none does. */
        bool settle (Session&, int timeoutMs);
    }
}
