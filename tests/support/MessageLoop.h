#pragma once

#include <functional>

namespace qtest
{
    /** Runs the message loop of the calling (message) thread until the predicate holds
        or the time runs out; answers whether the predicate held. */
    bool pumpUntil (const std::function<bool()>& predicate, int timeoutMs);

    /** Runs the message loop for the given time. */
    void pumpFor (int milliseconds);

    /** Posts a function to the message thread and runs the loop until it has run
        (bounded); answers whether it ran in time. */
    bool runOnMessageThread (std::function<void()> fn, int timeoutMs = 5000);
}
