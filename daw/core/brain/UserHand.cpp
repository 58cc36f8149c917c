// The hold of the user's hand and the recovery question on the requests from outside.
#include "daw/core/brain/UserHand.h"

#include <juce_events/juce_events.h>

namespace dawcore
{
bool UserHand::wait (const std::function<bool()>& shouldEnd)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return true;

    const auto started = juce::Time::getMillisecondCounter();
    const auto handHolds = [&]
    {
        return down.load() && juce::Time::getMillisecondCounter() - started < (juce::uint32) waitMs;
    };

    // A drag holds a request a while; the recovery question holds it until it is answered.
    const bool waitedOnRecovery = recoveryAsking.load();
    if (waitedOnRecovery)
        ++waitingOnRecovery;

    const auto ends = [&] { return shouldEnd != nullptr ? shouldEnd() : juce::Thread::currentThreadShouldExit(); };

    ++waiting;

    while (! ends() && (recoveryAsking.load() || handHolds()))
        juce::Thread::sleep (10);

    --waiting;

    const bool goOn = ! recoveryReopening.load();

    if (waitedOnRecovery)
        --waitingOnRecovery;

    return goOn;
}

bool UserHand::settleWaitingOnRecovery (int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, timeoutMs);

    while (waitingOnRecovery.load() > 0 && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (1);

    return waitingOnRecovery.load() == 0;
}

juce::String UserHand::reopenedRefusal (const juce::String& key)
{
    return juce::String::fromUTF8 ("the project was opened again with its unsaved work recovered while this request "
                                   "waited \xe2\x80\x94 nothing was done; send ") + key + " again";
}
}
