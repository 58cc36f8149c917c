#pragma once

#include <functional>

namespace qtest
{
    /** Runs the message loop of the calling (message) thread until the predicate holds
        or the time runs out; answers whether the predicate held. */
    bool pumpUntil (const std::function<bool()>& predicate, int timeoutMs);

    /** Checks the predicate every few milliseconds, without running the message loop,
        until it holds or the time runs out; answers whether it held. For waits on other
        threads and processes. */
    bool sleepUntil (const std::function<bool()>& predicate, int timeoutMs);

    /** Runs the message loop for the given time. */
    void pumpFor (int milliseconds);

    /** Posts a function to the message thread and runs the loop until it has run
        (bounded); answers whether it ran in time. */
    bool runOnMessageThread (std::function<void()> fn, int timeoutMs = 5000);
}
