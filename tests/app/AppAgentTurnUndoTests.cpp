// Taking back the assistant's work through the real stand-in brain as the window shows it:
// the request, the run's marks and undo offers, refusals and a brain that is not there (the
// line an answer makes and the undo of a run's edits are the session's:
// tests/core/CoreAgentTurnRunTests.cpp).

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
    EXPECT_EQ (juce::JSON::toString (paramsOf ("undo"), true), "{\"gesture\": \"g-2\"}");

    juce::StringArray marks;

    for (const auto& m : w->agentMixMarks)
        marks.add (m.name + "@" + juce::String (m.undoCount));

    EXPECT_EQ (marks.joinIntoString (","), "g-1@0,g-2@1,g-3@2") << "only the newer of two marks of the run goes";
    EXPECT_EQ (undoOffers(), 2) << "no entry offers the run any more; the others still do";
    EXPECT_NEAR (w->trackedNodes.at ("Vox")->getStemGainDb(), -4.0f, 1.0e-6f) << "the chains handed back are applied";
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
    ASSERT_EQ (w->agentMixMarks.size(), 1u);
    EXPECT_EQ (w->agentMixMarks[0].name, "g-1");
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
    EXPECT_EQ (w->mixResultsApplied, 0) << "nothing was taken back";
}

TEST_F (AppAgentTurnUndo, AnEmptyGestureLetsTheBrainChooseAndNoAnswerSaysSo)
{
    scriptWith (R"({"methods": {"undo": {"error": "the engine is gone", "retryable": true}}})");
    openWith ({ "Vox" });
    markRuns ({ "g-1" });
    w->undoGesture.clear();

    runErrand ("undo");
    EXPECT_EQ (juce::JSON::toString (paramsOf ("undo"), true), "{}");
    EXPECT_EQ (w->statusText, "undo failed: the engine is gone");
    EXPECT_EQ (w->agentMixMarks.size(), 1u);
    EXPECT_EQ (undoOffers(), 1) << "marks and feed stay as they were";
}
