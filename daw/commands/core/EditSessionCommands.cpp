// Undo, redo and save as a session with no window runs them. The session window runs its own
// cases of these (daw/commands/interpreter/AgentCommands.cpp), which also step whole agent
// turns, take back an engineer's run through the brain and repair what the window holds.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/ClipOps.h"
#include "daw/core/Session.h"

#include "engine/model/Edit.h"

namespace edit_session_commands_detail
{
    using Call = dawcmd::Call;

    juce::String dash()     { return juce::String::fromUTF8 (" \xe2\x80\x94 "); }

    /** After a step of the history: the views rebuild their tracks and clips. */
    void tellViews (Call& call)
    {
        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        call.host.tracksChanged();
        call.host.clipsChanged (change);
    }

    juce::var editUndo (Call& call)
    {
        auto* edit = call.edit();
        const bool expectAgent = call.args.getProperty ("expect_agent", false);

        if (edit == nullptr)
            return Call::ok();

        const auto undone = edit->getUndoManager().getUndoDescription();

        // No turn of the assistant's ran on this session: only an "Agent: " step is its own.
        if (expectAgent && ! undone.startsWith ("Agent: "))
            return Call::fail ("the agent's timeline edit is no longer the last one (already undone with Ctrl+Z, or edited since)"
                               + dash() + "the timeline was left as it is");

        edit->undo();
        tellViews (call);

        if (! expectAgent && undone.isNotEmpty())
            call.host.status ("undid " + undone + dash() + "Ctrl+Shift+Z to redo");

        return Call::historyStepReply (false, undone, &edit->getUndoManager());
    }

    juce::var editRedo (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::ok();

        const auto redone = edit->getUndoManager().getRedoDescription();
        edit->redo();
        tellViews (call);

        if (redone.isNotEmpty())
            call.host.status ("redid " + redone);

        return Call::historyStepReply (true, redone, nullptr);
    }

    juce::var sessionSave (Call& call)
    {
        juce::String error;

        if (! call.session.save (&error))
            return Call::fail (error);

        call.host.status ("session saved");
        return Call::ok();
    }
}

namespace dawcmd
{
void registerEditSessionCases (SessionCaseTable& table)
{
    using namespace edit_session_commands_detail;

    table[10778] = editUndo;
    table[10779] = editRedo;
    table[10763] = sessionSave;
}
}
