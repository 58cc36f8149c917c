// Moving and copying clips with the pointer on a view of the test's own: the undo steps of
// audio and MIDI moves, group moves kept above 0 s and within the ordinary lanes, the
// hand-over to new tracks and to the launcher with the alt copy, the lane checks with their
// refusal texts, and the clicks that only select.
#include "tests/app/AppArrangeGestureFixture.h"

using arrange_gesture_support::Pointer;

class AppArrangeMoves : public AppArrangeGestureFixture
{
protected:
    void SetUp() override
    {
        AppArrangeGestureFixture::SetUp();
        buildEdit();
        freezeTrack6();
        gestureView();
    }

    /** A point in the empty space below the last ordinary lane, above the return dock. */
    int belowLastOrdinary() const
    {
        const int last = own->ordinaryLaneCount() - 1;
        return own->laneTop (last) + own->laneH (last) + 20;
    }
};

TEST_F (AppArrangeMoves, AudioAndMidiMovesAreOneNamedStepEach)
{
    auto* audio = addAudio (0, 2.0, 4.0);
    auto* midi = addMidi (3, 2.0, 4.0);
    auto hand = pointer();

    hand.gesture (title (lane1, 3.0), { title (lane1, 3.5), title (lane1, 4.0) });
    EXPECT_NEAR (startOf (audio), 3.0, 1e-6);
    EXPECT_EQ (undoName(), "edit clip");
    const int steps = undoNames().size();

    hand.gesture (title (midiLane, 3.0), { title (midiLane, 4.0), title (midiLane, 5.0) });
    EXPECT_NEAR (startOf (midi), 4.0, 1e-6);
    EXPECT_NEAR (endOf (midi), 6.0, 1e-6);
    EXPECT_EQ (undoName(), "move clip");
    EXPECT_EQ (undoNames().size(), steps + 1);
    EXPECT_FALSE (own->gestureUnderway());
}

TEST_F (AppArrangeMoves, GroupMovesStopAtZeroAndHandOverToNewTracks)
{
    auto& v = *own;
    auto* a = addAudio (0, 4.0, 5.0);
    auto* b = addAudio (1, 2.0, 3.0);
    v.setSelectedTracks ({ "Audio 1", "Audio 2" }, "Audio 1");
    auto hand = pointer();

    // Dragged left by 5 s: the earliest clip stops at 0 s and the spacing stays.
    hand.gesture (title (lane1, 4.5), { title (lane1, 2.0), title (lane1, -0.5) });
    EXPECT_NEAR (startOf (b), 0.0, 1e-6);
    EXPECT_NEAR (startOf (a), 2.0, 1e-6);
    EXPECT_EQ (undoName(), "edit clip");

    // Below the last ordinary lane: every clip and row goes to the window.
    juce::Array<te::Clip*> handed;
    juce::Array<int> rows;
    v.onClipsDroppedToNewTracks = [&] (const juce::Array<te::Clip*>& c, const juce::Array<int>& r)
    {
        handed = c;
        rows = r;
    };

    const int lowestBefore = v.laneTop (lane2) + v.laneH (lane2) / 2;
    hand.press (title (lane2, 0.5));
    hand.drag ({ x (1.0), title (lane2, 0.5).y + 10 });
    hand.drag ({ x (1.0), belowLastOrdinary() });
    EXPECT_GE (v.moveTargetRow, v.ordinaryLaneCount()) << "the pointer's row is a new-track row";
    hand.release ({ x (1.0), belowLastOrdinary() });
    ASSERT_EQ (handed.size(), 2);
    EXPECT_EQ (handed[0], b);
    EXPECT_EQ (handed[1], a);
    EXPECT_EQ (rows[0], v.ordinaryLaneCount());
    EXPECT_EQ (rows[1], v.ordinaryLaneCount() - 1) << "the spacing of the rows is kept";
    juce::ignoreUnused (lowestBefore);
}

TEST_F (AppArrangeMoves, AReturnLaneKeepsTheLaneAndTheTimeAndClearsOverlaps)
{
    auto* moved = addAudio (0, 2.0, 4.0);
    auto* under = addAudio (0, 6.0, 7.0);
    auto hand = pointer();
    const int returnY = own->laneTop (returnLane) + 20;
    hand.gesture (title (lane1, 3.0), { title (lane1, 4.0), { x (6.5), returnY } });
    EXPECT_EQ (moved->getTrack(), &track (0));
    EXPECT_NEAR (startOf (moved), 5.5, 1e-6);
    EXPECT_EQ (spans (0), "5.500-7.500") << "the clip under it is gone";
    juce::ignoreUnused (under);
}

TEST_F (AppArrangeMoves, AltCopiesAndTheLauncherDrop)
{
    auto& v = *own;
    auto* clip = addAudio (0, 2.0, 4.0);
    bool overLauncher = false;
    juce::StringArray drops;
    v.launcherHitAt = [&] (juce::Point<int>) { return overLauncher ? 0 : -1; };
    v.onLauncherDragHover = [&] (const juce::String& t, int hit) { calls.add ("hover " + t + " " + juce::String (hit)); };
    v.onClipDroppedOnLauncher = [&] (const juce::String& t, te::Clip* c, int hit, bool copy)
    {
        drops.add (t + " " + juce::String (hit) + (copy ? " copy" : " move") + " at " + juce::String (startOf (c), 3));
    };
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    auto hand = pointer();

    // Over the launcher from the start: nothing moves and no copy is made.
    overLauncher = true;
    hand.press (title (lane1, 3.0), alt);
    hand.drag (title (lane1, 5.0), alt);
    EXPECT_EQ (track (0).getClips().size(), 1);
    EXPECT_NEAR (startOf (clip), 2.0, 1e-6);

    // Off it: the first moving step leaves the copy at the old place.
    overLauncher = false;
    hand.drag (title (lane1, 4.0), alt);
    ASSERT_EQ (track (0).getClips().size(), 2);
    EXPECT_NEAR (startOf (clip), 3.0, 1e-6);
    EXPECT_EQ (spans (0), "3.000-5.000 2.000-4.000");

    // Released over the launcher with alt held: back at its start, handed over as a copy,
    // and the copy left behind is gone.
    overLauncher = true;
    hand.drag (title (lane1, 6.0), alt);
    EXPECT_NEAR (startOf (clip), 3.0, 1e-6) << "no move over the launcher";
    hand.release (title (lane1, 6.0), alt);
    EXPECT_EQ (drops.joinIntoString ("|"), "Audio 1 0 copy at 2.000");
    EXPECT_EQ (spans (0), "2.000-4.000");
    EXPECT_TRUE (calls.contains ("hover Audio 1 0"));
    EXPECT_EQ (calls[calls.size() - 1], "hover  -1");
    EXPECT_EQ (v.launcherHit, -1);
    EXPECT_FALSE (v.gestureUnderway());
}

TEST_F (AppArrangeMoves, LaneChecksRefuseWithTheirTexts)
{
    auto& v = *own;
    const juce::String group = juce::String::fromUTF8 ("that row is a group \xe2\x80\x94 a clip goes on one of its tracks");
    const juce::String midiTrack = juce::String::fromUTF8 ("that is a MIDI track \xe2\x80\x94 audio clips go on audio tracks");
    const juce::String audioTrack = juce::String::fromUTF8 ("that is an audio track \xe2\x80\x94 a MIDI clip goes on a MIDI track");
    const auto frozen = ArrangeView::frozenLine (v.frozenLaneLock (frozenLane), "that track");
    ASSERT_TRUE (frozen.startsWith (juce::String::fromUTF8 ("Frozen \xe2\x80\x94 that track is locked")));

    // One audio clip dropped on each kind of lane; the time change stays.
    const struct { const char* what; int toLane; juce::String status; } cases[] = {
        { "a MIDI track", midiLane, midiTrack },
        { "a group head", busLane, group },
        { "a frozen lane", frozenLane, frozen },
    };

    for (const auto& c : cases)
    {
        statuses.clear();
        auto* clip = addAudio (2, 2.0, 3.0);
        auto hand = pointer();
        hand.gesture (title (lane3, 2.5), { title (lane3, 3.0), { x (3.5), mid (c.toLane) } });
        EXPECT_EQ (statuses.joinIntoString ("|"), c.status) << c.what;
        EXPECT_EQ (clip->getTrack(), &track (2)) << c.what;
        EXPECT_NEAR (startOf (clip), 3.0, 1e-6) << c.what;
        clip->removeFromParent();
        v.rebuildClips();
    }

    // A group with a MIDI clip that would land on an audio track moves none across lanes.
    statuses.clear();
    auto* keys = addMidi (3, 2.0, 3.0);
    auto* audio = addAudio (2, 5.0, 6.0);
    v.setSelectedTracks ({ "Audio 3", "Keys" }, "Keys");
    auto hand = pointer();
    ASSERT_EQ (lane3 + 1, midiLane);
    hand.gesture (title (midiLane, 2.5), { title (midiLane, 3.0), { x (3.0), mid (lane3) } });
    EXPECT_EQ (statuses.joinIntoString ("|"), audioTrack);
    EXPECT_EQ (keys->getTrack(), &track (3));
    EXPECT_EQ (audio->getTrack(), &track (2));
    EXPECT_NEAR (startOf (keys), 2.5, 1e-6);
    EXPECT_NEAR (startOf (audio), 5.5, 1e-6);
}

TEST_F (AppArrangeMoves, AGroupOnTheLastOrdinaryLaneMovesNoClipDown)
{
    auto& v = *own;
    track (6).setFrozen (false, te::FreezeType::individualFreeze);
    v.rebuildClips();
    const int last = v.ordinaryLaneCount() - 1;
    const int above = last - 1;
    ASSERT_GE (above, 0);
    auto* low = addAudio (6, 2.0, 3.0);
    auto* high = addAudio (trackOfLane (above), 5.0, 6.0);
    ASSERT_EQ (v.laneNames[last], "Frozen");
    v.setSelectedTracks ({ v.laneNames[above], "Frozen" }, v.laneNames[above]);
    auto hand = pointer();
    hand.gesture (title (above, 5.5), { title (above, 6.0), { x (6.0), mid (above) + 2 * v.laneH (above) } });
    EXPECT_EQ (low->getTrack(), &track (6));
    EXPECT_EQ (high->getTrack(), v.laneTracks[above]);
}

TEST_F (AppArrangeMoves, ClicksThatOnlySelect)
{
    auto& v = *own;
    auto* clip = addAudio (0, 2.0, 4.0);
    addAudio (1, 2.0, 4.0);
    v.setSelectedTracks ({ "Audio 1", "Audio 2" }, "Audio 1");
    auto hand = pointer();

    // A plain click on a clip of a multi-track selection collapses it to the clip's track.
    calls.clear();
    hand.press (body (lane1, 3.0));
    hand.release (body (lane1, 3.0));
    ASSERT_FALSE (calls.isEmpty());
    EXPECT_EQ (calls[calls.size() - 1], "clicked Audio 1");

    // Shift- and Ctrl-clicks select, pass the modifiers, move nothing and open no step.
    const int steps = undoNames().size();
    const struct { juce::ModifierKeys mods; const char* call; } cases[] = {
        { juce::ModifierKeys (juce::ModifierKeys::shiftModifier), "clicked Audio 1 shift" },
        { juce::ModifierKeys (juce::ModifierKeys::commandModifier), "clicked Audio 1 cmd" },
    };

    for (const auto& c : cases)
    {
        calls.clear();
        v.dropSelectedBox();
        hand.gesture (body (lane1, 3.0), { body (lane1, 4.0) }, c.mods);
        EXPECT_EQ (calls.joinIntoString ("|"), c.call);
        ASSERT_NE (v.selectedBox, nullptr);
        EXPECT_EQ (v.selectedBox->clip.get(), clip);
        EXPECT_NEAR (startOf (clip), 2.0, 1e-6);
        EXPECT_EQ (undoNames().size(), steps);
    }
}

TEST_F (AppArrangeMoves, AMidiClipOnANewTrackRowStaysOnItsLaneAtItsNewTime)
{
    auto* clip = addMidi (3, 2.0, 3.0);
    auto hand = pointer();
    hand.gesture (title (midiLane, 2.5), { title (midiLane, 3.0), { x (4.0), belowLastOrdinary() } });
    EXPECT_EQ (statuses.joinIntoString ("|"),
               juce::String::fromUTF8 ("no MIDI track there \xe2\x80\x94 drop a MIDI or step clip on a MIDI track"));
    EXPECT_EQ (clip->getTrack(), &track (3));
    EXPECT_NEAR (startOf (clip), 3.5, 1e-6);
}
