#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace dawcore
{
    /** The hold the user's hand and the recovery question put on the requests that change the
        project from outside (the brain's commands, its turns' ends, a chat app's tool): a
        request waits (at most `waitMs`) while the user's hand is on a control, and for as
        long as the "Recover unsaved work" question is up; a request that waited for an answer
        of Recover is refused, never run on the edit that is let go of. What shows the session
        sets the hand and the question; a session with no screen holds nothing unless its host
        says so. Any thread. */
    class UserHand
    {
    public:
        /** The longest a hand on a control holds a request. */
        static inline int waitMs = 6000;

        /** The user is in the middle of a gesture on a control. */
        std::atomic<bool> down { false };
        /** The recovery question is up for this session's project. */
        std::atomic<bool> recoveryAsking { false };
        /** The answer was Recover: the project opens again, so what waited is refused. */
        std::atomic<bool> recoveryReopening { false };
        /** How many requests wait for the recovery answer. */
        std::atomic<int> waitingOnRecovery { 0 };
        /** How many requests wait now, for the hand or the answer. */
        std::atomic<int> waiting { 0 };

        /** Off the message thread, waits while the hand is down (at most waitMs) and while the
            recovery question is up, or until `shouldEnd` says so (none: until the calling
            thread is asked to end); false when the answer was Recover (the request is to be
            refused). On the message thread it holds nothing and answers true. */
        bool wait (const std::function<bool()>& shouldEnd = {});
        /** After an answer of Recover: waits (at most the time) until the requests that waited
            for it have gone on; true when none is left. */
        bool settleWaitingOnRecovery (int timeoutMs);

        /** The refusal a brain request that waited for an answer of Recover gets. */
        static juce::String reopenedRefusal (const juce::String& key);
    };
}
