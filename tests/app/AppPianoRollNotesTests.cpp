// The piano roll's note gestures driven by synthetic mouse events: the edge grab, moves and
// their bounds, resizes, free placement, the scale snap, copies, the selection and the
// marquee, double-clicks, deletes, and the undo step each gesture makes.
#include "tests/support/PianoRollEditFixture.h"

#include "daw/look/HardwareLook.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"

#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/Scale.h"

namespace te = tracktion::engine;
using namespace noteeditor_events;

// Adds only a suite name of its own; clip, edit, view and the note helpers are all inherited or
// imported. In these tests a project beat lasts half a second, and a note made without a length is
// one beat long.
class AppPianoRollNotes : public AppPianoRollEditTest {};

// The press lands 3 px inside the note's right end in both cases, so only the note's width decides
// the outcome: at 14 px the same press takes the body and moves, at 15 px it takes the edge and
// resizes.
TEST_F (AppPianoRollNotes, OnlyNotesWiderThan14PxHaveEdges)
{
    struct Case { double px; bool resizes; };

    for (const Case c : { Case { 14.0, false }, Case { 15.0, true } })
    {
        // Clearing destroys the previous case's note, so each pass makes a new one and keeps no
        // pointer across passes.
        clip->getSequence().clear (nullptr);
        auto* n = note (60, 2.0, 0.0);
        open();
        // The length is set after open() because it is derived from the view's scale: px divided
        // by pixels per beat gives a note of exactly px pixels, whatever width the view has.
        n->setStartAndLength (te::BeatPosition::fromBeats (2.0), te::BeatDuration::fromBeats (c.px / view->pixelsPerBeat()), nullptr);
        Gesture g { *view, { view->beatToX (2.0) + (float) c.px - 3.0f, at (2.0, 60).y } };
        g.press();
        EXPECT_EQ (view->dragNote, n) << c.px;
        EXPECT_EQ (view->resizingEnd, c.resizes) << c.px;
        g.drag (g.from + juce::Point<float> (100.0f, 0.0f)).release();
        // The undo name confirms which gesture really ran, not just which flag the press set.
        EXPECT_EQ (undoName(), c.resizes ? "resize notes" : "move notes") << c.px;
    }
}

TEST_F (AppPianoRollNotes, AGroupMoveStopsAtTheClipStartAndIgnoresNotesBeforeTheWindow)
{
    // A clip whose content starts one beat into its sequence: the note at 0.5 lies before the window.
    clip->setOffset (te::TimeDuration::fromSeconds (0.5));
    auto* early = note (60, 0.5);
    auto* a = note (62, 3.0);
    auto* b = note (64, 4.0);
    open();
    ASSERT_LT (view->noteStartRoll (*early), 0.0);
    view->selection = { early, a, b };

    Gesture g { *view, at (2.5, 62) };
    // The pointer goes 200 px past beat 0, so the drag asks for more than the 2 beats that are
    // free. All three notes then move by exactly -2.0.
    g.press().drag (at (0.0, 62) - juce::Point<float> (200.0f, 0.0f)).release();

    EXPECT_NEAR (view->noteStartRoll (*a), 0.0, 1e-9) << "the earliest note inside the window bounds the move";
    EXPECT_NEAR (view->noteStartRoll (*b), 1.0, 1e-9);
    EXPECT_NEAR (view->noteStartRoll (*early), -0.5 - 2.0, 1e-9) << "the early note moved along, outside the bound";
    EXPECT_EQ (undoName(), "move notes");
}

// The floor depends on the length the note had at the press: a one-beat note shrinks to 0.25,
// while notes already shorter than that, 1/16 and 1/32, keep their length instead of being
// stretched up to 0.25.
TEST_F (AppPianoRollNotes, ResizingNeverGoesBelowTheNotesOwnMinimum)
{
    struct Case { double length, minimum; };

    for (const Case c : { Case { 1.0 / 32.0, 1.0 / 32.0 }, Case { 1.0 / 16.0, 1.0 / 16.0 }, Case { 1.0, 0.25 } })
    {
        clip->getSequence().clear (nullptr);
        auto* n = note (60, 2.0, c.length);
        open (4000);    // wide enough that even the 1/32 note has edges
        // Guards the setup: at 14 px or less the note would have no edge, and the press below
        // would start a move.
        ASSERT_GT (view->beatToX (2.0 + c.length) - view->beatToX (2.0), 14.0f);
        Gesture g { *view, { view->beatToX (2.0 + c.length) - 2.0f, at (2.0, 60).y } };
        g.press();
        ASSERT_TRUE (view->resizingEnd) << c.length;
        // Beat 0.5 lies 1.5 beats before the note's start, so an unlimited resize would give a
        // negative length. The start must stay at 2.0 even so.
        g.drag ({ view->beatToX (0.5), g.from.y }).release();
        EXPECT_NEAR (lengthOf (n), c.minimum, 1e-9) << c.length;
        EXPECT_NEAR (startOf (n), 2.0, 1e-9);
    }
}

// The steps build on each other: each gesture starts from where the previous one left the note.
// Positions that went through float pixels are compared to 1e-4, those that did not to 1e-9.
TEST_F (AppPianoRollNotes, CtrlPlacesAtTheExactPointerBeat)
{
    auto* n = note (60, 2.0, 1.0);
    open();
    const double exact = 3.37;

    // Move: the grab offset is kept, the start is not snapped.
    Gesture move { *view, at (2.5, 60), juce::ModifierKeys::commandModifier };
    // The note is grabbed half a beat after its start, so a pointer at 3.87 puts the start at 3.87
    // - 0.5 = 3.37.
    move.press().drag (at (exact + 0.5, 60)).release();
    EXPECT_NEAR (startOf (n), exact, 1e-4);

    // Without Ctrl the same drag lands on the grid.
    Gesture snapped { *view, at (exact + 0.5, 60) };
    // The pointer moves 0.1 beat, which would put the start at 3.47 without the snap. Multiples of
    // 0.25 are exact in binary, so the remainder checked next is a true zero on the grid.
    snapped.press().drag (at (exact + 0.6, 60)).release();
    EXPECT_NEAR (std::fmod (startOf (n), 0.25), 0.0, 1e-9);

    // Resize.
    n->setStartAndLength (te::BeatPosition::fromBeats (2.0), te::BeatDuration::fromBeats (1.0), nullptr);
    Gesture resize { *view, { view->beatToX (3.0) - 2.0f, at (2.0, 60).y }, juce::ModifierKeys::commandModifier };
    // Unlike a move, a resize does not keep the grab offset: the press is 2 px inside the edge,
    // yet the end lands on the pointer's beat, 4.13, which gives the length 2.13.
    resize.press().drag ({ view->beatToX (4.13), resize.from.y }).release();
    EXPECT_NEAR (lengthOf (n), 2.13, 1e-4);

    // Trim.
    Gesture trim { *view, { view->beatToX (2.0) + 2.0f, at (2.0, 60).y }, juce::ModifierKeys::commandModifier };
    trim.press();
    ASSERT_TRUE (view->trimmingStart);
    // The start goes to the pointer's beat and the length shrinks by the same amount, from 2.13 to
    // 1.52, so the end holds at 4.13.
    trim.drag ({ view->beatToX (2.61), trim.from.y }).release();
    EXPECT_NEAR (startOf (n), 2.61, 1e-4);
    EXPECT_NEAR (startOf (n) + lengthOf (n), 4.13, 1e-4) << "the end stays";

    // Add.
    auto* added = view->addNoteAt (64, 5.37, true);
    ASSERT_NE (added, nullptr);
    EXPECT_NEAR (startOf (added), 5.37, 1e-9);
    view->endNoteGesture();
}

// The same drag, three rows straight down from 64 to 61, is made without and with a set key, so
// the different result comes from the key alone.
TEST_F (AppPianoRollNotes, TheScaleSnapMovesOffKeyPitchesToTheLowerNeighbour)
{
    auto* n = note (64, 2.0);
    open();

    // A project without a key: every pitch is free.
    Gesture free { *view, at (2.5, 64) };
    free.press().drag (at (2.5, 61)).release();
    EXPECT_EQ (n->getNoteNumber(), 61);

    // C major (a second setting later in the song makes the key a set one).
    edit->pitchSequence.insertPitch (te::BeatPosition::fromBeats (400.0), 0, te::Scale::major);
    // The view was opened before the key was set and no timer tick has run since; the root must
    // already read as C, or the drag below would not snap.
    ASSERT_EQ (view->scaleRoot(), 0);
    n->setNoteNumber (64, nullptr);
    Gesture snapped { *view, at (2.5, 64) };
    snapped.press().drag (at (2.5, 61)).release();
    EXPECT_EQ (n->getNoteNumber(), 60) << "C# goes to C, the lower of its two neighbours";
    // 66 lies between 65 and 67 in C major and takes the lower one; 67 is in the scale and stays.
    EXPECT_EQ (view->snapPitchToScale (66), 65);
    EXPECT_EQ (view->snapPitchToScale (67), 67);

    view->scaleOn = false;
    EXPECT_EQ (view->snapPitchToScale (61), 61);
}

// Copying leaves the originals alone and hands the selection to the copies. The drag goes from
// beat 1.5, pitch 60 to beat 4.5, pitch 62, so each copy is its original plus 3 beats and 2
// semitones: 1.0/60 gives 4.0/62 and 2.0/64 gives 5.0/66.
TEST_F (AppPianoRollNotes, AltDragMovesCopiesAndAltOnAnEdgeResizes)
{
    auto* a = note (60, 1.0);
    auto* b = note (64, 2.0);
    open();
    click (*view, at (1.5, 60));
    click (*view, at (2.5, 64), juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (view->selection.size(), 2);

    Gesture copy { *view, at (1.5, 60), juce::ModifierKeys::altModifier };
    copy.press().drag (at (4.5, 62)).release();
    EXPECT_EQ (noteCount(), 4);
    EXPECT_DOUBLE_EQ (startOf (a), 1.0);
    EXPECT_DOUBLE_EQ (startOf (b), 2.0);
    EXPECT_EQ (a->getNoteNumber(), 60);
    ASSERT_EQ (view->selection.size(), 2);
    // The copies are what is selected now, in the order of their originals, which the index checks
    // below rely on.
    EXPECT_FALSE (view->selection.contains (a) || view->selection.contains (b));
    EXPECT_DOUBLE_EQ (startOf (view->selection[0]), 4.0);
    EXPECT_EQ (view->selection[0]->getNoteNumber(), 62);
    EXPECT_DOUBLE_EQ (startOf (view->selection[1]), 5.0);
    EXPECT_EQ (view->selection[1]->getNoteNumber(), 66);
    EXPECT_EQ (undoName(), "copy notes");
    edit->getUndoManager().undo();
    EXPECT_EQ (noteCount(), 2) << "one step removes the copies";

    // Alt on the right edge resizes the pressed note's selection.
    view->selectOnly (a);
    Gesture edge { *view, { view->beatToX (2.0) - 2.0f, at (1.0, 60).y }, juce::ModifierKeys::altModifier };
    edge.press().drag ({ view->beatToX (3.0), edge.from.y }).release();
    // The count is still two: on an edge Alt makes no copy, and the drag from beat 2.0 to 3.0 only
    // lengthens the note.
    EXPECT_EQ (noteCount(), 2);
    EXPECT_DOUBLE_EQ (lengthOf (a), 2.0);
    EXPECT_EQ (undoName(), "resize notes");
}

// The deselection happens on the press, not on the release. With no note left as the drag note,
// the long drag that follows must change neither position nor pitch.
TEST_F (AppPianoRollNotes, ShiftClickOnASelectedNoteDeselectsItWithoutADrag)
{
    auto* a = note (60, 1.0);
    auto* b = note (64, 3.0);
    open();
    view->selection = { a, b };
    Gesture g { *view, at (1.5, 60), juce::ModifierKeys::shiftModifier };
    g.press();
    EXPECT_EQ (view->selection, juce::Array<te::MidiNote*> ({ b }));
    EXPECT_EQ (view->dragNote, nullptr);
    g.drag (at (4.5, 70)).release();
    EXPECT_DOUBLE_EQ (startOf (a), 1.0);
    EXPECT_EQ (a->getNoteNumber(), 60);
}

// Three gestures from the same empty spot. A plain click clears the selection and moves the
// playhead to the grid line, 3.1 becoming 3.0; with Shift it does neither; a marquee clears the
// selection but leaves the playhead.
TEST_F (AppPianoRollNotes, EmptyGridPressesAndThePlayhead)
{
    struct Case { const char* what; int mods; bool marquee; bool keepsSelection; bool seeks; };
    const Case cases[] { { "click", 0, false, false, true },
                         { "shift-click", juce::ModifierKeys::shiftModifier, false, true, false },
                         { "marquee", 0, true, false, false } };

    for (auto& c : cases)
    {
        clip->getSequence().clear (nullptr);
        auto* n = note (72, 0.0, 0.5);
        open();
        // The playhead goes back to zero for each case, or the seek of the click case would still
        // show in the two that must not seek.
        edit->getTransport().setPosition (te::TimePosition());
        view->selection = { n };
        Gesture g { *view, at (3.1, 60), c.mods };
        g.press();

        // Up to here the click and the marquee case are the same press; only this drag tells them
        // apart, so the results are read after the release. The note at pitch 72 lies outside the
        // marquee and cannot be picked up again.
        if (c.marquee)
            g.drag (at (4.0, 58));

        g.release();
        EXPECT_EQ (view->selection.contains (n), c.keepsSelection) << c.what;
        const double playBeat = edit->tempoSequence.toBeats (edit->getTransport().getPosition()).inBeats();
        EXPECT_NEAR (playBeat, c.seeks ? 3.0 : 0.0, 1e-6) << c.what;
    }
}

// Covers both outcomes of a double-click, then the length memory: the length of the last resize is
// used for the notes added after it.
TEST_F (AppPianoRollNotes, DoubleClicksDeleteAndAddNotes)
{
    auto* n = note (60, 1.0);
    open();
    doubleClick (*view, at (1.5, 60));
    EXPECT_EQ (noteCount(), 0);
    EXPECT_EQ (undoName(), "delete note");
    edit->getUndoManager().undo();
    EXPECT_EQ (noteCount(), 1) << "a single step";
    // Read again from the list, because the pointer taken before the delete need not be the note
    // that the undo brought back.
    n = clip->getSequence().getNotes()[0];

    // Empty grid: a note in the clicked cell, one grid step long, the playhead at the snapped beat.
    edit->getTransport().setPosition (te::TimePosition());
    doubleClick (*view, at (2.1, 64));
    ASSERT_EQ (noteCount(), 2);
    EXPECT_EQ (undoName(), "add note");
    auto* added = view->selection.getFirst();
    EXPECT_EQ (added->getNoteNumber(), 64);
    EXPECT_DOUBLE_EQ (startOf (added), 2.0);
    EXPECT_DOUBLE_EQ (lengthOf (added), 0.25);
    EXPECT_NEAR (edit->tempoSequence.toBeats (edit->getTransport().getPosition()).inBeats(), 2.0, 1e-6);

    // After a resize the next note takes that length, cut at the clip end but never under a step.
    Gesture resize { *view, { view->beatToX (2.0) - 2.0f, at (1.0, 60).y } };
    // Stretches the note from 1.0 to 1.5 beats, the length the next added notes are expected to
    // take.
    resize.press().drag ({ view->beatToX (2.5), resize.from.y }).release();
    ASSERT_DOUBLE_EQ (lengthOf (n), 1.5);
    struct Case { double beat; int pitch; double start, length; };

    // At 4.1 the full 1.5 beats fit. At 7.1 the note starts at 7.0 and is cut to 1.0 by the clip
    // end at beat 8. At 7.9 the start goes down to 7.75, where rounding to the nearest line would
    // give 8.0, and one step of 0.25 remains.
    for (const Case c : { Case { 4.1, 50, 4.0, 1.5 }, Case { 7.1, 52, 7.0, 1.0 }, Case { 7.9, 54, 7.75, 0.25 } })
    {
        doubleClick (*view, at (c.beat, c.pitch));
        auto* made = view->selection.getFirst();
        EXPECT_DOUBLE_EQ (startOf (made), c.start) << c.beat;
        EXPECT_DOUBLE_EQ (lengthOf (made), c.length) << c.beat;
    }
}

// The copy is in the sequence while the drag is still running, so an undo can remove the very note
// being dragged. The next drag event has to notice this, drop its pointer and ignore the rest of
// the gesture.
TEST_F (AppPianoRollNotes, AnUndoDuringADragLeavesItInert)
{
    auto* a = note (60, 1.0);
    open();
    Gesture g { *view, at (1.5, 60), juce::ModifierKeys::altModifier };
    g.press().drag (at (3.5, 60));
    ASSERT_EQ (noteCount(), 2);
    edit->getUndoManager().undo();
    ASSERT_EQ (noteCount(), 1);
    g.drag (at (5.5, 64));
    EXPECT_TRUE (view->gestureLost);
    EXPECT_EQ (view->dragNote, nullptr);
    // The pointer is over empty grid by now, but a lost gesture must not carry on as a marquee.
    EXPECT_FALSE (view->marqueeActive);
    g.drag (at (6.5, 66)).release();
    EXPECT_EQ (noteCount(), 1);
    EXPECT_DOUBLE_EQ (startOf (a), 1.0);
    EXPECT_EQ (a->getNoteNumber(), 60);
}

// The selection is read during the drag, before the release, so it follows the rectangle live. The
// second note, at beat 5, lies outside all four rectangles and would raise the count if the time
// bounds were ignored.
TEST_F (AppPianoRollNotes, MarqueeSelectsWhatItMeetsAndNothingItOnlyTouches)
{
    auto* a = note (60, 1.0);
    note (64, 5.0);
    open();
    const float top = view->pitchTopY (60), bottom = top + (float) view->rowHF();
    const float x0 = view->beatToX (1.0), x1 = view->beatToX (2.0);
    struct Case { const char* what; juce::Point<float> from, to; int selected; };
    // The two flat rectangles run straight through the note and still select nothing, since they
    // have no area. The last one is dragged leftwards and ends exactly on the note's right side,
    // so it shares a border but no area.
    const Case cases[] {
        { "covering", { x0 - 20.0f, top - 20.0f }, { x1 - 5.0f, bottom - 2.0f }, 1 },
        { "zero height", { x0 - 20.0f, top + 5.0f }, { x1 + 20.0f, top + 5.0f }, 0 },
        { "zero width", { x0 + 30.0f, top - 20.0f }, { x0 + 30.0f, bottom + 20.0f }, 0 },
        { "touching the right side", { x1 + 40.0f, top - 20.0f }, { x1, bottom + 20.0f }, 0 },
    };

    for (auto& c : cases)
    {
        view->selection.clear();
        Gesture g { *view, c.from };
        g.press().drag (c.to);
        EXPECT_EQ (view->selection.size(), c.selected) << c.what;

        if (c.selected == 1)
            EXPECT_EQ (view->selection[0], a);

        g.release();
    }
}

TEST_F (AppPianoRollNotes, ARightClickOnANoteDeletesIt)
{
    note (60, 1.0);
    open();
    // Sent by hand to give the press the right button; the release carries no button.
    view->mouseDown (mouse (*view, at (1.5, 60), right(), at (1.5, 60)));
    view->mouseUp (mouse (*view, at (1.5, 60), {}, at (1.5, 60)));
    EXPECT_EQ (noteCount(), 0);
    EXPECT_EQ (undoName(), "delete note");
}

// While the flag is set, gestures must not begin undo steps of their own. The drag and the
// double-click both stay in the open transaction, yet each still counts as a user edit, hence
// edits + 2.
TEST_F (AppPianoRollNotes, GesturesJoinTheAgentsTransactionWhileItsTurnRuns)
{
    auto* a = note (60, 1.0);
    open();
    auto& um = edit->getUndoManager();
    um.beginNewTransaction ("agent turn");
    dawsession::agentTurnActiveFlag() = true;
    const int edits = dawsession::userEditCount();

    Gesture g { *view, at (1.5, 60) };
    g.press().drag (at (3.5, 62)).release();
    doubleClick (*view, at (6.1, 50));
    EXPECT_EQ (um.getUndoDescription(), "agent turn");
    EXPECT_EQ (dawsession::userEditCount(), edits + 2);
    // The flag outlives this test, so it is put back here. The single undo then takes back both
    // gestures: the added note is gone and the moved one is at beat 1.0 again.
    dawsession::agentTurnActiveFlag() = false;
    um.undo();
    EXPECT_EQ (noteCount(), 1);
    EXPECT_DOUBLE_EQ (startOf (a), 1.0);
}

// The drag moves the first note by 3 beats, exactly onto the second one at beat 4. Ending the
// gesture from the timer must do the same work as a release, including removing the note that was
// covered.
TEST_F (AppPianoRollNotes, TheTimerEndsAGestureWhoseReleaseWasLost)
{
    auto* a = note (60, 1.0);
    auto* b = note (60, 4.0);
    open();
    Gesture g { *view, at (1.5, 60) };
    g.press().drag (at (4.5, 60));
    ASSERT_TRUE (view->noteGestureOpen);
    view->timerCallback();    // no button held: the release never came
    EXPECT_FALSE (view->noteGestureOpen);
    EXPECT_EQ (view->dragNote, nullptr);
    // Only the pointer value is compared; the note it pointed to may no longer exist.
    EXPECT_FALSE (clip->getSequence().getNotes().contains (b)) << "the overlap pass of the release ran: the moved note won";
    EXPECT_DOUBLE_EQ (startOf (a), 4.0);
}

// Each change of rows must refresh the hover by itself, without a mouse event, so hoverPitch is
// compared with what keyColumnPitchAtY gives for the same point after every step.
TEST_F (AppPianoRollNotes, TheHoverFollowsWhatFoldAndTheWheelMoveUnderAStillPointer)
{
    note (60, 0.0);
    note (64, 1.0);
    note (67, 2.0);
    open();
    view->addToDesktop (0);
    view->setVisible (true);
    qtest::PeerMouse mouse (*view);

    // The pointer rests on the key column over the row of E3 (the refresh reads where the
    // pointer really is, so the display's pointer is put there too).
    const juce::Point<int> p { 40, juce::roundToInt (at (0.0, 64).y) };
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto onScreen = view->localPointToGlobal (p).toFloat();
    source.setScreenPosition (onScreen);
    // The display takes the new pointer position with a delay; a fold before it has arrived would
    // read the old place.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return source.getScreenPosition().getDistanceFrom (onScreen) < 0.5f; }, 5000));
    mouse.move (*view, p);
    ASSERT_TRUE (view->isMouseOverOrDragging());
    ASSERT_EQ (view->hoverPitch, 64);

    // Folding gives three tall rows: what lies under the same point now is read again.
    view->foldAction();
    ASSERT_TRUE (view->foldOn);
    const int folded = view->keyColumnPitchAtY ((float) p.y);
    EXPECT_NE (folded, 64) << "the rows moved under the pointer";
    EXPECT_EQ (view->hoverPitch, folded);

    view->foldAction();
    ASSERT_FALSE (view->foldOn);
    EXPECT_EQ (view->hoverPitch, 64);

    // A wheel step scrolls the rows: the hover names the row that came under the pointer.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    // The namespace is spelled out because the local variable mouse hides the function of that
    // name.
    view->mouseWheelMove (noteeditor_events::mouse (*view, p.toFloat(), {}, p.toFloat()), wheel);
    const int scrolled = view->keyColumnPitchAtY ((float) p.y);
    EXPECT_NE (scrolled, 64);
    EXPECT_EQ (view->hoverPitch, scrolled);

    // A pointer that left the view is not followed.
    mouse.move (*view, { 600, 480 });
    // This point lies outside the key column, and -1 stands for no hovered key.
    EXPECT_EQ (view->hoverPitch, -1);
    view->mouseExit (noteeditor_events::mouse (*view, { 600.0f, 480.0f }, {}, { 600.0f, 480.0f }));
    // The real pointer is parked 50 px to the right of the view, since a refresh asks the display
    // where it is. The fold below then has nothing to follow and the hover stays empty.
    source.setScreenPosition (view->localPointToGlobal (juce::Point<int> (view->getWidth() + 50, 10)).toFloat());
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! view->isMouseOverOrDragging(); }, 5000));
    view->foldAction();
    EXPECT_EQ (view->hoverPitch, -1);
    view->removeFromDesktop();
}

// refreshHoverAt takes the point directly, so no real pointer is needed. Every zone is checked for
// all three results at once: a hovered note only over the note, a hovered pitch only over the key
// column.
TEST_F (AppPianoRollNotes, HoverAndCursorFollowTheZones)
{
    auto* n = note (60, 2.0, 1.0);
    open();
    // 0.5 s to 1.5 s is beat 1 to beat 3, so the brace edge is probed 4 px right of beat 1, and
    // the strip is probed at beat 6, outside the brace.
    edit->getTransport().setLoopRange ({ te::TimePosition::fromSeconds (0.5), te::TimePosition::fromSeconds (1.5) });
    // The y of the border between grid and lane; the divider, label and lane row points are given
    // as distances below it.
    const float D = (float) (view->getHeight() - view->laneH());
    using C = juce::MouseCursor;
    struct Case { const char* zone; juce::Point<float> p; C cursor; bool onNote; int pitch; };
    const Case cases[] {
        { "note body", at (2.5, 60), C (C::DraggingHandCursor), true, -1 },
        { "note edge", { view->beatToX (3.0) - 2.0f, at (2.0, 60).y }, C (C::LeftRightResizeCursor), true, -1 },
        { "empty grid", at (5.0, 60), C (C::NormalCursor), false, -1 },
        { "lane label", { 20.0f, D + 8.0f }, C (C::PointingHandCursor), false, -1 },
        { "divider", { 300.0f, D + 1.0f }, C (C::UpDownResizeCursor), false, -1 },
        { "key column", { 40.0f, at (2.0, 60).y }, C (C::PointingHandCursor), false, 60 },
        { "lane rows", { 300.0f, D + 30.0f }, C (C::UpDownResizeCursor), false, -1 },
        { "loop brace edge", { view->beatToX (1.0) + 4.0f, 55.0f }, C (C::LeftRightResizeCursor), false, -1 },
        { "loop strip", { view->beatToX (6.0), 55.0f }, C (C::NormalCursor), false, -1 },
        { "ruler", { 300.0f, 40.0f }, wheelzoom::magnifierCursor(), false, -1 },
        { "note ruler", { 9.0f, 200.0f }, wheelzoom::magnifierCursor(), false, -1 },
    };

    // Without this check the table would prove nothing: if all cursors compared equal, every case
    // would pass.
    ASSERT_FALSE (C (C::NormalCursor) == C (C::DraggingHandCursor)) << "cursors compare by kind";
    ASSERT_FALSE (C (C::NormalCursor) == wheelzoom::magnifierCursor());

    for (auto& c : cases)
    {
        view->refreshHoverAt (c.p);
        EXPECT_TRUE (view->getMouseCursor() == c.cursor) << c.zone;
        EXPECT_EQ (view->hoverNote == n, c.onNote) << c.zone;
        EXPECT_EQ (view->hoverPitch, c.pitch) << c.zone;
    }

    view->refreshHoverAt (at (2.5, 60));
    view->clearHover();
    EXPECT_EQ (view->hoverNote, nullptr);
}
