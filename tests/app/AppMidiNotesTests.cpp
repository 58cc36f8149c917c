// MIDI clips the session window makes: the window's forwarder onto the session, the lane
// menu's clip at one place on one lane, and a refused insert leaving the window's gesture flag
// as it was. Clips on MIDI tracks only, over the time selection and at the playhead, and the
// notes, batches, overlaps, curves, quantising and velocity edits are the core's tests
// (tests/core/CoreSelectionMidiTests.cpp, tests/core/CoreMidiNotesTests.cpp).
#include "tests/app/AppMidiFixture.h"

class AppMidiNotes : public AppMidiFixture {};

TEST_F (AppMidiNotes, TheWindowAndItsLaneMenuMakeClipsAndARefusalKeepsTheGestureFlag)
{
    setBpm (120.0);
    const auto a = addMidiTrack();

    // The window's function reaches the session's: a bar on the MIDI track, which gets the focus.
    EXPECT_TRUE (w->createMidiClipAt (a, 1.0, 0.0));
    ASSERT_EQ (named (a).getClips().size(), 1);
    EXPECT_EQ (w->focusedNode, a);

    // The lane menu: one clip at a time on one lane, the window's default length.
    view().rebuildClips();
    const int lane = view().laneIndexOf (a);
    ASSERT_GE (lane, 0);
    EXPECT_TRUE (view().insertMidiAtSelection (lane, 20.0));
    ASSERT_EQ (named (a).getClips().size(), 2);
    EXPECT_NEAR (named (a).getClips().getLast()->getPosition().getStart().inSeconds(), 20.0, 1e-9);
    EXPECT_NEAR (named (a).getClips().getLast()->getPosition().getLength().inSeconds(), 2.0, 1e-9);
    view().timeSelection = {};
    EXPECT_FALSE (view().insertMidiAtSelection (-1, 0.0)) << "no selection and no lane";
    EXPECT_FALSE (view().insertMidiAtSelection (view().laneIndexOf ("Audio 1"), 0.0)) << "an audio lane takes no MIDI clip";

    // No selection and a focused audio track: refused, and the gesture flag is as it was.
    w->selectNode ("Audio 1");

    for (bool flag : { false, true })
    {
        w->nestedGesture = flag;
        EXPECT_EQ (errorOf (run ("midi.insert_at_selection")), "select a time range on a MIDI track (or select a MIDI track) first");
        EXPECT_EQ (w->nestedGesture, flag);
    }
}
