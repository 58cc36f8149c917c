// The hold on the brain's requests while the user's hand is on a control or the recovery
// question is up.
#include "daw/core/brain/RequestHold.h"

#include "daw/core/Session.h"

namespace dawcore::requesthold
{
bool wait (Session& session)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return true;

    auto& hold = session.requestHold();
    auto& thread = session.errands().thread();
    const auto started = juce::Time::getMillisecondCounter();
    const auto handHolds = [&]
    {
        return hold.handDown.load() && juce::Time::getMillisecondCounter() - started < (juce::uint32) RequestHold::handWaitMs;
    };

    // A drag holds a request a while; the recovery question holds it until it is answered.
    const bool waitedOnRecovery = hold.recoveryAsking.load();

    if (waitedOnRecovery)
        ++hold.waitingOnRecovery;

    while (! thread.threadShouldExit() && (hold.recoveryAsking.load() || handHolds()))
        juce::Thread::sleep (10);

    const bool goOn = ! hold.recoveryReopening.load();

    if (waitedOnRecovery)
        --hold.waitingOnRecovery;

    return goOn;
}

bool settle (Session& session, int timeoutMs)
{
    auto& hold = session.requestHold();
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, timeoutMs);

    while (hold.waitingOnRecovery.load() > 0 && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (1);

    return hold.waitingOnRecovery.load() == 0;
}
}
