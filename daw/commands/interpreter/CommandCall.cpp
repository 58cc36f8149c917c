// The session window's own call: the window beside the session, the after-turn queue and the
// co-edits waiting for the brain.
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/core/project/EditDuplicate.h"

#include "engine/io/JsonWriter.h"

const char* const DawComponent::CommandCall::afterTurnNote
    = "queued: it runs the moment this turn ends, not inside it (a turn holds the one line to the engine). Do not call it "
      "again and do not report a result; tell the user it happens as you finish, and that it is refused if you change "
      "anything else first when it is agent.undo.";

DawComponent::CommandCall::CommandCall (DawComponent& w, int commandId, const juce::var& a, const dawcmd::Spec* r, bool turn)
    : CommandCall (w, w, commandId, a, r, turn)
{
}

// The session is taken from the window while the host comes separately, so status text can go to
// another host but the edit worked on stays the window's. The window is held by reference and must
// outlive the call.
DawComponent::CommandCall::CommandCall (DawComponent& w, dawcore::SessionHost& h, int commandId, const juce::var& a,
                                        const dawcmd::Spec* r, bool turn)
    : dawcmd::Call (w.getSession(), h, commandId, a, r, turn), window (w)
{
}

void DawComponent::CommandCall::copyWaitingCoedits (juce::Array<juce::var>& rows, juce::StringArray& renames) const
{
    dawcore::editcopies::copyWaitingCoedits (session, rows, renames);
}

juce::var DawComponent::CommandCall::queueAfterTurn (const juce::var* withArgs) const
{
    const auto& queued = withArgs != nullptr ? *withArgs : args;
    // Arguments are compared as JSON text because two juce::var objects with equal contents but
    // separate instances do not compare equal.
    const auto text = tracktion::engine::json::toString (queued, true, 15);
    bool waiting = false;

    for (const auto& job : window.afterTurnJobs)
        waiting = waiting || (job.commandId == id && tracktion::engine::json::toString (job.args, true, 15) == text);

    // The clone detaches the job from the caller's object, so a later change to those arguments
    // cannot alter what runs after the turn.
    if (! waiting)
        window.afterTurnJobs.push_back ({ id, queued.clone(), false });

    // A duplicate request gets this same status and reply, though the queue did not grow.
    host.status (key + juce::String::fromUTF8 (" \xe2\x80\x94 runs when this turn ends"));
    return queuedReply (afterTurnNote);
}

