// The assistant's turns on a session with no window: the session's turn gate makes a turn of
// several undo transactions one step of edit.undo and edit.redo, the user's own undo of a
// turn is noted for the model, the assistant's undo of its turn checks that the turn is on
// top, and an engineer's run that landed last is taken back through the brain's undo errand.
#include "daw/core/Session.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_turn_undo_detail
{
    namespace te = tracktion::engine;

    /** A host that starts the brain's "undo" errand its own way (or cannot), keeping the
        gesture the session set for it; the session starts every other errand itself. */
    struct RunHost : qtest::KeepingHost
    {
        std::optional<bool> startErrand (const juce::String& name) override
        {
            if (name != "undo")
                return std::nullopt;

            gestures.add (gestureOf != nullptr ? gestureOf() : juce::String());
            return takesRunsBack;
        }

        std::function<juce::String()> gestureOf;
        juce::StringArray gestures;
        bool takesRunsBack = true;
    };

    class CoreTurnUndo : public qtest::SessionTestWith<RunHost>
    {
    protected:
        juce::UndoManager& undo() { return session->edit()->getUndoManager(); }
        dawsession::AgentTurnGate& gate() { return session->turns().gate; }

        void add (const juce::String& name)
        {
            ASSERT_TRUE ((bool) run ("track.add_blank", R"({"name": ")" + name + R"("})")["ok"]) << name;
        }

        /** Brain turn `brainTurn` adds the tracks, each command in an undo transaction of its
            own (another transaction opened in between), and ends. */
        void agentTurnAdding (int brainTurn, const juce::StringArray& tracks)
        {
            for (const auto& name : tracks)
            {
                undo().beginNewTransaction ("between");
                gate().begin (undo(), brainTurn, "track.add_blank");
                add (name);
                gate().note (undo());
            }

            gate().closeTurn (&undo());
        }

    };
}

using namespace core_turn_undo_detail;

//==============================================================================
TEST_F (CoreTurnUndo, AWholeTurnIsOneStepOfUndoAndRedoAndTheUsersUndoOfItIsNoted)
{
    add ("Mine");
    agentTurnAdding (7, { "A", "B" });
    add ("Later");
    ASSERT_EQ (trackNames(), "Mine,A,B,Later");
    ASSERT_GE (undo().getUndoDescriptions().size(), 4) << "the turn is two transactions of the history";

    // The user's step first, then the whole turn at once; the step before the turn stays.
    EXPECT_EQ (run ("edit.undo")["undone"].toString(), "add track");
    EXPECT_EQ (trackNames(), "Mine,A,B");
    EXPECT_TRUE (session->turns().engineerUndos.isEmpty()) << "the user's own step is not the Engineer's";

    const auto undone = run ("edit.undo");
    EXPECT_EQ (undone["undone"].toString(), "Agent: track.add_blank");
    EXPECT_EQ (undone["next_undo"].toString(), "add track") << juce::JSON::toString (undone, true);
    EXPECT_EQ (trackNames(), "Mine");

    const auto& noted = session->turns().engineerUndos;
    ASSERT_EQ (noted.size(), 1);
    EXPECT_EQ ((int) noted[0]["turn"], 7);
    EXPECT_FALSE ((bool) noted[0]["redo"]);
    EXPECT_EQ (noted[0]["step"].toString(), "Agent: track.add_blank");

    // A redo brings the whole turn back, and is noted too.
    EXPECT_EQ (run ("edit.redo")["redone"].toString(), "Agent: track.add_blank");
    EXPECT_EQ (trackNames(), "Mine,A,B");
    ASSERT_EQ (session->turns().engineerUndos.size(), 2);
    EXPECT_TRUE ((bool) session->turns().engineerUndos[1]["redo"]);
}

TEST_F (CoreTurnUndo, TheAssistantsUndoOfItsTurnChecksTheTurnIsOnTopAndARedoSaysWhatDidNotComeBack)
{
    agentTurnAdding (3, { "A" });

    EXPECT_EQ (juce::JSON::toString (run ("edit.undo", R"({"expect_agent": true, "turn": 99})"), true),
               juce::JSON::toString (juce::JSON::parse (R"({"ok": true, "timeline": "none"})"), true))
        << "a turn that made no timeline edit";

    add ("Later");
    const auto refused = run ("edit.undo", R"({"expect_agent": true, "turn": 3})");
    EXPECT_FALSE ((bool) refused["ok"]);
    EXPECT_TRUE (refused["error"].toString().startsWith ("that turn's timeline edit is not the last one any more"))
        << juce::JSON::toString (refused, true);
    EXPECT_EQ (trackNames(), "A,Later") << "the timeline was left as it is";

    ASSERT_TRUE ((bool) run ("edit.undo")["ok"]);
    const auto taken = run ("edit.undo", R"({"expect_agent": true, "turn": 3})");
    EXPECT_TRUE ((bool) taken["ok"]) << juce::JSON::toString (taken, true);
    EXPECT_EQ (trackNames(), "");
    EXPECT_EQ (session->turns().undoneAgentTurns.count (3), 1u);
    EXPECT_FALSE (host.saw ("undid Agent:")) << "the assistant's own undo says nothing on the status line";

    ASSERT_TRUE ((bool) run ("edit.redo")["ok"]);
    EXPECT_EQ (trackNames(), "A");
    EXPECT_TRUE (host.saw ("redo brought the engineer's timeline edit back")) << host.statusText();
    EXPECT_EQ (session->turns().undoneAgentTurns.count (3), 0u);
}

TEST_F (CoreTurnUndo, AnEngineersRunThatLandedLastIsTakenBackThroughTheBrainsUndoErrand)
{
    host.gestureOf = [this] { return session->turnInputs().undoGesture; };
    add ("Vox");
    const int depth = undo().getUndoDescriptions().size();
    session->turns().runMarks.push_back ({ "g-1", depth });

    // The brain takes the run back: nothing of the history is stepped here.
    const auto reply = run ("edit.undo");
    EXPECT_EQ (reply["undoing_run"].toString(), "g-1") << juce::JSON::toString (reply, true);
    EXPECT_EQ (host.gestures, juce::StringArray ("g-1"));
    EXPECT_EQ (trackNames(), "Vox");

    // An errand that runs, or an undo errand that cannot start, leaves the undo to the history.
    ASSERT_TRUE (session->startErrand ("console_park"));
    EXPECT_EQ (run ("edit.undo")["undone"].toString(), "add track");
    EXPECT_EQ (host.gestures.size(), 1) << "a busy brain is not asked";
    EXPECT_EQ (trackNames(), "");
    EXPECT_EQ (undo().getUndoDescriptions().size(), depth - 1);
    EXPECT_EQ (session->turns().runMarks.back().undoCount, depth - 1) << "a mark never sits deeper than the history left";

    session->errandQueues().parkEvent.signal();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 10000));
    host.takesRunsBack = false;
    ASSERT_TRUE ((bool) run ("edit.redo")["ok"]);
    session->turns().runMarks.back().undoCount = undo().getUndoDescriptions().size();
    EXPECT_EQ (run ("edit.undo")["undone"].toString(), "add track");
    EXPECT_EQ (host.gestures.size(), 2);
}
