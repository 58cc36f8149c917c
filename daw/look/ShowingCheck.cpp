/*
 * Climbs the component's parents first and asks about the window last. A hidden component or
 * parent ends the climb early, so the costlier minimised question is reached by a fully visible
 * chain that has a window. The answers sit in a four-entry static table shared by all callers.
 */
#include "daw/look/ShowingCheck.h"

#include <array>

namespace dawui
{
    namespace showing_check_detail
    {
        constexpr juce::uint32 keptMs = 250;

        struct Kept
        {
            const juce::ComponentPeer* peer = nullptr;
            juce::uint32 askedAt = 0;
            bool minimised = false;
        };

        /** Whether the window is minimised, from the answer kept for it while it is fresh. */
        bool minimised (juce::ComponentPeer& peer)
        {
            static std::array<Kept, 4> kept;
            static size_t nextSlot = 0;
            const auto now = juce::Time::getMillisecondCounter();

            // Unsigned subtraction keeps the age right when the millisecond counter wraps round.
            // Kept pointers are compared, not followed.
            for (auto& k : kept)
                if (k.peer == &peer && now - k.askedAt < keptMs)
                    return k.minimised;

            auto* slot = &kept[nextSlot];

            // A stale entry of this window is refreshed in place, so no window fills two slots.
            for (auto& k : kept)
                if (k.peer == &peer)
                    slot = &k;

            if (slot == &kept[nextSlot])
                nextSlot = (nextSlot + 1) % kept.size();

            *slot = { &peer, now, peer.isMinimised() };
            return slot->minimised;
        }
    }

    bool isShowingOnDesktop (const juce::Component& component)
    {
        const juce::Component* top = &component;

        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        {
            if (! c->isVisible())
                return false;

            top = c;
        }

        auto* peer = top->getPeer();
        return peer != nullptr && ! showing_check_detail::minimised (*peer);
    }
}
