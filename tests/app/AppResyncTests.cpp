// Catching up with the brain in both directions: a stem's live strip, chain and sends told
// to the real stand-in as co-edits, and the brain's whole state read back as a resync that
// may remove the routing tracks the session no longer has.

#include "daw/devices/ChainReplay.h"
#include "tests/support/FeedListing.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/app/AppMixResultFixture.h"

class AppResync : public AppMixResultStemsTest
{
protected:
    /** Resyncs the stem from a thread of its own, as the register errand does. */
    void resyncStrip (const juce::String& stem, bool withChain, bool reset)
    {
        clearQueue();
        offTheMessageThread ([&] { w->resyncStripStateToBrain (stem, withChain, reset); });
    }

    /** The flush errand of a window whose chains went stale: a resync from the brain. */
    void flushStaleChains()
    {
        w->chainsStale = true;
        ASSERT_TRUE (w->startAction ("flush_coedits"));
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning(); }, 20000));
    }

    /** The strip, chain and send co-edits the resync made, in order: those the stand-in
        received, then those still queued (a scratch folder's co-edits wait in the queue
        until it becomes a project). The chain node's own device reports are left out. */
    juce::StringArray resyncCoedits()
    {
        auto all = coeditsReceived();
        all.addArray (w->queuedCoedits());
        juce::StringArray made;

        for (const auto& url : all)
            if (url.startsWith ("/api/set_stem?") || url.startsWith (R"({"change": "set_send")")
                || url.startsWith ("/api/add_device?device_type=") || url.startsWith ("/api/device_order?order="))
                made.add (url);

        return made;
    }
};

TEST_F (AppResync, AFailedBootSyncAppliesNothingAndLeavesTheChainsFresh)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"boot_sync": {"error": "not now"}}})"));
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    qtest::pumpFor (30);
    flushStaleChains();
    qtest::pumpFor (50);
    EXPECT_FALSE (w->chainsStale.load());
    EXPECT_EQ (w->mixResultsApplied, 0);
    EXPECT_FALSE (w->resyncNoticeArmed.load());
}

//==============================================================================
TEST_F (AppResync, AKnownStemSendsOnlyItsStrip)
{
    openWith ({ "a" });
    track ("a").getVolumePlugin()->setPan (-0.25f);
    w->trackedNodes.at ("a")->setChain (parsed (R"({"entries": [{"type": "gain", "uid": "g", "gain_db": -4.5}]})"));
    w->brainStems.add ("a");

    resyncStrip ("a", true, false);
    EXPECT_EQ (resyncCoedits().joinIntoString ("|"),
               "/api/set_stem?stem=a&gain_db=-4.50|/api/set_stem?stem=a&pan=-0.250|/api/set_stem?stem=a&muted=false");
}

TEST_F (AppResync, AResetStemAlsoGetsItsChainAndItsSends)
{
    openWith ({ "a" });
    apply (R"({"send_returns": {"returns": [{"id": "verb"}], "sends": {"a": {"verb": -6}}}})");
    auto* send = track ("a").pluginList.findFirstPluginOfType<tracktion::engine::AuxSendPlugin>();
    ASSERT_NE (send, nullptr);
    send->setGainDb (-72.0f);
    auto* node = w->trackedNodes.at ("a");
    node->setChain (parsed (R"({"entries": [{"type": "eq", "uid": "e"}]})"));
    w->brainStems.add ("a");

    resyncStrip ("a", true, true);
    auto expected = juce::StringArray { "/api/set_stem?stem=a&gain_db=0.00", "/api/set_stem?stem=a&pan=0.000",
                                        "/api/set_stem?stem=a&muted=false" };
    const juce::StringArray replay { "/api/add_device?device_type=eq&stem=a", "/api/device_order?order=eq#0&after=-&stem=a" };
    EXPECT_EQ (didudad::chainReplayUrls (node->getChainVar(), "a"), replay);
    expected.addArray (replay);
    expected.add (R"({"change": "set_send", "source": "a", "return": "verb", "gain_db": -60.0})");
    EXPECT_EQ (resyncCoedits().joinIntoString ("|"), expected.joinIntoString ("|"));
}

TEST_F (AppResync, AStemWithoutAChainNodeSendsPanAndMuteOnly)
{
    openWith ({ "a" });
    track ("a").setMute (true);
    w->trackedNodes.erase ("a");

    resyncStrip ("a", true, true);
    EXPECT_EQ (resyncCoedits().joinIntoString ("|"), "/api/set_stem?stem=a&pan=0.000|/api/set_stem?stem=a&muted=true");
    EXPECT_EQ (w->liveStripVar ("a")["muted"], juce::var (true));
    EXPECT_FALSE (w->liveStripVar ("a").hasProperty ("gain_db"));
}

//==============================================================================
TEST_F (AppResync, ABootSyncRemovesOnlyTheBusesItNamesClearingTheUndoHistoryAndSayingWhich)
{
    // A brain that knows no buses (its state lost) answers none: the project keeps its own.
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"boot_sync": {"results": [
        {"buses": {}, "chains": {"a": {"entries": []}}},
        {"buses": {}, "remove_bus": ["drums", "keys"], "chains": {"a": {"entries": []}}}]}}})"));
    openWith ({ "a", "b" });
    apply (R"({"buses": {"drums": ["a"], "keys": ["b"]}})");
    ASSERT_NE (w->trackByExactName ("bus:keys"), nullptr);
    ASSERT_TRUE (w->getEdit()->getUndoManager().canUndo());
    const int applied = w->mixResultsApplied;

    flushStaleChains();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->mixResultsApplied > applied && ! w->runThread.isThreadRunning(); }, 10000));
    qtest::pumpFor (20);
    EXPECT_NE (w->trackByExactName ("bus:drums"), nullptr);
    EXPECT_NE (w->trackByExactName ("bus:keys"), nullptr);
    EXPECT_TRUE (w->getEdit()->getUndoManager().canUndo());

    flushStaleChains();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->trackByExactName ("bus:keys") == nullptr; }, 10000));
    qtest::pumpFor (20);

    EXPECT_FALSE (w->getEdit()->getUndoManager().canUndo());
    ASSERT_NE (qtest::lastBlock (*w->engineerPanel), nullptr);
    EXPECT_EQ (qtest::lastBlock (*w->engineerPanel)->kind, EngineerPanel::FeedView::status);
    EXPECT_EQ (qtest::lastBlock (*w->engineerPanel)->text, "removed 2 tracks not in the session: drums, keys");

    apply (R"({"buses": {"solo": ["a"]}})");
    apply (R"({"buses": {}, "remove_bus": ["solo"]})", true);
    EXPECT_EQ (qtest::lastBlock (*w->engineerPanel)->text, "removed 1 track not in the session: solo");
}

TEST_F (AppResync, WithoutAResyncRemovedRoutingTracksJoinTheSummary)
{
    openWith ({ "a" });
    apply (R"({"buses": {"drums": ["a"]}})");
    apply (parsed (R"({"buses": {}, "remove_bus": ["drums"]})"), false, false, "routing applied");
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("routing applied  \xc2\xb7  removed drums"));
    EXPECT_TRUE (w->getEdit()->getUndoManager().canUndo()) << "an ordinary result keeps the history";
    EXPECT_EQ (w->getEdit()->getUndoManager().getUndoDescription(), "agent routing");
}
