// The brain's mix result taken into a session window: the summary line, the co-edit
// bookkeeping, the run's end in the engineer feed, the chains set on the chain nodes (only
// chain descriptions, never arrays) and the glow of what changed; the brain's strips held by
// the user's waiting edits and the routing follow-ups, the engine facts the window's timer
// tells back, and the readout fetched by its errand with its observations. What is heard is
// checked on the rendered mix. (The strips, facts and readout on a headless session are
// tests/core/CoreMixResultTests.cpp; the summary, the co-edit bookkeeping, the run marks, the
// chains, the routing follow-ups, the facts a result leaves and the pitch of a stem's tuning
// and of the song's transposition on a headless session are
// tests/core/CoreMixResultApplyTests.cpp; the fresher chains read on the errand thread behind
// the user's waiting edits, tests/core/CoreMixResultErrandTests.cpp. What stays here needs the
// window: the feed's blocks, the glow, the panel's card, the window's own co-edits and
// errands.)

#include "daw/app/StoredIds.h"
#include "tests/support/FeedListing.h"
#include "daw/agent/AgentGlow.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawEngineFacts.h"
#include "daw/session/DawHarmony.h"
#include "daw/session/DawRouting.h"
#include "daw/session/DawTrackRouting.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/app/AppMixResultFixture.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StatusLines.h"

namespace mix_result_tests_detail
{
    namespace te = tracktion::engine;

    /** Runs the message loop until what was posted before (and what that posted in turn) ran. */
    void mixResultPostedRan()
    {
        for (int round = 0; round < 2; ++round)
            ASSERT_TRUE (qtest::runOnMessageThread ([] {}));
    }

    juce::var parsed (const char* json)     { return juce::JSON::parse (juce::String::fromUTF8 (json)); }
    juce::String utf8 (const char* text)    { return juce::String::fromUTF8 (text); }
}

using namespace mix_result_tests_detail;

class AppMixResult : public AppStandInBrainTest
{
protected:
    void openWindow()
    {
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 10000)) << "the posted load settled";
    }

    /** Hands the result in from this (the message) thread and lets the posted half run. */
    void apply (const juce::var& result, const juce::String& summary = {}, bool commandRequest = false)
    {
        const int before = w->mixResultsApplied;
        w->applyChainsAndReadout (result, summary, false, commandRequest, 0, {});
        qtest::pumpUntil ([&] { return w->mixResultsApplied > before; }, 2000);
        mixResultPostedRan();
    }

    using Kind = EngineerPanel::FeedView::Kind;
    const EngineerPanel::FeedView::Block* lastFeed() const { return qtest::lastBlock (*w->engineerPanel); }
    const EngineerPanel::FeedView::Block* lastOf (int kind) const { return qtest::lastOf (*w->engineerPanel, kind); }
};

//==============================================================================
TEST_F (AppMixResult, AnEmptyResultClearsTheStatusUnlessACommandAskedForIt)
{
    openWindow();
    w->statusText = "before";
    apply (parsed ("{}"));
    EXPECT_EQ (w->statusText, "");
    EXPECT_TRUE (w->engineerPanel->feedIsEmpty()) << "an empty status line adds nothing";

    w->engineerPanel->statusLine ("said");
    w->statusText = "before";
    apply (parsed ("{}"), {}, true);
    EXPECT_EQ (w->statusText, "before");
    EXPECT_EQ (w->engineerPanel->feed.blocks.size(), 1u);
}

TEST_F (AppMixResult, AResultThatIsNoObjectShowsTheErrorAndChangesNothing)
{
    openWindow();
    // The session timer's own steps (the chain's co-edit below keeps the edit marked as
    // changed) stay out of the count.
    w->stopSessionTimer();
    auto* node = w->trackedNodes.at ("master");
    node->setChain (parsed (R"({"entries": [{"type": "eq", "uid": "e"}]})"));
    const auto chainBefore = juce::JSON::toString (node->getChainVar());
    const int changes = w->getEdit()->getChangeCount();

    for (const auto* error : { "the brain went away", "" })
    {
        w->brain.lastError = error;
        w->applyChainsAndReadout (juce::var ("nope"), "mixed", false, false, 0, {});
        const auto warning = utf8 ("\xe2\x9a\xa0 ") + (*error != 0 ? juce::String (error) : "brain request failed");
        EXPECT_TRUE (qtest::pumpUntil ([&] { return w->statusText == warning && lastFeed() != nullptr && lastFeed()->text == warning; }, 5000));
        EXPECT_EQ (w->statusText, warning);
        ASSERT_NE (lastFeed(), nullptr);
        EXPECT_EQ (lastFeed()->text, w->statusText) << "a warning in the feed";
        EXPECT_TRUE (EngineerPanel::isErrorStatus (lastFeed()->text)) << "and never in the transcript";
    }

    EXPECT_EQ (juce::JSON::toString (node->getChainVar()), chainBefore);
    EXPECT_EQ (w->getEdit()->getChangeCount(), changes);
    EXPECT_EQ (w->mixResultsApplied, 0);
}

//==============================================================================
//==============================================================================
TEST_F (AppMixResult, ACancelledRunKeepsItsMovesAndSaysSo)
{
    openWindow();
    w->heldChatReply = "kept back";
    apply (parsed (R"({"moves": [{}, {}, {}, {}, {}], "stop_reason": "cancelled", "passes": 2, "cost_usd": 0.5,
                        "lufs_before": -18.0, "readout": {"lufs_i": -14.04}})"));

    ASSERT_NE (lastOf (Kind::prose), nullptr);
    EXPECT_EQ (lastOf (Kind::prose)->text, utf8 ("Stopped at your \xe2\x96\xa0 \xe2\x80\x94 keeping the 5 moves that had landed."));
    EXPECT_EQ (qtest::blocksOf (*w->engineerPanel, Kind::move).size(), 5u);
    ASSERT_EQ (lastFeed()->kind, Kind::meta);
    EXPECT_EQ (lastFeed()->text, utf8 ("stopped \xc2\xb7 2 passes \xc2\xb7 $0.50"));
    ASSERT_NE (lastOf (Kind::delta), nullptr);
    EXPECT_EQ (lastOf (Kind::delta)->was, "LUFS -18.0");
    EXPECT_EQ (lastOf (Kind::delta)->now, "-14.0");
    EXPECT_TRUE (w->heldChatReply.isEmpty());
}

TEST_F (AppMixResult, AHeldChatReplyHeadsTheRunThatLandsItsChains)
{
    openWindow();
    w->heldChatReply = "I pulled the vocal forward.";
    apply (parsed (R"({"moves": [{}], "chains": {"master": {"entries": []}}, "passes": 1, "lufs_before": -14, "readout": {"lufs_i": -14.02}})"));

    ASSERT_NE (lastOf (Kind::prose), nullptr);
    EXPECT_EQ (lastOf (Kind::prose)->text, "I pulled the vocal forward.");
    ASSERT_EQ (lastFeed()->kind, Kind::meta);
    EXPECT_EQ (lastFeed()->text, "1 pass");
    EXPECT_EQ (lastOf (Kind::delta), nullptr);
    EXPECT_TRUE (w->heldChatReply.isEmpty());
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
    const auto& glow = agentglow::Registry::global();
    EXPECT_GT (glow.level ("device:master:comp#0"), 0.0f);
    EXPECT_GT (glow.level ("device:master:eq#0"), 0.0f);
    EXPECT_GT (glow.level ("track:master"), 0.0f);
    EXPECT_EQ (glow.level ("device:master:e"), 0.0f) << "devices glow under their place, not their uid";
    EXPECT_EQ (juce::JSON::toString (node->getChainVar()), before);

    apply (parsed (R"({"chains": {"master": {"entries": [{"type": "gain", "uid": "g", "gain_db": -9}]}, "bus:nobody": {"entries": []}}})"));
    EXPECT_NEAR (node->getStemGainDb(), -9.0f, 1.0e-6f);
    EXPECT_TRUE (w->brainStems.contains ("bus:nobody")) << "a key without a node is still a stem of the brain";
    EXPECT_TRUE (w->brainChainsSeen);
}

TEST_F (AppMixResult, ChangedDeviceKeysNameNewAndChangedDevices)
{
    const auto before = parsed (R"([{"type": "eq", "uid": "e"}, {"type": "comp", "uid": "c", "ratio": 2}, {"type": "gain"}])");
    const auto after = parsed (R"([{"type": "eq", "uid": "e"}, {"type": "comp", "uid": "c", "ratio": 4}, {"type": "gain"}, {"type": "width"}])");
    EXPECT_EQ (agentglow::changedDeviceKeys (before, after).joinIntoString (","), "comp#0,width#0");
    EXPECT_TRUE (agentglow::changedDeviceKeys (after, after).isEmpty());
}

//==============================================================================
// The brain's strips on the tracks and the routing follow-ups of a mix result
//==============================================================================
class AppBrainStrips : public AppMixResultStemsTest
{
};

//==============================================================================
TEST_F (AppBrainStrips, WaitingUserEditsHoldTheStripAndTheClearedOutputs)
{
    openWith ({ "a", "b" });
    apply (R"({"strip": {"a": {"pan": 0}}})");
    track ("b").state.setProperty (storedids::outputTarget, "track:a", nullptr);
    w->queueCoedit ("/api/set_stem?stem=a&gain_db=-3", true);

    apply (R"({"strip": {"a": {"pan": 0.5}, "b": {"output_cleared": true}}, "buses": {}})");
    EXPECT_EQ (track ("a").getVolumePlugin()->getPan(), 0.0f);
    EXPECT_EQ (track ("b").state[storedids::outputTarget].toString(), "track:a");

    // Fact reports alone do not hold anything.
    juce::var taken (new juce::DynamicObject());
    w->takeRenamesAndCoeditsInto (taken);
    w->queueCoedit ("/api/set_stem?stem=a&delay_ms=0.00", false);
    apply (R"({"strip": {"a": {"pan": 0.5}, "b": {"output_cleared": true}}, "buses": {}})");
    EXPECT_EQ (track ("a").getVolumePlugin()->getPan(), 0.5f);
    EXPECT_FALSE (track ("b").state.hasProperty (storedids::outputTarget));
    EXPECT_EQ (queuedStartingWith ("/api/set_stem?stem=b&output=master").size(), 1);
}

//==============================================================================
TEST_F (AppBrainStrips, AStemlessBrainIsToldOfEveryTrackThatPlaysAFile)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"import": {"result": {"ok": true}, "delay_ms": 300},
        "boot_sync": {"result": {"chains": {"master": {}, "bus:drums": {}, "return:verb": {}}, "strip": {"master": {}}}}}})"));
    openWith ({ "a", "b" });

    // The resync a stale flush starts, from the real stand-in (which may take a while to
    // start on a busy machine; later lines may follow the one looked for).
    juce::StringArray shown;
    w->statusShownForTest = [&shown] (const juce::String& text) { shown.add (text); };
    w->chainsStale = true;
    ASSERT_TRUE (w->startAction ("flush_coedits"));
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        for (const auto& line : shown)
            if (line.startsWith ("telling the engineer about 2 tracks"))
                return true;
        return false;
    }, 20000)) << shown.joinIntoString (" | ");
    w->statusShownForTest = nullptr;

    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        juce::StringArray stems;

        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == "import")
                stems.add (line["params"]["stem_id"].toString());

        return stems.contains ("a") && stems.contains ("b");
    }, 20000)) << "the registrations reach the brain";
}

//==============================================================================
TEST_F (AppBrainStrips, ACommandRequestsSendsWithoutRoomGoIntoItsReply)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"chat": {"steps": [
        {"daw_request": "routing.apply", "turn": 1, "args": {"command": "return.add", "asked": {"kind": "reverb"},
            "send_returns": {"returns": [{"id": "A"}], "sends": {"a": {"A": -6}}}}},
        {"sleep_ms": 1500}
    ]}}})"));
    openWith ({ "a" });
    auto& a = track ("a");

    while (dawsession::trackHasPluginRoom (a))
        a.pluginList.insertPlugin (w->getEdit()->getPluginCache().createNewPlugin (tracktion::engine::AuxReturnPlugin::xmlTypeName, {}), 0);

    ASSERT_TRUE (w->startAction ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return replyTo (1).isObject(); }, 20000));

    const auto reply = replyTo (1);
    EXPECT_TRUE ((bool) reply["ok"]);
    ASSERT_EQ (reply["sends_not_placed"].size(), 1) << juce::JSON::toString (reply);
    EXPECT_EQ (reply["sends_not_placed"][0]["source"].toString(), "a");
    EXPECT_EQ (reply["sends_not_placed"][0]["return"].toString(), "A");
    const auto off = reply["coedits"][0];
    EXPECT_EQ (off["change"].toString(), "set_send") << "a routing co-edit travels as an object";
    EXPECT_EQ (off["source"].toString() + ">" + off["return"].toString(), "a>A");
    EXPECT_DOUBLE_EQ ((double) off["gain_db"], -60.0);
    EXPECT_NE (w->trackByExactName ("return:A"), nullptr) << "the return itself is made";
    EXPECT_TRUE (queuedStartingWith (R"({"change": "set_send")").isEmpty()) << "the reply carries it, not the queue";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning(); }, 30000));
}

//==============================================================================
// Engine facts told to the brain by the window's timer
//==============================================================================
class AppMixResultFacts : public AppMixResultStemsTest
{
protected:
    te::DeviceChainPlugin& node (const juce::String& stem)    { return *w->trackedNodes.at (stem); }

    juce::StringArray factsOf (const juce::String& stem)
    {
        return queuedStartingWith ("/api/set_stem?stem=" + juce::URL::addEscapeChars (stem, true) + "&delay_ms=");
    }
};

//==============================================================================
TEST_F (AppMixResultFacts, TheTimerReportsFactsEveryFifteenTicks)
{
    openWith ({ "a" });
    w->stemFactsReported = true; // the brain holds stems
    w->followStemFacts ("a");
    w->slowTicks = 0;
    node ("a").setTrackDelayMs (20.0, nullptr);

    for (int tick = 1; tick < 15; ++tick)
        w->tickSlowBlock();

    EXPECT_TRUE (factsOf ("a").isEmpty());
    w->tickSlowBlock();
    EXPECT_EQ (factsOf ("a").size(), 1);
}

//==============================================================================
// The readout of the song: grid alignment, readout values and observations
//==============================================================================
class AppReadout : public AppMixResultStemsTest
{
protected:
    double firstBpm()    { return w->getEdit()->tempoSequence.getTempo (0)->getBpm(); }

    juce::String lastFeedText()
    {
        auto* last = qtest::lastBlock (*w->engineerPanel);
        return last != nullptr ? last->text : juce::String();
    }

    /** The last "edit_state" the stand-in received that satisfies the test. */
    juce::var editStateWhere (std::function<bool (const juce::var&)> test)
    {
        juce::var found;

        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == "edit_state" && test (line["params"]))
                found = line["params"];

        return found;
    }
};

//==============================================================================
TEST_F (AppReadout, ADetectedTempoAlignsTheDefaultGridOnceAndTheBrainSeesIt)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"boot_sync": {"result": {"readout": {"tempo_bpm": 98, "tempo_confidence": 0.8}}}}})"));
    openWith ({ "a" });
    ASSERT_TRUE (w->startAction ("readout"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning() && w->mixResultsApplied > 0; }, 20000));
    mixResultPostedRan();

    EXPECT_NEAR (firstBpm(), 98.0, 1.0e-9);
    EXPECT_EQ (lastFeedText(), juce::String::fromUTF8 ("grid aligned to the detected tempo 98.0 BPM \xe2\x80\x94 the BPM cell overrides it"));
    EXPECT_EQ (w->getEdit()->getUndoManager().getUndoDescription(), "align grid to the song");

    // The brain's next edit_state carries the new tempo and the step that takes it back.
    w->markSnapshotOwed (true);
    const auto aligned = [] (const juce::var& s) { return (double) s["tempo"]["bpm"] == 98.0; };
    ASSERT_TRUE (qtest::pumpUntil ([&] { return editStateWhere (aligned).isObject(); }, 10000));
    EXPECT_EQ (editStateWhere (aligned)["undo"]["next_undo"].toString(), "align grid to the song");

    w->applyReadout (parsed (R"({"tempo_bpm": 101, "tempo_confidence": 0.9})"));
    EXPECT_NEAR (firstBpm(), 98.0, 1.0e-9) << "the grid follows a detection once";
}

//==============================================================================
TEST_F (AppReadout, ObservationsFillTheCardAndAFailureIsShown)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"observations": {"result": {"observations": [
        {"text": "the vocal is buried", "verb": "lift", "brief": "bring the vocal up"}]}}}})"));
    openWith ({ "a" });
    ASSERT_TRUE (w->startAction ("readout"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->brainObservations.empty(); }, 20000));

    // The cards are made again while the chat is empty (the readout's own lines cleared).
    // The readout heard the mix itself; its true peak is then set near the ceiling.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning(); }, 20000));
    w->readoutTruePeakDbtp = -0.1f;
    w->readoutPeakKnown = true;
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        if (w->engineerPanel != nullptr)
            w->engineerPanel->clearFeed();

        return w->observationCard.size() >= 2;
    }, 10000));
    ASSERT_EQ (w->brainObservations.size(), 1u);
    EXPECT_EQ (w->brainObservations[0].text, juce::String::fromUTF8 ("the vocal is buried \xe2\x80\x94"));
    EXPECT_EQ (w->observationCard[0].verb, "lift");
    EXPECT_TRUE (std::any_of (w->observationCard.begin(), w->observationCard.end(),
                              [] (const auto& o) { return o.text.startsWith ("True peak is touching the ceiling"); }));
}
