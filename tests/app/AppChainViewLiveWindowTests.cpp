// The dock's chain view in the session window follows a chain step made outside it (as a
// command makes one): the boxes take the new values at the view's next full tick, without a
// rebuild and without a report of their own; its modulation menu and editor make, change and
// remove the shown channel's modulators through the window's commands.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/ModulatorEditor.h"
#include "daw/window/DawComponent.h"
#include "engine/model/Edit.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    /** The call-out shown on the desktop; null for none. */
    juce::CallOutBox* liveWindowCallOut()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* b = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
                return b;

        return nullptr;
    }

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

        /** A window on the desktop whose dock shows the master playing that chain, once the
            dock holds that many device boxes; null when it never did. */
        tracktion::engine::DeviceChainPlugin* showMaster (const char* chainJson, int boxes)
        {
            w = session_window_test::openWithTracks (folderInHome ("Song"), { "Vox" });
            w->setSize (1400, 900);
            w->addToDesktop (0);
            w->setVisible (true);
            auto* master = w->nodeForTrack ("master");

            if (master == nullptr)
                return nullptr;

            master->setChainStep (juce::JSON::parse (chainJson));
            auto& view = *w->deviceView;
            const int before = view.rebuilds;
            w->selectNode ("master");
            view.scheduleRebuild();

            if (! qtest::pumpUntil ([&] { return view.rebuilds > before && view.deviceBoxes.size() == boxes; }, 5000))
                return nullptr;

            return master;
        }
    };
}

TEST_F (AppChainViewLiveWindow, AChainStepFromOutsideShowsAtTheNextFullTick)
{
    auto* master = showMaster (R"({"entries": [{"type":"gain"},{"type":"comp","threshold_db":-18},)"
                               R"({"type":"limiter"},{"type":"clip","oversample":1}]})", 3);
    ASSERT_NE (master, nullptr);
    auto& view = *w->deviceView;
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

TEST_F (AppChainViewLiveWindow, TheModulatorEditorWorksOnTheShownChannelsModulators)
{
    auto* master = showMaster (R"({"entries": [{"type":"gain"},{"type":"comp","threshold_db":-18}]})", 1);
    ASSERT_NE (master, nullptr);
    auto& view = *w->deviceView;
    view.stopTimer();

    auto modulator = [master] (const juce::String& target) -> juce::var
    {
        const auto list = master->getModifiersVar();

        if (const auto* items = list.getArray())
            for (const auto& m : *items)
                if (m["target"].toString() == target)
                    return m;

        return {};
    };

    auto* comp = view.deviceBoxes[0];
    comp->handleLfoChoice (1);
    const auto made = modulator ("comp.threshold_db");
    ASSERT_TRUE (made.isObject()) << "the default modulator is made at once";
    EXPECT_NEAR ((double) made["depth"], 9.0, 1.0e-6);
    EXPECT_NEAR ((double) made["center"], -18.0, 1.0e-6);

    ASSERT_TRUE (qtest::pumpUntil ([] { return liveWindowCallOut() != nullptr; }, 5000));
    auto* box = liveWindowCallOut();
    auto* editor = dynamic_cast<DeviceChainView::ModifierEditor*> (box->getChildComponent (0));
    ASSERT_NE (editor, nullptr);

    editor->rateSlider.setValue (3.0, juce::sendNotificationSync);
    EXPECT_NEAR ((double) modulator ("comp.threshold_db")["rate_hz"], 3.0, 1.0e-6) << "the editor's change reached the chain";

    // The view's next resync marks the knob as modulated.
    for (int i = 0; i < 31; ++i)
        view.timerCallback();

    EXPECT_TRUE (comp->modulatedTargets.contains ("comp.threshold_db"));
    EXPECT_TRUE (view.hasModTargets);

    editor->removeButton.onClick();
    EXPECT_FALSE (modulator ("comp.threshold_db").isObject()) << "Remove clears it";
    EXPECT_TRUE (qtest::pumpUntil ([] { return liveWindowCallOut() == nullptr; }, 5000)) << "and closes the call-out";
}
