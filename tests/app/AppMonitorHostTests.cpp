// The window's own monitor hosts, the dock's and the zoom panel's: both queue their co-edits
// with their stem and keep the focused track's chain tails (what a monitor host does is
// tests/core/CoreMonitorHostTests.cpp).
#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    namespace te = tracktion::engine;

    class AppMonitorHost : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        DawMonitorHost host;
        juce::StringArray posted;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = session_window_test::openWithTracks (folderInHome ("Song"), { "Vox", "Lead Vox" });
            host.setNode (w->nodeForTrack ("Vox"));
            host.stem = "Vox";
            host.onPost = [this] (const juce::String& url) { posted.add (url); };
        }

        void TearDown() override
        {
            te::DeviceChainPlugin::setMeterClock (nullptr);
            host.setNode (nullptr);
            w.reset();
            TempHomeTest::TearDown();
        }

        te::DeviceChainPlugin& vox()               { return *w->nodeForTrack ("Vox"); }
        juce::String stored()                       { return vox().state["pelChain"].toString(); }
        static juce::var chainWith (double ratio)
        {
            return juce::JSON::parse ("{\"entries\": [{\"type\": \"comp\", \"ratio\": " + juce::String (ratio) + "}]}");
        }
        static double ratioOf (const juce::var& chain)  { return (double) chain["entries"][0]["ratio"]; }
        double playedRatio()                        { return ratioOf (vox().getMonitor().getChain()); }
        juce::UndoManager& undo()                   { return w->getEdit()->getUndoManager(); }
    };
}

TEST_F (AppMonitorHost, BothWindowHostsQueueTheirCoeditsAndSyncTheTails)
{
    for (auto* windowHost : { &w->dockHost, &w->zoomHost })
    {
        EXPECT_NE (windowHost->onSyncChainTails, nullptr);
        EXPECT_NE (windowHost->onPost, nullptr);
    }

    w->brainStemNames.add ("Lead Vox");   // the brain holds the stem, so its co-edits are sent
    w->zoomHost.setNode (w->nodeForTrack ("Lead Vox"));
    w->zoomHost.stem = "Lead Vox";
    w->zoomHost.post ("http://127.0.0.1:1/api/device_param?device_type=comp&param=ratio&value=3&stem=Vox");
    const auto queued = w->queuedCoedits();
    EXPECT_TRUE (queued.contains ("http://127.0.0.1:1/api/device_param?device_type=comp&param=ratio&value=3&stem=Lead%20Vox"))
        << queued.joinIntoString ("\n");

    // The hook keeps the focused track's tails; with no hosted plug-in the chain stays as set.
    w->applyFocus ("Vox");
    host.commitChain (chainWith (2));
    const auto before = stored();
    w->dockHost.syncChainTails();
    w->zoomHost.syncChainTails();
    EXPECT_EQ (stored(), before);
    w->zoomHost.setNode (nullptr);
}
