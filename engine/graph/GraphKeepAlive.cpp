#include "GraphKeepAlive.h"

#include "../model/Edit.h"
#include "../model/MessageThreadReleases.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>

namespace tracktion::engine
{

GraphKeepAlive::~GraphKeepAlive()
{
    if (held == nullptr || juce::MessageManager::existsAndIsCurrentThread())
        return;

    // Off the message thread everything held moves, untouched, to the edit, and a call on
    // the message thread lets go of it (or the edit, when it goes first). Counting the
    // references here first would not do: an undo or a delete there may let go of the
    // edit's own between the count and the release. With no message loop left they go here.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        const auto& releases = edit.getMessageThreadReleases();
        releases->add (std::shared_ptr<Held> (held.release()));
        juce::MessageManager::callAsync ([weak = std::weak_ptr<MessageThreadReleases> (releases)]
        {
            if (auto r = weak.lock())
                r->releaseAll();
        });
    }
}

void GraphKeepAlive::hold (Track* t)
{
    // Compared through get(): clang finds the pointer's == and its reversed form equally good.
    if (t != nullptr && std::none_of (held->tracks.begin(), held->tracks.end(), [t] (const auto& h) { return h.get() == t; }))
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
