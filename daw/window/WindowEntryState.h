#pragma once

#include "daw/agent/AgentRecords.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace dawwindow
{
    /** The brain's command entry: confirmations, held replies, tool lines, the glow,
        and the commands waiting for the turn's end. */
    struct EntryState
    {
        using BrainReply = std::function<void (const juce::var&)>;

        /** The open confirmation windows by request number (the session keeps which of them
            the brain gave up on: Session::askedRequests). */
        std::map<int, juce::Component::SafePointer<juce::AlertWindow>> openConfirmations;
        /** How many of the brain's commands the entry took in (each shown as a tool line). */
        int commandsRun = 0;

    };
}
