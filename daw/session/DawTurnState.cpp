/*
 * Finds the agent-turn flag that applies to an undo manager or an edit, and opens undo steps
 * according to it. The lookup falls back from the session holding the object to the one in front,
 * then to a static flag, so callers can keep the reference without a null test. The steps read the
 * flag once, at opening.
 */
#include "daw/session/DawTurnState.h"

#include "daw/core/Session.h"

#include <juce_data_structures/juce_data_structures.h>

namespace dawsession
{
std::atomic<bool>& agentTurnActiveFlag()
{
    if (auto* session = dawcore::Session::front())
        return session->turns().active();

    // No session is open: the turn of nothing, kept so that the callers always have a flag.
    static std::atomic<bool> noSession { false };
    return noSession;
}

std::atomic<bool>& agentTurnActiveFlag (const juce::UndoManager& undo)
{
    if (auto* session = dawcore::Session::holding (undo))
        return session->turns().active();

    return agentTurnActiveFlag();
}

std::atomic<bool>& agentTurnActiveFlag (const tracktion::engine::Edit& edit)
{
    if (auto* session = dawcore::Session::holding (edit))
        return session->turns().active();

    return agentTurnActiveFlag();
}

std::atomic<int>& userEditCount()
{
    static std::atomic<int> count { 0 };
    return count;
}

void openUserEditStep (juce::UndoManager& undo, const juce::String& name)
{
    openUserEditStep (agentTurnActiveFlag (undo).load(), undo, name);
}

void openUserEditStep (bool agentTurnActive, juce::UndoManager& undo, const juce::String& name)
{
    // Counted before the flag is tested, so named edits inside the assistant's turn count too.
    ++userEditCount();

    if (! agentTurnActive)
        undo.beginNewTransaction (name);
}

void openGestureStep (juce::UndoManager& undo)
{
    if (! agentTurnActiveFlag (undo).load())
        undo.beginNewTransaction();
}
}
