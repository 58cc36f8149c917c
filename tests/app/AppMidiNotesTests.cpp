// MIDI clips the session window makes: on a lane it is asked to (MIDI tracks only) and over
// the arrangement's time selection. The notes, batches, overlaps, curves, quantising and
// velocity edits are the core's tests (tests/core/CoreMidiNotesTests.cpp).
#include "tests/app/AppMidiFixture.h"

namespace midi_notes_tests_detail
{
    const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");
}

using namespace midi_notes_tests_detail;

class AppMidiNotes : public AppMidiFixture {};

TEST_F (AppMidiNotes, TheWindowMakesClipsOnMidiTracksOnlyAndInsertsOverTheSelection)
{
    setBpm (120.0);
    const auto a = addMidiTrack();
    const auto b = addMidiTrack (R"({"instrument":"none"})");

    EXPECT_TRUE (w->createMidiClipAt (a, 1.0, 0.0));
    ASSERT_EQ (named (a).getClips().size(), 1);
    EXPECT_NEAR (named (a).getClips()[0]->getPosition().getLength().inSeconds(), 2.0, 1e-9) << "one bar of four beats at 120 BPM";
    EXPECT_EQ (w->focusedNode, a);

    EXPECT_FALSE (w->createMidiClipAt ("Audio 1", 0.0, 0.0));
    EXPECT_TRUE (track (0).getClips().isEmpty());

    EXPECT_TRUE (w->createMidiClipAt (b, 0.0, 1.0));
    EXPECT_EQ (w->statusText, b + ": the clip is made " + midi_notes_tests_detail::dash
                              + " its notes play nothing until an instrument is on the track (drop one on it, or the dock's +)");

    // A time selection over three MIDI lanes: one clip per lane, one undo step.
    const auto c = addMidiTrack();
    view().rebuildClips();
    const int first = view().laneIndexOf (a), last = view().laneIndexOf (c);
    ASSERT_GE (first, 0);
    view().timeSelection = { true, 10.0, 13.0, first, last };

    const auto before = (int) named (a).getClips().size() + named (b).getClips().size() + named (c).getClips().size();
    expectOk (run ("midi.insert_at_selection"));
    EXPECT_EQ (undoName(), "insert MIDI clip");

    for (auto* t : { &named (a), &named (b), &named (c) })
    {
        auto* last = t->getClips().getLast();
        ASSERT_NE (last, nullptr);
        EXPECT_NEAR (last->getPosition().getStart().inSeconds(), 10.0, 1e-9);
        EXPECT_NEAR (last->getPosition().getLength().inSeconds(), 3.0, 1e-9);
    }

    EXPECT_EQ ((int) named (a).getClips().size() + named (b).getClips().size() + named (c).getClips().size(), before + 3);

    edit().getUndoManager().undo();
    EXPECT_EQ ((int) named (a).getClips().size() + named (b).getClips().size() + named (c).getClips().size(), before)
        << "the three clips were one step";

    // The lane menu: one clip at a time on one lane, the window's default length.
    const int laneClips = named (c).getClips().size();
    EXPECT_TRUE (view().insertMidiAtSelection (last, 20.0));
    ASSERT_EQ (named (c).getClips().size(), laneClips + 1);
    EXPECT_NEAR (named (c).getClips().getLast()->getPosition().getStart().inSeconds(), 20.0, 1e-9);
    EXPECT_NEAR (named (c).getClips().getLast()->getPosition().getLength().inSeconds(), 2.0, 1e-9);
    view().timeSelection = {};
    EXPECT_FALSE (view().insertMidiAtSelection (-1, 0.0)) << "no selection and no lane";
    EXPECT_FALSE (view().insertMidiAtSelection (view().laneIndexOf ("Audio 1"), 0.0)) << "an audio lane takes no MIDI clip";

    // No selection and a focused audio track: refused, and the gesture flag is as it was.
    view().timeSelection = {};
    w->selectNode ("Audio 1");

    for (bool flag : { false, true })
    {
        w->nestedGesture = flag;
        EXPECT_EQ (errorOf (run ("midi.insert_at_selection")), "select a time range on a MIDI track (or select a MIDI track) first");
        EXPECT_EQ (w->nestedGesture, flag);
    }
}
