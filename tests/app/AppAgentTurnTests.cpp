// The assistant's turns against the real stand-in brain as the window shows them: how a
// turn's end reaches the engineer feed and the chain pass (what each turn sends, a rejected,
// silent, failed or cancelled turn are the session's: tests/core/CoreAgentTurnRunTests.cpp;
// the turn's close in the undo gate, also beside another session: tests/core/CoreAgentTurnTests.cpp;
// the working and summary lines: tests/core/CoreTurnLinesTests.cpp).

#include "tests/app/AppAgentTurnFixture.h"
#include "daw/core/brain/Turns.h"
#include "tests/support/FeedListing.h"

namespace agent_turn_tests_detail
{
    juce::String utf8t (const char* text)    { return juce::String::fromUTF8 (text); }
}

using namespace agent_turn_tests_detail;

class AppAgentTurn : public AppAgentTurnTest {};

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
        // The chat's end lands as the session lands it: shown by the window, its mix result
        // taken by the session behind it.
        auto inputs = w->session->turnInputs();
        inputs.message = "the message";
        dawcore::turns::land (*w->session, "chat", juce::JSON::parse (juce::String::fromUTF8 (c.end)), inputs);
        EXPECT_TRUE (qtest::pumpUntil ([&] { return w->engineerPanel->feed.blocks.size() >= before + c.kinds.size(); }, 3000)) << c.end;
        // What the end posted behind its blocks (a run's meta line) has run too.
        bool settled = false;
        juce::MessageManager::callAsync ([&settled] { settled = true; });
        ASSERT_TRUE (qtest::pumpUntil ([&settled] { return settled; }, 3000));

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
