// The session window holds the brain's co-edits back while the user's hand is down in an
// editing view: a press in the piano roll, the step grid, the audio clip editor, the header
// column, the arrangement or a mixer strip marks the hand as down until the button is up;
// a press elsewhere does not.
#include "tests/app/AppNoteEditorWindowFixture.h"

#include "daw/clipeditor/AudioClipView.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/session/DawStepClips.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "tests/support/AudioGen.h"
#include "tests/support/PeerMouse.h"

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
        qtest::pumpFor (50);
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
        qtest::pumpFor (20);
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
        qtest::pumpFor (20);
    }
}
