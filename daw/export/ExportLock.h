#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace dawexport
{
    /** The message-manager lock taken on behalf of the calling thread: a pending exit
        request of that thread makes the attempt fail, which means the window is closing. */
    class WorkerLock
    {
    public:
        WorkerLock() : lock (juce::Thread::getCurrentThread()), since (juce::Time::getMillisecondCounterHiRes()) {}

        ~WorkerLock()
        {
            if (! held())
                return;

            // The longest hold, for the export benchmark's figure of the message thread's stall.
            const auto ms = juce::Time::getMillisecondCounterHiRes() - since;
            auto& longest = longestHoldMs();
            for (auto seen = longest.load(); ms > seen && ! longest.compare_exchange_weak (seen, ms);)
            {
            }
        }

        bool held() const       { return lock.lockWasGained(); }

        static std::atomic<double>& longestHoldMs()
        {
            static std::atomic<double> longest { 0.0 };
            return longest;
        }

    private:
        juce::MessageManagerLock lock;
        double since;
        JUCE_DECLARE_NON_COPYABLE (WorkerLock)
    };

    /** The name, or the name + " 2", " 3" … that no earlier name of the list has (ignoring
        case); the answer is added to the list. */
    juce::String uniqueNameAmong (const juce::String& name, juce::StringArray& used);

    /** A file name for a track or part: the legal form trimmed, or the fallback. */
    juce::String legalNameOr (const juce::String& name, const juce::String& fallback);
}
