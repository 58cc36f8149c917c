#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>

namespace soundfactory { class Factory; }

namespace dawcore
{
    /** The sound commands a host renders in the background, by ticket: the factory's job of
        each, the agent requests waiting for one and the function that answers each, and the
        factory they render on, made by the first render (daw/core/SoundTickets.cpp). The
        session keeps them, so that whatever shows it answers a render's end from here.
        Message thread. */
    struct SoundTickets
    {
        SoundTickets();
        ~SoundTickets();

        /** The sound factory's job by ticket. */
        std::map<int, int> jobs;
        /** The agent requests waiting for a render: request number to ticket. */
        std::map<int, int> requests;
        /** What answers the request waiting for a ticket. */
        std::map<int, std::function<void (const juce::var&)>> waiters;
        /** The number of the last ticket. */
        int last = 0;
        /** The factory the renders run on; null until the first. */
        std::unique_ptr<soundfactory::Factory> factory;

        /** A new ticket. */
        int next() noexcept    { return ++last; }
        /** The factory, made on first use. */
        soundfactory::Factory& factoryForRenders();

        /** The ticket leaves the job table and every request waiting for it; answers the
            waiter taken out for it: none when no request waits, one that does nothing when
            the waiter was stored empty (it still counts as waiting). */
        std::function<void (const juce::var&)> take (int ticket);

        /** The request no longer waits: its ticket leaves the tables and the factory forgets
            its job; false when the request waited for no render. */
        bool forgetRequest (int requestNumber);

        /** Every ticket and the factory go. */
        void clear();

        JUCE_DECLARE_NON_COPYABLE (SoundTickets)
    };
}
