// The monitor hosts as the chain views use them: the stem a co-edit is completed with, the
// three commits and the undo steps they leave, what the chain engine plays after each, the
// fallback of an unbound host, and the meter snapshot every host of one plug-in shares (at
// most one copy per 4 ms of the meter clock).
#include "daw/core/ChainHooks.h"
#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawOpening.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_monitor_host_tests
{
    namespace te = tracktion::engine;

    juce::uint32 monitorHostTestNowMs = 1000;
    juce::uint32 monitorHostTestClock()          { return monitorHostTestNowMs; }

    /** A session whose edit holds "Vox" and "Lead Vox", each with its chain mapped, and a
        monitor host bound to Vox's chain, `monitor`. The session's own host is `sessionHost`. */
    class CoreMonitorHost : public qtest::SessionTest
    {
    protected:
        qtest::KeepingHost& sessionHost = SessionTest::host;
        DawMonitorHost monitor;
        juce::StringArray posted;

        void SetUp() override
        {
            SessionTest::SetUp();
            const juce::StringArray names { "Vox", "Lead Vox" };
            edit().ensureNumberOfAudioTracks (names.size());

            for (int i = 0; i < names.size(); ++i)
                te::getAudioTracks (edit())[i]->setName (names[i]);

            session->mixResults().chainNodes = dawsession::insertTrackedNodes (edit(), names);
            monitor.setNode (nodeFor ("Vox"));
            monitor.stem = "Vox";
            monitor.onPost = [this] (const juce::String& url) { posted.add (url); };
        }

        void TearDown() override
        {
            te::DeviceChainPlugin::setMeterClock (nullptr);
            monitor.setNode (nullptr);
            SessionTest::TearDown();
        }

        te::DeviceChainPlugin* nodeFor (const juce::String& id) { return dawcore::chainhooks::wiredNode (*session, id); }
        te::DeviceChainPlugin& vox()               { return *nodeFor ("Vox"); }
        juce::String stored()                       { return vox().state["pelChain"].toString(); }
        static juce::var chainWith (double ratio)
        {
            return juce::JSON::parse ("{\"entries\": [{\"type\": \"comp\", \"ratio\": " + juce::String (ratio) + "}]}");
        }
        static double ratioOf (const juce::var& chain)  { return (double) chain["entries"][0]["ratio"]; }
        double playedRatio()                        { return ratioOf (vox().getMonitor().getChain()); }
        juce::UndoManager& undo()                   { return edit().getUndoManager(); }
    };
}

using namespace core_monitor_host_tests;

TEST_F (CoreMonitorHost, CoeditsGetTheHostsStemInPlaceOfTheirOwn)
{
    struct Case { const char* stem; const char* posted; };
    const auto url = "http://127.0.0.1:1/api/device_param?device_type=comp&stem=Old&x=1";
    const Case cases[] = {
        { "Lead Vox",      "http://127.0.0.1:1/api/device_param?device_type=comp&stem=Lead%20Vox" },
        { "master",        "http://127.0.0.1:1/api/device_param?device_type=comp" },
        { "Bass (DI)",     "http://127.0.0.1:1/api/device_param?device_type=comp&stem=Bass%20(DI)" },
        { "Caf\xc3\xa9",   "http://127.0.0.1:1/api/device_param?device_type=comp&stem=Caf%C3%A9" },
        { "",              "http://127.0.0.1:1/api/device_param?device_type=comp" },
        { "a&b=c+d",       "http://127.0.0.1:1/api/device_param?device_type=comp&stem=a%26b%3Dc%2Bd" },
    };

    for (const auto& c : cases)
    {
        posted.clear();
        monitor.stem = juce::String::fromUTF8 (c.stem);
        monitor.post (url);
        EXPECT_EQ (posted.joinIntoString ("|"), c.posted) << c.stem;
    }

    // A URL without a stem part keeps all of its query.
    posted.clear();
    monitor.stem = "Vox";
    monitor.post ("http://127.0.0.1:1/api/x?a=1&b=2");
    EXPECT_EQ (posted.joinIntoString ("|"), "http://127.0.0.1:1/api/x?a=1&b=2&stem=Vox");

    EXPECT_EQ (monitor.getPort(), 1);
    EXPECT_EQ (monitor.httpGet ("/api/anything?x=1"), "{}");

    const DawMonitorHost fresh;
    EXPECT_EQ (fresh.stem, "master");
    EXPECT_FALSE (fresh.isUtilityShown());
    EXPECT_TRUE (fresh.isMasterMode());

    // Without onPost a co-edit is dropped.
    DawMonitorHost silent;
    silent.stem = "Vox";
    silent.post ("http://127.0.0.1:1/api/x?a=1");
    EXPECT_TRUE (sessionHost.coedits.isEmpty());
}

TEST_F (CoreMonitorHost, AGestureIsOneUndoStepAndEveryCommitReachesTheEngine)
{
    monitor.commitChain (chainWith (2));
    EXPECT_EQ (playedRatio(), 2.0);
    const auto before = stored();

    // What the view's openUserEdit does at the press.
    undo().beginNewTransaction ("Change ratio");
    monitor.commitChainLive (chainWith (3));
    EXPECT_EQ (playedRatio(), 3.0);
    monitor.commitChainLive (chainWith (4));
    EXPECT_EQ (playedRatio(), 4.0);
    EXPECT_EQ (stored(), before) << "a live commit stores nothing yet";
    monitor.commitChain (chainWith (5));
    EXPECT_EQ (playedRatio(), 5.0);
    EXPECT_EQ (ratioOf (juce::JSON::parse (stored())), 5.0);
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 1);
    EXPECT_FALSE (vox().liveStepOpen);

    // An unchanged chain makes no step.
    undo().beginNewTransaction ("Nothing");
    monitor.commitChain (chainWith (5));
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 0);

    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (stored(), before) << "the whole gesture undoes as one step";
    EXPECT_EQ (ratioOf (monitor.chainAsSet()), 2.0);

    // Sound only: what is set and played changes, the stored chain and the history do not.
    undo().beginNewTransaction ("Audition");
    const bool couldUndo = undo().canUndo(), couldRedo = undo().canRedo();
    monitor.commitChainMonitorOnly (chainWith (9));
    EXPECT_EQ (ratioOf (monitor.chainAsSet()), 9.0);
    EXPECT_EQ (playedRatio(), 9.0);
    EXPECT_EQ (stored(), before);
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 0);
    EXPECT_EQ (undo().canUndo(), couldUndo);
    EXPECT_EQ (undo().canRedo(), couldRedo);

    // chainAsSet is the caller's own copy.
    auto copy = monitor.chainAsSet();
    copy["entries"][0].getDynamicObject()->setProperty ("ratio", 20.0);
    EXPECT_EQ (ratioOf (monitor.chainAsSet()), 9.0);
    EXPECT_EQ (playedRatio(), 9.0);
    EXPECT_EQ (&monitor.getMonitor(), &vox().getMonitor());

    // A commit while the audition key is held stores no audition flag.
    auto held = chainWith (6);
    held["entries"][0].getDynamicObject()->setProperty ("listen", true);
    monitor.commitChain (held);
    EXPECT_EQ (ratioOf (juce::JSON::parse (stored())), 6.0);
    EXPECT_FALSE (stored().contains ("listen")) << stored();
}

TEST_F (CoreMonitorHost, TheHostsCommitsAreNotReportedByThePlugInsHooks)
{
    // The master's chain: its hooks' reports are queued whatever stems the brain knows.
    auto* master = nodeFor ("master");
    ASSERT_NE (master, nullptr);
    ASSERT_TRUE (master->isWired());
    monitor.setNode (master);
    master->setChainStep (chainWith (2));
    ASSERT_FALSE (sessionHost.coedits.isEmpty()) << "a command's chain on the master is reported";
    sessionHost.coedits.clear();

    monitor.commitChainLive (chainWith (3));
    monitor.commitChain (chainWith (4));
    monitor.commitChainMonitorOnly (chainWith (5));
    EXPECT_TRUE (sessionHost.coedits.isEmpty()) << sessionHost.coedits.joinIntoString ("\n");
    EXPECT_EQ (ratioOf (master->getChainVar()), 5.0);

    // A command setting the chain itself keeps the hooks' report.
    master->setChainStep (chainWith (7));
    EXPECT_FALSE (sessionHost.coedits.isEmpty());
    EXPECT_EQ (master->chainReportHolds, 0);
}

TEST_F (CoreMonitorHost, AnUnboundOrStaleHostFallsBackSilently)
{
    const auto empty = juce::JSON::toString (DeviceChain().getChain(), true);
    monitor.commitChain (chainWith (2));

    struct Case { const char* name; std::function<void()> unbind; };
    const Case cases[] = {
        { "setNode (nullptr)", [this] { monitor.setNode (nullptr); } },
        { "bound elsewhere and released", [this] { monitor.setNode (nodeFor ("Lead Vox")); monitor.setNode (nullptr); } },
        { "its track deleted", [this]
          {
              monitor.setNode (nodeFor ("Lead Vox"));
              ASSERT_NE (monitor.getNode(), nullptr);
              auto* track = monitor.getNode()->getOwnerTrack();
              ASSERT_NE (track, nullptr);
              edit().deleteTrack (track);
          } },
    };

    for (const auto& c : cases)
    {
        c.unbind();
        EXPECT_EQ (monitor.getNode(), nullptr) << c.name;
        EXPECT_EQ (juce::JSON::toString (monitor.chainAsSet(), true), empty) << c.name;
        EXPECT_TRUE (monitor.meterSnapshot().spectrum.empty() && monitor.meterSnapshot().bands.empty()) << c.name;
        EXPECT_FALSE (monitor.metersActive()) << c.name;
        monitor.handOnParam ("comp", 0, "ratio", 3.0, true);

        // The fallback chain plays what is committed to it, and an unbind empties it again.
        monitor.commitChainLive (chainWith (4));
        monitor.commitChain (chainWith (6));
        EXPECT_EQ (ratioOf (monitor.chainAsSet()), 6.0) << c.name;
        EXPECT_EQ (&monitor.getMonitor(), &monitor.getMonitor());
        monitor.setNode (nullptr);
    }
}

TEST_F (CoreMonitorHost, MeterReadsShareOneCopyPerPublication)
{
    te::DeviceChainPlugin::setMeterClock (&monitorHostTestClock);
    monitorHostTestNowMs = 1000;

    // The test alone publishes the meters' readings.
    vox().feed.drain->remove (&vox().feed);
    DawMonitorHost zoom;
    zoom.setNode (&vox());
    auto& cache = vox().meterSnapshot;

    // A marker written into the plug-in's cache survives exactly as long as no copy is made.
    const auto& first = monitor.meterSnapshot();
    EXPECT_EQ (&first, &cache);
    EXPECT_EQ (vox().meterSnapshotMs, 1000u);
    cache.overs = -7;

    // A copy is made at the first read after the meters published, however soon, and never
    // while they publish nothing, however long.
    struct Step { juce::uint32 nowMs; bool zoomReads; bool publishedBefore; bool copied; };
    const Step steps[] = {
        { 1000, true,  false, false },
        { 1001, false, true,  true },
        { 1001, true,  false, false },
        { 1004, true,  false, false },
        { 1500, false, false, false },
        { 1500, true,  true,  true },
        { 1501, false, true,  true },
        { 0xfffffffeu, false, false, false },
        { 2, true, true, true },   // past the counter's wrap
    };

    for (const auto& s : steps)
    {
        monitorHostTestNowMs = s.nowMs;

        if (s.publishedBefore)
            vox().feed.meters.updateSnapshot();

        const auto& read = s.zoomReads ? zoom.meterSnapshot() : monitor.meterSnapshot();
        EXPECT_EQ (&read, &cache);
        EXPECT_EQ (read.overs != -7, s.copied) << s.nowMs << (s.zoomReads ? " zoom" : " dock");
        cache.overs = -7;
    }

    EXPECT_FALSE (monitor.metersActive()) << "no audio was measured";
    zoom.setNode (nullptr);
}

TEST_F (CoreMonitorHost, SpectrogramAndBandReadsOfAbsentMetersAreEmpty)
{
    DawMonitorHost unbound;

    struct Case { const char* name; const MonitorHost* reader; int tap; };
    const Case cases[] = {
        { "tap 4",          &monitor,    4 },
        { "tap 0 absent",   &monitor,    0 },
        { "tap 3 absent",   &monitor,    3 },
        { "unbound main",   &unbound, -1 },
        { "unbound tap 0",  &unbound, 0 },
    };

    for (const auto& c : cases)
    {
        std::vector<std::uint8_t> columns { 1, 2, 3 };
        std::vector<double> times { 1.0 };
        EXPECT_EQ (c.reader->readSpectrogram (c.tap, 0, columns, false, &times), 0) << c.name;
        EXPECT_TRUE (columns.empty() && times.empty()) << c.name;

        columns = { 4 };
        EXPECT_EQ (c.reader->readSpectrogram (c.tap, 5, columns, true, nullptr), 0) << c.name;
        EXPECT_TRUE (columns.empty()) << c.name;

        std::vector<float> rows { 1.0f }, second { 2.0f };
        EXPECT_EQ (c.reader->readBandHistory (c.tap, rows, second), 0) << c.name;
        EXPECT_TRUE (rows.empty() && second.empty()) << c.name;
    }

    EXPECT_FALSE (unbound.metersActive());
}

TEST_F (CoreMonitorHost, ATrackDeletedAfterManyReadsFallsBackAtOnceAndItsUndoServesAgain)
{
    auto* plugin = nodeFor ("Lead Vox");
    ASSERT_NE (plugin, nullptr);
    monitor.setNode (plugin);

    for (int i = 0; i < 3; ++i)
        ASSERT_EQ (monitor.getNode(), plugin) << "the check's answer is kept while the edit stands still";

    auto& undoManager = edit().getUndoManager();
    undoManager.beginNewTransaction();
    edit().deleteTrack (plugin->getOwnerTrack());
    EXPECT_EQ (monitor.getNode(), nullptr);
    EXPECT_TRUE (monitor.meterSnapshot().spectrum.empty());

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (monitor.getNode(), plugin) << "the plug-in is back in its edit";
    monitor.setNode (nullptr);
}
