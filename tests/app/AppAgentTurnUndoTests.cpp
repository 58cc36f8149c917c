// Taking back the assistant's work through the real stand-in brain as the window shows it:
// the feed's offers to take a run back and the refusal's line (the request, the run's marks,
// the chains handed back, refusals and a brain that is not there are the session's:
// tests/core/CoreAgentTurnUndoTests.cpp; the line an answer makes and the undo of a run's
// edits: tests/core/CoreAgentTurnRunTests.cpp).

#include "tests/app/AppAgentTurnFixture.h"
#include "tests/support/StatusLines.h"

class AppAgentTurnUndo : public AppAgentTurnTest
{
protected:
    void markRuns (std::initializer_list<const char*> gestures)
    {
        for (auto* g : gestures)
        {
            w->agentMixMarks.push_back ({ g, (int) w->agentMixMarks.size() });
            offerRow (g);
        }
    }

    /** An action row that offers to take the run back. */
    void offerRow (const char* gesture)
    {
        EngineerPanel::FeedView::Block row;
        row.kind = EngineerPanel::FeedView::verbs;
        row.hasMoves = true;
        row.undoId = gesture;
        w->engineerPanel->feed.add (std::move (row));
    }

    int undoOffers() const
    {
        int n = 0;

        for (const auto* b : feedOf (FeedKind::verbs))
            n += b->undoId.isNotEmpty() ? 1 : 0;

        return n;
    }
};

//==============================================================================
TEST_F (AppAgentTurnUndo, AnUndoneRunLosesItsNewestMarkAndItsOffers)
{
    // On the errand thread the chains are read again as the brain holds them now.
    scriptWith (R"({"methods": {"undo": {"result": {"undone": {"gesture": "g-2", "proposals": 2}, "chains": {}}},
        "get_chains": {"result": {"Vox": {"entries": [{"type": "gain", "gain_db": -4}]}}}}})");
    openWith ({ "Vox" });
    markRuns ({ "g-1", "g-2", "g-3", "g-2" });
    offerRow ("g-2");
    w->undoGesture = "g-2";
    qtest::StatusLines shown (*w);

    runErrand ("undo");
    ASSERT_TRUE (shown.waitFor ("undid the run (2 moves)")) << shown.all();
    EXPECT_EQ (undoOffers(), 2) << "no entry offers the run any more; the others still do";
}

TEST_F (AppAgentTurnUndo, ARefusalKeepsTheMarkAndSaysWhy)
{
    scriptWith (R"({"methods": {"undo": {"result": {"refused": "that run was edited since"}}}})");
    openWith ({ "Vox" });
    markRuns ({ "g-1" });
    w->undoGesture = "g-1";
    qtest::StatusLines shown (*w);

    runErrand ("undo");
    ASSERT_TRUE (shown.waitFor ("that run was edited since")) << shown.all();
    EXPECT_EQ (undoOffers(), 0) << "the offer for the refused run is withdrawn";

    const auto errors = [&]
    {
        juce::StringArray found;

        for (const auto* b : feedOf (FeedKind::status))
            if (b->ephemeral)
                found.add (b->text);

        return found;
    }();
    EXPECT_TRUE (errors.contains ("that run was edited since")) << errors.joinIntoString ("\n");
}

TEST_F (AppAgentTurnUndo, NoAnswerLeavesTheOffersAsTheyWere)
{
    scriptWith (R"({"methods": {"undo": {"error": "the engine is gone", "retryable": true}}})");
    openWith ({ "Vox" });
    markRuns ({ "g-1" });
    w->undoGesture.clear();
    qtest::StatusLines shown (*w);

    runErrand ("undo");
    ASSERT_TRUE (shown.waitFor ("undo failed: the engine is gone")) << shown.all();
    EXPECT_EQ (undoOffers(), 1) << "the feed stays as it was";
}
