// The piano roll's keys: what each consumes, the transpose and nudge bounds, the duplicate
// offset, the zoom factors, and the undo step of each editing key.
#include "tests/support/PianoRollEditFixture.h"

namespace te = tracktion::engine;
using namespace noteeditor_events;

class DawPianoRollKeys : public AppPianoRollEditTest {};

TEST_F (DawPianoRollKeys, EscapeWithNothingSelectedReachesTheWindow)
{
    auto* n = note (60, 1.0);
    open();
    // False means the key was not consumed, so JUCE offers it to the parent components.
    EXPECT_FALSE (key (*view, juce::KeyPress::escapeKey));
    view->selection = { n };
    EXPECT_TRUE (key (*view, juce::KeyPress::escapeKey));
    EXPECT_TRUE (view->selection.isEmpty());

    // With nothing selected: Delete and Ctrl-D are taken and do nothing, the arrows are not.
    EXPECT_TRUE (key (*view, juce::KeyPress::deleteKey));
    EXPECT_TRUE (key (*view, 'D', juce::ModifierKeys::commandModifier));
    // Unlike Delete and Ctrl-D, an arrow with nothing to move is passed on.
    EXPECT_FALSE (key (*view, juce::KeyPress::upKey));
    EXPECT_FALSE (key (*view, juce::KeyPress::leftKey));
    EXPECT_EQ (noteCount(), 1);
}

TEST_F (DawPianoRollKeys, TransposeStopsAtTheTopAndMovesByRowsInDrumRows)
{
    // An octave up from 120 would be 132; the note is held at 127, the top MIDI pitch, and the
    // move is not refused.
    auto* n = note (120, 1.0);
    open();
    view->selection = { n };
    EXPECT_TRUE (key (*view, juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (n->getNoteNumber(), 127);
    EXPECT_EQ (undoName(), "transpose notes");
    // With the history emptied, an empty undo name proves that the next key press opened no step.
    edit->getUndoManager().clearUndoHistory();
    EXPECT_TRUE (key (*view, juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (n->getNoteNumber(), 127);
    EXPECT_EQ (undoName(), "") << "no step when nothing moves";
    EXPECT_TRUE (key (*view, juce::KeyPress::downKey));
    EXPECT_EQ (n->getNoteNumber(), 126);

    // Drum rows: Up goes to the previous row of the list, whatever its pitch.
    view->drumRows = { { 42, "Closed Hat" }, { 36, "Kick" }, { 38, "Snare" } };
    // Pitch 38 is the last row of the list. Up takes it to 36, then to 42, one row each time; a
    // Shift octave from 36 would have given 48.
    n->setNoteNumber (38, nullptr);
    EXPECT_TRUE (key (*view, juce::KeyPress::upKey));
    EXPECT_EQ (n->getNoteNumber(), 36);
    EXPECT_TRUE (key (*view, juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (n->getNoteNumber(), 42) << "Shift has no effect in rows";
    // The note is on the first row, so it stays there, but the key is still consumed.
    EXPECT_TRUE (key (*view, juce::KeyPress::upKey));
    EXPECT_EQ (n->getNoteNumber(), 42);
}

TEST_F (DawPianoRollKeys, DuplicatePlacesCopiesAfterTheSelectionRoundedUpToSteps)
{
    // The offset is how far each copy must start after its original, in beats.
    struct Case { std::vector<std::pair<double, double>> notes; double offset; bool drums; };
    // The span runs from the first start to the last end, in steps of 0.25. The first case covers
    // 1.0 to 1.275, which is 1.1 steps, so it rounds up to 2 steps or 0.5. The four hits span 3.6
    // beats, or 14.4 steps: 15 steps make 3.75 outside drum rows, while in drum rows the offset is
    // 4.0.
    const Case cases[] { { { { 1.0, 0.25 }, { 1.025, 0.25 } }, 0.5, false },    // spans 1.1 steps
                         { { { 2.0, 0.05 } }, 0.25, false },
                         // A bar of short drum hits, all selected with Ctrl+A: the copy goes a bar on.
                         { { { 0.0, 0.1 }, { 1.0, 0.1 }, { 2.0, 0.1 }, { 3.5, 0.1 } }, 4.0, true },
                         { { { 0.0, 0.1 }, { 1.0, 0.1 }, { 2.0, 0.1 }, { 3.5, 0.1 } }, 3.75, false } };

    for (auto& c : cases)
    {
        clip->getSequence().clear (nullptr);
        open();

        if (c.drums)
            view->drumRows = { { 60, "Kick" }, { 62, "Snare" }, { 64, "Closed Hat" }, { 66, "Open Hat" } };

        // Each note gets its own pitch, two apart, so notes that overlap in time, as in the first
        // case, do not overlap on one pitch. These pitches are the ones in the drum rows above.
        int pitch = 60;
        for (auto [start, length] : c.notes)
            note (pitch, start, length), pitch += 2;
        // Emptied first, so the size checked below is the work of Ctrl+A alone.
        view->selection.clearQuick();

        EXPECT_TRUE (key (*view, 'A', juce::ModifierKeys::commandModifier));
        ASSERT_EQ (view->selection.size(), (int) c.notes.size());

        // This is a copy of the array, because Ctrl+D replaces the view's selection with the new
        // notes while the originals are still needed to compare.
        const auto before = view->selection;
        EXPECT_TRUE (key (*view, 'D', juce::ModifierKeys::commandModifier));
        EXPECT_EQ (undoName(), "duplicate notes");
        ASSERT_EQ (view->selection.size(), before.size());

        for (int i = 0; i < before.size(); ++i)
        {
            EXPECT_NE (view->selection[i], before[i]);
            EXPECT_NEAR (startOf (view->selection[i]), startOf (before[i]) + c.offset, 1e-9);
            EXPECT_EQ (view->selection[i]->getNoteNumber(), before[i]->getNoteNumber());
        }
    }

    // Every copy past the clip end: none made, the selection kept.
    clip->getSequence().clear (nullptr);
    open();
    // The clip is 8 beats long, and the copy would start at 7.0 + 1.5 = 8.5.
    auto* last = note (60, 7.0, 1.5);    // its copy would start 1.5 beats in, past the end
    view->selection = { last };
    EXPECT_TRUE (key (*view, 'D', juce::ModifierKeys::commandModifier));
    EXPECT_EQ (noteCount(), 1);
    EXPECT_EQ (view->selection, juce::Array<te::MidiNote*> ({ last }));
}

TEST_F (DawPianoRollKeys, NudgeStopsAtTheClipEdges)
{
    auto* first = note (60, 0.0, 1.0);
    // This note ends at 7.0 + 1.0 = 8, exactly the clip's end, so a step right has no room.
    auto* lastNote = note (62, 7.0, 1.0);
    open();

    view->selection = { lastNote };
    EXPECT_TRUE (key (*view, juce::KeyPress::rightKey));
    EXPECT_DOUBLE_EQ (startOf (lastNote), 7.0);
    view->selection = { first };
    EXPECT_TRUE (key (*view, juce::KeyPress::leftKey));
    EXPECT_DOUBLE_EQ (startOf (first), 0.0);
    // Both blocked nudges consumed their key but left no undo step.
    EXPECT_EQ (undoName(), "");

    EXPECT_TRUE (key (*view, juce::KeyPress::rightKey));
    EXPECT_DOUBLE_EQ (startOf (first), 0.25);
    EXPECT_EQ (undoName(), "nudge notes");
    view->selection = { first, lastNote };
    // Both notes move by the same -0.25: 0.25 goes to 0.0 and 7.0 to 6.75.
    EXPECT_TRUE (key (*view, juce::KeyPress::leftKey));
    EXPECT_DOUBLE_EQ (startOf (first), 0.0);
    EXPECT_DOUBLE_EQ (startOf (lastNote), 6.75);
}

TEST_F (DawPianoRollKeys, DeleteRemovesTheSelectionAsOneStep)
{
    auto* a = note (60, 0.0);
    auto* b = note (62, 2.0);
    note (64, 4.0);
    open();
    view->selection = { a, b };
    EXPECT_TRUE (key (*view, juce::KeyPress::backspaceKey));
    EXPECT_EQ (noteCount(), 1);
    EXPECT_TRUE (view->selection.isEmpty());
    EXPECT_EQ (undoName(), "delete notes");
    // One undo brings the count from 1 back to 3, so both removals were in the same step. The
    // check uses the count because a and b were removed from the clip.
    edit->getUndoManager().undo();
    EXPECT_EQ (noteCount(), 3);

    EXPECT_TRUE (key (*view, 'A', juce::ModifierKeys::commandModifier));
    EXPECT_EQ (view->selection.size(), 3);
}

TEST_F (DawPianoRollKeys, ZoomKeysAndWhatTheyLeaveToTheWindow)
{
    note (60, 2.0);
    open();
    bool busy = true;
    // The callback holds a reference to the flag, so changing busy later alters the view's answer
    // without setting the callback again.
    view->isBusy = [&busy] { return busy; };
    view->hZoom = 2.0;

    // The computer keyboard has the plain letters.
    EXPECT_FALSE (key (*view, 'X', 0, 'x'));
    EXPECT_FALSE (key (*view, 'Z', 0, 'z'));
    EXPECT_EQ (view->hZoom, 2.0);
    busy = false;
    // The same key that was passed on while busy is now consumed and takes the zoom from 2.0 to
    // 1.0.
    EXPECT_TRUE (key (*view, 'X', 0, 'x'));
    EXPECT_EQ (view->hZoom, 1.0);

    // Ctrl with X, Z, + or - goes to the window.
    for (const auto c : { 'X', 'Z', '+', '-' })
        EXPECT_FALSE (key (*view, c, juce::ModifierKeys::commandModifier, (juce::juce_wchar) c)) << c;

    struct Case { juce::juce_wchar c; double factor; };

    // Plus and equals share one factor, and minus is its inverse: from 2.0 they give 2.6, and
    // minus gives about 1.54.
    for (const Case k : { Case { '+', 1.3 }, Case { '=', 1.3 }, Case { '-', 1.0 / 1.3 } })
    {
        // Reset on each pass, or the factors would multiply from one key to the next.
        view->hZoom = 2.0;
        EXPECT_TRUE (key (*view, (int) k.c, 0, k.c));
        EXPECT_NEAR (view->hZoom, 2.0 * k.factor, 1e-9) << (char) k.c;
    }

    const double v = view->vZoom;
    // Alt sends the same key to the vertical zoom, which is compared with its own starting value.
    EXPECT_TRUE (key (*view, '=', juce::ModifierKeys::altModifier, '='));
    EXPECT_NEAR (view->vZoom, v * 1.3, 1e-9);
}
