// An approved plan applied through the real stand-in brain, as the feed says it (the preview
// rows of a plan's steps and the plain words of a command: tests/core/CoreAgentTurnPlansTests.cpp;
// a rejected apply keeping its plan and a plan applied over a changed mix are the session's:
// tests/core/CoreAgentTurnRunTests.cpp).

#include "tests/app/AppAgentTurnFixture.h"
#include "tests/support/StatusLines.h"

namespace agent_plan_tests_detail
{
    juce::String utf8p (const char* text)    { return juce::String::fromUTF8 (text); }
}

using namespace agent_plan_tests_detail;

class AppAgentTurnPlans : public AppAgentTurnTest {};

//==============================================================================
TEST_F (AppAgentTurnPlans, AnAppliedPlanSaysWhatWasSkippedAndWhatFailed)
{
    scriptWith (R"({"methods": {"apply_plan": {"end": {"event": "chat_done", "failed": 3, "stale": 1,
        "moves": [{"stem": "Vox", "type": "comp"}],
        "results": [{"ok": false, "stale": true, "error": "moved"}, {"ok": true},
                    {"ok": false, "error": "", "detail": {"violations": []}},
                    {"ok": false, "error": "ignored", "detail": {"violations": [{"message": "too loud for the bus"}]}}]}}}})");
    openWith ({ "Vox" });
    w->pendingPlan = juce::JSON::parse (R"({"steps": [{"kind": "run"}]})");
    qtest::StatusLines shown (*w);

    runErrand ("apply_plan");
    EXPECT_EQ (juce::JSON::toString (paramsOf ("apply_plan")["plan"], true), "{\"steps\": [{\"kind\": \"run\"}]}");
    ASSERT_TRUE (shown.waitFor ("partly applied")) << shown.all();

    juce::StringArray lines;

    for (const auto* b : feedOf (FeedKind::status))
        lines.add (b->text);

    EXPECT_TRUE (lines.contains (utf8p ("1 step was skipped \xe2\x80\x94 what it pointed at moved since you approved it; ask again")))
        << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains (utf8p ("2 step(s) couldn't be applied \xe2\x80\x94 too loud for the bus"))) << lines.joinIntoString ("\n");
    EXPECT_EQ (feedOf (FeedKind::move).size(), 1u);
    EXPECT_TRUE (w->pendingPlan.isVoid());
}
