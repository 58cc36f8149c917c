#include "GraphKeepAlive.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace tracktion::engine
{

GraphKeepAlive::~GraphKeepAlive()
{
    if (held == nullptr || juce::MessageManager::existsAndIsCurrentThread())
        return;

    // Off the message thread, while the edit still holds every one of them, letting go here
    // only counts down. An object only the graph still holds moves into a call the message
    // thread runs and deletes, so the last reference goes there. With no message loop left
    // they go here.
    const auto onlyHere = [] (auto& objects)
    {
        return std::any_of (objects.begin(), objects.end(), [] (auto& o) { return o->getReferenceCount() == 1; });
    };

    if ((onlyHere (held->tracks) || onlyHere (held->plugins) || onlyHere (held->racks))
        && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        std::shared_ptr<Held> handed (held.release());
        juce::MessageManager::callAsync ([h = std::move (handed)] {});
    }
}

void GraphKeepAlive::hold (Track* t)
{
    if (t != nullptr && std::find (held->tracks.begin(), held->tracks.end(), t) == held->tracks.end())
        held->tracks.emplace_back (t);
}

void GraphKeepAlive::hold (Plugin* p)
{
    if (p != nullptr)
        held->plugins.addIfNotAlreadyThere (p);
}

void GraphKeepAlive::hold (RackType* r)
{
    if (r != nullptr)
        held->racks.addIfNotAlreadyThere (r);
}

int GraphKeepAlive::getNumHeld() const noexcept
{
    return held == nullptr ? 0 : (int) held->tracks.size() + held->plugins.size() + held->racks.size();
}

} // namespace tracktion::engine
