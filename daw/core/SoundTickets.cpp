// The sound commands' tickets as the session keeps them: which factory job each is, which
// agent request waits for it and what answers that request.
#include "daw/core/SoundTickets.h"
#include "daw/content/SoundFactory.h"

namespace dawcore
{
SoundTickets::SoundTickets() = default;
SoundTickets::~SoundTickets() = default;

soundfactory::Factory& SoundTickets::factoryForRenders()
{
    if (factory == nullptr)
        factory = std::make_unique<soundfactory::Factory>();

    return *factory;
}

std::function<void (const juce::var&)> SoundTickets::take (int ticket)
{
    jobs.erase (ticket);

    for (auto it = requests.begin(); it != requests.end();)
        it = it->second == ticket ? requests.erase (it) : std::next (it);

    std::function<void (const juce::var&)> answer;

    if (const auto waiter = waiters.find (ticket); waiter != waiters.end())
    {
        answer = std::move (waiter->second);
        waiters.erase (waiter);

        if (answer == nullptr)
            answer = [] (const juce::var&) {};
    }

    return answer;
}

bool SoundTickets::forgetRequest (int requestNumber)
{
    const auto request = requests.find (requestNumber);

    if (request == requests.end())
        return false;

    // Its waiter goes uncalled, and the factory forgets the job (its files go, no completion runs).
    const int ticket = request->second;
    requests.erase (request);
    waiters.erase (ticket);

    if (const auto job = jobs.find (ticket); job != jobs.end())
    {
        if (factory != nullptr)
            factory->forget (job->second);

        jobs.erase (job);
    }

    return true;
}

void SoundTickets::clear()
{
    jobs.clear();
    requests.clear();
    waiters.clear();
    factory.reset();
}
}
