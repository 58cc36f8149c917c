#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <deque>
#include <set>
#include <vector>

namespace dawsession
{
    /** Ties the agent's turns to the undo history. The edits of one brain turn are grouped
        into undo transactions named "Agent: " and the turn's first command key, and the
        gate remembers which transactions belong to which turn, so that an undo of the
        agent's turn can check that the step it is about to undo really is that turn's.
        A transaction is recognised by its (description, time) pair as the undo manager
        reports it. The gate holds its session's agent-turn flag. Message thread only, but
        for the flag; the session owns one (TurnState). */
    class AgentTurnGate
    {
    public:
        /** One undo transaction: its name and the undo manager's time stamp of it. */
        struct SetId
        {
            juce::String description;
            juce::int64 time = 0;

            bool operator== (const SetId& other) const noexcept { return time == other.time && description == other.description; }
        };

        /** The transactions of one turn; brainTurn is 0 once forgotten. */
        struct TurnSets
        {
            int turn = 0, brainTurn = 0;
            std::vector<SetId> sets;
        };

        /** At most this many turns are remembered; the oldest go first. */
        static constexpr int maxTurns = 128;

        /** Before an agent command or brain-applied change runs: opens (or continues) the
            turn's undo transaction and raises the gate's agent-turn flag. Brain turn 0 only
            lowers the flag. */
        void begin (juce::UndoManager& undo, int brainTurn, const juce::String& commandKey);

        /** Records the top undo transaction against the open turn when it is the gate's. */
        void note (juce::UndoManager& undo);

        /** Attaches the top undo transaction, when it has that description, to a turn. */
        void adoptTop (juce::UndoManager& undo, int turn, const juce::String& description);

        /** The gate's turn owning the next undo (redo) step; 0 when none. */
        int turnOfUndo (juce::UndoManager& undo) const;
        int turnOfRedo (juce::UndoManager& undo) const;

        bool knowsBrainTurn (int brainTurn) const;
        /** The brain's turn number of a gate turn; 0 when no record has it. */
        int brainTurnOf (int turn) const;

        /** A new brain numbers its turns afresh: old numbers are dropped, groupings kept. */
        void forgetBrainTurns();

        /** The end of an agent turn: later edits must not join the agent's transaction. */
        void closeTurn (juce::UndoManager* undo);

        /** Set while the assistant's turn holds an undo transaction open: a command or
            gesture of this session then opens no transaction of its own, so its change joins
            the turn's. Any thread may read it. */
        std::atomic<bool>& active() noexcept                { return turnActive; }
        bool isActive() const noexcept                      { return turnActive.load(); }

        int openBrainTurn() const noexcept                  { return brainTurn; }
        const juce::String& openLabel() const noexcept      { return label; }
        int openTurn() const noexcept                       { return currentTurn; }
        const std::deque<TurnSets>& records() const noexcept { return turns; }

    private:
        std::atomic<bool> turnActive { false };
        int brainTurn = 0;
        juce::String label;
        std::deque<TurnSets> turns;
        int currentTurn = 0, turnCounter = 0;

        bool recorded (const SetId& id) const;
        void trim();
        int turnOwning (const juce::String& description, juce::int64 time) const;
    };
}

namespace dawcore
{
    /** The engineer's mix moves of one run: the run's name and the undo steps the edit had
        when it landed (an undo at that depth takes the whole run back through the brain). */
    struct RunMark
    {
        juce::String name;
        int undoCount = 0;
    };

    /** The session's record of the assistant's turns: the gate tying them to the undo
        history, the turns whose timeline edit an undo took back at the assistant's request,
        the user's own undos and redos of the Engineer's turns, and the runs' mix marks.
        Message thread, but for the turn flag. */
    struct TurnState
    {
        /** The turns' undo transactions. */
        dawsession::AgentTurnGate gate;
        /** The brain turns whose timeline edit edit.undo took back at the assistant's request. */
        std::set<int> undoneAgentTurns;
        /** The user's own undos and redos of the Engineer's turns, newest last (at most 16):
            {"seq", "turn" (the brain's turn number, 0 when unknown), "redo", "step"}; the
            snapshot carries them as "engineer_undos" so the brain can tell the model. */
        juce::Array<juce::var> engineerUndos;
        int engineerUndoSeq = 0;
        /** The engineer's runs, oldest first. */
        std::vector<RunMark> runMarks;
        /** Set while the errand that runs is one of the assistant's turns (not a readout or a
            registration, which hold the errand thread only for a moment); cleared as it ends. */
        std::atomic<bool> turnErrandRuns { false };

        /** Set while the assistant's turn holds an undo transaction open: the session's own
            flag, its gate's (the brain link's threads read it too). Code with no session at
            hand reads the front session's through dawsession::agentTurnActiveFlag. */
        std::atomic<bool>& active() noexcept                { return gate.active(); }
        bool isActive() const noexcept                      { return gate.isActive(); }

        /** Counts one named user edit and begins its transaction unless this session's
            assistant turn holds one open (the change then joins the turn's). */
        void openUserEditStep (juce::UndoManager& undo, const juce::String& name) const;

        /** Notes the user's own undo or redo of a turn of the gate (0: none) for the model's
            next request; nothing for the assistant's own. */
        void noteUserHistoryStep (int turn, bool redo, const juce::String& step);

        /** Undoes (or redoes) one step of the edit's history, then every further step of the
            same gate turn (0: that one step only). */
        void stepWholeTurn (juce::UndoManager& undo, bool redo, int turn, const std::function<void()>& step) const;
    };
}
