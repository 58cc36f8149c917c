// Undo and redo (an agent turn's steps as one block, with the repairs that follow every
// step), saving, and the commands that start, cancel or queue the assistant's errands.
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/agent/panel/ReferenceCard.h"
#include "daw/agent/ReferenceDoors.h"
#include "daw/session/DawUndoAftercare.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/playback/TransportControl.h"

namespace agent_commands_detail
{
    using Call = DawComponent::CommandCall;

    const juce::String agentCmdDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    juce::var agentBusy()    { return Call::fail (juce::String::fromUTF8 (Call::brainBusyText)); }

    /** The assistant called the command from its own running errand. */
    bool agentInsideOwnTurn (const Call& call)
    {
        return call.agentTurn && call.window.runThread.isThreadRunning();
    }

    bool agentTransportRecords (Call& call)
    {
        return call.edit() != nullptr && call.edit()->getTransport().isRecording();
    }

    /** Undoes (or redoes) one step, then every further step of the same agent turn. */
    void agentStepWholeTurn (DawComponent& w, bool redo, int turn)
    {
        auto& edit = *w.getEdit();
        auto& undo = edit.getUndoManager();
        auto& gate = w.turnGate;

        redo ? edit.redo() : edit.undo();

        while (turn != 0 && (redo ? undo.canRedo() && gate.turnOfRedo (undo) == turn
                                  : undo.canUndo() && gate.turnOfUndo (undo) == turn))
            redo ? edit.redo() : edit.undo();

        w.arrangeView->rebuildClips();
    }

    /** Notes the user's own undo or redo of an Engineer turn for the model's next request. */
    void noteEngineerUndo (Call& call, int turn, bool redo, const juce::String& step)
    {
        auto& w = call.window;

        if (turn == 0 || call.agentTurn)
            return;

        auto* note = new juce::DynamicObject();
        note->setProperty ("seq", ++w.engineerUndoSeq);
        note->setProperty ("turn", w.turnGate.brainTurnOf (turn));
        note->setProperty ("redo", redo);
        note->setProperty ("step", step);
        w.engineerUndos.add (juce::var (note));

        while (w.engineerUndos.size() > 16)
            w.engineerUndos.remove (0);
    }

    //==============================================================================
    juce::var editUndo (Call& call)
    {
        auto& w = call.window;
        auto* edit = call.edit();
        int topTurn = 0;

        if (edit != nullptr)
        {
            w.turnGate.note (edit->getUndoManager());
            topTurn = w.turnGate.turnOfUndo (edit->getUndoManager());
        }

        const auto turnArg = call.args["turn"];
        const int turn = turnArg.isInt() || turnArg.isInt64() || turnArg.isDouble() ? (int) turnArg : 0;
        const bool expectAgent = call.args.getProperty ("expect_agent", false);

        if (expectAgent && edit != nullptr && turn != 0)
        {
            if (! w.turnGate.knowsBrainTurn (turn))
            {
                auto reply = Call::ok();
                reply.getDynamicObject()->setProperty ("timeline", "none");
                return reply;
            }

            if (topTurn == 0 || w.turnGate.brainTurnOf (topTurn) != turn)
                return Call::fail ("that turn's timeline edit is not the last one any more (already undone with Ctrl+Z, or "
                                   "something was edited or redone on top of it)" + agentCmdDash + "the timeline was left as it is");

            w.undoneAgentTurns.insert (turn);
        }
        else if (expectAgent && edit != nullptr && turn == 0 && topTurn == 0
                 && ! edit->getUndoManager().getUndoDescription().startsWith ("Agent: "))
        {
            return Call::fail ("the agent's timeline edit is no longer the last one (already undone with Ctrl+Z, or edited since)"
                               + agentCmdDash + "the timeline was left as it is");
        }
        else if (! expectAgent && ! call.agentTurn && edit != nullptr && ! w.agentMixMarks.empty()
                 && w.agentMixMarks.back().undoCount == w.undoDepth() && ! w.runThread.isThreadRunning())
        {
            // The engineer's run landed last and nothing undoable came after it (its levels
            // are no step of the history): the undo takes that whole run back, through the
            // brain, which also undoes the run's timeline edits.
            const auto gesture = w.agentMixMarks.back().name;
            w.undoGesture = gesture;

            if (w.startAction ("undo"))
            {
                auto reply = Call::ok();
                reply.getDynamicObject()->setProperty ("undoing_run", gesture);
                return reply;
            }
        }

        dawsession::UndoAftercare aftercare (w);
        const auto undone = edit != nullptr ? edit->getUndoManager().getUndoDescription() : juce::String();

        if (w.arrangeView != nullptr && edit != nullptr)
        {
            agentStepWholeTurn (w, false, topTurn);
            noteEngineerUndo (call, topTurn, false, undone);
        }

        aftercare.repairContent();

        // The status line no longer tells of what was just taken back.
        if (! expectAgent && undone.isNotEmpty())
            call.host.status ("undid " + undone + agentCmdDash + "Ctrl+Shift+Z to redo");

        // A mix mark never sits deeper than the history that is left.
        const int depth = w.undoDepth();

        for (auto& mark : w.agentMixMarks)
            mark.undoCount = juce::jmin (mark.undoCount, depth);

        aftercare.repairLinks();

        // The answer says what was taken back, and what the next undo would take.
        return Call::historyStepReply (false, undone, edit != nullptr ? &edit->getUndoManager() : nullptr);
    }

    juce::var editRedo (Call& call)
    {
        auto& w = call.window;
        auto* edit = call.edit();
        dawsession::UndoAftercare aftercare (w);
        const int turn = edit != nullptr ? w.turnGate.turnOfRedo (edit->getUndoManager()) : 0;
        const auto redone = edit != nullptr ? edit->getUndoManager().getRedoDescription() : juce::String();

        if (w.arrangeView != nullptr && edit != nullptr)
        {
            agentStepWholeTurn (w, true, turn);
            noteEngineerUndo (call, turn, true, redone);
        }

        aftercare.repairContent();

        if (redone.isNotEmpty())
            call.host.status ("redid " + redone);

        if (const int brainTurn = w.turnGate.brainTurnOf (turn); turn != 0 && w.undoneAgentTurns.erase (brainTurn) > 0)
            call.host.status ("redo brought the engineer's timeline edit back" + agentCmdDash
                              + "not the mix moves or levels of that turn (ask for those again)");

        aftercare.repairLinks();
        return Call::historyStepReply (true, redone, nullptr);
    }

    //==============================================================================
    juce::var sessionSave (Call& call)
    {
        auto& w = call.window;

        if (! w.saveSession())
            return Call::fail (w.statusText);

        if (w.saveAfterExport)
            return Call::queuedReply ("an export is rendering with this project's mutes and solos borrowed: the save is owed, "
                                      "and is written when the export ends");

        return Call::ok();
    }

    //==============================================================================
    juce::var agentRun (Call& call)
    {
        if (agentTransportRecords (call))
            return Call::fail ("stop recording first" + agentCmdDash + "a mix run edits the tracks being captured");

        if (agentInsideOwnTurn (call))
            return Call::fail (dawcmd::ownTurnRunRefusal ("agent.run", "Run Agent"));

        return call.window.startRun() ? Call::ok() : agentBusy();
    }

    juce::var agentCancel (Call& call)
    {
        auto& w = call.window;
        w.dropSideAnswers (juce::String::fromUTF8 ("stopped \xe2\x80\x94 that answer won't come"));

        if (w.brainUp.load() && w.runThread.isThreadRunning() && w.currentErrand != "drain_chat")
        {
            w.brain.cancelRun();
            call.host.statusNow (juce::String::fromUTF8 ("cancelling\xe2\x80\xa6"));
        }

        return Call::ok();
    }

    juce::var agentUndo (Call& call)
    {
        auto& w = call.window;

        if (agentInsideOwnTurn (call))
        {
            auto copy = call.args.isObject() ? call.args.clone() : juce::var (new juce::DynamicObject());

            if (call.strArg ("gesture").isEmpty() && ! w.agentMixMarks.empty())
                copy.getDynamicObject()->setProperty ("gesture", w.agentMixMarks.back().name);

            return call.queueAfterTurn (&copy);
        }

        // A background errand (a readout, a registration) holds the errand thread only for a
        // moment: the undo runs when it ends. An engineer's turn still refuses it.
        if (w.runThread.isThreadRunning())
            return w.agentErrandRunning.load() ? agentBusy() : call.queueAfterTurn();

        w.undoGesture = call.strArg ("gesture");
        return w.startAction ("undo") ? Call::ok() : call.queueAfterTurn();
    }

    juce::var agentAutoMix (Call& call)
    {
        auto& w = call.window;

        if (agentInsideOwnTurn (call))
            return Call::fail (dawcmd::ownTurnRunRefusal ("agent.auto_mix", "Auto Mix"));

        if (w.runThread.isThreadRunning())
            return agentBusy();

        w.autoMixBrief = call.strArg ("brief");
        w.autoMixPrintMidi = call.args.getProperty ("print_midi", false);

        const auto said = (w.autoMixPrintMidi ? juce::String ("print to audio + auto mix") : juce::String ("auto mix"))
                          + (w.autoMixBrief.isNotEmpty() ? agentCmdDash + w.autoMixBrief : juce::String());
        w.toFeed ([said] (EngineerPanel& p)
        {
            p.userLine (said);
            p.beginRun (juce::String::fromUTF8 ("auto mix building\xe2\x80\xa6"));
        });

        w.startAction ("automix");
        return Call::ok();
    }

    juce::var agentAdvise (Call& call)
    {
        auto& w = call.window;

        if (agentInsideOwnTurn (call))
            return call.queueAfterTurn();

        const auto previous = w.turnMessage;

        if (const auto brief = call.strArg ("brief"); brief.isNotEmpty())
            w.turnMessage = brief;

        if (w.startAction ("advise"))
            return Call::ok();

        w.turnMessage = previous;
        return agentBusy();
    }

    juce::var agentTranspose (Call& call)
    {
        auto& w = call.window;
        const auto tonic = call.strArg ("tonic");

        if (tonic.isEmpty())
            return Call::fail ("transpose needs a tonic");

        if (! w.runThread.isThreadRunning())
        {
            w.transposeTonic = tonic;
            return w.startAction ("transpose") ? Call::ok() : agentBusy();
        }

        return call.agentTurn ? call.queueRoutingJob ("transpose") : agentBusy();
    }

    juce::var agentReference (Call& call)
    {
        auto& w = call.window;
        const auto path = call.strArg ("path");

        if (path.isEmpty())
        {
            if (call.agentTurn)
                return call.needs ("path: the reference file (the chooser is the user's own door)");

            dawagent::chooseReference (w);
            return Call::ok();
        }

        if (agentInsideOwnTurn (call))
            return call.queueAfterTurn();

        if (! w.runThread.isThreadRunning())
        {
            w.referencePath = path;

            if (w.referenceCard != nullptr)
            {
                w.referenceCard->setLoading();
                dawagent::openReferenceWindow (w);
            }

            if (w.startAction ("reference"))
                return Call::ok();
        }

        return agentBusy();
    }
}

int DawComponent::undoDepth() const
{
    return edit != nullptr ? edit->getUndoManager().getUndoDescriptions().size() : 0;
}

namespace dawcmd
{
void registerAgentCases (CaseTable& table)
{
    using namespace agent_commands_detail;
    table[10778] = editUndo;
    table[10779] = editRedo;
    table[10763] = sessionSave;
    table[10756] = agentRun;
    table[10757] = agentCancel;
    table[10758] = agentUndo;
    table[10759] = agentAutoMix;
    table[10760] = agentAdvise;
    table[10761] = agentTranspose;
    table[10762] = agentReference;
}
}
