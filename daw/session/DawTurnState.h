#pragma once

#include <atomic>

namespace juce { class String; class UndoManager; }

/** Process-wide state of the assistant's turn and of the user's edits, shared by every
    session window and by the brain link's threads. */
namespace dawsession
{
    /** Set while the assistant's turn holds an undo transaction open: a command then opens
        no transaction of its own, so its change joins the turn's. */
    std::atomic<bool>& agentTurnActiveFlag();

    /** One more for every named edit a command or gesture makes. */
    std::atomic<int>& userEditCount();

    /** Opens one named user edit: counts it, and begins the named transaction unless the
        assistant's turn holds one open (the change then joins the turn's). */
    void openUserEditStep (juce::UndoManager&, const juce::String& name);

    /** Opens an unnamed undo step for a direct gesture that opens no named one (an editor's
        knob drag, typed value or switch click), so that it never joins the step before;
        nothing while the assistant's turn holds one open. Not counted as a user edit. */
    void openGestureStep (juce::UndoManager&);
}
