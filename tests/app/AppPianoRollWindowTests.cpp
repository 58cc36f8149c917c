// The session window's piano roll: opening it on a new MIDI clip, the lower panel it takes,
// the snapshot's "editor_open", its callbacks, and closing it with its clip's track.
#include "tests/app/AppNoteEditorWindowFixture.h"

#include "daw/devices/chainview/DeviceBox.h"
#include "daw/noteeditors/PianoRollView.h"
#include "tests/support/NoteEditorEvents.h"
#include "tests/support/PeerMouse.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"

namespace te = tracktion::engine;

// Each test has insertOnKeys put a MIDI clip on the Keys track, which leaves the window's roll
// open on it, then acts on one side and checks the other. The window holds the view in pianoRoll
// and its clip in pianoRollClip, and both are expected null after a close. Deleting the clip's
// track clears them before deleteTrack returns, while closes begun by the roll itself are waited
// for by pumping messages. A reference taken to the roll is good only until the next close or
// reopen.
class AppPianoRollWindow : public AppNoteEditorWindowTest {};

TEST_F (AppPianoRollWindow, ANewMidiClipOpensInTheLowerPanel)
{
    auto* clip = insertOnKeys();
    ASSERT_NE (clip, nullptr);
    ASSERT_NE (w->pianoRoll, nullptr);
    EXPECT_EQ (&w->pianoRoll->clip, clip);
    EXPECT_TRUE (w->pianoRoll->isVisible());
    EXPECT_FALSE (w->mixerStripsShown());
    EXPECT_TRUE (w->bottomEditorOpen());
    EXPECT_GT (w->pianoRoll->getWidth(), 300);
    EXPECT_GT (w->pianoRoll->getHeight(), 150);
    EXPECT_EQ (juce::JSON::toString (w->editorOpenVar(), true), R"({"kind": "piano_roll", "track": "Keys", "clip": 0})");

    // Its clip gone from the track: the snapshot reports nothing, and the timer closes the roll.
    te::Clip::Ptr keep (clip);
    // The reference in keep holds the clip alive after its track lets go, so the roll still has a
    // valid clip to examine.
    clip->removeFromParent();
    EXPECT_TRUE (w->editorOpenVar().isVoid());
    w->pianoRoll->timerCallback();
    EXPECT_TRUE (qtest::pumpUntil ([this] { return w->pianoRoll == nullptr; }, 3000));
    EXPECT_EQ (w->pianoRollClip, nullptr);
}

TEST_F (AppPianoRollWindow, OpeningTwiceReplacesTheViewAndKeepsOneReference)
{
    auto* clip = insertOnKeys();
    ASSERT_NE (clip, nullptr);
    // The count already includes what the open roll holds: if it is n here, it must be n after
    // reopening and n - 1 after closing.
    const int count = clip->getReferenceCount();
    w->pianoRoll->hZoom = 3.0;    // marks the first view
    w->openPianoRoll (*clip);
    ASSERT_NE (w->pianoRoll.get(), nullptr);
    // A fresh view starts at zoom 1.0. Comparing addresses would prove less, since a new view may
    // be allocated where the old one was.
    EXPECT_EQ (w->pianoRoll->hZoom, 1.0);
    EXPECT_EQ (clip->getReferenceCount(), count);

    // Two quick closes: the second finds nothing open.
    w->pianoRoll->closeButton.triggerClick();
    // triggerClick only posts its click, so the roll still exists for this direct call.
    w->pianoRoll->onClose();
    qtest::pumpUntil ([this] { return w->pianoRoll == nullptr; }, 3000);
    // The roll can be null after the first close with the second still queued, so an empty job is
    // run behind it before the checks.
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the second close, posted, ran ahead of this";
    EXPECT_EQ (w->pianoRoll, nullptr);
    EXPECT_EQ (clip->getReferenceCount(), count - 1);
    EXPECT_TRUE (w->mixerStripsShown() || ! w->mixerShown);
}

TEST_F (AppPianoRollWindow, DeletingTheClipsTrackClosesTheRoll)
{
    ASSERT_NE (insertOnKeys(), nullptr);
    // Deleting an unrelated track first shows that the roll closes for its own clip's track only.
    w->deleteTrack ("Vox", true);
    EXPECT_NE (w->pianoRoll, nullptr);
    w->deleteTrack ("Keys", true);
    EXPECT_EQ (w->pianoRoll, nullptr);
    EXPECT_EQ (w->pianoRollClip, nullptr);
}

TEST_F (AppPianoRollWindow, TheRollsCallbacksAskTheWindow)
{
    ASSERT_NE (insertOnKeys(), nullptr);
    auto& roll = *w->pianoRoll;

    EXPECT_FALSE (roll.isBusy());
    w->computerKeyboard.on = true;
    EXPECT_TRUE (roll.isBusy());
    w->computerKeyboard.on = false;

    const auto before = edit().getTransport().getPosition();
    w->takeFlag = true;
    roll.seekToBeat (2.0);
    EXPECT_EQ (edit().getTransport().getPosition(), before);
    EXPECT_EQ (status(), juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)"));
    w->takeFlag = false;
    // The same seek now moves the playhead, which proves that beat 2 was not already its position
    // when the take blocked it.
    roll.seekToBeat (2.0);
    EXPECT_NE (edit().getTransport().getPosition(), before);
}

TEST_F (AppPianoRollWindow, TheLaneHeightOutlivesTheRollAsTheWindowsStoredHeight)
{
    ASSERT_NE (insertOnKeys(), nullptr);
    auto& roll = *w->pianoRoll;
    const int before = roll.laneH();
    // The lane fills the bottom of the roll, so its top edge is the height less laneH: with 400
    // and 80 the press is at y 320, and dragging up to 290 makes the lane 110.
    const float divider = (float) (roll.getHeight() - roll.laneH());
    const auto press = juce::Point<float> (300.0f, divider);
    noteeditor_events::Gesture g { roll, press };
    g.press().drag (press - juce::Point<float> (0.0f, 30.0f)).release();
    const int height = PianoRollView::laneHeightRef();
    ASSERT_EQ (height, before + 30);
    w->closePianoRoll();
    EXPECT_EQ (w->pianoLaneHeight, height);

    // Spoiling the shared height means the reopened roll can get the dragged value only from the
    // window's pianoLaneHeight.
    PianoRollView::laneHeightRef() = 40;
    w->openPianoRoll (*dynamic_cast<te::MidiClip*> (keys->getClips().getLast()));
    EXPECT_EQ (w->pianoRoll->laneH(), height) << "a new roll takes the stored height";
}

TEST_F (AppPianoRollWindow, AnAuditionedNoteLightsItsPadInTheDockShowingTheClipsTrack)
{
    ASSERT_NE (insertOnKeys(), nullptr);
    ASSERT_NE (w->deviceView, nullptr);
    auto& roll = *w->pianoRoll;

    // The dock shows no plug-in boxes of its own here: an empty kit's box (pads for notes 36
    // to 51) is put in as the rebuild would.
    const auto kitEntry = juce::JSON::parse (R"({"drumkit": []})");
    juce::Component::SafePointer<DeviceChainView::PluginBox> box (
        w->deviceView->pluginBoxes.add (new DeviceChainView::PluginBox (*w->deviceView, 0, "Kit", "internal", "instrument", false, kitEntry)));
    box->initBodies (kitEntry);
    ASSERT_EQ (w->trackById (w->focusedNode), keys) << "track.select focused the clip's track";

    roll.audition (36, 100);
    EXPECT_EQ (box->flashNote, 36);

    // With the dock on another track the pad stays as it was.
    ASSERT_TRUE ((bool) run ("track.select", R"({"track":"Vox"})")["ok"]);
    ASSERT_EQ (w->trackById (w->focusedNode), vox);
    roll.audition (38, 100);
    // The safe pointer turns null if selecting the other track deleted the box, so this guards the
    // read below.
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_EQ (box->flashNote, 36);

    // Without plug-in boxes the audition still sounds, with nothing to light.
    w->deviceView->pluginBoxes.clear();
    ASSERT_TRUE ((bool) run ("track.select", R"({"track":"Keys"})")["ok"]);
    roll.audition (40, 100);
    EXPECT_EQ (roll.auditionPitch, 40);
}

TEST_F (AppPianoRollWindow, TheGridValueOpensItsMenuUnderThePointer)
{
    w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    w->setVisible (true);
    ASSERT_NE (insertOnKeys(), nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->pianoRoll != nullptr && w->pianoRoll->gridChip.isShowing(); }, 10000));
    auto& chip = w->pianoRoll->gridChip;
    // The result is ignored because the assertion below names whatever component covers the chip.
    qtest::pumpUntil ([&] { return w->getComponentAt (w->getLocalPoint (&chip, chip.getLocalBounds().getCentre())) == &chip; }, 5000);
    const auto centre = w->getLocalPoint (&chip, chip.getLocalBounds().getCentre());
    auto* hit = w->getComponentAt (centre);
    ASSERT_TRUE (hit == &chip) << "the grid value is on top under the pointer, not " << (hit != nullptr ? typeid (*hit).name() : "nothing");

    qtest::PeerMouse mouse (*w);
    mouse.click (*w, centre);
    EXPECT_TRUE (qtest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 3000)) << "a click opens the grid menu";
    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissed menus close through later messages, so the window keeps its peer until none is
    // left modal.
    qtest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 5000);
    w->removeFromDesktop();
}
