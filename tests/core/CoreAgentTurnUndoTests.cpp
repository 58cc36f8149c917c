// Taking back the assistant's work on a headless session against the stand-in brain: the
// request names the gesture (none lets the brain choose), an undone run lets go of its newest
// mark and hands back the chains, a refusal keeps the mark and says why, and no answer says
// so and leaves the marks alone (the offers the feed withdraws:
// tests/app/AppAgentTurnUndoTests.cpp).

#include "daw/agent/SharedBrain.h"
#include "daw/core/brain/MixApply.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"

namespace core_agent_turn_undo_detail
{
    /** A host that keeps the turn events beside the status lines. */
    struct UndoHost : qtest::KeepingHost
    {
        void turnEvent (const juce::var& event) override
        {
            const juce::ScopedLock sl (lock);
            turnEvents.add (event);
        }

        juce::Array<juce::var> turnEvents;
    };

    class CoreAgentTurnUndo : public qtest::WithStandInBrain<qtest::SessionTestWith<UndoHost>>
    {
    protected:
        /** The run marks, "name@undo count" each (only their names without `withCounts`). */
        juce::String marks (bool withCounts) const
        {
            juce::StringArray out;

            for (const auto& m : session->turns().runMarks)
                out.add (withCounts ? m.name + "@" + juce::String (m.undoCount) : m.name);

            return out.joinIntoString (",");
        }
    };
}

using namespace core_agent_turn_undo_detail;

TEST_F (CoreAgentTurnUndo, AnUndoLetsGoOfItsNewestMarkARefusalKeepsItAndNoAnswerSaysSo)
{
    struct Case
    {
        const char* what;
        const char* script;
        const char* gesture;      // what the user asked to take back (empty: the brain chooses)
        const char* params;       // the request the brain got
        const char* line;         // the status line said
        const char* marksAfter;   // with "@": their undo counts too
        bool applies;             // chains handed back were taken
    };

    const Case cases[] = {
        // On the errand thread the chains are read again as the brain holds them now.
        { "a run undone",
          R"({"methods": {"undo": {"result": {"undone": {"gesture": "g-2", "proposals": 2},
                                              "chains": {}}},
                        "get_chains": {"result": {"Vox": {"entries": [{"type": "gain", "gain_db": -4}]}}}}})",
          "g-2", "{\"gesture\": \"g-2\"}", "undid the run (2 moves)", "g-1@0,g-2@1,g-3@2", true },
        { "a refusal",
          R"({"methods": {"undo": {"result": {"refused": "that run was edited since"}}}})",
          "g-1", "{\"gesture\": \"g-1\"}", "that run was edited since", "g-1", false },
        { "no answer, the brain choosing",
          R"({"methods": {"undo": {"error": "the engine is gone", "retryable": true}}})",
          "", "{}", "undo failed: the engine is gone", "g-1", false },
    };

    ASSERT_EQ (session->addBlankTrack ("Vox", false), "Vox");
    auto& nodes = dawcore::mixapply::chainNodes (*session);
    ASSERT_EQ (nodes.count ("Vox"), 1u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A brain of its own for each script.
        session->brain().client().stop();
        SharedBrain::instance().discard();
        useScript (c.script);
        recordFile.deleteFile();
        host.lines.clear();
        auto& runs = session->turns().runMarks;
        runs.clear();

        // The run "g-2" marked twice: only the newer of its marks goes with it.
        const auto marked = juce::String (c.gesture) == "g-2" ? juce::StringArray { "g-1", "g-2", "g-3", "g-2" } : juce::StringArray { "g-1" };

        for (const auto& g : marked)
            runs.push_back ({ g, (int) runs.size() });

        session->turnInputs().undoGesture = c.gesture;
        // The new brain is linked first: a link that comes back reads the chains afresh, and
        // that resync is no answer of the undo's.
        const int beforeLink = session->mixResults().mixResultsApplied;
        ASSERT_TRUE (session->brain().ensure());
        if (! qtest::standInRequestsOf (recordFile, "boot_sync", 0).isEmpty())
            ASSERT_TRUE (qtest::pumpUntil ([&] { return session->mixResults().mixResultsApplied > beforeLink; }, 5000));
        const int applied = session->mixResults().mixResultsApplied;

        runErrandToEnd ("undo");
        EXPECT_EQ (juce::JSON::toString (qtest::standInRequestsOf (recordFile, "undo", 1)[0]["params"], true), c.params);
        EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw (c.line); }, 5000)) << host.statusText();
        EXPECT_EQ (marks (juce::String (c.marksAfter).contains ("@")), c.marksAfter);

        if (c.applies)
        {
            ASSERT_TRUE (qtest::pumpUntil ([&] { return session->mixResults().mixResultsApplied > applied; }, 5000));
            EXPECT_NEAR (nodes.at ("Vox")->getStemGainDb(), -4.0f, 1.0e-6f) << "the chains handed back are applied";
        }
        else
        {
            EXPECT_EQ (session->mixResults().mixResultsApplied, applied) << "nothing was taken back";
        }
    }
}
