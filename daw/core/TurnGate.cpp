/*
 * Groups the assistant's edits into undo transactions and later tells which turn a history step
 * came from. Each command enters through begin, which files the transaction the previous one left
 * and opens another when needed; closeTurn ends the grouping. The filed records are matched by
 * name and time stamp against the next undo or redo step, and stepWholeTurn relies on that match
 * to walk back or forward through a whole turn. The gate numbers turns itself, because the brain's
 * own numbers can start over.
 */
#include "daw/core/TurnGate.h"

#include "daw/session/DawTurnState.h"

namespace dawsession
{
    void AgentTurnGate::begin (juce::UndoManager& undo, int newBrainTurn, const juce::String& commandKey)
    {
        // The open turn and its label stay as they are, so a later call with the same brain turn
        // carries on in its transaction.
        if (newBrainTurn == 0)
        {
            turnActive.store (false);
            return;
        }

        // The previous transaction of the open turn is recorded before anything new opens.
        note (undo);

        const auto name = "Agent: " + commandKey;
        const bool newTurn = newBrainTurn != brainTurn;
        bool open = false;

        // The label keeps the name the transaction was opened with: after "Agent: a", a second
        // command "b" of the same turn joins it and its own name goes unused. If "Agent: a" still
        // holds no action, it is opened again as "Agent: b".
        if (label.isEmpty())
            open = newTurn;
        else if (undo.getCurrentTransactionName() != label)
            open = true;    // someone else opened a transaction in between
        else
            open = newTurn || undo.getNumActionsInCurrentTransaction() == 0;

        if (newTurn)
        {
            brainTurn = newBrainTurn;
            // Never reused, so records of an earlier brain with the same turn number stay apart.
            currentTurn = ++turnCounter;
        }

        if (open)
        {
            undo.beginNewTransaction (name);
            label = name;
        }

        turnActive.store (true);
    }

    void AgentTurnGate::note (juce::UndoManager& undo)
    {
        // Needs the turn still open, hence the calls before begin switches turns and before
        // closeTurn clears the label.
        if (brainTurn == 0 || label.isEmpty() || ! undo.canUndo() || undo.getUndoDescription() != label)
            return;

        const SetId id { label, undo.getTimeOfUndoTransaction().toMilliseconds() };

        if (recorded (id))
            return;

        if (! turns.empty() && turns.back().turn == currentTurn)
            turns.back().sets.push_back (id);
        else
            turns.push_back ({ currentTurn, brainTurn, { id } });

        trim();
    }

    void AgentTurnGate::adoptTop (juce::UndoManager& undo, int turn, const juce::String& description)
    {
        if (turn == 0 || ! undo.canUndo() || undo.getUndoDescription() != description)
            return;

        const SetId id { description, undo.getTimeOfUndoTransaction().toMilliseconds() };

        if (recorded (id))
            return;

        for (auto& record : turns)
        {
            // A turn already on record takes the step even after it closed; without a record only
            // the turn still open gets one.
            if (record.turn == turn)
            {
                record.sets.push_back (id);
                return;
            }
        }

        if (turn == currentTurn && brainTurn != 0)
        {
            turns.push_back ({ turn, brainTurn, { id } });
            trim();
        }
    }

    int AgentTurnGate::turnOfUndo (juce::UndoManager& undo) const
    {
        if (! undo.canUndo())
            return 0;

        return turnOwning (undo.getUndoDescription(), undo.getTimeOfUndoTransaction().toMilliseconds());
    }

    int AgentTurnGate::turnOfRedo (juce::UndoManager& undo) const
    {
        if (! undo.canRedo())
            return 0;

        return turnOwning (undo.getRedoDescription(), undo.getTimeOfRedoTransaction().toMilliseconds());
    }

    bool AgentTurnGate::knowsBrainTurn (int n) const
    {
        // Forgotten records carry 0, so 0 must not match them.
        if (n == 0)
            return false;

        for (const auto& record : turns)
            if (record.brainTurn == n && ! record.sets.empty())
                return true;

        return false;
    }

    int AgentTurnGate::brainTurnOf (int turn) const
    {
        for (const auto& record : turns)
            if (record.turn == turn)
                return record.brainTurn;

        return 0;
    }

    void AgentTurnGate::forgetBrainTurns()
    {
        brainTurn = 0;
        label.clear();
        turnActive.store (false);

        // The gate's turn numbers and sets stay, so these steps can still be undone as one turn.
        for (auto& record : turns)
            record.brainTurn = 0;
    }

    void AgentTurnGate::closeTurn (juce::UndoManager* undo)
    {
        if (undo != nullptr && brainTurn != 0)
        {
            note (*undo);
            // The unnamed transaction keeps the next edit out of the agent's.
            undo->beginNewTransaction();
        }

        brainTurn = 0;
        label.clear();
        turnActive.store (false);
    }

    bool AgentTurnGate::recorded (const SetId& id) const
    {
        for (const auto& record : turns)
            if (record.turn != 0)
                for (const auto& set : record.sets)
                    if (set == id)
                        return true;

        return false;
    }

    void AgentTurnGate::trim()
    {
        // Steps of a dropped turn then report turn 0 and are undone singly.
        while ((int) turns.size() > maxTurns)
            turns.pop_front();
    }

    int AgentTurnGate::turnOwning (const juce::String& description, juce::int64 time) const
    {
        // An undone transaction keeps its name and time, so one record answers for undo and redo.
        for (auto record = turns.rbegin(); record != turns.rend(); ++record)
            for (const auto& set : record->sets)
                if (set.time == time && set.description == description)
                    return record->turn;

        return 0;
    }
}

namespace dawcore
{
void TurnState::openUserEditStep (juce::UndoManager& undo, const juce::String& name) const
{
    dawsession::openUserEditStep (gate.isActive(), undo, name);
}

void TurnState::noteUserHistoryStep (int turn, bool redo, const juce::String& step)
{
    if (turn == 0)
        return;

    auto* note = new juce::DynamicObject();
    note->setProperty ("seq", ++engineerUndoSeq);
    note->setProperty ("turn", gate.brainTurnOf (turn));
    note->setProperty ("redo", redo);
    note->setProperty ("step", step);
    engineerUndos.add (juce::var (note));

    while (engineerUndos.size() > 16)
        engineerUndos.remove (0);
}

void TurnState::stepWholeTurn (juce::UndoManager& undo, bool redo, int turn, const std::function<void()>& step) const
{
    // The caller looks up the turn before this first step, and each call must move the history on,
    // or the loop would not end.
    step();

    while (turn != 0 && (redo ? undo.canRedo() && gate.turnOfRedo (undo) == turn
                              : undo.canUndo() && gate.turnOfUndo (undo) == turn))
        step();
}
}
