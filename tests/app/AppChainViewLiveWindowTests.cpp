// The dock's chain view in the session window follows a chain step made outside it (as a
// command makes one): the boxes take the new values at the view's next full tick, without a
// rebuild and without a report of their own.
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/window/DawComponent.h"
#include "engine/model/Edit.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    class AppChainViewLiveWindow : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void TearDown() override
        {
            if (w != nullptr)
                w->removeFromDesktop();

            w.reset();
            qtest::TempHomeTest::TearDown();
        }
    };
}

TEST_F (AppChainViewLiveWindow, AChainStepFromOutsideShowsAtTheNextFullTick)
{
    w = session_window_test::openWithTracks (folderInHome ("Song"), { "Vox" });
    w->setSize (1400, 900);
    w->addToDesktop (0);
    w->setVisible (true);
    auto* master = w->nodeForTrack ("master");
    ASSERT_NE (master, nullptr);
    master->setChainStep (juce::JSON::parse (R"({"entries": [{"type":"gain"},{"type":"comp","threshold_db":-18},)"
                                             R"({"type":"limiter"},{"type":"clip","oversample":1}]})"));
    auto& view = *w->deviceView;
    const int before = view.rebuilds;
    w->selectNode ("master");
    view.scheduleRebuild();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return view.rebuilds > before && view.deviceBoxes.size() == 3; }, 5000));
    ASSERT_TRUE (view.isShowing());

    // The test drives the ticks from here on, and listens to what goes out through the host.
    view.stopTimer();
    juce::StringArray posts;
    auto forward = w->dockHost.onPost;
    w->dockHost.onPost = [&posts, forward] (const juce::String& url)
    {
        posts.add (url);

        if (forward != nullptr)
            forward (url);
    };

    for (int i = 0; i < 31; ++i)
        view.timerCallback();

    const int rebuilds = view.rebuilds, resyncs = view.resyncCount;
    auto* comp = view.deviceBoxes[0];
    auto* clip = view.deviceBoxes[2];
    ASSERT_EQ (comp->type, "comp");
    ASSERT_EQ (clip->type, "clip");
    EXPECT_EQ (comp->knobs[comp->baseKeys.indexOf ("threshold_db")]->getValue(), -18.0);

    master->setChainStep (juce::JSON::parse (R"({"entries": [{"type":"gain"},{"type":"comp","threshold_db":-31,"style":4},)"
                                             R"({"type":"limiter"},{"type":"clip","oversample":4}]})"));

    int ticks = 0;

    while (view.resyncCount == resyncs && ticks < 30)
    {
        view.timerCallback();
        ++ticks;
    }

    ASSERT_GT (view.resyncCount, resyncs) << "a full tick with a resync within half a second";
    EXPECT_EQ (view.rebuilds, rebuilds) << "values only: the boxes stand";
    EXPECT_EQ (view.deviceBoxes[0], comp);
    EXPECT_EQ (comp->knobs[comp->baseKeys.indexOf ("threshold_db")]->getValue(), -31.0);
    EXPECT_EQ (comp->compStyle, 4);
    EXPECT_FALSE (comp->knobs[comp->baseKeys.indexOf ("ratio")]->isEnabled());
    EXPECT_EQ (clip->osButton.getButtonText(), juce::String::fromUTF8 ("4\xc3\x97"));
    EXPECT_TRUE (comp->faceFeedOwed || comp->fedRevision == comp->entryRevision) << "the face is owed its feed";
    EXPECT_TRUE (posts.isEmpty()) << posts.joinIntoString ("\n");
}
