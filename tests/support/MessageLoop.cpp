/*
 * Waits for conditions with a time limit, either by running the message loop in slices of about 5
 * ms between checks or by sleeping between them.
 */
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace qtest
{

bool pumpUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        if (predicate())
            return true;

        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return predicate();

        mm->runDispatchLoopUntil (5);
    }
}

void pumpFor (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}

bool runOnMessageThread (std::function<void()> fn, int timeoutMs)
{
    // Shared with the posted function, which can still run after a timeout has been answered with
    // false. Whatever `fn` captures by reference therefore has to live on until the loop has run
    // it.
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([fn = std::move (fn), done]
    {
        fn();
        done->store (true);
    });
    return pumpUntil ([done] { return done->load(); }, timeoutMs);
}

bool sleepUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

} // namespace qtest
