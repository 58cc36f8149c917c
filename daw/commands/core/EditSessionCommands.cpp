// Undo, redo and save, with or without a window: an undo or redo steps a whole agent turn
// (the session's turn gate), takes an engineer's run back through the brain when that landed
// last (dawcore::undofollowup::takeBackRun), and repairs what the step left (dawcore::HistoryStep, with
// the host's historyStepped for what it keeps); a save is the host's own or the session's.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/ClipOps.h"
#include "daw/core/Session.h"
#include "daw/core/SessionUndo.h"
#include "daw/core/UndoFollowUp.h"

#include "engine/model/Edit.h"

namespace edit_session_commands_detail
{
    using Call = dawcmd::Call;

    juce::String dash()     { return juce::String::fromUTF8 (" \xe2\x80\x94 "); }

    /** The undo steps the edit's history holds. */
    int undoDepth (tracktion::engine::Edit& edit)
    {
        return edit.getUndoManager().getUndoDescriptions().size();
    }

    /** Undoes (or redoes) one step, then every further step of the same agent turn; the views
        rebuild their clips. */
    void stepWholeTurn (Call& call, tracktion::engine::Edit& edit, bool redo, int turn)
    {
        call.session.turns().stepWholeTurn (edit.getUndoManager(), redo, turn, [&edit, redo] { redo ? edit.redo() : edit.undo(); });

        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        call.host.clipsChanged (change);
    }

    /** Steps the history by one step of a whole turn (gate turn `turn`, 0 for none), noting
        the user's own step of a turn, then the step's content repairs; answers the step's
        name (empty when there was none). */
    juce::String stepAndRepair (Call& call, dawcore::HistoryStep& step, bool redo, int turn)
    {
        auto* edit = call.edit();
        juce::String name;

        if (edit != nullptr)
        {
            auto& undo = edit->getUndoManager();
            name = redo ? undo.getRedoDescription() : undo.getUndoDescription();
            stepWholeTurn (call, *edit, redo, turn);

            if (! call.agentTurn)
                call.session.turns().noteUserHistoryStep (turn, redo, name);
        }

        step.repairContent();
        return name;
    }

    juce::var editUndo (Call& call)
    {
        auto& turns = call.session.turns();
        auto* edit = call.edit();
        int topTurn = 0;

        if (edit != nullptr)
        {
            turns.gate.note (edit->getUndoManager());
            topTurn = turns.gate.turnOfUndo (edit->getUndoManager());
        }

        const auto turnArg = call.args["turn"];
        const int turn = turnArg.isInt() || turnArg.isInt64() || turnArg.isDouble() ? (int) turnArg : 0;
        const bool expectAgent = call.args.getProperty ("expect_agent", false);

        if (expectAgent && edit != nullptr && turn != 0)
        {
            if (! turns.gate.knowsBrainTurn (turn))
            {
                auto reply = Call::ok();
                reply.getDynamicObject()->setProperty ("timeline", "none");
                return reply;
            }

            if (topTurn == 0 || turns.gate.brainTurnOf (topTurn) != turn)
                return Call::fail ("that turn's timeline edit is not the last one any more (already undone with Ctrl+Z, or "
                                   "something was edited or redone on top of it)" + dash() + "the timeline was left as it is");

            turns.undoneAgentTurns.insert (turn);
        }
        else if (expectAgent && edit != nullptr && turn == 0 && topTurn == 0
                 && ! edit->getUndoManager().getUndoDescription().startsWith ("Agent: "))
        {
            return Call::fail ("the agent's timeline edit is no longer the last one (already undone with Ctrl+Z, or edited since)"
                               + dash() + "the timeline was left as it is");
        }
        else if (! expectAgent && ! call.agentTurn && edit != nullptr && ! turns.runMarks.empty()
                 && turns.runMarks.back().undoCount == undoDepth (*edit) && ! call.session.errands().isRunning())
        {
            // The engineer's run landed last and nothing undoable came after it (its levels
            // are no step of the history): the undo takes that whole run back, through the
            // brain, which also undoes the run's timeline edits.
            const auto gesture = turns.runMarks.back().name;

            if (dawcore::undofollowup::takeBackRun (call.session, gesture))
            {
                auto reply = Call::ok();
                reply.getDynamicObject()->setProperty ("undoing_run", gesture);
                return reply;
            }
        }

        dawcore::HistoryStep step (call.session);
        const auto undone = stepAndRepair (call, step, false, topTurn);

        // The status line no longer tells of what was just taken back.
        if (! expectAgent && undone.isNotEmpty())
            call.host.status ("undid " + undone + dash() + "Ctrl+Shift+Z to redo");

        // A mix mark never sits deeper than the history that is left.
        if (edit != nullptr)
            for (auto& mark : turns.runMarks)
                mark.undoCount = juce::jmin (mark.undoCount, undoDepth (*edit));

        step.repairLinks();

        // The answer says what was taken back, and what the next undo would take.
        return Call::historyStepReply (false, undone, edit != nullptr ? &edit->getUndoManager() : nullptr);
    }

    juce::var editRedo (Call& call)
    {
        auto& turns = call.session.turns();
        auto* edit = call.edit();
        dawcore::HistoryStep step (call.session);
        const int turn = edit != nullptr ? turns.gate.turnOfRedo (edit->getUndoManager()) : 0;
        const auto redone = stepAndRepair (call, step, true, turn);

        if (redone.isNotEmpty())
            call.host.status ("redid " + redone);

        if (const int brainTurn = turns.gate.brainTurnOf (turn); turn != 0 && turns.undoneAgentTurns.erase (brainTurn) > 0)
            call.host.status ("redo brought the engineer's timeline edit back" + dash()
                              + "not the mix moves or levels of that turn (ask for those again)");

        step.repairLinks();
        return Call::historyStepReply (true, redone, nullptr);
    }

    juce::var sessionSave (Call& call)
    {
        juce::String error;

        if (! call.session.save (&error))
            return Call::fail (error);

        if (call.session.saveOwedAfterExport())
            return Call::queuedReply ("an export is rendering with this project's mutes and solos borrowed: the save is owed, "
                                      "and is written when the export ends");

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
