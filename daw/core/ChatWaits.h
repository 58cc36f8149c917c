#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace dawcore
{
    /** The user's chats with the engineer sent to the brain and not answered yet
        (Session::chatWaits()): chat id to the millisecond counter when it was sent. While one
        waits, the engineer is at work in the project and a remote caller is refused. Read and
        written under `lock`, from the message thread and the errand thread. */
    struct ChatWaits
    {
        juce::CriticalSection lock;
        std::map<juce::String, juce::uint32> pending;
        /** The last chat id given out (message thread). */
        int lastId = 0;
        /** When the clock of a session no window holds last started "drain_chat"
            (millisecond counter; message thread). */
        juce::uint32 lastDrainAt = 0;

        /** Whether a chat waits for its answer. */
        bool any() const
        {
            const juce::ScopedLock sl (lock);
            return ! pending.empty();
        }
    };
}
