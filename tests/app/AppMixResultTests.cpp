// The brain's mix result taken into a session window: the summary line, the co-edit
// bookkeeping, the run's end in the engineer feed, the chains set on the chain nodes (only
// chain descriptions, never arrays) with the user's unity width kept, and the fresher
// chains fetched from the real stand-in brain while the user's own edits wait.

#include "daw/commands/entry/AgentGlow.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/MessageLoop.h"

namespace mix_result_tests_detail
{
    juce::var parsed (const char* json)     { return juce::JSON::parse (juce::String::fromUTF8 (json)); }
    juce::String utf8 (const char* text)    { return juce::String::fromUTF8 (text); }

    juce::StringArray methodsOf (const juce::File& record)
    {
        juce::StringArray methods;

        for (const auto& line : qtest::standInReceived (record))
            if (line.hasProperty ("method"))
                methods.add (line["method"].toString());

        return methods;
    }
}

using namespace mix_result_tests_detail;

class AppMixResult : public AppStandInBrainTest
{
protected:
    void openWindow()
    {
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        qtest::pumpFor (30);
    }

    /** Hands the result in from this (the message) thread and lets the posted half run. */
    void apply (const juce::var& result, const juce::String& summary = {}, bool commandRequest = false)
    {
        const int before = w->mixResultsApplied;
        w->applyChainsAndReadout (result, summary, false, commandRequest, 0, {});
        qtest::pumpUntil ([&] { return w->mixResultsApplied > before; }, 2000);
        qtest::pumpFor (20);
    }

    void queueThree()
    {
        for (auto* url : { "a", "b", "c" })
            w->queueCoedit (url, false);
    }

    const dawagent::FeedEntry* lastFeed() const { return w->engineerFeedLines.last(); }
};

//==============================================================================
TEST_F (AppMixResult, TheSummaryTellsHowTheRunEnded)
{
    openWindow();
    struct Case { const char* result; const char* summary; const char* shown; };
    const Case cases[] = {
        { R"({"stop_reason": "regressed after pass 3", "cost_usd": 0.05})", "",
          "reverted to the best pass (later passes made it worse)  \xc2\xb7  $0.0500" },
        { R"({"stop_reason": "regressed", "cost_usd": 0.25})", "mixed",
          "reverted to the best pass (later passes made it worse)  \xc2\xb7  $0.25" },
        { R"({"stop_reason": "error"})", "mixed", "run failed: error" },
        { R"({"stop_reason": "error", "notes": ["the engine stalled"], "moves": [{"param": "gain_db"}]})", "mixed",
          "mixed  \xc2\xb7  stopped: the engine stalled" },
        { R"({"stop_reason": "cancelled", "cost_usd": 0.5})", "mixed", "run cancelled" },
        { R"({"stop_reason": "spend limit reached", "cost_usd": 0.5})", "mixed", "stopped \xc2\xb7 spend limit" },
        { R"({"stop_reason": "targets met"})", "mixed", "mixed" },
        { R"({"stop_reason": "out of passes"})", "mixed", "mixed  \xc2\xb7  out of passes" },
    };

    for (const auto& c : cases)
    {
        apply (parsed (c.result), c.summary);
        EXPECT_EQ (w->statusText, utf8 (c.shown)) << c.result;
    }
}

TEST_F (AppMixResult, AnEmptyResultClearsTheStatusUnlessACommandAskedForIt)
{
    openWindow();
    w->statusText = "before";
    apply (parsed ("{}"));
    EXPECT_EQ (w->statusText, "");
    ASSERT_NE (lastFeed(), nullptr);
    EXPECT_EQ (lastFeed()->kind, dawagent::FeedEntry::Kind::statusLine);
    EXPECT_EQ (lastFeed()->text, "");

    const int entries = w->engineerFeedLines.size();
    w->statusText = "before";
    apply (parsed ("{}"), {}, true);
    EXPECT_EQ (w->statusText, "before");
    EXPECT_EQ (w->engineerFeedLines.size(), entries);
}

TEST_F (AppMixResult, RefusedControlChangesAreCountedWithTheFirstReason)
{
    openWindow();
    const std::pair<const char*, const char*> cases[] = {
        { R"({"coedit_refused": 3, "coedit_refusals": ["gain_db is out of range"]})",
          "\xe2\x9a\xa0 3 control change(s) were refused by the mix engine: gain_db is out of range" },
        { R"({"coedit_refused": 3})", "\xe2\x9a\xa0 3 control change(s) were refused by the mix engine" },
    };

    for (const auto& [result, shown] : cases)
    {
        // A command request with no summary of its own leaves the refusal standing.
        apply (parsed (result), {}, true);
        EXPECT_EQ (w->statusText, utf8 (shown)) << result;
    }
}

TEST_F (AppMixResult, AResultThatIsNoObjectShowsTheErrorAndChangesNothing)
{
    openWindow();
    auto* node = w->trackedNodes.at ("master");
    node->setChain (parsed (R"({"entries": [{"type": "eq", "uid": "e"}]})"));
    const auto chainBefore = juce::JSON::toString (node->getChainVar());
    const int changes = w->getEdit()->getChangeCount();

    for (const auto* error : { "the brain went away", "" })
    {
        w->brain.lastError = error;
        w->applyChainsAndReadout (juce::var ("nope"), "mixed", false, false, 0, {});
        qtest::pumpFor (50);
        EXPECT_EQ (w->statusText, utf8 ("\xe2\x9a\xa0 ") + (*error != 0 ? juce::String (error) : "brain request failed"));
        EXPECT_EQ (w->engineerFeedLines.last()->text, utf8 ("\xc2\xb7 ") + w->statusText);
    }

    EXPECT_EQ (juce::JSON::toString (node->getChainVar()), chainBefore);
    EXPECT_EQ (w->getEdit()->getChangeCount(), changes);
    EXPECT_EQ (w->mixResultsApplied, 0);
}

//==============================================================================
TEST_F (AppMixResult, UnmirroredCoeditsGoBackBehindTheSentBatches)
{
    openWindow();
    queueThree();
    w->coeditSent = { { "batch-1", 2 } };

    apply (parsed (R"({"coedits_unmirrored": ["x", "y"]})"));
    EXPECT_EQ (w->queuedCoedits().joinIntoString (","), "a,b,x,y,c");

    // Past the cap the oldest go, and the first batch record shrinks with them.
    const juce::ScopedValueSetter<int> cap (DawComponent::coeditCap, 4);
    w.reset();
    openWindow();
    queueThree();
    w->coeditSent = { { "batch-1", 2 }, { "batch-2", 1 } };

    apply (parsed (R"({"coedits_unmirrored": ["x", "y"]})"));
    EXPECT_EQ (w->queuedCoedits().joinIntoString (","), "b,c,x,y");
    ASSERT_EQ (w->coeditSent.size(), 2u);
    EXPECT_EQ (w->coeditSent[0].count, 1);

    apply (parsed (R"({"coedits_unmirrored": ["z"]})"));
    EXPECT_EQ (w->queuedCoedits().joinIntoString (","), "c,z,x,y");
    ASSERT_EQ (w->coeditSent.size(), 1u);
    EXPECT_EQ (w->coeditSent[0].batch, "batch-2");
}

//==============================================================================
TEST_F (AppMixResult, ACancelledRunKeepsItsMovesAndSaysSo)
{
    openWindow();
    w->heldChatReply = "kept back";
    apply (parsed (R"({"moves": [{}, {}, {}, {}, {}], "stop_reason": "cancelled", "passes": 2, "cost_usd": 0.5,
                        "lufs_before": -18.0, "readout": {"lufs_i": -14.04}})"));

    ASSERT_NE (lastFeed(), nullptr);
    EXPECT_EQ (lastFeed()->kind, dawagent::FeedEntry::Kind::runEnd);
    EXPECT_EQ (lastFeed()->text, utf8 ("Stopped at your \xe2\x96\xa0 \xe2\x80\x94 keeping the 5 moves that had landed."));
    EXPECT_EQ (lastFeed()->footer, utf8 ("stopped \xc2\xb7 2 passes \xc2\xb7 $0.50"));
    EXPECT_EQ (lastFeed()->fromText, "LUFS -18.0");
    EXPECT_EQ (lastFeed()->toText, "-14.0");
    EXPECT_TRUE (w->heldChatReply.isEmpty());
}

TEST_F (AppMixResult, AHeldChatReplyHeadsTheRunThatLandsItsChains)
{
    openWindow();
    w->heldChatReply = "I pulled the vocal forward.";
    apply (parsed (R"({"moves": [{}], "chains": {"master": {"entries": []}}, "passes": 1, "lufs_before": -14, "readout": {"lufs_i": -14.02}})"));

    ASSERT_NE (lastFeed(), nullptr);
    EXPECT_EQ (lastFeed()->kind, dawagent::FeedEntry::Kind::runEnd);
    EXPECT_EQ (lastFeed()->text, "I pulled the vocal forward.");
    EXPECT_EQ (lastFeed()->footer, "1 pass");
    EXPECT_TRUE (lastFeed()->fromText.isEmpty());
    EXPECT_TRUE (w->heldChatReply.isEmpty());
}

TEST_F (AppMixResult, RunGesturesMarkTheMixAndTheSixtyFifthPushesOutTheFirst)
{
    openWindow();

    for (int i = 1; i <= 65; ++i)
        apply (juce::JSON::parse (R"({"moves": [{}], "gesture": "pass )" + juce::String (i) + "\"}"));

    ASSERT_EQ ((int) w->agentMixMarks.size(), 64);
    EXPECT_EQ (w->agentMixMarks.front().name, "pass 2");
    EXPECT_EQ (w->agentMixMarks.back().name, "pass 65");
}

//==============================================================================
TEST_F (AppMixResult, ObjectChainsAreSetAndArrayChainsOnlyGlow)
{
    openWindow();
    auto* node = w->trackedNodes.at ("master");
    const auto userChain = parsed (R"({"entries": [{"type": "eq", "uid": "e"}, {"type": "gain", "uid": "g", "gain_db": -3}]})");
    node->setChain (userChain);
    const auto before = juce::JSON::toString (node->getChainVar());

    apply (parsed (R"({"chains": {"master": [{"type": "comp", "uid": "c"}]}})"));
    EXPECT_EQ (juce::JSON::toString (node->getChainVar()), before);
    EXPECT_NEAR (node->getStemGainDb(), -3.0f, 1.0e-6f);

    // A changed array still lights the changed device and its track.
    apply (parsed (R"({"chains": {"master": [{"type": "comp", "uid": "c", "threshold_db": -20}, {"type": "eq", "uid": "e2"}]}})"));
    EXPECT_TRUE (w->glowingDevices.contains ("device:master:c"));
    EXPECT_TRUE (w->glowingDevices.contains ("device:master:e2"));
    EXPECT_TRUE (w->glowingDevices.contains ("track:master"));
    EXPECT_EQ (juce::JSON::toString (node->getChainVar()), before);

    apply (parsed (R"({"chains": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -9}]}, "bus:nobody": {"entries": []}}})"));
    EXPECT_NEAR (node->getStemGainDb(), -9.0f, 1.0e-6f);
    EXPECT_TRUE (w->brainStems.contains ("bus:nobody")) << "a key without a node is still a stem of the brain";
    EXPECT_TRUE (w->brainChainsSeen);
}

TEST_F (AppMixResult, TheUsersUnityWidthDeviceStaysLast)
{
    openWindow();
    auto* node = w->trackedNodes.at ("master");

    for (const double width : { 1.0, 1.2 })
    {
        node->setChain (juce::JSON::parse (R"({"entries": [{"type": "eq", "uid": "e"}, {"type": "width", "uid": "w", "width": )"
                                           + juce::String (width) + "}]}"));
        apply (parsed (R"({"chains": {"master": {"entries": [{"type": "comp", "uid": "c"}]}}})"));

        const auto entries = node->getChainVar()["entries"];
        ASSERT_TRUE (entries.isArray());
        juce::StringArray types;

        for (const auto& e : *entries.getArray())
            types.add (e["type"].toString());

        EXPECT_EQ (types.joinIntoString (","), width == 1.0 ? "comp,width" : "comp") << width;
    }

    // A brain chain with its own width device is set as it is.
    node->setChain (parsed (R"({"entries": [{"type": "width", "uid": "w", "width": 1}]})"));
    apply (parsed (R"({"chains": {"master": {"entries": [{"type": "width", "uid": "b", "width": 0.5}]}}})"));
    EXPECT_EQ (node->getChainVar()["entries"].size(), 1);
    EXPECT_EQ (node->getChainVar()["entries"][0]["uid"].toString(), "b");
}

TEST_F (AppMixResult, ChangedDeviceKeysNameNewAndChangedDevices)
{
    const auto before = parsed (R"([{"type": "eq", "uid": "e"}, {"type": "comp", "uid": "c", "ratio": 2}, {"type": "gain"}])");
    const auto after = parsed (R"([{"type": "eq", "uid": "e"}, {"type": "comp", "uid": "c", "ratio": 4}, {"type": "gain"}, {"type": "width"}])");
    EXPECT_EQ (agentglow::changedDeviceKeys (before, after).joinIntoString (","), "c,width#3");
    EXPECT_TRUE (agentglow::changedDeviceKeys (after, after).isEmpty());
}

//==============================================================================
TEST_F (AppMixResult, OnTheErrandThreadFresherChainsFollowTheUsersCoedits)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {
        "add_return": {"result": {"chains": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -1}]}}, "strip": {}}},
        "get_chains": {"result": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -7}]}}},
        "get_strip": {"result": {}}
    }})"));
    openWindow();
    w->queueCoedit ("/api/set_stem?stem=master&gain_db=-7", true);
    w->routingJobs.push_back ({ "add_return", juce::var (new juce::DynamicObject()) });

    ASSERT_TRUE (qtest::pumpUntil ([&] { return methodsOf (record).contains ("get_strip"); }, 20000));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning() && w->mixResultsApplied > 0; }, 20000));
    qtest::pumpFor (50);

    const auto methods = methodsOf (record);
    const int coedit = methods.indexOf ("coedit"), chains = methods.indexOf ("get_chains"), strip = methods.indexOf ("get_strip");
    EXPECT_GE (coedit, 0);
    EXPECT_LT (coedit, chains);
    EXPECT_LT (chains, strip);
    EXPECT_NEAR (w->trackedNodes.at ("master")->getStemGainDb(), -7.0f, 1.0e-6f);
    EXPECT_FALSE (w->chainsStale.load());
}

TEST_F (AppMixResult, WithoutAStripNoStripIsFetched)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {
        "add_return": {"result": {"chains": {"master": {"entries": []}}}},
        "get_chains": {"result": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -2}]}}}
    }})"));
    openWindow();
    w->routingJobs.push_back ({ "add_return", juce::var (new juce::DynamicObject()) });

    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning() && w->mixResultsApplied > 0; }, 20000));
    qtest::pumpFor (50);
    EXPECT_TRUE (methodsOf (record).contains ("get_chains"));
    EXPECT_FALSE (methodsOf (record).contains ("get_strip"));
    EXPECT_NEAR (w->trackedNodes.at ("master")->getStemGainDb(), -2.0f, 1.0e-6f);
}

TEST_F (AppMixResult, OffTheErrandThreadQueuedCoeditsOnlyMarkTheChainsStale)
{
    openWindow();
    apply (parsed (R"({"chains": {}})"));
    EXPECT_FALSE (w->chainsStale.load());

    w->queueCoedit ("/api/set_stem?stem=master&gain_db=-7", true);
    apply (parsed (R"({"chains": {}})"));
    EXPECT_TRUE (w->chainsStale.load());
}
