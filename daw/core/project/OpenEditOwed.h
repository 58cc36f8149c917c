#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    /** The brain's "open_edit" an edit switch still owes it (daw/core/project/EditSwitch.h):
        the folder the brain is to hear of (empty: nothing owed) and when the last retry went
        (millisecond counter). The session's timer, or the window's for a session it holds,
        says it again (editswitch::retryTell). Message thread. */
    struct OpenEditOwed
    {
        juce::String dir;
        juce::uint32 lastTriedAt = 0;

        /** The least time between two retries. */
        static constexpr juce::uint32 retryGapMs = 3000;
    };
}
