#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace tracktion::engine { class Edit; }

/** An agent's live moves as steps of its turn. A fader, pan, width or device setting moved by
    hand sets the live value without an undo step; the same move made by the Engineer inside a
    turn joins the turn's undo transaction, so that one Edit ▸ Undo takes the whole turn back,
    its levels with it. Message thread only. */
namespace agentsteps
{
    /** What the live values were before one agent command ran. */
    struct Before
    {
        std::map<juce::String, float> pans;     // by track id
    };

    /** Stores every channel chain's live state (without an undo step) and notes the pans,
        so that what the command changes afterwards is the command's own. */
    Before take (tracktion::engine::Edit& edit);

    /** Records what the command changed in the chains and pans as steps of the open undo
        transaction (the turn's). */
    void joinTurn (tracktion::engine::Edit& edit, const Before& before);
}
