// The press, drag and release routing on a view of the test's own: frozen lanes that only
// explain, presses the automation editor leaves, the precedence of the time selection, edge
// handles and the playhead line, targets removed during a drag (an agent command, or a new
// clip taking a removed clip's place), and the reset after each release.
#include "tests/app/AppArrangeGestureFixture.h"

using arrange_gesture_support::Pointer;

class AppArrangeDispatch : public AppArrangeGestureFixture
{
protected:
    void SetUp() override
    {
        AppArrangeGestureFixture::SetUp();
        buildEdit();
        gestureView();
    }

    /** Every gesture flag and target of the release's reset is clear. */
    void expectReset (const char* what)
    {
        auto& v = *own;
        EXPECT_FALSE (v.gestureUnderway()) << what;
        EXPECT_EQ (v.pressMode, ArrangeView::Mode::none) << what;
        EXPECT_EQ (v.pressedBox, nullptr) << what;
        EXPECT_EQ (v.noteMoveClip, nullptr) << what;
        EXPECT_EQ (v.noteTrimClip, nullptr) << what;
        EXPECT_EQ (v.takePickClip, nullptr) << what;
        EXPECT_EQ (v.compBoundaryClip, nullptr) << what;
        EXPECT_TRUE (v.groupSibs.empty()) << what;
        EXPECT_FALSE (v.groupMove || v.scrubbing || v.marqueeActive || v.pendingSelectionMove) << what;
        EXPECT_FALSE (v.trimMoved || v.altCopyArmed || v.altCopyLeft) << what;
        EXPECT_EQ (v.loopGesture, 0) << what;
        EXPECT_EQ (v.moveTargetRow, -1) << what;
        EXPECT_EQ (v.noteMoveTargetRow, -1) << what;
        EXPECT_EQ (v.launcherHit, -1) << what;
    }
};

TEST_F (AppArrangeDispatch, FrozenLanesOnlySelectAndExplain)
{
    auto& v = *own;
    addAudio (6, 2.0, 4.0);
    track (6).setFrozen (true, te::FreezeType::individualFreeze);
    v.rebuildClips();
    const int steps = undoNames().size();
    auto hand = pointer();

    hand.press (title (frozenLane, 3.0), {}, true);
    hand.release (title (frozenLane, 3.0));
    ASSERT_EQ (statuses.size(), 1);
    EXPECT_EQ (statuses[0], juce::String::fromUTF8 ("Frozen \xe2\x80\x94 this lane is locked \xe2\x80\x94 This track is frozen: it plays its freeze "
                                                    "file, and a change here would be exported without being heard. Unfreeze it "
                                                    "(the snowflake key) to change it."));
    EXPECT_EQ (calls.joinIntoString ("|"), "clicked Frozen");
    EXPECT_EQ (undoNames().size(), steps);
    EXPECT_EQ (spans (6), "2.000-4.000");

    // A member of a frozen group bus: the group's text.
    track (5).setFrozen (true, te::FreezeType::groupFreeze);
    v.rebuildClips();
    statuses.clear();
    hand.gesture (body (memberLane, 3.0), { body (memberLane, 5.0) });
    ASSERT_EQ (statuses.size(), 1);
    EXPECT_TRUE (statuses[0].contains ("This track's group is frozen: it")) << statuses[0];
    EXPECT_FALSE (statuses[0].contains ("This track is frozen: it"));
}

TEST_F (AppArrangeDispatch, AutomationModeSelectionHandlesAndThePlayheadLine)
{
    auto& v = *own;
    auto* a = addAudio (0, 2.0, 4.0);
    auto* b = addAudio (1, 2.0, 6.0);
    auto hand = pointer();

    // The automation editor takes nothing yet: the clip moves as usual.
    v.automationEdit = true;
    hand.gesture (title (lane1, 3.0), { title (lane1, 3.5), title (lane1, 4.0) });
    EXPECT_NEAR (startOf (a), 3.0, 1e-6);
    EXPECT_FALSE (v.pressStartedAutoEdit);
    v.automationEdit = false;

    // Inside the time selection: the trim handle trims, the title band arms the selection move.
    v.timeSelection = { true, 1.0, 8.0, lane2, lane2 };
    hand.press ({ x (6.0) - 2, v.laneTop (lane2) + 5 });
    EXPECT_EQ (v.pressMode, ArrangeView::Mode::trimEnd);
    EXPECT_FALSE (v.pendingSelectionMove);
    hand.drag ({ x (7.0), v.laneTop (lane2) + 5 });
    hand.release ({ x (7.0), v.laneTop (lane2) + 5 });
    EXPECT_NEAR (endOf (b), 6.0, 1e-6) << "the end of its material (a 4 s file from 2 s)";
    hand.press ({ x (6.0) - 2, v.laneTop (lane2) + 5 });
    hand.drag ({ x (4.5), v.laneTop (lane2) + 5 });
    hand.release ({ x (4.5), v.laneTop (lane2) + 5 });
    EXPECT_NEAR (endOf (b), 4.5, 0.02);

    v.timeSelection = { true, 1.0, 8.0, lane1, lane2 };
    hand.press (title (lane1, 3.5));
    EXPECT_TRUE (v.pendingSelectionMove);
    EXPECT_EQ (v.pressMode, ArrangeView::Mode::none);
    hand.release (title (lane1, 3.5));
    expectReset ("selection press");

    // Within 6 px of the playhead on a title band, not on a handle: a scrub.
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (3.5));
    hand.press ({ x (3.5) + 5, title (lane1, 3.5).y });
    EXPECT_TRUE (v.scrubbing);
    EXPECT_EQ (v.pressMode, ArrangeView::Mode::none);
    hand.release ({ x (3.5) + 5, title (lane1, 3.5).y });
    expectReset ("scrub");
}

TEST_F (AppArrangeDispatch, AClipDeletedDuringTheDragEndsTheGesture)
{
    auto& v = *own;
    auto* clip = addAudio (0, 2.0, 4.0);
    auto hand = pointer();
    hand.press (title (lane1, 3.0));
    hand.drag (title (lane1, 3.5));
    const auto names = undoNames();

    // An agent command deletes it between two steps.
    clip->removeFromParent();
    hand.drag (title (lane1, 5.0));
    EXPECT_EQ (v.pressedBox, nullptr);
    EXPECT_EQ (v.pressMode, ArrangeView::Mode::none);
    hand.drag (title (lane1, 6.0));
    hand.release (title (lane1, 6.0));
    expectReset ("after the removal");
    EXPECT_EQ (undoNames(), names);
    EXPECT_TRUE (track (0).getClips().isEmpty());
}

TEST_F (AppArrangeDispatch, AClipInTheRemovedClipsPlaceIsNeverMoved)
{
    // The removed clip stays held by the gesture, so the new clip cannot take its address
    // and the next step ends the gesture: for a MIDI clip and for an audio clip's title band.
    struct Case { const char* what; bool midi; };

    for (const auto& c : { Case { "MIDI", true }, Case { "audio", false } })
    {
        auto& v = *own;
        const int trackIndex = c.midi ? 3 : 0;
        const int lane = c.midi ? midiLane : lane1;
        auto* clip = c.midi ? addMidi (trackIndex, 2.0, 4.0) : addAudio (trackIndex, 2.0, 4.0);
        auto hand = pointer();
        hand.press (title (lane, 3.0));
        hand.drag (title (lane, 3.5));
        const auto names = undoNames();

        clip->removeFromParent();
        te::Clip* other = c.midi ? (te::Clip*) track (trackIndex).insertMIDIClip ("n", { te::TimePosition::fromSeconds (8.0), te::TimePosition::fromSeconds (9.0) }).get()
                                 : (te::Clip*) track (trackIndex).insertWaveClip ("n", wav, { { te::TimePosition::fromSeconds (8.0), te::TimePosition::fromSeconds (9.0) }, {} },
                                                                  te::DeleteExistingClips::no).get();
        ASSERT_NE (other, nullptr);
        hand.drag (title (lane, 5.0));
        hand.drag (title (lane, 6.0));
        hand.release (title (lane, 6.0));
        EXPECT_NEAR (startOf (other), 8.0, 1e-9) << c.what;
        EXPECT_EQ (undoNames(), names) << c.what;
        expectReset (c.what);
        other->removeFromParent();
        v.rebuildClips();
    }
}

TEST_F (AppArrangeDispatch, EveryReleaseResetsAndKeepsTheSelections)
{
    auto& v = *own;
    auto* clip = addAudio (0, 2.0, 4.0);
    auto* note = addMidi (3, 6.0, 8.0);
    auto hand = pointer();

    hand.gesture (title (lane1, 3.0), { title (lane1, 3.5) });
    expectReset ("audio move");
    ASSERT_NE (v.selectedBox, nullptr);
    EXPECT_EQ (v.selectedBox->clip.get(), clip);

    hand.gesture ({ x (8.0) - 2, v.laneTop (midiLane) + 5 }, { { x (9.0), v.laneTop (midiLane) + 5 } });
    expectReset ("note trim");
    EXPECT_EQ (v.selectedNoteClip, note);
    EXPECT_NEAR (endOf (note), 9.0, 0.02);

    // The start edge pressed at the clip's mid-height trims too, and Edit > Undo takes it back.
    hand.gesture ({ x (6.0) + 2, mid (midiLane) }, { { x (7.0), mid (midiLane) } });
    expectReset ("note trim at mid-height");
    EXPECT_NEAR (startOf (note), 7.0, 0.02);
    EXPECT_NEAR (endOf (note), 9.0, 0.02) << "trimmed, not moved";
    edit().getUndoManager().undo();
    EXPECT_NEAR (startOf (note), 6.0, 0.02);

    hand.gesture ({ x (10.0), mid (lane2) }, { { x (12.0), mid (lane3) } });
    expectReset ("marquee");
    EXPECT_TRUE (v.timeSelection.active);
    EXPECT_EQ (v.timeSelection.firstLane, lane2);
    EXPECT_EQ (v.timeSelection.lastLane, lane3);

    hand.gesture ({ x (2.0), v.sectionH() + 60 }, { { x (5.0), v.sectionH() + 60 } });
    expectReset ("loop draw");

    v.pressStartedAutoEdit = true;
    hand.gesture ({ x (15.0), mid (lane1) }, { { x (15.5), mid (lane1) } });
    EXPECT_FALSE (v.pressStartedAutoEdit) << "cleared at the next press";
}
