// Each session owns the assistant's turn: its gate's flag decides whether its commands and
// edits join the turn's undo transaction, another session's turn never does, and code with
// no session at hand reads the session of the undo manager it edits, else the one in front.
#include "daw/core/Session.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_agent_turn_detail
{
    namespace te = tracktion::engine;

    /** A host that says whether it shows its session in front. */
    struct FrontHost : qtest::KeepingHost
    {
        bool inFront() const override { return front; }
        bool front = false;
    };

    class CoreAgentTurn : public qtest::SessionTestWith<FrontHost>
    {
    protected:
        void TearDown() override
        {
            other.reset();
            SessionTestWith::TearDown();
        }

        /** A second session on another project. */
        dawcore::Session& openOther()
        {
            other = dawcore::Session::open (*engine, home().getChildFile ("Other"), otherHost);
            EXPECT_NE (other, nullptr);
            return *other;
        }

        FrontHost otherHost;
        std::unique_ptr<dawcore::Session> other;
    };
}

using namespace core_agent_turn_detail;

TEST_F (CoreAgentTurn, OneSessionsTurnJoinsItsOwnEditsAndLeavesTheOtherSessionsAlone)
{
    auto& second = openOther();
    auto& undo = edit().getUndoManager();
    auto& otherUndo = second.edit()->getUndoManager();

    // The assistant's turn is open in the first session only.
    undo.beginNewTransaction ("Agent: track.add_blank");
    session->turns().active() = true;
    EXPECT_FALSE (second.turns().isActive());
    EXPECT_TRUE (dawsession::agentTurnActiveFlag (edit()).load());
    EXPECT_TRUE (dawsession::agentTurnActiveFlag (undo).load());
    EXPECT_FALSE (dawsession::agentTurnActiveFlag (*second.edit()).load());
    EXPECT_FALSE (dawsession::agentTurnActiveFlag (otherUndo).load());

    // The same command in each: the first's joins the turn's step, the second's is its own.
    ok ("track.add_blank", R"({"name": "Drums"})");
    EXPECT_TRUE ((bool) second.run ("track.add_blank", juce::JSON::parse (R"({"name": "Drums"})"))["ok"]);
    EXPECT_EQ (undo.getUndoDescription(), "Agent: track.add_blank");
    EXPECT_EQ (otherUndo.getUndoDescription(), "add track");

    // A gesture's step on each edit: only the session outside the turn opens one.
    dawsession::openUserEditStep (undo, "rename track");
    trackNamed ("Drums")->setName ("Kit");
    dawsession::openUserEditStep (otherUndo, "rename track");
    te::getAudioTracks (*second.edit()).getFirst()->setName ("Kit");
    EXPECT_EQ (undo.getUndoDescription(), "Agent: track.add_blank");
    EXPECT_EQ (otherUndo.getUndoDescription(), "rename track");

    // The turn's end in the first session: its next edit is a step of its own again.
    session->turns().gate.closeTurn (&undo);
    EXPECT_FALSE (session->turns().isActive());
    ok ("track.add_blank", R"({"name": "Bass"})");
    EXPECT_EQ (undo.getUndoDescription(), "add track");
}

TEST_F (CoreAgentTurn, ATurnTheGateOpensIsOneStepOfItsOwnOnceClosed)
{
    auto& second = openOther();
    auto& undo = edit().getUndoManager();
    auto& otherUndo = second.edit()->getUndoManager();

    // The brain's turn opens in the first session's gate only.
    session->turns().gate.begin (undo, 1, "marker.add");
    EXPECT_TRUE (session->turns().isActive());
    EXPECT_FALSE (second.turns().isActive());

    // The same command in each: the first's joins the turn's step, the second's is its own.
    ok ("marker.add", R"({"position_s": 1, "name": "A"})");
    EXPECT_TRUE ((bool) second.run ("marker.add", juce::JSON::parse (R"({"position_s": 1, "name": "B"})"))["ok"]);
    EXPECT_EQ (undo.getUndoDescription(), "Agent: marker.add");
    EXPECT_EQ (otherUndo.getUndoDescription(), "add marker");

    // The turn's close lowers the flag; the next command is a step of its own, and the turn's
    // marker stays one step under it.
    session->turns().gate.closeTurn (&undo);
    EXPECT_FALSE (session->turns().isActive());
    ok ("marker.add", R"({"position_s": 2, "name": "C"})");
    EXPECT_EQ (undo.getUndoDescription(), "add marker");
    undo.undo();
    EXPECT_EQ (undo.getUndoDescription(), "Agent: marker.add") << "the turn's marker is one step of its own";
}

TEST_F (CoreAgentTurn, CodeWithNoSessionAtHandReadsTheSessionInFront)
{
    // No other session: the one open is in front.
    EXPECT_EQ (dawcore::Session::front(), session.get());
    session->turns().active() = true;
    EXPECT_TRUE (dawsession::agentTurnActiveFlag().load());
    session->turns().active() = false;

    // With no host saying which it shows, the newest session is in front.
    auto& second = openOther();
    EXPECT_EQ (dawcore::Session::front(), &second);
    second.turns().active() = true;
    EXPECT_TRUE (dawsession::agentTurnActiveFlag().load());

    // The session its host shows in front wins, however old.
    host.front = true;
    EXPECT_EQ (dawcore::Session::front(), session.get());
    EXPECT_FALSE (dawsession::agentTurnActiveFlag().load()) << "the second session's turn is not the one in front";

    // The edit a caller holds finds its own session whichever is in front.
    EXPECT_TRUE (dawsession::agentTurnActiveFlag (*second.edit()).load());
    EXPECT_EQ (dawcore::Session::holding (*second.edit()), &second);
    EXPECT_EQ (dawcore::Session::holding (edit().getUndoManager()), session.get());

    // A closed session is no longer found.
    other.reset();
    EXPECT_EQ (dawcore::Session::front(), session.get());
    host.front = false;
    EXPECT_EQ (dawcore::Session::front(), session.get());
}
