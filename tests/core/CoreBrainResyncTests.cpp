// Catching up with the brain in both directions on a headless session: a stem's live strip,
// chain and sends told to the real stand-in as co-edits, and the brain's whole state read
// back as a resync that may remove the routing tracks the session no longer has.

#include "daw/core/brain/BrainResync.h"
#include "daw/core/brain/MixApply.h"
#include "daw/devices/ChainReplay.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "tests/core/CoreMixResultFixture.h"
#include "tests/support/CoreStandInFixture.h"
#include "tests/support/StandInRecord.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <thread>

namespace core_brain_resync_tests
{
    namespace te = tracktion::engine;

    class CoreBrainResync : public qtest::WithStandInBrain<qtest::MixResultSessionTest>
    {
    protected:
        /** Opens the stems' session and brings the brain up. */
        void openUp (const juce::StringArray& stems)
        {
            openWith (stems);
            ASSERT_TRUE (link().ensure()) << host.statusText();
        }

        te::AudioTrack& track (const juce::String& name)
        {
            auto* t = session->tracks().trackByExactName (name);
            EXPECT_NE (t, nullptr) << name;
            return *t;
        }

        te::DeviceChainPlugin* chainOf (const juce::String& name)
        {
            // A name with no entry gives nullptr rather than a failure, because one test needs to
            // see that a stem has no node.
            auto& nodes = dawcore::mixapply::chainNodes (*session);
            const auto found = nodes.find (name);
            return found != nodes.end() ? found->second : nullptr;
        }

        /** Hands the result in from the message thread and waits for the posted half. */
        void apply (const juce::var& result, bool resync = false, const juce::String& summary = {})
        {
            // The count is read before the result is handed in. Read afterwards, it could already
            // include this result, and the wait below would then run its full five seconds and
            // fail.
            const int before = session->mixResults().mixResultsApplied;
            dawcore::mixapply::take (*session, result, summary, resync, false, 0, {});
            ASSERT_TRUE (qtest::pumpUntil ([&] { return session->mixResults().mixResultsApplied > before; }, 5000));
        }

        void apply (const char* json, bool resync = false)    { apply (parsed (juce::String::fromUTF8 (json)), resync); }

        /** Runs the call on a thread of its own, as the errand thread would, pumping meanwhile. */
        void offTheMessageThread (std::function<void()> call)
        {
            // Shared with the worker thread, so it is atomic. The worker holds references to this
            // flag and to the call, so the join below has to come before this method returns.
            std::atomic<bool> done { false };
            std::thread t ([&] { call(); done = true; });
            // Pumping instead of joining straight away lets work the call posts to the message
            // thread run; a bare join would leave a call that waits for such work stuck.
            qtest::pumpUntil ([&] { return done.load(); }, 30000);
            t.join();
        }

        /** Empties the co-edit queue and forgets what the stand-in received so far. */
        void clearQueue()
        {
            auto& l = link();
            const juce::ScopedLock sl (l.coeditLock);
            l.coeditQueue.clear();
            l.coeditSent.clear();
            // The record file is not emptied. Its present length becomes the index from which
            // resyncCoedits starts reading, so co-edits from opening the session or preparing a
            // test are not counted.
            receivedBefore = qtest::standInReceived (recordFile).size();
        }

        /** Resyncs the stem from a thread of its own, as the register errand does. */
        void resyncStrip (const juce::String& stem, bool withChain, bool reset)
        {
            clearQueue();
            offTheMessageThread ([&] { dawcore::brainsync::stripToBrain (*session, stem, withChain, reset); });
        }

        /** The brain's whole state read back, from a thread of its own. */
        void resyncFromBrain()
        {
            offTheMessageThread ([&] { dawcore::brainsync::chainsFromBrain (*session); });
        }

        /** The strip, chain and send co-edits the resync made, in order: those the stand-in
            received since the queue was cleared, then those still queued. */
        juce::StringArray resyncCoedits()
        {
            juce::StringArray all;
            const auto lines = qtest::standInReceived (recordFile);

            // One coedit request can carry several entries. Plain ones are strings already; an
            // object is written as one-line JSON so that both kinds can be compared as text.
            for (int i = receivedBefore; i < lines.size(); ++i)
                if (const auto& line = lines.getReference (i); line["method"].toString() == "coedit")
                    if (auto* entries = line["params"]["urls"].getArray())
                        for (const auto& e : *entries)
                            all.add (e.isString() ? e.toString() : juce::JSON::toString (e, true));

            // Queued entries come after the received ones, since they have yet to leave, which
            // keeps the list in the order the entries were made.
            all.addArray (link().queued());
            juce::StringArray made;

            // Other kinds of co-edit are dropped. The set_send prefix matches only when "change"
            // is the first property of the object.
            for (const auto& url : all)
                if (url.startsWith ("/api/set_stem?") || url.startsWith (R"({"change": "set_send")")
                    || url.startsWith ("/api/add_device?device_type=") || url.startsWith ("/api/device_order?order="))
                    made.add (url);

            return made;
        }

        int receivedBefore = 0;
    };
}

using core_brain_resync_tests::CoreBrainResync;
namespace te = tracktion::engine;

TEST_F (CoreBrainResync, AFailedBootSyncAppliesNothingAndLeavesTheChainsFresh)
{
    useScript (R"({"methods": {"boot_sync": {"error": "not now"}}})");
    openUp ({ "a" });
    // Set by hand, so that finding it false below shows the failed sync itself put it back.
    session->mixResults().chainsStale = true;

    resyncFromBrain();
    // One recorded request shows the brain was really asked, so the zero results below come from
    // its error and not from a call that was skipped.
    EXPECT_EQ (qtest::standInRequestsOf (recordFile, "boot_sync", 1).size(), 1);
    EXPECT_FALSE (session->mixResults().chainsStale.load());
    EXPECT_EQ (session->mixResults().mixResultsApplied, 0);
    EXPECT_FALSE (session->mixResults().resyncNoticeArmed.load());
}

//==============================================================================
TEST_F (CoreBrainResync, AKnownStemSendsOnlyItsStrip)
{
    openUp ({ "a" });
    track ("a").getVolumePlugin()->setPan (-0.25f);
    ASSERT_NE (chainOf ("a"), nullptr);
    chainOf ("a")->setChain (parsed (R"({"entries": [{"type": "gain", "uid": "g", "gain_db": -4.5}]})"));
    // With the stem listed here and reset false, the chain stays out of the co-edits although
    // withChain is true.
    session->mixResults().brainStems.add ("a");

    resyncStrip ("a", true, false);
    // The gain is the chain's -4.5 written with two decimals, and the pan has three. The mute
    // state is sent even when it is false.
    EXPECT_EQ (resyncCoedits().joinIntoString ("|"),
               "/api/set_stem?stem=a&gain_db=-4.50|/api/set_stem?stem=a&pan=-0.250|/api/set_stem?stem=a&muted=false");
}

TEST_F (CoreBrainResync, AResetStemAlsoGetsItsChainAndItsSends)
{
    openUp ({ "a" });
    apply (R"({"send_returns": {"returns": [{"id": "verb"}], "sends": {"a": {"verb": -6}}}})");
    auto* send = track ("a").pluginList.findFirstPluginOfType<te::AuxSendPlugin>();
    ASSERT_NE (send, nullptr);
    // Below the -60 dB the co-edit is expected to carry, so the last expected entry also covers
    // the bottom of the send range.
    send->setGainDb (-72.0f);
    auto* node = chainOf ("a");
    ASSERT_NE (node, nullptr);
    node->setChain (parsed (R"({"entries": [{"type": "eq", "uid": "e"}]})"));
    session->mixResults().brainStems.add ("a");

    // The stem is listed as known here too; reset being true is what adds the chain and the sends.
    resyncStrip ("a", true, true);
    // The order matters, as the lists are compared joined: strip first, then chain, then sends. An
    // eq alone has no gain entry, so the strip's gain reads 0.00.
    auto expected = juce::StringArray { "/api/set_stem?stem=a&gain_db=0.00", "/api/set_stem?stem=a&pan=0.000",
                                        "/api/set_stem?stem=a&muted=false" };
    const juce::StringArray replay { "/api/add_device?device_type=eq&stem=a", "/api/device_order?order=eq#0&after=-&stem=a" };
    // Pins the replay to literal text first, so the comparison below does not merely set the
    // replay against itself.
    EXPECT_EQ (didudad::chainReplayUrls (node->getChainVar(), "a"), replay);
    expected.addArray (replay);
    expected.add (R"({"change": "set_send", "source": "a", "return": "verb", "gain_db": -60.0})");
    EXPECT_EQ (resyncCoedits().joinIntoString ("|"), expected.joinIntoString ("|"));
}

TEST_F (CoreBrainResync, AStemWithoutAChainNodeSendsPanAndMuteOnly)
{
    openUp ({ "a" });
    track ("a").setMute (true);

    // Each pass finds only the first chain plugin, so the loop goes on until none is left.
    while (auto* chain = track ("a").pluginList.findFirstPluginOfType<te::DeviceChainPlugin>())
        chain->removeFromParent();

    ASSERT_EQ (chainOf ("a"), nullptr);

    resyncStrip ("a", true, true);
    // The strip's gain is read from the chain, so without a node it is left out rather than sent
    // as zero, even with withChain and reset both true.
    EXPECT_EQ (resyncCoedits().joinIntoString ("|"), "/api/set_stem?stem=a&pan=0.000|/api/set_stem?stem=a&muted=true");
    EXPECT_EQ (dawcore::brainsync::liveStrip (*session, "a")["muted"], juce::var (true));
    EXPECT_FALSE (dawcore::brainsync::liveStrip (*session, "a").hasProperty ("gain_db"));
}

//==============================================================================
TEST_F (CoreBrainResync, ABootSyncRemovesOnlyTheBusesItNamesClearingTheUndoHistoryAndSayingWhich)
{
    // A brain that knows no buses (its state lost) answers none: the project keeps its own.
    useScript (R"({"methods": {"boot_sync": {"results": [
        {"buses": {}, "chains": {"a": {"entries": []}}},
        {"buses": {}, "remove_bus": ["drums", "keys"], "chains": {"a": {"entries": []}}}]}}})");
    openUp ({ "a", "b" });
    apply (R"({"buses": {"drums": ["a"], "keys": ["b"]}})");
    ASSERT_NE (session->tracks().trackByExactName ("bus:keys"), nullptr);
    ASSERT_TRUE (edit().getUndoManager().canUndo());
    int applied = session->mixResults().mixResultsApplied;

    // The first scripted answer has empty buses but no remove_bus, so both buses and the undo
    // history must survive it.
    resyncFromBrain();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return session->mixResults().mixResultsApplied > applied; }, 10000));
    EXPECT_NE (session->tracks().trackByExactName ("bus:drums"), nullptr);
    EXPECT_NE (session->tracks().trackByExactName ("bus:keys"), nullptr);
    EXPECT_TRUE (edit().getUndoManager().canUndo());

    // Taken again, because the old value is already passed and the next wait would end at once.
    applied = session->mixResults().mixResultsApplied;
    resyncFromBrain();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return session->mixResults().mixResultsApplied > applied; }, 10000));
    EXPECT_EQ (session->tracks().trackByExactName ("bus:keys"), nullptr);

    // The resync that removed tracks leaves nothing to undo, unlike the one before it.
    EXPECT_FALSE (edit().getUndoManager().canUndo());
    EXPECT_EQ (lastFeedText(), "removed 2 tracks not in the session: drums, keys");

    apply (R"({"buses": {"solo": ["a"]}})");
    // The same removal handed in directly with the resync flag set; one track gives the singular
    // wording, and the name appears without its "bus:" prefix.
    apply (R"({"buses": {}, "remove_bus": ["solo"]})", true);
    EXPECT_EQ (lastFeedText(), "removed 1 track not in the session: solo");
}

TEST_F (CoreBrainResync, WithoutAResyncRemovedRoutingTracksJoinTheSummary)
{
    openUp ({ "a" });
    apply (R"({"buses": {"drums": ["a"]}})");
    // The same kind of removal with resync false: the removed name is appended to the summary
    // given here instead of getting a feed line of its own.
    apply (parsed (R"({"buses": {}, "remove_bus": ["drums"]})"), false, "routing applied");
    ASSERT_FALSE (host.lines.isEmpty());
    EXPECT_EQ (host.lines[host.lines.size() - 1], juce::String::fromUTF8 ("routing applied  \xc2\xb7  removed drums"));
    EXPECT_TRUE (edit().getUndoManager().canUndo()) << "an ordinary result keeps the history";
    // The newest undo step is the routing change itself, so the removal can be taken back.
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "agent routing");
}
