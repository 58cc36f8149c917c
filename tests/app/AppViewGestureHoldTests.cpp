// The session window holds the brain's co-edits back while the user's hand is down in an
// editing view: a press in the piano roll, the step grid, the audio clip editor, the header
// column, the arrangement or a mixer strip marks the hand as down until the button is up;
// a press elsewhere does not. In the running window, a co-edit the brain sends during a
// piano-roll note drag waits for the release and lands after the drag's own edit.
#include "tests/app/AppNoteEditorWindowFixture.h"
#include "tests/app/AppArrangeClipShown.h"
#include "tests/app/AppStandInBrainFixture.h"

#include "daw/clipeditor/AudioClipView.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/session/DawStepClips.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/StandInRecord.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"


namespace te = tracktion::engine;

namespace app_view_gesture_hold
{
    /** The component the main mouse pressed on is the view or one of its children. */
    bool gesturePressLandedIn (const juce::Component& view)
    {
        auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        return under != nullptr && (under == &view || view.isParentOf (under));
    }
}

using namespace app_view_gesture_hold;

class AppViewGestureHold : public AppNoteEditorWindowTest
{
protected:
    void showOnDesktop()
    {
        w->setBounds (0, 0, 1400, 900);
        w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        w->setVisible (true);
        w->resized();
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->isShowing() && w->getPeer() != nullptr; }, 10000));
    }

    void TearDown() override
    {
        if (w != nullptr)
            w->removeFromDesktop();

        AppNoteEditorWindowTest::TearDown();
    }
};

TEST_F (AppViewGestureHold, APressHoldsTheHandDownInEachEditingViewAndNowhereElse)
{
    // The test ticks the hand's step itself.
    w->stopSessionTimer();
    const auto wav = home().getChildFile ("hold-tone.wav");
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 2.0, 48000.0), 48000.0));
    const te::ClipPosition where { { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }, te::TimeDuration() };
    auto* wave = dynamic_cast<te::AudioClipBase*> (vox->insertWaveClip ("Tone", wav, where, te::DeleteExistingClips::no).get());
    ASSERT_NE (wave, nullptr);
    auto* drums = dawsession::appendNamedTrack (edit(), "Drums", "midi");
    w->buildTrackUI();
    auto* beat = dawsession::ensureStepClip (*drums, 16);
    ASSERT_NE (beat, nullptr);
    w->mixerShown = true;
    showOnDesktop();

    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        std::function<juce::Component*()> view;
        std::function<juce::Point<int> (juce::Component&)> point;
        bool holds;
    };
    const auto centre = [] (juce::Component& c) { return c.getLocalBounds().getCentre(); };
    const Case cases[] {
        { "a mixer strip's fader", [] {},
          [this]() -> juce::Component* { auto* s = w->stripFor ("Vox"); return s != nullptr ? &s->fader : nullptr; }, centre, true },
        { "a track header row", [] {},
          [this]() -> juce::Component* { return w->trackHeads != nullptr && ! w->trackHeads->rows.isEmpty() ? w->trackHeads->rows[0] : nullptr; },
          [] (juce::Component& c) { return juce::Point<int> (c.getWidth() / 2, 4); }, true },
        { "the arrangement", [] {}, [this]() -> juce::Component* { return w->arrangeView.get(); },
          [] (juce::Component& c) { return juce::Point<int> (c.getWidth() * 3 / 4, c.getHeight() - 10); }, true },
        { "the piano roll", [this] { ASSERT_NE (insertOnKeys(), nullptr); w->resized(); },
          [this]() -> juce::Component* { return w->pianoRoll.get(); },
          [] (juce::Component& c) { auto& roll = static_cast<PianoRollView&> (c);
                                    return juce::Point<int> ((int) roll.beatToX (2.5), (int) roll.pitchTopY (roll.lowestVisiblePitch() + 2) + 3); }, true },
        { "the step grid", [this, beat] { w->openStepGrid (*beat); w->resized(); },
          [this]() -> juce::Component* { return w->stepGrid.get(); },
          [] (juce::Component& c) { return static_cast<StepGridView&> (c).cellRect (0, 2).getCentre().toInt(); }, true },
        { "the audio clip editor", [this, wave] { w->openAudioClipEditor (*wave); w->resized(); },
          [this]() -> juce::Component* { return w->audioClipEditor.get(); }, centre, true },
        { "the browser switch", [] {}, [this]() -> juce::Component* { return &w->browserToggle; }, centre, false },
    };

    qtest::PeerMouse mouse (*w);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.prepare();
        qtest::pumpUntil ([&c] { auto* v = c.view(); return v != nullptr && v->isShowing(); }, 10000);
        auto* view = c.view();
        ASSERT_NE (view, nullptr);
        ASSERT_TRUE (view->isShowing());
        const auto p = c.point (*view);

        w->tickHandOnControls();
        EXPECT_FALSE (w->userHandDown.load()) << "before the press";
        mouse.down (*view, p);
        ASSERT_TRUE (gesturePressLandedIn (*view)) << "the press reached the view at " << p.toString();
        w->tickHandOnControls();
        EXPECT_EQ (w->userHandDown.load(), c.holds);
        mouse.drag (*view, p + juce::Point<int> (0, 2));
        w->tickHandOnControls();
        EXPECT_EQ (w->userHandDown.load(), c.holds) << "while dragging";
        mouse.up (*view, p + juce::Point<int> (0, 2));
        w->tickHandOnControls();
        EXPECT_FALSE (w->userHandDown.load()) << "after the release";
        qtest::pumpFor (20);   // the release's posted work runs before the next case's press
    }
}

namespace app_view_gesture_hold
{
    /** A window with "Vox" (audio) and "Keys" (MIDI), shown on the desktop, with its session
        timer running, against the real stand-in brain. */
    class AppViewGestureHoldBrain : public AppStandInBrainTest
    {
    protected:
        te::AudioTrack* vox = nullptr;
        te::AudioTrack* keys = nullptr;

        void SetUp() override
        {
            AppStandInBrainTest::SetUp();
            w = openVoxAndKeysWindow (folderInHome ("Song"), vox, keys);
            ASSERT_NE (w, nullptr);
        }

        void TearDown() override
        {
            if (w != nullptr)
                w->removeFromDesktop();
            AppStandInBrainTest::TearDown();
        }

        juce::var run (const char* key, const juce::String& args)
        {
            return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
        }

        bool standInReceivedMethod (const juce::String& method)
        {
            for (const auto& line : qtest::standInReceived (record))
                if (line["method"].toString() == method)
                    return true;
            return false;
        }
    };
}

TEST_F (AppViewGestureHoldBrain, ABrainCoEditDuringAPianoRollNoteDragWaitsForTheReleaseAndTheDragLandsWhole)
{
    // The stand-in's turn sends its co-edit once the test says that the drag is under way.
    const auto dragging = home().getChildFile ("dragging");
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[)"
                                         R"({"wait_file":")" + dragging.getFullPathName() + R"("},)"
                                         R"({"daw_request":"track.set_mute","args":{"track":"Vox","muted":true}}]}}})"));
    // The hold is bounded (6 s); a loaded machine must not run into the bound mid-drag.
    struct Limit
    {
        const int saved = DawComponent::userHandWaitMs;
        Limit()  { DawComponent::userHandWaitMs = 120000; }
        ~Limit() { DawComponent::userHandWaitMs = saved; }
    } limit;

    ASSERT_TRUE ((bool) run ("track.select", R"({"track":"Keys"})")["ok"]);
    ASSERT_TRUE ((bool) run ("midi.insert_at_selection", "{}")["ok"]);
    auto* clip = keys->getClips().isEmpty() ? nullptr : dynamic_cast<te::MidiClip*> (keys->getClips().getLast());
    ASSERT_NE (clip, nullptr);
    w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    w->setVisible (true);
    w->resized();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->pianoRoll != nullptr && w->pianoRoll->isShowing(); }, 20000));
    auto& roll = *w->pianoRoll;
    const int pitch = roll.lowestVisiblePitch() + 4;
    auto* note = clip->getSequence().addNote (pitch, te::BeatPosition::fromBeats (1.0), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);
    ASSERT_NE (note, nullptr);
    const auto at = [&roll] (double beat, int p) { return juce::Point<int> ((int) roll.beatToX (beat), (int) (roll.pitchTopY (p) + roll.rowHF() / 2.0)); };
    const auto start = roll.noteStartRoll (*note);

    // The turn is under way: the stand-in has the chat and waits for the file.
    ASSERT_TRUE (w->startAction ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return standInReceivedMethod ("chat"); }, 60000)) << "the turn never reached the brain";

    // The user presses the note and drags it; the session timer marks the hand as down.
    qtest::PeerMouse mouse (*w);
    mouse.down (roll, at (start + 0.5, pitch));
    ASSERT_EQ (roll.dragNote, note) << "the press took the note";
    mouse.drag (roll, at (start + 1.0, pitch + 1));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->userHandDown.load(); }, 20000)) << "the hand is down during the drag";

    // The brain's co-edit arrives mid-drag, and waits while the drag goes on.
    ASSERT_TRUE (dragging.create());
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->brain.currentDawRequest.load() == 1; }, 60000)) << "the request never arrived";
    const auto arrived = juce::Time::getMillisecondCounter();
    int moves = 0;
    while (juce::Time::getMillisecondCounter() - arrived < 400 || moves < 8)
    {
        mouse.drag (roll, at (start + 0.75 + 0.0625 * (moves % 9), pitch + 1 + moves % 2));
        qtest::pumpFor (20);   // kept: the hand stays down over time, as a user's drag does
        ++moves;
    }
    mouse.drag (roll, at (start + 1.5, pitch + 2));
    qtest::pumpFor (20);   // what follows checks that nothing happened meanwhile
    ASSERT_EQ (w->pianoRoll.get(), &roll) << "the roll the press met is still the one shown";
    EXPECT_EQ (roll.dragNote, note) << "the drag is still the user's";
    EXPECT_FALSE (vox->isMuted (false)) << "the co-edit waited while the hand was down";
    EXPECT_TRUE (replyTo (1).isVoid()) << "and was not answered";

    // The release lands the drag; then the co-edit lands after it.
    mouse.up (roll, at (start + 1.5, pitch + 2));
    EXPECT_NEAR (roll.noteStartRoll (*note), start + 1.0, 1e-9) << "the note moved where it was dropped";
    EXPECT_EQ (note->getNoteNumber(), pitch + 2);
    EXPECT_FALSE (vox->isMuted (false)) << "nothing landed with the release itself";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return replyTo (1).isObject(); }, 60000)) << "the co-edit never ran";
    EXPECT_TRUE ((bool) replyTo (1)["ok"]) << juce::JSON::toString (replyTo (1));
    EXPECT_TRUE (vox->isMuted (false));

    // The co-edit left the drag's edit whole: one note, where it was dropped.
    EXPECT_EQ (clip->getSequence().getNotes().size(), 1);
    EXPECT_EQ (clip->getSequence().getNotes().getFirst(), note);
    EXPECT_NEAR (roll.noteStartRoll (*note), start + 1.0, 1e-9);
    EXPECT_EQ (note->getNoteNumber(), pitch + 2);
    EXPECT_NEAR (note->getLengthBeats().inBeats(), 1.0, 1e-9);

    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
}

TEST_F (AppViewGestureHold, ATrackViewRebuildPostedDuringAClipDragWaitsForTheRelease)
{
    // A routing change, an unfold or a new track from a remote caller posts a rebuild of the
    // track views; the rebuild makes a new arrangement, which must not replace the one the
    // user is dragging a clip in.
    const auto wav = home().getChildFile ("hold-tone.wav");
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 30.0, 48000.0), 48000.0));
    const te::ClipPosition where { { te::TimePosition(), te::TimePosition::fromSeconds (30.0) }, te::TimeDuration() };
    auto* clip = vox->insertWaveClip ("Tone", wav, where, te::DeleteExistingClips::no).get();
    ASSERT_NE (clip, nullptr);
    w->buildTrackUI();
    showOnDesktop();

    auto* view = arrangeShowingClip (*w, clip, "Vox");
    ASSERT_NE (view, nullptr) << "the view never showed the clip";
    const int lane = view->laneNames.indexOf ("Vox");
    const auto at = [&] (double t) { return juce::Point<int> { view->timeToX (t, std::max (view->viewLen, 1.0)), view->laneTop (lane) + 9 }; };

    qtest::PeerMouse mouse (*w);
    mouse.down (*view, at (10.0));
    mouse.drag (*view, at (11.0));
    w->postTrackUIRebuild();
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE (qtest::runOnMessageThread ([] {}, 10000));
    qtest::pumpFor (100);   // a rebuild that went ahead under the drag would have replaced the view by now
    ASSERT_EQ (w->arrangeView.get(), view) << "the view under the drag was replaced";
    mouse.drag (*view, at (12.0));
    mouse.up (*view, at (12.0));

    EXPECT_GT (clip->getPosition().getStart().inSeconds(), 0.5) << "the clip moved";
    EXPECT_TRUE (qtest::pumpUntil ([&] { return w->arrangeView.get() != view; }, 20000)) << "the rebuild ran after the release";
}
