// The assistant's turns against the real stand-in brain as the window shows them: how a
// turn's end reaches the engineer feed and the chain pass and how a failed or cancelled turn
// is told there (what each turn sends, a rejected or silent turn and the turn's close in the
// undo gate are the session's: tests/core/CoreAgentTurnRunTests.cpp; the working and summary
// lines: tests/core/CoreTurnLinesTests.cpp).

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "tests/app/AppAgentTurnFixture.h"
#include "tests/support/FeedListing.h"

namespace agent_turn_tests_detail
{
    juce::String utf8t (const char* text)    { return juce::String::fromUTF8 (text); }
}

using namespace agent_turn_tests_detail;

class AppAgentTurn : public AppAgentTurnTest {};

//==============================================================================
TEST_F (AppAgentTurn, AFailedEndTakesTheFailurePathAndResyncs)
{
    scriptWith (R"({"methods": {"chat": {"end": {"event": "run_failed", "reply": "I would have", "error": "boom", "retryable": false}}}})");
    openWith ({ "Vox" });
    const int resyncsBefore = countOf ("boot_sync");

    runErrand ("chat");
    // The status line moves on (the stem's registration follows); the feed keeps the failure.
    EXPECT_TRUE (qtest::feedTexts (*w->engineerPanel).contains ("chat failed: boom")) << qtest::feedTexts (*w->engineerPanel).joinIntoString ("|");
    EXPECT_TRUE (feedOf (FeedKind::prose).empty()) << "the reply of a failed turn is not shown";
    EXPECT_GT (countOf ("boot_sync"), resyncsBefore) << "the brain may have applied part of the turn";
}

TEST_F (AppAgentTurn, ACancelledTurnWhoseBrainWasRestartedSaysNothing)
{
    scriptWith (R"({"methods": {"chat": {"steps": [{"sleep_ms": 600}], "end": {"event": "run_failed", "error": "cancelled"}}}})");
    openWith ({ "Vox" });
    w->statusText = "before";

    ASSERT_TRUE (w->startAction ("chat"));
    qtest::pumpFor (150);
    w->brain.cancelExpired = true;
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 30000));
    qtest::pumpFor (150);
    EXPECT_FALSE (w->statusText.startsWith ("chat failed")) << w->statusText;
}

//==============================================================================
TEST_F (AppAgentTurn, AChatEndShowsAPlanItsMovesOrItsReply)
{
    openWith ({ "Vox" });

    struct Case
    {
        const char* end;
        std::vector<int> kinds;    // what the feed gains, in order
        const char* text;          // the text of the first block gained (for a delta: its now)
    };

    const Case cases[] = {
        { R"({"plan": {"steps": []}, "moves": [{"stem": "Vox", "type": "comp"}], "reply": "done"})",
          { FeedKind::move, FeedKind::prose, FeedKind::verbs }, "" },
        { R"({"reply": "", "gesture": "g-1"})", { FeedKind::prose, FeedKind::verbs }, "(no reply)" },
        { R"({"reply": "here is a plan", "plan": {"steps": [{"kind": "run", "payload": {"brief": "glue", "max_passes": 2}}]}})",
          { FeedKind::move, FeedKind::prose, FeedKind::verbs }, "" },
        { R"({"reply": "kept", "moves": [{"stem": "Vox", "type": "eq"}], "chains": {"Vox": {"entries": []}}})",
          { FeedKind::move, FeedKind::prose, FeedKind::verbs }, "" },
        { R"({"reply": "fine", "turn_delta": {"was": "-16 LUFS", "now": "-14 LUFS"}})",
          { FeedKind::prose, FeedKind::delta }, "fine" },
    };

    for (const auto& c : cases)
    {
        const auto before = w->engineerPanel->feed.blocks.size();
        w->showChatEnd (juce::JSON::parse (juce::String::fromUTF8 (c.end)), "the message");
        qtest::pumpUntil ([&] { return w->engineerPanel->feed.blocks.size() >= before + c.kinds.size(); }, 3000);
        qtest::pumpFor (50);

        auto gained = kindsFrom (before);

        // A run's end adds its meta line when the run had a live row.
        if (! gained.empty() && gained.back() == FeedKind::meta)
            gained.pop_back();

        EXPECT_EQ (gained, c.kinds) << c.end;

        if (! gained.empty() && gained.size() == c.kinds.size())
            EXPECT_EQ (w->engineerPanel->feed.blocks[before].text, c.text) << c.end;

        if (juce::String (c.end).contains ("g-1"))
            EXPECT_EQ (w->engineerPanel->feed.blocks.back().undoId, "g-1") << "the run can be taken back";
        EXPECT_EQ (w->statusBarText, "ready");
    }

    // The empty reply read "(no reply)" and offered the run back.
    const auto replies = feedOf (FeedKind::prose);
    EXPECT_EQ (replies[1]->text, "(no reply)");
    const auto rows = feedOf (FeedKind::verbs);
    EXPECT_TRUE (rows[1]->undoId.isEmpty()) << "a later run's end took the offer";

    // The plan's preview carries the plan and the message its approval sends.
    ASSERT_GE (rows.size(), 3u);
    const auto* offer = rows[2];
    EXPECT_TRUE (offer->offerDoIt);
    EXPECT_EQ (offer->proposalText, "the message");
    EXPECT_TRUE (offer->proposal.isObject());
    const auto moves = feedOf (FeedKind::move);
    ASSERT_EQ (moves.size(), 3u);
    EXPECT_TRUE (moves[1]->preview);
    EXPECT_EQ (moves[1]->track, "mix run");
    EXPECT_EQ (moves[1]->value, utf8t ("glue \xc2\xb7 2 passes"));

    // Moves with chains: the run that lands the chains shows them, headed by the held reply.
    EXPECT_TRUE (w->heldChatReply.isEmpty()) << "the chain pass took it";
}

//==============================================================================
TEST_F (AppAgentTurn, RunAdviceAndAutoMixEndsThroughTheBrain)
{
    scriptWith (R"({"methods": {
        "run": {"end": {"event": "run_done", "chat": ""}},
        "advise": {"agent": "claude", "end": {"event": "run_done", "advice": "", "moves": []}},
        "auto_mix": {"end": {"event": "run_done", "ok": false}}
    }})");
    openWith ({ "Vox" });

    runErrand ("run");
    EXPECT_EQ (feedOf (FeedKind::prose).back()->text, "(no reply)");
    EXPECT_EQ (w->statusBarText, "ready");
    EXPECT_EQ (w->mixResultsApplied, 0) << "a run that answered in chat applies no chains";

    runErrand ("advise");
    EXPECT_EQ (feedOf (FeedKind::prose).back()->text, "(no advice)");
    EXPECT_EQ (w->statusBarText, "advice ready");

    w->autoMixBrief = "club mix";
    runErrand ("automix");
    EXPECT_EQ (feedOf (FeedKind::prose).back()->text, "Auto Mix did not run");
    EXPECT_TRUE (feedOf (FeedKind::verbs).empty()) << "nothing to print";
    EXPECT_FALSE (paramsOf ("auto_mix").hasProperty ("print_midi"));
    EXPECT_EQ (w->statusBarText, "Auto Mix did not run");
    EXPECT_EQ (paramsOf ("auto_mix")["brief"].toString(), "club mix");
}

TEST_F (AppAgentTurn, AnAutoMixThatWouldPrintOffersTheMidiParts)
{
    scriptWith (R"({"methods": {"auto_mix": {"end": {"event": "run_done", "ok": false, "chat": "2 MIDI parts", "offer_print": ["Keys"]}}}})");
    openWith ({ "Vox" });
    w->autoMixBrief = "club mix";
    w->autoMixPrintMidi = true;

    runErrand ("automix");
    EXPECT_EQ (feedOf (FeedKind::prose).back()->text, "2 MIDI parts");
    EXPECT_TRUE ((bool) paramsOf ("auto_mix")["print_midi"]);
    ASSERT_EQ (feedOf (FeedKind::verbs).size(), 1u);
    EXPECT_TRUE (feedOf (FeedKind::verbs).front()->offerPrint);
    EXPECT_EQ (feedOf (FeedKind::verbs).front()->printBrief, "club mix");
}

TEST_F (AppAgentTurn, AnAdvisedMoveIsAPreviewThatCarriesTheMessage)
{
    scriptWith (R"({"methods": {"advise": {"end": {"event": "run_done", "advice": "try this",
        "moves": [{"stem": "Vox", "type": "comp", "params": {"ratio": 2}}]}}}})");
    openWith ({ "Vox" });
    w->turnMessage = "what would you change?";

    runErrand ("advise");
    const auto offers = feedOf (FeedKind::verbs);
    ASSERT_EQ (offers.size(), 1u);
    EXPECT_EQ (feedOf (FeedKind::prose).back()->text, "try this");
    EXPECT_EQ (offers[0]->proposalText, "what would you change?");
    EXPECT_TRUE (offers[0]->proposal.isVoid()) << "approving it sends the message again as a chat";
    ASSERT_EQ (feedOf (FeedKind::move).size(), 1u);
    EXPECT_TRUE (feedOf (FeedKind::move)[0]->preview);
    EXPECT_EQ (feedOf (FeedKind::move)[0]->value, "RATIO 2.0");
    EXPECT_EQ (w->mixResultsApplied, 0) << "advice changes nothing";
}

//==============================================================================
class AppAgentTurnWindows : public qtest::TempHomeTest {};

TEST_F (AppAgentTurnWindows, ATurnInOneWindowLeavesTheOtherWindowsCommandsTheirOwnSteps)
{
    auto first = std::make_unique<DawComponent> (folderInHome ("One"));
    auto second = std::make_unique<DawComponent> (folderInHome ("Two"));
    ASSERT_NE (first->getEdit(), nullptr);
    ASSERT_NE (second->getEdit(), nullptr);
    auto& undoOne = first->getEdit()->getUndoManager();
    auto& undoTwo = second->getEdit()->getUndoManager();

    // The brain's turn opens in the first window only.
    first->turnGate.begin (undoOne, 1, "marker.add");
    EXPECT_TRUE (first->getSession().turns().isActive());
    EXPECT_FALSE (second->getSession().turns().isActive());

    // The same command in each: the first's joins the turn's step, the second's is its own.
    const auto id = dawcmd::idForKey ("marker.add");
    EXPECT_TRUE ((bool) first->invokeCommand (id, juce::JSON::parse (R"({"position_s": 1, "name": "A"})"))["ok"]);
    EXPECT_TRUE ((bool) second->invokeCommand (id, juce::JSON::parse (R"({"position_s": 1, "name": "B"})"))["ok"]);
    EXPECT_EQ (undoOne.getUndoDescription(), "Agent: marker.add");
    EXPECT_EQ (undoTwo.getUndoDescription(), "add marker");

    // The turn's close lowers the first window's flag; the next command is a step of its own.
    first->closeAgentTurn();
    EXPECT_FALSE (first->getSession().turns().isActive());
    EXPECT_TRUE ((bool) first->invokeCommand (id, juce::JSON::parse (R"({"position_s": 2, "name": "C"})"))["ok"]);
    EXPECT_EQ (undoOne.getUndoDescription(), "add marker");
    undoOne.undo();
    EXPECT_EQ (undoOne.getUndoDescription(), "Agent: marker.add") << "the turn's marker is one step of its own";
}
