// The zoom panel of the session window: opening, switching and closing it, its channel and
// host, the editors it closes, what it shows (the reference bands of a match on its EQ too)
// and its close button.
#include "tests/app/AppDeviceZoomFixture.h"

#include "daw/agent/AgentGlow.h"
#include "daw/agent/panel/ReferenceCard.h"
#include "tests/support/FaceKit.h"
#include "tests/support/PeerMouse.h"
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
        // Reads the zoom as the brain would see it: "comp" when no occurrence was given, "comp#1"
        // for occurrence 1, and empty text when no panel is open.
        juce::String zoomedInSnapshot()      { return w->buildEditSnapshot (false)["device_zoom"].toString(); }
    };

    /** The mean brightness (0..1) of a row of the image between two x positions. */
    float zoomRowBrightness (const juce::Image& image, float x1, float x2, int y)
    {
        float sum = 0.0f;
        int n = 0;

        // Two pixels are left out at both ends so that a band's edges don't blur the mean. From 10
        // to 20 the loop reads x = 12 to 18, which is 7 pixels.
        for (int x = juce::roundToInt (x1) + 2; x <= juce::roundToInt (x2) - 2; ++x, ++n)
            sum += image.getPixelAt (x, y).getBrightness();

        // A stretch too narrow for the inset reads no pixel, and 0 is returned instead of dividing
        // by zero.
        return n > 0 ? sum / (float) n : 0.0f;
    }
}

TEST_F (AppDeviceZoom, TheSameDeviceTwiceOpensThenClosesAndAnotherTypeSwitchesTheSameView)
{
    w->openDeviceZoom ("comp", -1, {});
    auto* first = zoom();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->expandedType, "comp");
    EXPECT_EQ (first->expandedOccurrence, -1);
    // The cast to MonitorHost makes both sides addresses of the same base object, so the
    // comparison is one of identity.
    EXPECT_EQ (&first->getHost(), static_cast<MonitorHost*> (&w->dockHost)) << "without a channel the panel reads the dock's host";
    EXPECT_EQ (zoomedInSnapshot(), "comp");
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getParentComponent(), w.get());

    w->openDeviceZoom ("comp", -1, {});
    EXPECT_EQ (zoom(), nullptr);
    // Closing has to reset the remembered type and occurrence as well as remove the view. If they
    // stayed, the snapshot could still name a device that is no longer shown.
    EXPECT_EQ (w->expandedDeviceType, "");
    EXPECT_EQ (w->expandedDeviceOccurrence, -1);
    EXPECT_EQ (zoomedInSnapshot(), "");

    // Another type, then another occurrence: the view stays, what it shows changes.
    w->openDeviceZoom ("comp", 1, {});
    first = zoom();
    ASSERT_NE (first, nullptr);
    w->openDeviceZoom ("eq", -1, {});
    // The same pointer shows that the view was reused and not rebuilt, though both its type and
    // its occurrence changed.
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
    // Occurrence 1 was shown and -1 was asked for. As -1 names no particular occurrence, it counts
    // as the device already open and closes it.
    EXPECT_EQ (zoom(), nullptr);
    w->openDeviceZoom ("comp", 1, {});
    w->openDeviceZoom ({}, -1, {});
    EXPECT_EQ (zoom(), nullptr);
    EXPECT_EQ (w->dockOverlayNode, "");
}

TEST_F (AppDeviceZoom, APanelOnAChannelIsMadeOnTheZoomHostBoundToThatChannel)
{
    // This panel has the same type and occurrence as the next request but no channel. The next
    // call must therefore open a panel and not toggle this one shut: the channel is part of what
    // makes two requests the same.
    w->openDeviceZoom ("comp", 0, {});
    auto* following = zoom();
    ASSERT_NE (following, nullptr);

    w->openDeviceZoom ("comp", 0, "Vox");
    auto* pinned = zoom();
    ASSERT_NE (pinned, nullptr);
    EXPECT_EQ (&pinned->getHost(), static_cast<MonitorHost*> (&w->zoomHost));
    // The host's node, the host's stem and the view's own nodeId must all name the channel. If one
    // of them differed, the panel could show one chain and read another.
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
    // The fields are the focused channel, the channel passed to openDeviceZoom and the node the
    // panel must show. In the third row both are given, and the passed one wins.
    struct Row { const char* focus; const char* channel; const char* key; };
    const Row rows[] = {
        { "", "", "master" },
        { "Bass", "", "Bass" },
        { "Bass", "Vox", "Vox" },
        { "", "Vox", "Vox" },
    };

    for (const auto& row : rows)
    {
        // The panel is closed before the next row opens it. The first two rows both ask for
        // "comp", -1 with no channel, so without this the second call would toggle the panel shut
        // and zoom() would be null.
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

    // The request below gives no channel, so Vox must be focused first: its chain is the one with
    // a compressor at occurrence 1.
    focusDock ("Vox");
    w->openDeviceZoom ("comp", 1, {});
    EXPECT_EQ (w->pianoRoll, nullptr);
    EXPECT_EQ (w->pianoRollClip, nullptr);

    auto* view = zoom();
    ASSERT_NE (view, nullptr);
    w->setSize (1400, 900);
    w->resized();
    // Clearing the signature keeps syncFromChain() from taking the chain as already shown, so the
    // boxes are there now and not on some later refresh.
    view->lastSignature = {};
    view->syncFromChain();
    view->resized();
    EXPECT_TRUE (view->closeButton.isVisible());
    EXPECT_FALSE (view->addTile.isVisible());

    // Vox's chain has three compressors besides the EQ and the width. Counting the visible boxes
    // catches both a sibling compressor left showing and a panel with no box at all.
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
    // The button is part of the view. Closing inside its handler would destroy the button while
    // its own callback is still running, so the close is posted and the view must outlive this
    // call.
    EXPECT_EQ (zoom(), view) << "the click returns first";
    EXPECT_TRUE (qtest::pumpUntil ([this] { return zoom() == nullptr; }, 3000));
    EXPECT_EQ (w->expandedDeviceType, "");

    // The window goes before the posted close runs: nothing happens.
    w->openDeviceZoom ("comp", -1, {});
    ASSERT_NE (zoom(), nullptr);
    // onCollapse() is called directly and only posts the close, so the window can be destroyed on
    // the next line with that message still waiting.
    zoom()->onCollapse();
    w.reset();
    // The empty function is queued behind the posted close. Once it has run, the close has run
    // too, against a window that no longer exists.
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the posted close has run";
    SUCCEED();
}

TEST_F (AppDeviceZoom, TheChainViewsNameTheTrackTheyShowAndTheEqBankGlowsWhereTheAssistantWorked)
{
    w->selectNode ("Vox");
    ASSERT_NE (w->deviceView, nullptr);
    // currentTrackName is a callback and may be unset, so it is checked before it is called here
    // and on the zoom panel below.
    ASSERT_NE (w->deviceView->currentTrackName, nullptr);
    EXPECT_EQ (w->deviceView->currentTrackName(), "Vox");

    // The assistant touched the first EQ band of Vox: the bank's band glows.
    for (int id = 0; id < 4; ++id)
        agentglow::touch ("device:Vox:eq#" + juce::String (id), w.get());

    const auto glowing = [this]
    {
        // The EQ box may not be there yet. Returning false keeps the wait going until the dock has
        // built it, and one glowing band is enough to end it.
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
    // The dock still has Vox focused, so the name Bass can only come from the panel's own channel.
    EXPECT_EQ (zoom()->currentTrackName(), "Bass");
}

TEST_F (AppDeviceZoom, TheZoomPanelsEqShowsTheReferenceBandsOfAMatchMadeBeforeItOpenedOrWhileItIsOpen)
{
    ASSERT_NE (w->referenceCard, nullptr);
    w->setBounds (0, 0, 1400, 900);
    // The window needs a real peer on the display: PeerMouse sends its click through it, and
    // isShowing() is false for a component that isn't on the desktop.
    w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    w->setVisible (true);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->isShowing() && w->getPeer() != nullptr; }, 10000));
    w->referenceCard->setMatch (juce::JSON::parse (R"({"ok": true, "name": "Ref Song", "bands": [{"band": "bass", "delta_db": -6},
                                                    {"band": "air", "delta_db": 6}]})"));

    // The panel opened after the match shows the match's bands on its EQ.
    w->openDeviceZoom ("eq", -1, "Vox");
    ASSERT_NE (zoom(), nullptr);
    // The panel and its EQ box are looked up afresh on each turn, since the box may be built only
    // after the panel has opened.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return zoom() != nullptr && zoom()->eqBox != nullptr && zoom()->eqBox->face.isShowing(); }, 10000));
    auto& face = zoom()->eqBox->face;
    EXPECT_EQ (zoom()->referenceName, "Ref Song");
    ASSERT_EQ (face.refBands.size(), 2);
    EXPECT_NE (facekit::find (facekit::paintedTexts (face), "REF"), nullptr) << "the reference's word is not shown";

    // REF, clicked in the window, draws each band at its level over its range.
    const auto off = facekit::paint (face).image;
    const auto ref = face.layoutFoot().ref;
    // The foot gives the place where REF is drawn. An empty rectangle would send the click to a
    // meaningless point, so the test stops here.
    ASSERT_FALSE (ref.isEmpty());
    qtest::PeerMouse mouse (*w);
    mouse.click (face, ref.getCentre());
    // This must hold before the second picture is taken; otherwise "on" would equal "off" and the
    // brightness checks would fail without saying why.
    ASSERT_TRUE (face.showRef);
    const auto on = facekit::paint (face).image;

    struct Band { double lo, hi, db; };
    // These are the frequency ranges the match's names stand for on the face: "bass" 60 to 150 Hz
    // at -6 dB and "air" 8 to 20 kHz at +6 dB.
    for (const auto& b : { Band { 60.0, 150.0, -6.0 }, Band { 8000.0, 20000.0, 6.0 } })
    {
        SCOPED_TRACE (b.lo);
        const auto x1 = face.freqToX (b.lo), x2 = face.freqToX (b.hi);
        const int y = juce::roundToInt (face.gainToY (b.db));
        // The row reader drops two pixels at both ends, so a range has to be wider than 8 pixels
        // to leave a few to average. From 10 to 18.1 it reads x = 12 to 16.
        ASSERT_GT (x2 - x1, 8.0f);
        // Both pictures are read on the same row, so the grid and the curve cancel out and only
        // the added band line can raise the mean by 0.3.
        EXPECT_GT (zoomRowBrightness (on, x1, x2, y), zoomRowBrightness (off, x1, x2, y) + 0.3f) << "no band line at its level";
    }

    // Between the bands, at the same levels, nothing is drawn.
    const auto midX1 = face.freqToX (400.0), midX2 = face.freqToX (2000.0);
    // 400 to 2000 Hz lies clear of both ranges, so a line drawn across the whole width would show
    // up here at -6 or +6 dB.
    for (const double db : { -6.0, 6.0 })
        EXPECT_NEAR (zoomRowBrightness (on, midX1, midX2, juce::roundToInt (face.gainToY (db))),
                     zoomRowBrightness (off, midX1, midX2, juce::roundToInt (face.gainToY (db))), 0.02f);

    // A match made while the panel is open reaches it at once.
    w->referenceCard->setMatch (juce::JSON::parse (R"({"ok": true, "name": "Other", "bands": [{"band": "mid", "delta_db": 3}]})"));
    ASSERT_NE (zoom(), nullptr);
    EXPECT_EQ (zoom()->referenceName, "Other");
    // One band, not three: a new match replaces the bands of the one before. It is read without
    // pumping messages, so setMatch() itself has to reach the open panel.
    ASSERT_EQ (zoom()->eqBox->face.refBands.size(), 1);
    EXPECT_EQ (zoom()->eqBox->face.refBands[0].lo, 400.0);

    w->removeFromDesktop();
}
