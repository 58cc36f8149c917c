// The agent turn gate on a real undo manager: a turn's commands grouped into undo steps
// named after its first command, the steps remembered per turn, and what a reconnection
// forgets.

#include "daw/core/TurnGate.h"
#include "daw/session/DawTurnState.h"

#include <gtest/gtest.h>

namespace turn_gate_tests_detail
{
    /** An edit stand-in: a tree whose changes go through the undo manager. */
    struct Edit
    {
        juce::UndoManager undo;
        juce::ValueTree tree { "EDIT" };
        int changes = 0;

        /** One change, as a command would make it. The undo manager stamps transactions in
            milliseconds; a short pause keeps two transactions' stamps apart. */
        void change()
        {
            juce::Thread::sleep (2);
            tree.setProperty ("v", ++changes, &undo);
        }

        /** A user edit with its own undo step. */
        void userEdit (const juce::String& name)
        {
            undo.beginNewTransaction (name);
            change();
        }

        /** A command of a brain turn, as the command entry runs it: the gate opens the
            turn's step first and notes it once the command has changed the edit. */
        void command (dawsession::AgentTurnGate& gate, int brainTurn, const juce::String& key)
        {
            gate.begin (undo, brainTurn, key);
            change();
            gate.note (undo);
        }
    };
}

using turn_gate_tests_detail::Edit;

TEST (DawBrainTurnGate, ATurnsCommandsMakeOneStepNamedAfterItsFirstCommand)
{
    Edit e;
    dawsession::AgentTurnGate gate;
    e.userEdit ("before");

    e.command (gate, 7, "track.set_volume");
    e.command (gate, 7, "track.set_pan");
    e.command (gate, 7, "device.add");
    EXPECT_TRUE (gate.active().load());

    e.command (gate, 8, "track.set_mute");
    gate.closeTurn (&e.undo);
    EXPECT_FALSE (gate.active().load());

    // Newest first: turn 8's step, turn 7's one step, the user's edit.
    EXPECT_EQ (e.undo.getUndoDescriptions(), juce::StringArray ({ "Agent: track.set_mute", "Agent: track.set_volume", "before" }));

    const int turn8 = gate.turnOfUndo (e.undo);
    EXPECT_EQ (gate.brainTurnOf (turn8), 8);
    e.undo.undo();
    const int turn7 = gate.turnOfUndo (e.undo);
    EXPECT_NE (turn7, turn8);
    EXPECT_EQ (gate.brainTurnOf (turn7), 7);

    // Undoing turn 7's step takes all three of its changes back.
    e.undo.undo();
    EXPECT_EQ ((int) e.tree["v"], 1);
    EXPECT_EQ (gate.turnOfUndo (e.undo), 0);        // the user's step belongs to no turn
    EXPECT_EQ (gate.turnOfRedo (e.undo), turn7);

    // An edit after the turn's end does not join the agent's step.
    e.undo.redo();
    e.undo.redo();
    e.change();
    EXPECT_EQ (e.undo.getUndoDescriptions().size(), 4);
}

TEST (DawBrainTurnGate, AUserEditInsideATurnSplitsItIntoTwoStepsOfTheSameTurn)
{
    Edit e;
    dawsession::AgentTurnGate gate;

    e.command (gate, 3, "clip.move");
    e.userEdit ("fader");
    e.command (gate, 3, "clip.split");
    gate.note (e.undo);

    EXPECT_EQ (e.undo.getUndoDescriptions(), juce::StringArray ({ "Agent: clip.split", "fader", "Agent: clip.move" }));
    const int turn = gate.turnOfUndo (e.undo);
    ASSERT_NE (turn, 0);
    ASSERT_EQ (gate.records().size(), 1u);
    EXPECT_EQ (gate.records().front().sets.size(), 2u);

    e.undo.undo();
    EXPECT_EQ (gate.turnOfUndo (e.undo), 0);
    e.undo.undo();
    EXPECT_EQ (gate.turnOfUndo (e.undo), turn);
}

TEST (DawBrainTurnGate, OnlyTheNewest128TurnsAreRemembered)
{
    Edit e;
    dawsession::AgentTurnGate gate;

    for (int brainTurn = 1; brainTurn <= 129; ++brainTurn)
    {
        e.command (gate, brainTurn, "track.set_volume");
        gate.note (e.undo);
    }

    EXPECT_EQ ((int) gate.records().size(), dawsession::AgentTurnGate::maxTurns);
    EXPECT_TRUE (gate.knowsBrainTurn (129));
    EXPECT_TRUE (gate.knowsBrainTurn (2));
    EXPECT_FALSE (gate.knowsBrainTurn (1));

    for (int i = 0; i < 128; ++i)
        e.undo.undo();

    // The oldest turn's step is still in the history but no longer known as a turn.
    ASSERT_TRUE (e.undo.canUndo());
    EXPECT_EQ (gate.turnOfUndo (e.undo), 0);
}

TEST (DawBrainTurnGate, AReconnectionForgetsBrainTurnNumbersButKeepsTheGrouping)
{
    Edit e;
    dawsession::AgentTurnGate gate;

    e.command (gate, 5, "track.rename");
    gate.note (e.undo);
    ASSERT_TRUE (gate.knowsBrainTurn (5));
    const int turn = gate.turnOfUndo (e.undo);

    gate.forgetBrainTurns();
    EXPECT_FALSE (gate.knowsBrainTurn (5));
    EXPECT_EQ (gate.brainTurnOf (turn), 0);
    EXPECT_EQ (gate.turnOfUndo (e.undo), turn);
    EXPECT_FALSE (gate.active().load());

    // The new brain's turn 5 is a new turn with a new step.
    e.command (gate, 5, "track.rename");
    gate.note (e.undo);
    EXPECT_NE (gate.turnOfUndo (e.undo), turn);
    EXPECT_EQ (e.undo.getUndoDescriptions().size(), 2);
    gate.closeTurn (&e.undo);
}

TEST (DawBrainTurnGate, TurnZeroOnlyLowersTheFlagAndAdoptTopJoinsAStep)
{
    Edit e;
    dawsession::AgentTurnGate gate;

    gate.active() = true;
    gate.begin (e.undo, 0, "track.set_volume");
    EXPECT_FALSE (gate.active().load());
    EXPECT_TRUE (gate.openLabel().isEmpty());
    EXPECT_EQ (gate.openTurn(), 0);

    // A readout's own step is attached to the turn that caused it.
    e.command (gate, 9, "mix.apply");
    const int turn = gate.openTurn();
    e.userEdit ("readout");
    gate.adoptTop (e.undo, turn, "other name");      // not the top's description: ignored
    EXPECT_EQ (gate.turnOfUndo (e.undo), 0);
    gate.adoptTop (e.undo, turn, "readout");
    EXPECT_EQ (gate.turnOfUndo (e.undo), turn);
    gate.closeTurn (&e.undo);
}
