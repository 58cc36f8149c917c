#pragma once

// The registrations a headless session queued for the brain (its register errand's lines),
// read back for the tests of what registers a stem.
#include "daw/core/Session.h"

namespace qtest
{
    /** Each queued registration as "<stem> <file path>", with " replace" when it replaces the
        stem's earlier source and " @<start>" when its clip starts later than 0. */
    inline juce::StringArray queuedRegistrations (dawcore::Session& session)
    {
        auto& queues = session.errandQueues();
        const juce::ScopedLock sl (queues.registerLock);
        juce::StringArray out;

        for (const auto& line : queues.registerQueue)
        {
            juce::StringArray fields;
            fields.addTokens (line, "\n", {});
            out.add (fields[1] + " " + fields[0] + (fields[6] == "1" ? " replace" : "")
                     + (fields[7].isNotEmpty() ? " @" + juce::String (fields[7].getDoubleValue()) : juce::String()));
        }

        return out;
    }
}
