#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>

namespace dawcore
{
    /** What the session keeps of its link to the brain: whether it is up, its key, the stems
        it holds, the stored snapshot and the timer's counts towards the readout and the
        co-edit flush. The flags are read from any thread; the snapshot under snapshotLock;
        the rest is the message thread's. */
    struct BrainLinkState
    {
        static inline int coeditCap = 2000;
        static inline int helloLimitMs = 180000, recoverInflightLimitMs = 15000;

        std::atomic<bool> brainUp { false }, editStateOwed { false };
        std::atomic<bool> spendIsEstimate { false }, apiKeySet { false }, apiKeyNeeded { true };
        /** The service refused the key in use during a turn (until another key is set). */
        std::atomic<bool> apiKeyRefused { false };
        bool hadBrain = false;
        /** The tracks were made from the folder's audio as the project opened: the next
            greeting says so ("stems_from_folder"), once. */
        std::atomic<bool> stemsFromFolder { false };
        juce::String apiKeySource { "none" }, apiKeyNote;
        juce::StringArray duckHitsFor;
        /** Stem names the brain holds (kept by the registration errands). */
        juce::StringArray brainStemNames;
        /** The brain's plan reported which stems it holds (brainStemNames is its answer). */
        bool stemFactsReported = false;
        /** What each stem was last registered as (its file and its clip's start), from the
            moment it was queued until the brain refused it: a stem the brain already holds
            as it is now is not registered again (message thread). */
        std::map<juce::String, juce::String> registeredStems;
        juce::CriticalSection snapshotLock;
        /** The last edit snapshot built (guarded by snapshotLock). */
        juce::var storedEditSnapshot;
        /** The counter every snapshot build draws its "seq" from (message thread); it only
            grows. */
        int snapshotSeq = 0;
        /** Session-timer counts: ticks towards the automatic readout (-1 once started) and
            towards the co-edit flush errand. */
        int autoReadoutTicks = 0, coeditFlushTicks = 0;
        static inline int autoReadoutAfterTicks = 30, coeditFlushAfterTicks = 45;
    };
}
