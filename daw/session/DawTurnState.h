#pragma once

#include <atomic>

namespace juce { class String; class UndoManager; }
namespace tracktion::engine { class Edit; }

/** The assistant's turn as code without its session at hand reads it, and the user's edits
    (counted for the whole process, shared by every session and by the brain link's threads). */
namespace dawsession
{
    /** The agent-turn flag of the session in front (dawcore::Session::front: the session
        window on the screen, else the newest), for code that has no session at hand; a flag
        of the process's own while no session is open. Set while the assistant's turn holds
        an undo transaction open: a command then opens no transaction of its own, so its
        change joins the turn's. A session's own code reads its gate (Session::turns). */
    std::atomic<bool>& agentTurnActiveFlag();
    /** The agent-turn flag of the session whose edit has this undo manager (or is this
        edit); the session in front's when no open session has it. */
    std::atomic<bool>& agentTurnActiveFlag (const juce::UndoManager&);
    std::atomic<bool>& agentTurnActiveFlag (const tracktion::engine::Edit&);

    /** One more for every named edit a command or gesture makes. */
    std::atomic<int>& userEditCount();

    /** Opens one named user edit: counts it, and begins the named transaction unless the
        assistant's turn holds one open (the change then joins the turn's): the turn of the
        session whose edit has this undo manager. */
    void openUserEditStep (juce::UndoManager&, const juce::String& name);
    /** The same, with whether the assistant's turn holds a transaction open given. */
    void openUserEditStep (bool agentTurnActive, juce::UndoManager&, const juce::String& name);

    /** Opens an unnamed undo step for a direct gesture that opens no named one (an editor's
        knob drag, typed value or switch click), so that it never joins the step before;
        nothing while the assistant's turn of the undo manager's session holds one open. Not
        counted as a user edit. */
    void openGestureStep (juce::UndoManager&);
}
