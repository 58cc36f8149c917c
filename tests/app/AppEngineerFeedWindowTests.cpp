// The engineer feed in the session window: the brain's commands as tool lines that fold,
// the moves of an interrupted run recovered at the brain's start, and the glow of what the
// brain's commands touched, scoped to the window.
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/FeedListing.h"
#include "tests/support/MessageLoop.h"

#include "daw/agent/AgentGlow.h"

namespace
{
    class AppEngineerFeedWindow : public AppStandInBrainTest
    {
    protected:
        void scriptWith (const juce::String& json)   { ASSERT_TRUE (script.replaceWithText (json)); }

        void runTurn()
        {
            ASSERT_TRUE (w->startAction ("chat"));
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
            qtest::pumpFor (150);
        }
    };
}

TEST_F (AppEngineerFeedWindow, TwoLikeCommandsOfATurnAreOneFoldedToolLine)
{
    scriptWith (R"({"methods":{"chat":{"steps":[
        {"daw_request":"track.set_gain","args":{"track":"master","gain_db":-3}},
        {"daw_request":"track.set_gain","args":{"track":"master","gain_db":-4}}
    ]}}})");
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    w->trackedNodes.at ("master")->setChain (juce::JSON::parse (R"({"entries":[{"type":"eq"}]})"));
    const int run = w->commandsRun;

    runTurn();
    EXPECT_EQ (w->commandsRun, run + 2);
    const auto lines = qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::tool);
    ASSERT_EQ (lines.size(), 1u) << qtest::feedTexts (*w->engineerPanel).joinIntoString ("\n");
    EXPECT_EQ (lines[0]->foldCount, 2);
    EXPECT_TRUE (lines[0]->target.endsWith (juce::String::fromUTF8 ("  \xc3\x97" "2"))) << lines[0]->target;
    EXPECT_EQ (lines[0]->detail.size(), 2);

    // What the commands touched glows in this window, not in another one.
    auto& glow = agentglow::Registry::global();
    EXPECT_GT (glow.level ("track:master"), 0.0f);
    juce::Component other;
    glow.setCurrentScope (&other);
    EXPECT_EQ (glow.level ("track:master"), 0.0f);
    glow.setCurrentScope (w.get());
    w.reset();
    EXPECT_EQ (glow.level ("track:master"), 0.0f) << "the window's keys go with it";
    EXPECT_EQ (glow.getCurrentScope(), nullptr);
}

TEST_F (AppEngineerFeedWindow, MovesOfAnInterruptedRunAreShownAtTheBrainsStart)
{
    scriptWith (R"({"methods":{"recover_inflight":{"result":{"moves":[
        {"stem": "master", "type": "gain", "params": {"delta_db": -1.5}},
        {"type": "comp", "params": {"threshold_db": -20}}
    ]}}}})");
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    runTurn();

    const auto statuses = qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::status);
    const auto said = juce::String::fromUTF8 ("the engineer stopped mid-turn \xe2\x80\x94 these moves had already landed (Ctrl+Alt+Z takes them back)");
    const auto found = std::find_if (statuses.begin(), statuses.end(), [&] (const auto* b) { return b->text == said; });
    ASSERT_NE (found, statuses.end()) << qtest::feedTexts (*w->engineerPanel).joinIntoString ("\n");

    const auto moves = qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::move);
    ASSERT_EQ (moves.size(), 2u);
    EXPECT_EQ (moves[0]->value, "-1.5 dB");
    EXPECT_EQ (moves[1]->dev, "COMP");
    EXPECT_EQ (moves[0]->revealAt, 0u);
    EXPECT_EQ (moves[1]->revealAt, 0u);
}

TEST_F (AppEngineerFeedWindow, ToolLinesLeftOpenByATurnAreSettledWithTheReason)
{
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    auto& panel = *w->engineerPanel;
    const int open = panel.toolCall ("clip.split", "split", "Vox", "before", {}, {}, {});
    const int done = panel.toolCall ("clip.split", "split", "Bass", {}, {}, {}, {});
    panel.toolDone (done, true, {}, "done", {});
    w->openToolRows["clip.split"] = open;
    w->openToolRows["gone"] = 99;

    w->settleChatToolRows ("interrupted");
    EXPECT_TRUE (w->openToolRows.empty());
    const auto lines = qtest::blocksOf (panel, EngineerPanel::FeedView::tool);
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_TRUE (lines[0]->noResult);
    EXPECT_EQ (lines[0]->pendingCall, 0);
    EXPECT_TRUE (lines[0]->toolWas.isEmpty());
    EXPECT_EQ (EngineerPanel::FeedView::toolResult (*lines[0]), "interrupted");
    EXPECT_FALSE (lines[1]->noResult) << "a finished line is left alone";
}
