#pragma once

#include <juce_core/juce_core.h>

namespace chatsessions
{
    /** What a listing shows of one chat session of a project. */
    struct Meta
    {
        juce::String id, title;
        /** The session's count of user messages. */
        int turns = 0;
        /** When the session last changed, in milliseconds since 1970. */
        juce::int64 updatedMs = 0;
        /** The name of the edit the session belongs to; may be empty. */
        juce::String edit;
    };
}
