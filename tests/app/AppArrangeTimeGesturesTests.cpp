// The loop, marquee and scrub gestures and the cut and move of the time selection on a view
// of the test's own: loop ends, draws, moves and clicks; the marquee's lanes and playhead;
// the take hold's refusals while recording; the scrub's edge scroll and user dragging; the
// cut's pieces, its minimum piece and its hand-over to the clip move.
#include "tests/app/AppArrangeGestureFixture.h"

using arrange_gesture_support::Pointer;

class AppArrangeTimeGestures : public AppArrangeGestureFixture
{
protected:
    void SetUp() override
    {
        AppArrangeGestureFixture::SetUp();
        buildEdit();
        gestureView();
    }

    te::TransportControl& transport()   { return edit().getTransport(); }
    int loopY() const                   { return own->sectionH() + 60; }
    int markerY() const                 { return own->sectionH() + 40; }

    void setLoop (double a, double b)
    {
        transport().setLoopRange ({ te::TimePosition::fromSeconds (a), te::TimePosition::fromSeconds (b) });
    }

    double loopStart()  { return transport().getLoopRange().getStart().inSeconds(); }
    double loopEnd()    { return transport().getLoopRange().getEnd().inSeconds(); }
};

TEST_F (AppArrangeTimeGestures, LoopEndsDrawsMovesAndClicks)
{
    auto& v = *own;
    auto hand = pointer();

    // A 10 ms loop: within 8 px of both ends the start wins.
    setLoop (4.0, 4.01);
    hand.press ({ x (4.0) + 1, loopY() });
    EXPECT_EQ (v.loopGesture, 3);
    EXPECT_DOUBLE_EQ (v.loopAnchor, loopEnd());
    hand.release ({ x (4.0) + 1, loopY() });

    // Drawing 4 s to 4.005 s gives 10 ms; a draw switches looping on.
    transport().looping = false;
    setLoop (0.0, 0.0);
    hand.press ({ x (4.0), loopY() });
    ASSERT_EQ (v.loopGesture, 1);
    v.loopAnchor = 4.0;
    v.applyLoopDrag (4.005, false);
    EXPECT_NEAR (loopStart(), 4.0, 1e-9);
    EXPECT_NEAR (loopEnd(), 4.01, 1e-9);
    EXPECT_TRUE (transport().looping.get());
    hand.release ({ x (4.0), loopY() });

    // A move below 0 s stops at 0 with the length kept, and leaves looping as it is.
    transport().looping = false;
    setLoop (1.0, 3.0);
    hand.gesture ({ x (2.0), loopY() }, { { x (1.0), loopY() }, { x (0.0) - 100, loopY() } });
    EXPECT_NEAR (loopStart(), 0.0, 1e-9);
    EXPECT_NEAR (loopEnd(), 2.0, 1e-9);
    EXPECT_FALSE (transport().looping.get());

    // A click toggles looping for a 1 s loop and does nothing for a 10 ms one.
    setLoop (5.0, 6.0);
    hand.gesture ({ x (5.5), loopY() }, {});
    EXPECT_TRUE (transport().looping.get());
    hand.gesture ({ x (5.5), loopY() }, {});
    EXPECT_FALSE (transport().looping.get());
    setLoop (8.0, 8.01);
    hand.gesture ({ x (12.0), loopY() }, {});
    EXPECT_FALSE (transport().looping.get());
}

TEST_F (AppArrangeTimeGestures, MarqueeLanesPlayheadAndTheSmallestSelection)
{
    auto& v = *own;
    auto hand = pointer();
    ASSERT_EQ (lane3, 2);

    hand.gesture ({ x (3.0), mid (lane3) }, { { x (5.0), mid (lane3) }, { x (6.0), v.laneArea().getY() - 20 } });
    EXPECT_TRUE (v.timeSelection.active);
    EXPECT_EQ (v.timeSelection.firstLane, 0);
    EXPECT_EQ (v.timeSelection.lastLane, 2);
    EXPECT_EQ (v.anchorLane, lane3);
    EXPECT_TRUE (calls.contains ("selected Audio 3"));

    const int last = v.ordinaryLaneCount() - 1;
    const int gap = v.laneTop (last) + v.laneH (last) + 10;
    ASSERT_LT (gap, layout.lanesBottom - layout.pinnedRegionHeight()) << "empty space above the return dock";
    hand.gesture ({ x (3.0), mid (lane3) }, { { x (5.0), gap } });
    EXPECT_EQ (v.timeSelection.lastLane, last);

    // The press moves the playhead to the snapped time, or the exact one with Ctrl.
    v.snapOn = true;
    const int px = x (3.0) + 7;
    hand.press ({ px, mid (lane2) });
    EXPECT_NEAR (transport().getPosition().inSeconds(), v.snapTime (v.xToTime (px, 20.0), 20.0), 1e-9);
    hand.release ({ px, mid (lane2) });
    hand.press ({ px, mid (lane2) }, juce::ModifierKeys (juce::ModifierKeys::commandModifier));
    EXPECT_NEAR (transport().getPosition().inSeconds(), v.xToTime (px, 20.0), 1e-9);
    hand.release ({ px, mid (lane2) });
    v.snapOn = false;

    // Less than 0.1 ms wide: no selection.
    hand.gesture ({ px, mid (lane2) }, { { px, mid (lane3) } });
    EXPECT_FALSE (v.timeSelection.active);
}

TEST_F (AppArrangeTimeGestures, RecordingRefusesTheScrubAndTheLoopDrag)
{
    auto& v = *own;
    v.takeHold.isRecording = [] (te::Edit&) { return true; };
    v.takeHold.report = [this] (const juce::String& s) { statuses.add (s); };
    transport().setPosition (te::TimePosition::fromSeconds (2.0));
    setLoop (4.0, 6.0);
    auto hand = pointer();

    hand.gesture ({ x (8.0), markerY() }, { { x (9.0), markerY() } });
    ASSERT_FALSE (statuses.isEmpty());
    EXPECT_EQ (statuses[0], juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)"));
    EXPECT_NEAR (transport().getPosition().inSeconds(), 2.0, 1e-9);

    statuses.clear();
    hand.gesture ({ x (6.0), loopY() }, { { x (9.0), loopY() } });
    ASSERT_FALSE (statuses.isEmpty());
    EXPECT_EQ (statuses[0], juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to change the loop (a change would end the take)"));
    EXPECT_NEAR (loopEnd(), 6.0, 1e-9);
}

TEST_F (AppArrangeTimeGestures, ScrubsEdgeScrollAndHoldTheTransport)
{
    auto& v = *own;
    int left = 0;
    v.onLeaveSessionPlayback = [&] { ++left; calls.add (v.scrubbing ? "left while scrubbing" : "left first"); };
    auto hand = pointer();
    hand.press ({ x (5.0), markerY() });
    ASSERT_TRUE (v.scrubbing);
    EXPECT_TRUE (transport().isUserDragging());
    EXPECT_NEAR (transport().getPosition().inSeconds(), v.xToTime (x (5.0), 20.0), 1e-9);

    const int zoneStart = v.getWidth() - 8 - 26;
    const struct { int beyond; double share; } cases[] = { { 30, 0.05 }, { 60, 0.10 }, { -200, 0.0 } };

    for (const auto& c : cases)
    {
        v.viewStart = 2.0;
        hand.drag ({ zoneStart + c.beyond, markerY() });
        const double visible = v.visibleSeconds();
        v.timerCallback();
        EXPECT_NEAR (v.viewStart, 2.0 + c.share * visible, 1e-6) << c.beyond;
    }

    hand.release ({ zoneStart, markerY() });
    EXPECT_FALSE (transport().isUserDragging());
    EXPECT_EQ (left, 0);

    // With the playhead frozen on the launcher's time, the scrub first leaves it.
    v.setFrozenPlayhead (3.0);
    hand.press ({ x (5.0), markerY() });
    EXPECT_EQ (calls.joinIntoString ("|"), "left first");
    hand.release ({ x (5.0), markerY() });
}

TEST_F (AppArrangeTimeGestures, ASelectionPressReleasedEarlyPlacesThePlayhead)
{
    auto& v = *own;
    addAudio (0, 1.0, 5.0);
    v.timeSelection = { true, 2.0, 4.0, lane1, lane1 };
    auto hand = pointer();
    const juce::Point<int> at (x (3.0), mid (lane1));
    hand.gesture (at, { { at.x + 3, at.y } });
    EXPECT_NEAR (transport().getPosition().inSeconds(), v.xToTime (at.x, 20.0), 1e-9);
    EXPECT_FALSE (v.timeSelection.active);
    EXPECT_EQ (spans (0), "1.000-5.000");
}

TEST_F (AppArrangeTimeGestures, CutAndMoveKeepsSpacingSkipsFrozenLanesAndShortPieces)
{
    auto& v = *own;
    setBpm (120.0);
    auto* a = addAudio (0, 2.0, 6.0);
    auto* b = addAudio (1, 1.0, 7.0);
    auto* frozen = addAudio (6, 1.0, 7.0);
    track (6).setFrozen (true, te::FreezeType::individualFreeze);
    v.rebuildClips();
    const int frozenAt = v.laneNames.indexOf ("Frozen");
    ASSERT_GT (frozenAt, lane2);

    // The selection starts 30 ms inside a: no split there.
    v.timeSelection = { true, 2.03, 4.0, lane1, frozenAt };
    auto hand = pointer();
    const juce::Point<int> at (x (3.0), mid (lane1));
    hand.press (at);
    EXPECT_TRUE (v.pendingSelectionMove);
    hand.drag ({ at.x + 2, at.y });
    EXPECT_TRUE (v.pendingSelectionMove) << "under 4 px";
    hand.drag ({ at.x + 120, at.y });
    EXPECT_FALSE (v.timeSelection.active);
    ASSERT_NE (v.pressedBox, nullptr);
    EXPECT_EQ (v.pressMode, ArrangeView::Mode::move);
    hand.drag ({ at.x + 100, at.y });
    hand.drag ({ at.x + 120, at.y });
    hand.release ({ at.x + 120, at.y });

    EXPECT_EQ (undoName(), "cut + move selection");
    EXPECT_NEAR (startOf (a), 4.0, 0.02) << "taken from its own start and moved by 2 s";
    EXPECT_NEAR (endOf (a), 6.0, 0.02);
    const auto lane2Spans = juce::StringArray::fromTokens (spans (1), " ", "");
    EXPECT_TRUE (lane2Spans.contains ("1.000-2.030")) << spans (1);
    EXPECT_TRUE (lane2Spans.contains ("4.030-6.000")) << "b's cut piece moved with the same spacing: " << spans (1);
    EXPECT_EQ (spans (6), "1.000-7.000") << "the frozen lane keeps its clip whole";
    EXPECT_EQ (spans (0), "4.000-6.000") << "the piece after the cut gave way to the moved one";
    juce::ignoreUnused (frozen);
}

TEST_F (AppArrangeTimeGestures, CutPiecesGoToNewTracksAndAnEmptyLaneStartsAMarquee)
{
    auto& v = *own;
    addAudio (0, 2.0, 6.0);
    addAudio (1, 2.0, 6.0);
    juce::Array<int> rows;
    v.onClipsDroppedToNewTracks = [&] (const juce::Array<te::Clip*>&, const juce::Array<int>& r) { rows = r; };
    v.timeSelection = { true, 3.0, 5.0, lane1, lane2 };
    auto hand = pointer();
    const int last = v.ordinaryLaneCount() - 1;
    hand.gesture ({ x (4.0), mid (lane2) }, { { x (4.0) + 10, mid (lane2) }, { x (4.0) + 10, v.laneTop (last) + v.laneH (last) + 20 } });
    ASSERT_EQ (rows.size(), 2);
    EXPECT_EQ (rows[0], v.ordinaryLaneCount());
    EXPECT_EQ (rows[1], v.ordinaryLaneCount() - 1);

    // A press on a lane of the selection without clips under it: a marquee from the pointer.
    v.timeSelection = { true, 3.0, 5.0, lane1, lane3 };
    hand.press ({ x (4.0), mid (lane3) });
    hand.drag ({ x (4.0) + 4, mid (lane3) });
    EXPECT_TRUE (v.marqueeActive);
    hand.drag ({ x (6.0), mid (lane3) });
    hand.release ({ x (6.0), mid (lane3) });
    EXPECT_NEAR (v.timeSelection.start, v.xToTime (x (4.0) + 4, 20.0), 1e-9);
    EXPECT_EQ (v.timeSelection.firstLane, lane3);

    // The minimum piece: one beat from u over 16, at least 50 ms.
    setBpm (30.0);
    EXPECT_NEAR (v.minimumPieceAt (1.0), 0.125, 1e-9);
    setBpm (240.0);
    EXPECT_NEAR (v.minimumPieceAt (1.0), 0.05, 1e-9);
}
