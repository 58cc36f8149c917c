// The zoom panel of the session window: opening, switching and closing it, its channel and
// host, the editors it closes, what it shows and its close button.
#include "tests/app/AppDeviceZoomFixture.h"

#include "daw/agent/AgentGlow.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/EqBankBox.h"
#include "daw/noteeditors/PianoRollView.h"
#include "engine/model/clips/MidiClip.h"
#include "tests/support/X11.h"

using namespace app_device_zoom_tests;

namespace
{
    class AppDeviceZoom : public AppDeviceZoomWindow
    {
    protected:
        juce::String zoomedInSnapshot()      { return w->buildEditSnapshot (false)["device_zoom"].toString(); }
    };
}

TEST_F (AppDeviceZoom, TheSameDeviceTwiceOpensThenClosesAndAnotherTypeSwitchesTheSameView)
{
    w->openDeviceZoom ("comp", -1, {});
    auto* first = zoom();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->expandedType, "comp");
    EXPECT_EQ (first->expandedOccurrence, -1);
    EXPECT_EQ (&first->getHost(), static_cast<MonitorHost*> (&w->dockHost)) << "without a channel the panel reads the dock's host";
    EXPECT_EQ (zoomedInSnapshot(), "comp");
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getParentComponent(), w.get());

    w->openDeviceZoom ("comp", -1, {});
    EXPECT_EQ (zoom(), nullptr);
    EXPECT_EQ (w->expandedDeviceType, "");
    EXPECT_EQ (w->expandedDeviceOccurrence, -1);
    EXPECT_EQ (zoomedInSnapshot(), "");

    // Another type, then another occurrence: the view stays, what it shows changes.
    w->openDeviceZoom ("comp", 1, {});
    first = zoom();
    ASSERT_NE (first, nullptr);
    w->openDeviceZoom ("eq", -1, {});
    EXPECT_EQ (zoom(), first);
    EXPECT_EQ (first->expandedType, "eq");
    EXPECT_EQ (zoomedInSnapshot(), "eq");
    w->openDeviceZoom ("comp", 2, {});
    w->openDeviceZoom ("comp", 1, {});
    EXPECT_EQ (zoom(), first);
    EXPECT_EQ (first->expandedOccurrence, 1);
    EXPECT_EQ (zoomedInSnapshot(), "comp#1");

    // The shown occurrence or -1 again closes; an empty type closes.
    w->openDeviceZoom ("comp", -1, {});
    EXPECT_EQ (zoom(), nullptr);
    w->openDeviceZoom ("comp", 1, {});
    w->openDeviceZoom ({}, -1, {});
    EXPECT_EQ (zoom(), nullptr);
    EXPECT_EQ (w->dockOverlayNode, "");
}

TEST_F (AppDeviceZoom, APanelOnAChannelIsMadeOnTheZoomHostBoundToThatChannel)
{
    w->openDeviceZoom ("comp", 0, {});
    auto* following = zoom();
    ASSERT_NE (following, nullptr);

    w->openDeviceZoom ("comp", 0, "Vox");
    auto* pinned = zoom();
    ASSERT_NE (pinned, nullptr);
    EXPECT_EQ (&pinned->getHost(), static_cast<MonitorHost*> (&w->zoomHost));
    EXPECT_EQ (w->zoomHost.getNode(), w->nodeForTrack ("Vox"));
    EXPECT_EQ (w->zoomHost.stem, "Vox");
    EXPECT_EQ (w->dockOverlayNode, "Vox");
    EXPECT_EQ (pinned->nodeId, "Vox");
    EXPECT_EQ (pinned->expandedType, "comp");
    EXPECT_EQ (pinned->expandedOccurrence, 0);
    EXPECT_EQ (w->expandedDeviceType, "comp");

    // The same device on the same channel toggles it shut.
    w->openDeviceZoom ("comp", 0, "Vox");
    EXPECT_EQ (zoom(), nullptr);
    EXPECT_EQ (w->dockOverlayNode, "");
}

TEST_F (AppDeviceZoom, ThePanelsChainIsItsChannelElseTheFocusedOneElseTheMaster)
{
    struct Row { const char* focus; const char* channel; const char* key; };
    const Row rows[] = {
        { "", "", "master" },
        { "Bass", "", "Bass" },
        { "Bass", "Vox", "Vox" },
        { "", "Vox", "Vox" },
    };

    for (const auto& row : rows)
    {
        w->closeDeviceZoom();
        w->selectNode (row.focus);
        w->openDeviceZoom ("comp", -1, row.channel);
        auto* view = zoom();
        ASSERT_NE (view, nullptr) << row.focus << " / " << row.channel;
        EXPECT_EQ (view->nodeId, row.key) << row.focus << " / " << row.channel;
        EXPECT_FALSE (view->hasDeviceSelection());
    }
}

TEST_F (AppDeviceZoom, OpeningClosesTheOpenEditorsAndShowsOneDeviceWithItsCloseButton)
{
    auto* clip = keys->insertMIDIClip ("keys", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }).get();
    ASSERT_NE (clip, nullptr);
    w->openPianoRoll (*clip);
    ASSERT_NE (w->pianoRoll, nullptr);

    focusDock ("Vox");
    w->openDeviceZoom ("comp", 1, {});
    EXPECT_EQ (w->pianoRoll, nullptr);
    EXPECT_EQ (w->pianoRollClip, nullptr);

    auto* view = zoom();
    ASSERT_NE (view, nullptr);
    w->setSize (1400, 900);
    w->resized();
    view->lastSignature = {};
    view->syncFromChain();
    view->resized();
    EXPECT_TRUE (view->closeButton.isVisible());
    EXPECT_FALSE (view->addTile.isVisible());

    int shown = 0;
    for (auto* box : view->deviceBoxes)
        if (box->isVisible())
        {
            ++shown;
            EXPECT_EQ (box->type, "comp");
            EXPECT_EQ (box->occurrence, 1);
        }
    EXPECT_EQ (shown, 1) << "only the expanded device";
    EXPECT_FALSE (view->getBounds().isEmpty());

    const auto picture = view->createComponentSnapshot (view->getLocalBounds());
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (picture, "AppDeviceZoom-comp1.png"));
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (picture, picture.getBounds()));
}

TEST_F (AppDeviceZoom, TheCloseButtonClosesAfterTheClickAndNotWhenTheWindowIsGone)
{
    w->openDeviceZoom ("comp", -1, {});
    auto* view = zoom();
    ASSERT_NE (view, nullptr);
    ASSERT_NE (view->closeButton.onClick, nullptr);

    view->closeButton.onClick();
    EXPECT_EQ (zoom(), view) << "the click returns first";
    EXPECT_TRUE (qtest::pumpUntil ([this] { return zoom() == nullptr; }, 3000));
    EXPECT_EQ (w->expandedDeviceType, "");

    // The window goes before the posted close runs: nothing happens.
    w->openDeviceZoom ("comp", -1, {});
    ASSERT_NE (zoom(), nullptr);
    zoom()->onCollapse();
    w.reset();
    qtest::pumpFor (30);
    SUCCEED();
}

TEST_F (AppDeviceZoom, TheChainViewsNameTheTrackTheyShowAndTheEqBankGlowsWhereTheAssistantWorked)
{
    w->selectNode ("Vox");
    ASSERT_NE (w->deviceView, nullptr);
    ASSERT_NE (w->deviceView->currentTrackName, nullptr);
    EXPECT_EQ (w->deviceView->currentTrackName(), "Vox");

    // The assistant touched the first EQ band of Vox: the bank's band glows.
    for (int id = 0; id < 4; ++id)
        agentglow::touch ("device:Vox:eq#" + juce::String (id), w.get());

    const auto glowing = [this]
    {
        auto* box = w->deviceView->eqBox.get();
        if (box == nullptr)
            return false;
        for (auto& band : box->bands)
            if (band.glow > 0.0f)
                return true;
        return false;
    };
    EXPECT_TRUE (qtest::pumpUntil (glowing, 5000));

    // A zoom panel bound to another channel names that one.
    w->openDeviceZoom ("comp", -1, "Bass");
    ASSERT_NE (zoom(), nullptr);
    ASSERT_NE (zoom()->currentTrackName, nullptr);
    EXPECT_EQ (zoom()->currentTrackName(), "Bass");
}
