// The Rizu Vuva panel on a session window: its knob drag through the real interpreter as one
// undo step, slot.select and slot.launch_selected with the panel, the deck selection the
// window reports, three dropped files filling a channel's empty slots in turn, and screenshots
// of the panel and of its slot menu in the window.
#include "tests/app/AppClipFixture.h"

#include "daw/launcher/LauncherPanel.h"
#include "daw/look/PopupMenus.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSlots.h"
#include "daw/session/DawLauncherSnapshots.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/MonotonicBeat.h"
#include "tests/support/X11.h"

namespace launcher_panel_window_tests
{
    // Fixture for the launcher panel tests. The panel lives in w->launcherPanel, where the session
    // window's commands find it, so a test can drive it by hand-made mouse events or by run() and
    // then read the same panel's state.
    class AppLauncherPanelWindow : public AppClipFixture
    {
    protected:
        void SetUp() override
        {
            // The base set-up comes first because track() and edit() are used straight after it.
            // The history is cleared last, so the two renames are not left as steps that a later
            // undo or canUndo() check would meet.
            AppClipFixture::SetUp();
            track (0).setName ("Drums");
            track (1).setName ("Bass");
            edit().getUndoManager().clearUndoHistory();
        }

        // The window owns the panel, so the returned reference lasts only until launcherPanel is
        // reset or replaced. The panel is not yet a child of the window; the picture tests add it
        // themselves.
        LauncherPanel& makePanel (int width = 520, int height = 700)
        {
            // As the window makes its panel: on the session's pad selection.
            w->launcherPanel = std::make_unique<LauncherPanel> (edit(), &w->getSession().deckSelection());
            auto& panel = *w->launcherPanel;
            panel.setBounds (0, 0, width, height);
            // The dispatch lambda is stored in the panel, so it holds a SafePointer, which turns
            // null when the window is deleted; a late command then yields an empty var instead of
            // calling into a dead window.
            juce::Component::SafePointer<DawComponent> window (w.get());
            panel.dispatch = [window] (int id, const juce::var& args)
            {
                return window != nullptr ? window->invokeChecked (id, args) : juce::var();
            };
            // A point outside the panel's bounds stands in for the real pointer, so where the
            // mouse happens to rest on the test display does not matter.
            panel.pointerOverride = juce::Point<int> (-100, -100);
            return panel;
        }

        // Puts the fixture's wav into the track's slot at index scene. The clip comes back by
        // reference so that a test can rename it or cast it to its audio type.
        te::Clip& loadPad (te::AudioTrack& t, int scene)
        {
            auto* clip = dawsession::setSlotClip (edit(), t, scene, wav.getFullPathName(), 0.0, nullptr);
            EXPECT_NE (clip, nullptr);
            return *clip;
        }

        // Both positions are in c's own coordinates. The event counts as dragged only when at
        // differs from down, so a press passes the same point twice and each later move keeps the
        // original down point.
        static juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> at, juce::Point<int> down, juce::ModifierKeys mods)
        {
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &c, &c, now, down.toFloat(), now, 1, at != down);
        }
    };
}

using namespace launcher_panel_window_tests;

TEST_F (AppLauncherPanelWindow, AKnobDragThroughTheInterpreterIsOneUndoStep)
{
    auto* clip = dynamic_cast<te::AudioClipBase*> (&loadPad (track (1), 0));
    ASSERT_NE (clip, nullptr);
    // Loading the pad may leave undo steps of its own; with those gone, the last canUndo() check
    // speaks for the drag alone.
    edit().getUndoManager().clearUndoHistory();
    auto& panel = makePanel();
    // The knob is found by offset: x is 400 in the default 520 wide panel, and y is 50 below the
    // top of the Bass row. A change to the row's layout or to makePanel's default width has to be
    // followed here.
    const juce::Point<int> knob (520 - 120, panel.chanRowRect ("Bass").getY() + 50);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    panel.mouseDown (mouseAt (panel, knob, knob, left));
    panel.mouseDrag (mouseAt (panel, knob.translated (0, -18), knob, left));
    // Both moves are measured from the same press, so the distances do not add up: the drag ends
    // 30 pixels up, not 48. Those 30 pixels give the 5 semitones expected below, or 6 pixels a
    // semitone.
    panel.mouseDrag (mouseAt (panel, knob.translated (0, -30), knob, left));
    panel.mouseUp (mouseAt (panel, knob.translated (0, -30), knob, {}));
    EXPECT_FLOAT_EQ (clip->getPitchChange(), 5.0f);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "tune slot clip");

    // One undo puts the pitch back: the command that repeated the value wrote nothing more.
    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_FLOAT_EQ (clip->getPitchChange(), 0.0f);
    // Nothing is left after a single undo, which shows that the two moves shared one step rather
    // than making one each.
    EXPECT_FALSE (edit().getUndoManager().canUndo());
}

TEST_F (AppLauncherPanelWindow, TheSlotTuneWritesNothingForTheValueItHas)
{
    auto* clip = dynamic_cast<te::AudioClipBase*> (&loadPad (track (1), 0));
    ASSERT_NE (clip, nullptr);
    expectOk (run ("clip.pitch", R"({"track": "Bass", "scene": 0, "semitones": 3})"));
    edit().getUndoManager().clearUndoHistory();
    // createCopy is a deep copy, so later writes to the clip do not reach it. It is taken after
    // the first command has set 3 semitones, leaving the second command with nothing to change.
    const auto before = clip->state.createCopy();

    expectOk (run ("clip.pitch", R"({"track": "Bass", "scene": 0, "semitones": 3})"));
    // Two checks are needed: the state comparison also catches a write made without the undo
    // manager, which canUndo() would miss.
    EXPECT_TRUE (clip->state.isEquivalentTo (before)) << "no stamp, no arming";
    EXPECT_FALSE (edit().getUndoManager().canUndo());
    EXPECT_FLOAT_EQ (clip->getPitchChange(), 3.0f);
}

TEST_F (AppLauncherPanelWindow, SlotSelectAndLaunchSelectedWorkThroughThePanel)
{
    // Without a panel the refusals stay.
    w->launcherPanel.reset();
    EXPECT_EQ (errorOf (run ("slot.select", R"({"track": "Bass", "scene": 2})")), "no Rizu Vuva");

    loadPad (track (1), 2);
    auto& panel = makePanel();
    // Starts hidden, so that the check after slot.select can only pass if the command itself
    // opened the deck.
    w->launcherShown = false;

    auto reply = run ("slot.select", R"({"track": "Bass", "scene": 2})");
    expectOk (reply);
    // Compared as one-line JSON text, because two juce::var objects are equal only when they share
    // the same object. The order of the properties therefore counts too.
    EXPECT_EQ (juce::JSON::toString (reply["deck_selection"], true),
               juce::JSON::toString (juce::JSON::parse (R"({"track": "Bass", "scene": 2})"), true));
    EXPECT_TRUE (w->launcherShown) << "the deck is opened";
    EXPECT_EQ (panel.keySelChannel, "Bass");
    EXPECT_EQ (panel.keySelSlot, 2);
    EXPECT_EQ (juce::JSON::toString (w->deckSelectionVar(), true), juce::JSON::toString (reply["deck_selection"], true));
    EXPECT_EQ (errorOf (run ("slot.select", R"({"track": "Bass", "scene": 600})")), "slot.select needs a scene index in 0..511");

    // A silent channel launches; a sounding one stops.
    reply = run ("slot.launch_selected");
    expectOk (reply);
    EXPECT_EQ (reply["track"].toString(), "Bass");
    EXPECT_EQ ((int) reply["scene"], 2);
    EXPECT_EQ (reply["action"].toString(), "launched");
    auto handle = panel.slotClipAt (&track (1), 2)->getLaunchHandle();
    // A launch may still be queued or may already have begun, so either state is accepted.
    ASSERT_TRUE (handle->getQueuedStatus().has_value() || handle->getPlayingStatus() == te::LaunchHandle::PlayState::playing);

    // Played with no beat given, so that the channel counts as sounding whichever state the launch
    // left it in; the next slot.launch_selected must then take its stopping branch.
    handle->play (std::nullopt);
    ASSERT_EQ (dawsession::playingSlotIndex (track (1)), 2);
    reply = run ("slot.launch_selected");
    expectOk (reply);
    EXPECT_EQ (reply["action"].toString(), "stopped");

    // Focusing the channel keeps the ring; focusing another channel takes it away.
    w->selectNode ("Bass");
    EXPECT_EQ (panel.keySelSlot, 2);
    EXPECT_EQ (panel.focusedTrack, "Bass");
    w->selectNode ("Drums");
    EXPECT_EQ (panel.focusedTrack, "Drums");
    EXPECT_TRUE (panel.keySelChannel.isEmpty());
    // Focusing Drums cleared the selection, so it is made again to give the release below
    // something to release.
    expectOk (run ("slot.select", R"({"track": "Bass", "scene": 2})"));

    // Released, the selection is empty and launching is refused again.
    reply = run ("slot.select");
    expectOk (reply);
    EXPECT_TRUE ((bool) reply["released"]);
    EXPECT_TRUE (panel.keySelChannel.isEmpty());
    EXPECT_TRUE (w->deckSelectionVar().isVoid());
    EXPECT_EQ (errorOf (run ("slot.launch_selected")), "no Rizu Vuva pad is selected - click one first");
    // The agent gets the same refusal in other words: it names the commands to send, where the
    // user is told to click a pad.
    EXPECT_EQ (errorOf (runAsAgent ("slot.launch_selected")),
               "no Rizu Vuva slot is selected to launch - slot.select {track, scene} selects one, or slot.launch {track, scene} "
               "launches a slot by name");
}

TEST_F (AppLauncherPanelWindow, TheBuiltPanelInTheWindowIsPictured)
{
    auto& drums = track (0);
    loadPad (drums, 0).setName ("Drum loop");
    auto* keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
    ASSERT_NE (keys, nullptr);
    ASSERT_NE (dawsession::setSlotClip (edit(), *keys, 0, "midi", 8.0, nullptr), nullptr);
    track (1).setName ("Empty");
    // Two snapshots give the picture both kinds: Intro follows on to the next after 4 bars, Full
    // has no follow action and switches on two channels.
    dawsession::writeLauncherSnapshots (edit(), juce::JSON::parse (R"([{"name": "Intro", "on": [{"track": "Drums", "scene": 0}],
                                                                         "follow": {"action": "next", "after_bars": 4}},
                                                                        {"name": "Full", "on": [{"track": "Drums", "scene": 0},
                                                                                                {"track": "Keys", "scene": 0}]}])"));
    auto& panel = makePanel (520, 760);
    // One pad playing and another selected, so that both states appear in the same picture.
    panel.slotClipAt (&drums, 0)->getLaunchHandle()->play (std::nullopt);
    panel.selectSlot ("Keys", 0);
    panel.pointerOverride.reset();

    w->setSize (1400, 900);
    w->addAndMakeVisible (panel);
    // In the 1400 wide window the panel spans x 872 to 1392, leaving 8 pixels at the right, and y
    // 60 to 820 of 900.
    panel.setBounds (w->getWidth() - 528, 60, 520, 760);
    panel.toFront (false);
    w->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    w->setVisible (true);
    // Painting happens in the message loop, so it has to run before the display's pixels are read.
    qtest::pumpFor (400);

    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    const auto shot = qtest::x11::saveScreenshot (display, "launcher-panel-1.png");
    ASSERT_TRUE (shot.isValid());
    const auto area = panel.getScreenBounds().getIntersection (shot.getBounds());
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (shot, area)) << "the panel's area is painted";
    // The panel is only taken out of the window's children here; launcherPanel still owns it.
    w->removeChildComponent (&panel);
    w->removeFromDesktop();
}

TEST_F (AppLauncherPanelWindow, ThreeFilesFillTheEmptySlotsInTurn)
{
    auto& bass = track (1);
    bass.setName ("Bass");
    track (0).setName ("Drums");
    loadPad (bass, 0);
    loadPad (bass, 2);
    auto& panel = makePanel();
    juce::StringArray files;

    for (int i = 0; i < 3; ++i)
    {
        // The three files hold the same tone and differ only in name, which is what the checks
        // below tell them apart by.
        const auto f = home().getChildFile ("layer" + juce::String (i) + ".wav");
        ASSERT_TRUE (qtest::audio::write (f, qtest::audio::sine (330.0, 0.5f, 1.0, 44100.0), 44100.0));
        files.add (f.getFullPathName());
    }

    panel.filesDropped (files, 100, panel.chanRowRect ("Bass").getCentreY());
    // Pairs of slot and file index. Slots 0 and 2 are already loaded, so the files go to 1, 3 and
    // 4, passing over the full slot 2.
    const std::pair<int, int> landed[] = { { 1, 0 }, { 3, 1 }, { 4, 2 } };

    for (const auto& [slot, file] : landed)
    {
        auto* clip = dynamic_cast<te::AudioClipBase*> (LauncherPanel::slotClipAt (&bass, slot));
        ASSERT_NE (clip, nullptr) << "slot " << slot;
        EXPECT_EQ (clip->getOriginalFile().getFileName(), juce::File (files[file]).getFileName()) << "slot " << slot;
    }

    // Slots 0 to 4 are now full, so the next free one is 5.
    EXPECT_EQ (panel.altDropSlot ("Bass"), 5);
}

TEST_F (AppLauncherPanelWindow, TheSlotMenuOverThePanelIsPictured)
{
    track (0).setName ("Drums");
    track (1).setName ("Bass");
    loadPad (track (0), 0).setName ("Drum loop");
    loadPad (track (1), 0).setName ("Groove");
    auto& panel = makePanel (520, 700);

    w->setSize (1400, 900);
    w->addAndMakeVisible (panel);
    panel.setBounds (w->getWidth() - 528, 60, 520, 700);
    panel.toFront (false);
    w->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    w->setVisible (true);
    ASSERT_TRUE (qtest::x11::waitUntilShown (*w)) << "the window is painted on the display";

    // Shown where a secondary click on the pad would show it.
    const auto pad = panel.chanRowRect ("Bass").reduced (8, 6).withWidth (panel.padWidth());
    // Menus are placed in screen coordinates, so the pad's centre is converted from the panel's
    // own.
    const auto at = panel.localPointToGlobal (pad.getCentre());
    // The seam receives the built menu and shows it asynchronously at a one-pixel target. The call
    // returns at once, and the menu's window appears only while messages are pumped.
    panel.menuSeam = [at] (juce::PopupMenu& menu) { menu.showMenuAsync (menus::base().withTargetScreenArea ({ at.x, at.y, 1, 1 })); };
    panel.showSlotMenu ("Bass", 0);

    juce::Component* popup = nullptr;
    qtest::pumpUntil ([this, &popup]
    {
        // The menu is a desktop window of its own, not a child of w. It is recognised as a visible
        // desktop component other than w and more than 100 pixels high; the search gives up after
        // 5 seconds.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != w.get() && c->isVisible() && c->getHeight() > 100)
                popup = c;
        return popup != nullptr;
    }, 5000);
    ASSERT_NE (popup, nullptr) << "the menu's window exists";

    // The picture is put together from component snapshots instead of the display's pixels: the
    // window first, then the menu over it at its offset from the window's corner.
    juce::Image picture (juce::Image::ARGB, w->getWidth(), w->getHeight(), true);
    {
        juce::Graphics g (picture);
        g.drawImageAt (w->createComponentSnapshot (w->getLocalBounds()), 0, 0);
        const auto menuAt = popup->getScreenPosition() - w->getScreenPosition();
        g.drawImageAt (popup->createComponentSnapshot (popup->getLocalBounds()), menuAt.x, menuAt.y);
    }

    EXPECT_TRUE (qtest::x11::saveScreenshotImage (picture, "launcher-panel-2-slot-menu.png"));
    // Subtracting the window's screen position turns the menu's bounds into picture coordinates;
    // the part outside the picture is cut off.
    const auto area = (popup->getScreenBounds() - w->getScreenPosition()).getIntersection (picture.getBounds());
    ASSERT_FALSE (area.isEmpty());
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (picture, area)) << "the menu is not a single colour";

    juce::PopupMenu::dismissAllActiveMenus();
    // dismissAllActiveMenus returns true while there were menus to close, so pumping until it
    // returns false makes sure the menu is gone before the panel and window are taken down.
    qtest::pumpUntil ([] { return ! juce::PopupMenu::dismissAllActiveMenus(); }, 5000);
    w->removeChildComponent (&panel);
    w->removeFromDesktop();
}
