#include "daw/session/DawTurnState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace dawsession
{
std::atomic<bool>& agentTurnActiveFlag()
{
    static std::atomic<bool> flag { false };
    return flag;
}

std::atomic<int>& userEditCount()
{
    static std::atomic<int> count { 0 };
    return count;
}

void openUserEditStep (juce::UndoManager& undo, const juce::String& name)
{
    ++userEditCount();

    if (! agentTurnActiveFlag().load())
        undo.beginNewTransaction (name);
}

void openGestureStep (juce::UndoManager& undo)
{
    if (! agentTurnActiveFlag().load())
        undo.beginNewTransaction();
}
}
