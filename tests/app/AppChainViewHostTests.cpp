// The window's monitor host on a track's chain plug-in: the three commit levels and their
// undo steps and the plug-in's own reports held around them (the stem rule and the read-outs
// are AppMonitorHost's).
#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/window/DawComponent.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    namespace te = tracktion::engine;

    class AppChainViewHost : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        DawMonitorHost host;
        juce::StringArray posted;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = session_window_test::openWithTracks (folderInHome ("Song"), { "Bass" });
            host.setNode (w->nodeForTrack ("Bass"));
            host.stem = "Bass";
            host.onPost = [this] (const juce::String& url) { posted.add (url); };
        }

        void TearDown() override
        {
            host.setNode (nullptr);
            w.reset();
            TempHomeTest::TearDown();
        }

        te::DeviceChainPlugin& node()              { return *w->nodeForTrack ("Bass"); }
        juce::String stored()                       { return node().state["pelChain"].toString(); }
        double storedRatio()                        { return (double) juce::JSON::parse (stored())["entries"][0]["ratio"]; }
        static juce::var chainWith (double ratio)
        {
            return juce::JSON::parse ("{\"entries\": [{\"type\": \"comp\", \"ratio\": " + juce::String (ratio) + "}]}");
        }
        double ratioAsSet()                         { return (double) host.chainAsSet()["entries"][0]["ratio"]; }
    };
}

TEST_F (AppChainViewHost, ADragIsOneUndoStepAndTheSoundOnlyCommitStoresNothing)
{
    auto& um = w->getEdit()->getUndoManager();
    host.commitChain (chainWith (2));
    um.beginNewTransaction();
    const auto before = stored();
    ASSERT_EQ (storedRatio(), 2.0) << before;

    host.commitChainLive (chainWith (3));
    host.commitChainLive (chainWith (4));
    EXPECT_EQ (stored(), before) << "a live commit stores nothing yet";
    EXPECT_EQ (ratioAsSet(), 4.0);
    host.commitChain (chainWith (5));
    EXPECT_EQ (storedRatio(), 5.0);
    EXPECT_EQ (&host.getMonitor(), &node().getMonitor());

    ASSERT_TRUE (um.undo());
    EXPECT_EQ (stored(), before) << "the whole drag undoes as one step";
    EXPECT_EQ ((double) node().getChainVar()["entries"][0]["ratio"], 2.0);

    // A sound-only commit changes what is set, not what is stored or the history.
    um.beginNewTransaction();
    const bool couldRedo = um.canRedo();
    auto listen = chainWith (2);
    listen["entries"][0].getDynamicObject()->setProperty ("listen", true);
    host.commitChainMonitorOnly (listen);
    EXPECT_TRUE ((bool) host.chainAsSet()["entries"][0]["listen"]);
    EXPECT_EQ (stored(), before);
    EXPECT_EQ (um.canRedo(), couldRedo);

    // A commit while the key is held stores no audition flag.
    auto held = chainWith (6);
    held["entries"][0].getDynamicObject()->setProperty ("listen", true);
    host.commitChain (held);
    EXPECT_EQ (storedRatio(), 6.0);
    EXPECT_FALSE (stored().contains ("listen"));
}

TEST_F (AppChainViewHost, TheHostsCommitsAreNotReportedByThePlugInsHooks)
{
    // The master's chain: its hooks' reports are queued whatever stems the brain knows.
    auto& master = *w->nodeForTrack ("master");
    host.setNode (&master);
    master.setChainStep (chainWith (2));
    qtest::pumpFor (20);
    juce::var taken (new juce::DynamicObject());
    w->takeRenamesAndCoeditsInto (taken);
    ASSERT_TRUE (w->queuedCoedits().isEmpty());
    ASSERT_TRUE (master.isWired());

    host.commitChainLive (chainWith (3));
    host.commitChain (chainWith (4));
    host.commitChainMonitorOnly (chainWith (5));
    EXPECT_TRUE (w->queuedCoedits().isEmpty()) << w->queuedCoedits().joinIntoString ("\n");
    EXPECT_EQ ((double) master.getChainVar()["entries"][0]["ratio"], 5.0);

    // A command setting the chain itself keeps the hooks' report.
    master.setChainStep (chainWith (7));
    EXPECT_FALSE (w->queuedCoedits().isEmpty());
    EXPECT_EQ (master.chainReportHolds, 0);
}
