#pragma once

// The registrations a headless session queued for the brain (its register errand's lines),
// read back for the tests of what registers a stem.
#include "daw/core/Session.h"

#include <functional>

namespace qtest
{
    /** Each queued registration's fields (daw/core/brain/RegisterErrand.h, registerLine),
        told as the `tell` of them. */
    inline juce::StringArray queuedRegistrationsTold (dawcore::Session& session,
                                                      const std::function<juce::String (const juce::StringArray&)>& tell)
    {
        auto& queues = session.errandQueues();
        const juce::ScopedLock sl (queues.registerLock);
        juce::StringArray out;

        for (const auto& line : queues.registerQueue)
        {
            juce::StringArray fields;
            fields.addTokens (line, "\n", {});
            out.add (tell (fields));
        }

        return out;
    }

    /** Each queued registration as "<stem> <file path>", with " replace" when it replaces the
        stem's earlier source and " @<start>" when its clip starts later than 0. */
    inline juce::StringArray queuedRegistrations (dawcore::Session& session)
    {
        return queuedRegistrationsTold (session, [] (const juce::StringArray& fields)
        {
            return fields[1] + " " + fields[0] + (fields[6] == "1" ? " replace" : "")
                   + (fields[7].isNotEmpty() ? " @" + juce::String (fields[7].getDoubleValue()) : juce::String());
        });
    }

    /** Each queued registration's stem, with " > <bus>" when it is routed to one. */
    inline juce::StringArray queuedStemsAndBuses (dawcore::Session& session)
    {
        return queuedRegistrationsTold (session, [] (const juce::StringArray& fields)
        {
            return fields[1] + (fields[2].isNotEmpty() ? " > " + fields[2] : juce::String());
        });
    }

    /** Drops every queued registration, so that a test sees only what comes next. */
    inline void clearQueuedRegistrations (dawcore::Session& session)
    {
        auto& queues = session.errandQueues();
        const juce::ScopedLock sl (queues.registerLock);
        queues.registerQueue.clear();
    }
}
