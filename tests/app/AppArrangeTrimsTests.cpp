// Trims, fades, curves, takes and comp boundaries dragged on a view of the test's own: the
// 50 ms floor and the material's end, start trims of MIDI and audio clips, the trims that
// follow on the other lanes of a time selection, the fades that make room for each other,
// the curve picked by height, the take pick and comp segment, and the comp boundary's limits.
#include "tests/app/AppArrangeGestureFixture.h"

#include "engine/model/clips/CompManager.h"
#include "engine/model/clips/WaveAudioClip.h"

using arrange_gesture_support::Pointer;

class AppArrangeTrims : public AppArrangeGestureFixture
{
protected:
    void SetUp() override
    {
        AppArrangeGestureFixture::SetUp();
        buildEdit();
        gestureView();
    }

    /** A point on a clip's end (or start) trim handle. */
    juce::Point<int> endHandle (int lane, te::Clip* c)    { return { x (endOf (c)) - 2, own->laneTop (lane) + 5 }; }
    juce::Point<int> startHandle (int lane, te::Clip* c)  { return { x (startOf (c)) + 2, own->laneTop (lane) + 5 }; }
};

TEST_F (AppArrangeTrims, EndTrimsStopAtFiftyMillisecondsAndAtTheMaterial)
{
    auto& v = *own;
    auto* audio = addAudio (0, 2.0, 4.0);
    auto hand = pointer();

    hand.gesture (endHandle (lane1, audio), { { x (3.0), 10 + v.laneTop (lane1) }, { x (1.0), v.laneTop (lane1) + 5 } });
    EXPECT_NEAR (endOf (audio) - startOf (audio), 0.05, 1e-6);
    EXPECT_EQ (undoName(), "edit clip");

    // Outwards: a non-looping audio clip stops where its 4 s file ends.
    hand.gesture ({ x (endOf (audio)) + 3, v.laneTop (lane1) + 5 }, { { x (12.0), v.laneTop (lane1) + 5 } });
    EXPECT_NEAR (endOf (audio), 6.0, 1e-6);

    // A looping clip and a MIDI clip pass it.
    auto* looped = addAudio (1, 2.0, 4.0);
    ASSERT_TRUE (v.clipOps().loopClip (looped, true).isEmpty());
    v.rebuildClips();
    hand.gesture (endHandle (lane2, looped), { { x (12.0), v.laneTop (lane2) + 5 } });
    EXPECT_NEAR (endOf (looped), 12.0, 0.02);

    auto* midi = addMidi (3, 2.0, 4.0);
    hand.gesture (endHandle (midiLane, midi), { { x (12.0), v.laneTop (midiLane) + 5 } });
    EXPECT_NEAR (endOf (midi), 12.0, 0.02);
}

TEST_F (AppArrangeTrims, StartTrimsExtendMidiAndStopAudioAtItsMaterial)
{
    auto* midi = addMidi (3, 4.0, 6.0);
    auto* audio = addAudio (0, 4.0, 6.0, 1.0);
    auto hand = pointer();

    hand.gesture (startHandle (midiLane, midi), { { x (1.0), own->laneTop (midiLane) + 5 } });
    EXPECT_NEAR (startOf (midi), 1.0, 0.02);
    EXPECT_NEAR (endOf (midi), 6.0, 1e-6);

    hand.gesture (startHandle (lane1, audio), { { x (1.0), own->laneTop (lane1) + 5 } });
    EXPECT_NEAR (startOf (audio), 3.0, 1e-6) << "the file's first sample plays at 3 s";
    EXPECT_NEAR (endOf (audio), 6.0, 1e-6);
}

TEST_F (AppArrangeTrims, TrimsInsideASelectionFollowOnTheOtherLanes)
{
    auto& v = *own;
    // Audio 1 and 2 hold clips under the selection; Audio 3 holds none; a frozen lane
    // inside the selection is skipped.
    auto* a = addAudio (0, 2.0, 6.0);
    auto* b = addAudio (1, 1.5, 7.0);
    ASSERT_LT (lane1, lane3);
    v.timeSelection = { true, 1.0, 8.0, lane1, lane3 };
    auto hand = pointer();
    hand.gesture (startHandle (lane1, a), { { x (3.0), v.laneTop (lane1) + 5 } });
    EXPECT_NEAR (startOf (a), 3.0, 0.02);
    EXPECT_NEAR (startOf (b), 2.5, 0.02) << "trimmed by the same amount";
    EXPECT_TRUE (track (2).getClips().isEmpty());
    EXPECT_TRUE (v.timeSelection.active) << "a press inside keeps the selection";

    // A press outside the selection clears it and trims alone.
    v.timeSelection = { true, 10.0, 12.0, lane1, lane3 };
    const double bStart = startOf (b);
    hand.gesture (startHandle (lane1, a), { { x (3.5), v.laneTop (lane1) + 5 } });
    EXPECT_FALSE (v.timeSelection.active);
    EXPECT_NEAR (startOf (b), bStart, 1e-9);

    // With a frozen lane in the selection, that lane's clip stays.
    auto* frozenClip = addAudio (6, 1.0, 7.0);
    track (6).setFrozen (true, te::FreezeType::individualFreeze);
    v.rebuildClips();
    const int frozenAt = v.laneNames.indexOf ("Frozen");
    v.timeSelection = { true, 1.0, 8.0, lane1, frozenAt };
    hand.gesture (startHandle (lane1, a), { { x (4.0), v.laneTop (lane1) + 5 } });
    EXPECT_NEAR (startOf (frozenClip), 1.0, 1e-9);
    EXPECT_NEAR (startOf (b), bStart + 0.5, 0.02);
}

TEST_F (AppArrangeTrims, FadesMakeRoomForEachOtherAndCurvesFollowTheHeight)
{
    auto& v = *own;
    auto* clip = dynamic_cast<te::AudioClipBase*> (addAudio (0, 2.0, 6.0));
    clip->setFadeOut (te::TimeDuration::fromSeconds (1.0));
    const int top = v.laneTop (lane1) + 2;
    auto hand = pointer();

    // The fade-in's handle without a fade-in is the clip's left anchor in the top band.
    hand.press ({ x (2.0) + 3, top + 12 });
    ASSERT_EQ (v.pressMode, ArrangeView::Mode::fadeIn);
    hand.drag ({ x (5.5), top + 12 });
    EXPECT_NEAR (clip->getFadeIn().inSeconds(), 3.5, 0.02);
    EXPECT_NEAR (clip->getFadeOut().inSeconds(), 0.5, 0.02);
    hand.drag ({ x (3.0), top + 12 });
    EXPECT_NEAR (clip->getFadeIn().inSeconds(), 1.0, 0.02);
    EXPECT_NEAR (clip->getFadeOut().inSeconds(), 1.0, 1e-6) << "back to its length at the press, no more";
    hand.drag ({ x (2.0), top + 12 });
    EXPECT_NEAR (clip->getFadeOut().inSeconds(), 1.0, 1e-6);
    hand.release ({ x (2.0), top + 12 });

    // The fade-out's curve handle picks the type by height below the title band.
    const int bottom = top + v.laneH (lane1) - 3;
    const int band = bottom - (top + 14);
    const double k = clip->getFadeOutType() == te::AudioFadeCurve::convex ? 0.70710677
                     : clip->getFadeOutType() == te::AudioFadeCurve::concave ? 0.29289323 : 0.5;
    const juce::Point<int> handle ((x (5.0) + x (6.0)) / 2, (int) (bottom - band * k));
    const struct { double f; te::AudioFadeCurve::Type type; } cases[] = {
        { 0.50, te::AudioFadeCurve::linear }, { 0.20, te::AudioFadeCurve::convex }, { 0.85, te::AudioFadeCurve::concave },
    };

    for (const auto& c : cases)
    {
        const juce::Point<int> from (handle.x, (int) (bottom - band * (clip->getFadeOutType() == te::AudioFadeCurve::convex ? 0.70710677
                                                                          : clip->getFadeOutType() == te::AudioFadeCurve::concave ? 0.29289323 : 0.5)));
        hand.press (from);
        ASSERT_EQ (v.pressMode, ArrangeView::Mode::fadeOutShape) << c.f;
        hand.drag ({ from.x, top + 14 + (int) std::round (band * c.f) });
        hand.release ({ from.x, top + 14 + (int) std::round (band * c.f) });
        EXPECT_EQ (clip->getFadeOutType(), c.type) << c.f;
    }
}

TEST_F (AppArrangeTrims, TakeRowsPickTakesAndPaintCompSegments)
{
    auto& v = *own;
    auto* clip = dynamic_cast<te::WaveAudioClip*> (addAudio (0, 2.0, 6.0));
    ASSERT_NE (clip, nullptr);
    const auto other = home().getChildFile ("other.wav");
    ASSERT_TRUE (qtest::audio::write (other, qtest::audio::sine (330.0, 0.5f, 4.0, 44100.0), 44100.0));
    clip->addTake (wav.getFullPathName());
    clip->addTake (wav.getFullPathName());
    clip->addTake (other.getFullPathName());
    clip->setShowingTakes (true);
    layout.heights[(size_t) lane1] = 120;
    v.rebuildClips();
    layout.heights[(size_t) lane1] = 120;
    v.resized();
    const auto area = v.takeRowsArea (*v.clipBoxes[0], 20.0);
    const int n = clip->getNumTakes (true);
    ASSERT_GE (n, 3);
    const int rowH = area.getHeight() / n;
    const auto rowY = [&] (int take) { return area.getY() + take * rowH + rowH / 2; };
    auto hand = pointer();
    const int steps = undoNames().size();

    // Take 0 plays the same audio as take 1: refused with the problem text.
    hand.gesture ({ x (3.0), rowY (0) }, { { x (3.0) + 3, rowY (0) } });
    EXPECT_EQ (statuses.joinIntoString ("|"), dawcore::ClipOps::takeProblem (*clip, 0));
    EXPECT_TRUE (statuses[0].startsWith ("take 0 and take 1 are the same audio"));
    EXPECT_EQ (undoNames().size(), steps);

    hand.gesture ({ x (3.0), rowY (2) }, { { x (3.0) + 2, rowY (2) } });
    EXPECT_EQ (clip->getCurrentTake(), 2);
    EXPECT_EQ (undoName(), "select take");

    // A 4 px drag paints a comp segment from the left to the right x.
    hand.gesture ({ x (4.0) + 4, rowY (1) }, { { x (4.0), rowY (1) } });
    EXPECT_EQ (undoName(), "comp segment");
    EXPECT_TRUE (clip->isCurrentTakeComp());
    EXPECT_EQ (v.takePickClip, nullptr);
}

TEST_F (AppArrangeTrims, CompBoundariesStopTenMillisecondsShort)
{
    auto& v = *own;
    auto* clip = dynamic_cast<te::WaveAudioClip*> (addAudio (0, 2.0, 6.0));
    clip->addTake (wav.getFullPathName());
    clip->addTake (wav.getFullPathName());
    clip->setShowingTakes (true);
    auto& comps = clip->getCompManager();
    ASSERT_GE (comps.addNewComp(), 0);
    ASSERT_TRUE (comps.splitSectionAtTime (te::TimePosition::fromSeconds (1.0)));
    ASSERT_TRUE (comps.splitSectionAtTime (te::TimePosition::fromSeconds (2.0)));
    v.rebuildClips();
    layout.heights[(size_t) lane1] = 120;
    v.resized();
    const auto area = v.takeRowsArea (*v.clipBoxes[0], 20.0);
    const int y = area.getY() + 3;
    auto hand = pointer();

    hand.press ({ x (3.0), y });
    ASSERT_NE (v.compBoundaryClip, nullptr);
    hand.drag ({ x (5.0), y });
    hand.release ({ x (5.0), y });
    const auto comp = comps.getCurrentCompState();
    EXPECT_NEAR (comps.getSectionTimes (comp.getChild (0)).getEnd().inSeconds(), 1.99, 1e-6);
    EXPECT_EQ (undoName(), "move comp boundary");

    // Two sections spanning 20 ms or less keep their boundary.
    comps.moveSectionEndTime (comp.getChild (0), te::TimePosition::fromSeconds (0.005));
    comps.moveSectionEndTime (comp.getChild (1), te::TimePosition::fromSeconds (0.015));
    ASSERT_NEAR (comps.getSectionTimes (comp.getChild (1)).getEnd().inSeconds(), 0.015, 1e-9);
    EXPECT_FALSE (v.moveCompBoundary (clip, 0, 0.01));
    EXPECT_NEAR (comps.getSectionTimes (comp.getChild (0)).getEnd().inSeconds(), 0.005, 1e-9);
    EXPECT_TRUE (v.moveCompBoundary (clip, 1, 1.0)) << "the next pair spans more";

    // Inside the time selection a press on a boundary arms the selection move instead.
    v.rebuildClips();
    v.timeSelection = { true, 0.5, 10.0, lane1, lane2 };
    const double boundary = 2.0 + comps.getSectionTimes (comp.getChild (1)).getEnd().inSeconds();
    hand.press ({ x (boundary), y });
    EXPECT_TRUE (v.pendingSelectionMove);
    EXPECT_EQ (v.compBoundaryClip, nullptr);
    hand.release ({ x (boundary), y });
}
