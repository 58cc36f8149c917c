// The piano roll's pointer gestures: the routing of presses to the roll's zones, the note
// gestures in the grid (select, move, copy, resize, trim, add, delete, marquee), the selection
// and the hover. Each gesture is one named undo step on the edit's undo manager.
#include "daw/noteeditors/PianoRollView.h"

#include "daw/look/HardwareLook.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace pianoroll_notes_detail
{
    // Routes pointer events to the roll's zones and runs the note gestures, the selection and the
    // hover. mouseDown records the gesture in flags and pointers, mouseDrag dispatches on them in
    // a fixed order, and mouseUp finishes the work before resetGestureState clears them. Note
    // drags compute from dragRefs, the values captured at the press, so going back to the start
    // restores the notes. Undo or another edit can remove a note in the middle of a gesture, so
    // held pointers are checked against the sequence first.
    constexpr double minNoteBeats = 1.0 / 32.0;
    constexpr int gridTop = 62, keyW = 64;

    // The shortest length a drag may leave: the grid step, or the note's own length if that is
    // less, but at least 1/32 beat. On a 0.25 grid a 1-beat note stops at 0.25 and a 0.1-beat note
    // at 0.1.
    double minLen (const PianoRollView::DragRef& x, double grid)
    {
        return std::max (std::min (x.length, grid), minNoteBeats);
    }
}

void PianoRollView::openEditStep (const juce::String& name)
{
    dawsession::openUserEditStep (edit.getUndoManager(), name);
}

//==============================================================================
te::MidiNote* PianoRollView::noteAt (juce::Point<float> p, bool* rightEdge, bool* leftEdge) const
{
    // Both flags are cleared up front, so a miss or a narrow bar reports no edge.
    if (rightEdge != nullptr) *rightEdge = false;
    if (leftEdge != nullptr) *leftEdge = false;

    const auto& notes = clip.getSequence().getNotes();
    const float h = (float) rowHF();

    // Walks backwards, so the later note in the list wins where bars overlap.
    for (int i = notes.size(); --i >= 0;)
    {
        auto* n = notes.getUnchecked (i);

        if (! pitchVisible (n->getNoteNumber()))
            continue;

        const float x0 = beatToX (noteStartRoll (*n)), x1 = beatToX (noteEndRoll (*n));
        const float top = pitchTopY (n->getNoteNumber());

        if (p.x < x0 - 2.0f || p.x > x1 + 2.0f || p.y < top || p.y > top + h)
            continue;

        // Edges respond only on bars wider than 14 px, which leaves more than 2 px between the two
        // 6 px handles for moving the note.
        if (x1 - x0 > 14.0f)
        {
            const bool right = p.x >= x1 - 6.0f;
            if (rightEdge != nullptr) *rightEdge = right;
            if (leftEdge != nullptr) *leftEdge = ! right && p.x <= x0 + 6.0f;
        }

        return n;
    }

    return nullptr;
}

void PianoRollView::selectOnly (te::MidiNote* n)
{
    selection.clearQuick();

    if (n != nullptr)
        selection.add (n);
}

// Drops the selected pointers whose notes are no longer in the sequence. It compares addresses
// only and does not dereference a stale pointer, so it must run before code that reads the
// selected notes.
void PianoRollView::pruneSelection()
{
    if (selection.isEmpty())
        return;

    const auto& notes = clip.getSequence().getNotes();

    // A larger selection is checked against a hash set of live notes. For 500 selected out of
    // 2000, that is 2000 inserts and 500 lookups, where plain searching could need a million
    // comparisons.
    if (selection.size() > 15)
    {
        liveNotes.clear();
        liveNotes.max_load_factor (1.0f);
        liveNotes.reserve ((size_t) notes.size());

        for (auto* n : notes)
            liveNotes.insert (n);

        // Going backwards keeps the indices still to be visited valid after a removal.
        for (int i = selection.size(); --i >= 0;)
            if (liveNotes.count (selection.getUnchecked (i)) == 0)
                selection.remove (i);

        return;
    }

    for (int i = selection.size(); --i >= 0;)
        if (! notes.contains (selection.getUnchecked (i)))
            selection.remove (i);
}

void PianoRollView::selectAllNotes()
{
    const double end = std::max (contentBeats(), 0.25);
    selection.clearQuick();

    for (auto* n : clip.getSequence().getNotes())
    {
        // A note without a row is not selected, so a later key does not edit a note the rows do
        // not show.
        if (rowsMode() && rowIndexOf (n->getNoteNumber()) < 0)
            continue;

        // A note must overlap the clip's span: one ending exactly at 0 or starting exactly at the
        // end is left out.
        if (noteEndRoll (*n) > 1e-9 && noteStartRoll (*n) < end - 1e-9)
            selection.add (n);
    }

    repaint();
}

// Stores each selected note's start, length, pitch and velocity for the gesture to work from. The
// selection must be final by then, because a note added later gets no entry and would not move
// with the group.
void PianoRollView::captureDragRefs()
{
    dragRefs.clearQuick();
    dragRefs.ensureStorageAllocated (selection.size());

    for (auto* n : selection)
        dragRefs.add ({ n, noteStartRoll (*n), n->getLengthBeats().inBeats(), n->getNoteNumber(), n->getVelocity() });
}

int PianoRollView::rowIndexOf (int pitch) const
{
    if (! rowsMode())
        return -1;

    // Returns the first row with this pitch, or -1 when none has it.
    for (int i = 0; i < rowCount(); ++i)
        if (rowPitch (i) == pitch)
            return i;

    return -1;
}

//==============================================================================
double PianoRollView::snapBeat (double v, bool free) const
{
    return free ? v : gridBeats * std::round (v / gridBeats);
}

// Limits a move so that the group stays inside the clip: notes spanning 1 to 3 in a 4-beat clip
// can go 1 beat either way. The seeds 1e9 and -1e9 mean that no note gave a bound, and they leave
// no room on that side.
double PianoRollView::clampTimeDelta (double delta, double minStart, double maxEnd) const
{
    const double lower = minStart > 0.0 && minStart <= 1e8 ? -minStart : 0.0;
    const double upper = maxEnd < -1e8 ? 0.0 : std::max (std::max (contentBeats(), 0.25) - maxEnd, 0.0);
    return juce::jlimit (std::min (lower, upper), upper, delta);
}

int PianoRollView::clampPitchDelta (int delta, int minPitch, int maxPitch) const
{
    if (delta == 0 || maxPitch < minPitch)
        return delta;

    // The limit comes from the outermost pitches, so the group stops together instead of being
    // squeezed at 0 or 127.
    if (! rowsMode())
        return juce::jlimit (-minPitch, 127 - maxPitch, delta);

    // Positive means up and row 0 is at the top. With 8 rows and a group on rows 2 to 5, the delta
    // may run from -2 to 2.
    const int f = rowIndexOf (maxPitch), l = rowIndexOf (minPitch), n = rowCount();

    // Without a row for both ends there is no group limit; the callers then clamp each note's row.
    if (f < 0 || l < 0)
        return delta;

    return juce::jlimit (std::min (l + 1 - n, f), f, delta);
}

int PianoRollView::snapPitchToScale (int p) const
{
    if (! scaleOn || rowsMode() || scaleRoot() < 0 || inScale (p))
        return p;

    // Searches outward one semitone at a time and tries the lower pitch first, so in C major a C
    // sharp becomes C, not D.
    for (int d = 1; d <= 6; ++d)
        for (const int candidate : { p - d, p + d })
            if (candidate >= 0 && candidate <= 127 && inScale (candidate))
                return candidate;

    return p;
}

int PianoRollView::pitchDeltaFor (const DragRef& r, float y) const
{
    if (! rowsMode())
    {
        // Counts whole rows down from the top: with topPitch 84, no fraction and 12 px rows, y =
        // 98 lies 3 rows down, on pitch 81. Only the dragged note is fitted to the scale; the
        // others take the same shift.
        const int under = juce::jlimit (0, 127, topPitch - (int) std::floor (topPitchFrac + (y - pianoroll_notes_detail::gridTop) / rowHF()));
        return snapPitchToScale (under) - r.pitch;
    }

    const int from = rowIndexOf (r.pitch);

    if (from < 0)
        return 0;

    // Rows grow downwards, so the subtraction is turned round to keep positive meaning up.
    return from - juce::jlimit (0, rowCount() - 1, foldRowAtY (y));
}

void PianoRollView::applyGroupMove (const DragRef& r, int dp, double s)
{
    const double end = std::max (contentBeats(), 0.25);
    double minStart = 1e9, maxEnd = -1e9;
    int minPitch = 127, maxPitch = 0;

    for (auto& x : dragRefs)
    {
        // Notes already over a clip edge give no bound for it, as in the arrow-key nudge, so they
        // do not hold the rest back.
        if (x.startRoll >= -1e-9)
            minStart = std::min (minStart, x.startRoll);

        if (x.startRoll + x.length <= end + 1e-9)
            maxEnd = std::max (maxEnd, x.startRoll + x.length);

        minPitch = std::min (minPitch, x.pitch);
        maxPitch = std::max (maxPitch, x.pitch);
    }

    // A single time shift is applied to the whole group, which keeps the notes' spacing.
    const double dt = clampTimeDelta (s - r.startRoll, minStart, maxEnd);
    dp = clampPitchDelta (dp, minPitch, maxPitch);
    auto* um = &edit.getUndoManager();

    for (auto& x : dragRefs)
    {
        // The start is built from the captured one, not from the note's present position, so
        // repeated drag events do not add up.
        x.note->setStartAndLength (te::BeatPosition::fromBeats (rollToSeq (x.startRoll + dt)),
                                   te::BeatDuration::fromBeats (x.length), um);
        int pitch = x.pitch;

        if (! rowsMode())
        {
            pitch = juce::jlimit (0, 127, x.pitch + dp);
        }
        else if (const int i = rowIndexOf (x.pitch); i >= 0)
        {
            pitch = rowPitch (juce::jlimit (0, rowCount() - 1, i - dp));
        }

        if (pitch != x.note->getNoteNumber())
            x.note->setNoteNumber (pitch, um);
    }
}

void PianoRollView::applyGroupResize (const DragRef& r, double n)
{
    auto* um = &edit.getUndoManager();

    // The change in the dragged note's length is added to each note: when it grows from 1 to 1.5
    // beats, a 2-beat note becomes 2.5. Each note stops at its own minimum length.
    for (auto& x : dragRefs)
        x.note->setStartAndLength (te::BeatPosition::fromBeats (rollToSeq (x.startRoll)),
                                   te::BeatDuration::fromBeats (std::max (pianoroll_notes_detail::minLen (x, gridBeats),
                                                                          n - r.length + x.length)),
                                   um);
}

void PianoRollView::applyGroupTrimLeft (const DragRef& r, double s)
{
    using namespace pianoroll_notes_detail;
    // The latest start that still leaves the note its minimum length before its fixed end.
    auto maxStart = [this] (const DragRef& x) { return std::max (x.startRoll + x.length - minLen (x, gridBeats), 0.0); };
    // The dragged note's own limits set the shift; the other notes then limit that shift for
    // themselves.
    const double delta = juce::jlimit (0.0, maxStart (r), s) - r.startRoll;
    auto* um = &edit.getUndoManager();

    for (auto& x : dragRefs)
    {
        const double start = x.startRoll + delta < 0.0 ? 0.0 : std::min (x.startRoll + delta, maxStart (x));
        // The length is measured from the captured end, so the end stays put: a note from 1 to 3
        // trimmed by 0.5 starts at 1.5 and is 1.5 beats long.
        x.note->setStartAndLength (te::BeatPosition::fromBeats (rollToSeq (start)),
                                   te::BeatDuration::fromBeats (std::max (x.startRoll + x.length - start, minNoteBeats)), um);
    }
}

//==============================================================================
te::MidiNote* PianoRollView::addNoteAt (int pitch, double beat, bool free)
{
    // Rounds down, not to the nearest line, so the note fills the grid cell that was clicked: 1.2
    // on a 0.25 grid starts at 1.0. The 1e-6 keeps a beat just short of a line from falling into
    // the cell before.
    const double start = free ? std::max (beat, 0.0) : std::max (gridBeats * std::floor (beat / gridBeats + 1e-6), 0.0);
    // Drum rows take one grid step; elsewhere the length left by the last resize or trim is used
    // again.
    const double fallback = ! drumRows.empty() ? gridBeats : (lastNoteLength > 0.0 ? lastNoteLength : gridBeats);
    // The note is cut at the clip's end but not below a grid step: one starting at 3.5 in a 4-beat
    // clip with a 1-beat default gets 0.5.
    const double length = std::max (gridBeats, std::min (std::max (contentBeats(), 0.25) - start, fallback));

    openEditStep ("add note");
    auto* n = clip.getSequence().addNote (snapPitchToScale (pitch), te::BeatPosition::fromBeats (rollToSeq (start)),
                                          te::BeatDuration::fromBeats (length), 100, 0, &edit.getUndoManager());
    selectOnly (n);
    dragNote = n;
    resizingEnd = trimmingStart = false;
    dragGrabOffset = 0.0;
    noteGestureOpen = true;
    // Captured before overlaps are resolved, because resolveOverlaps also removes the refs of
    // notes that pass deletes.
    captureDragRefs();
    resolveOverlaps (selection);
    return n;
}

void PianoRollView::deleteNote (te::MidiNote* n)
{
    if (n == nullptr)
        return;

    openEditStep ("delete note");
    // The pointer leaves the selection before the note leaves the sequence, so the selection does
    // not keep a dead note.
    selection.removeFirstMatchingValue (n);
    clip.getSequence().removeNote (*n, &edit.getUndoManager());
    dragNote = nullptr;
    hoverNote = nullptr;
    repaint();
}

void PianoRollView::endNoteGesture()
{
    if (! noteGestureOpen)
        return;

    pruneSelection();

    if (dragNote != nullptr && ! clip.getSequence().getNotes().contains (dragNote))
        dragNote = nullptr;

    // Only a resize or a trim sets the length for new notes; moving a long note does not change
    // it.
    if ((resizingEnd || trimmingStart) && dragNote != nullptr)
        lastNoteLength = dragNote->getLengthBeats().inBeats();

    noteGestureOpen = false;
    // Overlaps are resolved at the end of a drag, so notes that were only passed over stay intact.
    resolveOverlaps (selection);
}

// Checks the pointers a drag is about to use and returns false when the velocity note or the
// controller event has gone. It then sets gestureLost, which stops the remaining drag from turning
// into a marquee. Lost dragRefs do not count, since mouseDrag checks the dragged note itself.
bool PianoRollView::gesturePointersLive()
{
    const auto& notes = clip.getSequence().getNotes();
    dragRefs.removeIf ([&notes] (const DragRef& r) { return ! notes.contains (r.note); });
    bool lost = false;

    if (velocityNote != nullptr && ! notes.contains (velocityNote))
    {
        velocityNote = nullptr;
        lost = true;
    }

    if (dragCcEvent != nullptr && ! clip.getSequence().getControllerEvents().contains (dragCcEvent))
    {
        dragCcEvent = nullptr;
        lost = true;
    }

    if (lost)
        gestureLost = true;

    return ! lost;
}

// Comes last in mouseUp, because endNoteGesture and resolveCcOverlaps still read dragNote, the
// edge flags and dragCcEvent.
void PianoRollView::resetGestureState()
{
    dragNote = nullptr;
    velocityNote = nullptr;
    dragCcEvent = nullptr;
    keyAudition = marqueeActive = rulerScrub = velocitySweep = laneResizing = seekOnRelease = noteRulerDrag = false;
    resizingEnd = trimmingStart = velocityGroup = gestureLost = false;
    loopGesture = 0;
    dragRefs.clearQuick();
    pressPoint = dragPoint = { -1.0f, -1.0f };
}

//==============================================================================
void PianoRollView::mouseDown (const juce::MouseEvent& e)
{
    using namespace pianoroll_notes_detail;

    if (isShowing())
        grabKeyboardFocus();

    pruneSelection();
    gestureLost = false;

    const auto p = e.position;
    const int W = getWidth(), H = getHeight(), D = H - laneH();
    const float stripRight = (float) (keyW + std::max (1, W - keyW));

    // The lane label is tested before the divider, whose 3 px band overlaps its top, so a press
    // there opens the menu.
    if (p.x < 63.0f && p.y >= D + 2 && p.y < D + 22)
        return showLaneMenu();

    // The divider comes before the key column and the lane, since its band reaches into both.
    if (std::abs (p.y - (float) D) <= 3.0f)
    {
        laneResizing = true;
        laneResizeStartY = p.y;
        laneResizeStartHeight = laneH();
        return;
    }

    if (p.x >= keyW && p.x < stripRight && p.y >= 48.0f && p.y < (float) gridTop)
        return beginLoopGesture (e);

    if (p.x >= keyW && p.y >= 30.0f && p.y < 48.0f)
        return beginRulerScrub (p);

    if (p.x < 18.0f && p.y >= gridTop && p.y < D)
    {
        if (! rowsMode())
            beginNoteRulerDrag (p);

        return;
    }

    if (p.x >= 18.0f && p.x < keyW && p.y >= gridTop && p.y < D + 2)
    {
        if (const int pitch = keyColumnPitchAtY (p.y); pitch >= 0)
        {
            keyAudition = true;
            audition (pitch, 100);
        }

        return;
    }

    if (p.x >= keyW && p.x < stripRight && p.y >= D + 2 && p.y < H)
        return lanePress (e);

    if (! gridArea().toFloat().contains (p))
        return;

    bool right = false, left = false;

    if (auto* n = noteAt (p, &right, &left))
    {
        if (e.mods.isPopupMenu())
            return deleteNote (n);

        // Shift only toggles the note in the selection and starts no drag.
        if (e.mods.isShiftDown())
        {
            if (selection.contains (n))
                selection.removeFirstMatchingValue (n);
            else
                selection.add (n);

            repaint();
            return;
        }

        // Pressing a note that is already selected keeps the whole selection, so a group can be
        // dragged by one of its notes.
        if (! selection.contains (n))
            selectOnly (n);

        const bool edge = right || left;
        auto* anchor = n;

        // The originals stay where they are, and the copies become the selection that is dragged.
        // On an edge, Alt is ignored and the press resizes.
        if (e.mods.isAltDown() && ! edge)
        {
            openEditStep ("copy notes");
            juce::Array<te::MidiNote*> copies;
            auto* um = &edit.getUndoManager();

            for (auto* s : selection)
            {
                auto* copy = clip.getSequence().addNote (s->getNoteNumber(), s->getStartBeat(), s->getLengthBeats(),
                                                         s->getVelocity(), s->getColour(), um);
                if (copy == nullptr)
                    continue;

                copies.add (copy);

                // The drag must follow the copy of the pressed note, because mouseDrag gives up
                // when dragNote is not in the selection.
                if (s == n)
                    anchor = copy;
            }

            selection = copies;
        }
        else
        {
            openEditStep (edge ? "resize notes" : "move notes");
        }

        dragNote = anchor;
        resizingEnd = right;
        trimmingStart = left;
        noteGestureOpen = true;
        captureDragRefs();
        // Remembers where inside the note it was grabbed, so it does not jump to the pointer:
        // grabbed at 2.3 in a note starting at 2, the offset is 0.3, and the pointer at 3.4 means
        // a start of 3.1 before snapping.
        dragGrabOffset = xToBeat (p.x) - noteStartRoll (*anchor);

        if (! edge)
            audition (anchor->getNoteNumber(), anchor->getVelocity());

        return;
    }

    marqueeActive = false;
    // The second press of a double click leaves the playhead where the first one put it.
    seekOnRelease = ! e.mods.isShiftDown() && e.getNumberOfClicks() < 2;
    pressPoint = dragPoint = p;
    selectionAtPress.clearQuick();

    if (e.mods.isShiftDown())
    {
        // A Shift marquee adds to this selection; without Shift it starts from an empty one.
        selectionAtPress = selection;
        return;
    }

    if (! selection.isEmpty())
    {
        selection.clearQuick();
        repaint();
    }
}

void PianoRollView::mouseDrag (const juce::MouseEvent& e)
{
    using namespace pianoroll_notes_detail;
    const auto p = e.position;

    if (laneResizing)
        return laneResizeDrag (p.y);

    if (loopGesture != 0)
        return loopDrag (e);

    if (rulerScrub)
    {
        // As in the loop strip, up to 3 px is still a click, and mouseUp then seeks to the pressed
        // beat.
        if (scrubMoved || e.getDistanceFromDragStart() > 3)
        {
            scrubMoved = true;
            applyRulerScrub (p.x, p.y);
        }

        return;
    }

    if (noteRulerDrag)
        return applyNoteRulerDrag (p);

    if (keyAudition)
    {
        if (const int pitch = keyColumnPitchAtY (p.y); pitch >= 0)
            audition (pitch, 100);

        return;
    }

    if (velocitySweep)
    {
        // The -1 asks for the nearest start whatever the bar heights, so a sweep sets notes by
        // horizontal position alone. With no note near, setVelFromY does nothing.
        setVelFromY (nearestNoteByStart (p.x, -1.0f), p.y);
        repaint();
        return;
    }

    if (! gesturePointersLive())
    {
        repaint();
        return;
    }

    if (velocityNote != nullptr || dragCcEvent != nullptr)
    {
        laneDrag (e);
    }
    else if (dragNote != nullptr)
    {
        pruneSelection();
        const DragRef* r = nullptr;

        for (auto& x : dragRefs)
            if (x.note == dragNote)
                r = &x;

        // The dragged note has to be both selected and captured. Otherwise the gesture ends here,
        // and gestureLost keeps the rest of the drag from drawing a marquee.
        if (dragRefs.isEmpty() || ! selection.contains (dragNote) || r == nullptr)
        {
            dragNote = nullptr;
            gestureLost = true;
        }
        else
        {
            const auto anchor = *r;
            const bool free = e.mods.isCommandDown();

            if (resizingEnd)
            {
                // The length is snapped, not the end: a note starting at 0.1 with the pointer at
                // 1.0 on a 0.25 grid gets length 1.0 and ends at 1.1.
                const double length = snapBeat (xToBeat (p.x) - anchor.startRoll, free);
                applyGroupResize (anchor, std::max (minLen (anchor, gridBeats), std::max (length, 0.0)));
            }
            else if (trimmingStart)
            {
                applyGroupTrimLeft (anchor, std::max (snapBeat (xToBeat (p.x), free), 0.0));
            }
            else
            {
                const double start = snapBeat (xToBeat (p.x) - dragGrabOffset, free);
                applyGroupMove (anchor, pitchDeltaFor (anchor, p.y), std::max (start, 0.0));
                audition (dragNote->getNoteNumber(), dragNote->getVelocity());
            }
        }
    }
    else if (! gestureLost)
    {
        if (! marqueeActive && e.getDistanceFromDragStart() < 5)
            return;

        // A press that starts no grid gesture, such as a Shift-click on a note, leaves pressPoint
        // at the -1, -1 of the last reset, so no marquee begins.
        if (! gridArea().toFloat().contains (pressPoint))
            return;

        marqueeActive = true;
        dragPoint = p;
        // Rebuilt from the selection at the press for each drag event, so notes drop out again
        // when the box shrinks.
        selection = selectionAtPress;
        const auto box = juce::Rectangle<float> (pressPoint, dragPoint);
        const float h = (float) rowHF();
        // The notes already chosen, by address: a large selection is not searched note by note.
        liveNotes.clear();
        liveNotes.max_load_factor (1.0f);
        liveNotes.insert (selection.begin(), selection.end());

        for (auto* n : clip.getSequence().getNotes())
        {
            if (! pitchVisible (n->getNoteNumber()))
                continue;

            const float x0 = beatToX (noteStartRoll (*n)), x1 = beatToX (noteEndRoll (*n));

            // A bar counts as at least 3 px wide, so very short notes can be caught. The insert
            // fails for a note already chosen, which prevents duplicates.
            if (box.intersects (juce::Rectangle<float> (x0, pitchTopY (n->getNoteNumber()), std::max (x1 - x0, 3.0f), h))
                && liveNotes.insert (n).second)
                selection.add (n);
        }
    }

    repaint();
}

void PianoRollView::mouseUp (const juce::MouseEvent&)
{
    if (loopGesture != 0 && ! loopGestureMoved)
        loopClick();

    if (rulerScrub && ! scrubMoved)
        seekToBeat (scrubStartBeat);

    // A press on empty grid seeks only if it became neither a marquee nor a note drag.
    if (seekOnRelease && ! marqueeActive && dragNote == nullptr)
        seekToBeat (xToBeat (pressPoint.x));

    seekOnRelease = false;
    // Clears a controller event that has gone before it is passed on, and must precede the reset
    // that empties the pointers.
    gesturePointersLive();
    endNoteGesture();
    resolveCcOverlaps (dragCcEvent);
    resetGestureState();

    if (auditionPitch >= 0)
        endAudition();

    // Fold rows are rebuilt after the release, so this handler does not shift them during a drag.
    // If no row is left, folding is switched off along with its chip.
    if (foldOn)
    {
        rebuildFoldRows();

        if (foldRows.empty())
        {
            foldOn = false;
            foldChip.on = false;
            foldChip.repaint();
        }
    }

    repaint();
}

void PianoRollView::mouseDoubleClick (const juce::MouseEvent& e)
{
    using namespace pianoroll_notes_detail;
    const auto p = e.position;
    const int D = getHeight() - laneH();

    if (p.x < 18.0f && p.y >= gridTop && p.y < D + 2)
        return fitRowsToNotes();

    if (p.x >= keyW && p.y >= 30.0f && p.y < 48.0f)
    {
        hZoom = 1.0;
        scrollBeats = 0.0;
        rulerScrub = false;
        refreshHoverUnderPointer();
        repaint();
        return;
    }

    if (! gridArea().toFloat().contains (p))
        return;

    if (auto* n = noteAt (p))
        return deleteNote (n);

    int pitch = 0;

    if (rowsMode())
    {
        const int row = foldRowAtY (p.y);

        // A double click outside the rows adds nothing.
        if (row < 0 || row >= rowCount())
            return;

        pitch = rowPitch (row);
    }
    else
    {
        pitch = juce::jlimit (0, 127, topPitch - (int) std::floor (topPitchFrac + (p.y - gridTop) / rowHF()));
    }

    seekOnRelease = false;

    if (auto* n = addNoteAt (pitch, xToBeat (p.x), e.mods.isCommandDown()))
        audition (n->getNoteNumber(), 100);

    repaint();
}

//==============================================================================
void PianoRollView::mouseMove (const juce::MouseEvent& e)
{
    refreshHoverAt (e.position);
}

void PianoRollView::mouseExit (const juce::MouseEvent&)
{
    clearHover();
}

void PianoRollView::refreshHoverAt (juce::Point<float> p)
{
    using namespace pianoroll_notes_detail;
    const int W = getWidth(), D = getHeight() - laneH();
    const int gridH = gridArea().getHeight();
    const bool nearDivider = std::abs (p.y - (float) D) <= 3.0f;
    bool right = false, left = false;
    auto* note = gridArea().toFloat().contains (p) ? noteAt (p, &right, &left) : nullptr;

    // Old and new bars are both repainted, and only on a change, so plain pointer movement costs
    // little drawing. The other hover states work the same way.
    if (note != hoverNote)
    {
        repaintNoteBar (hoverNote);
        hoverNote = note;
        repaintNoteBar (hoverNote);
    }

    const int pitch = p.x >= 18.0f && p.x < keyW && ! nearDivider ? keyColumnPitchAtY (p.y) : -1;

    if (pitch != hoverPitch)
    {
        hoverPitch = pitch;
        repaint (0, gridTop, keyW, gridH);
    }

    const bool inStrip = p.x >= keyW && p.x < keyW + std::max (1, W - keyW) && p.y >= 48.0f && p.y < gridTop;
    int edge = 0;

    if (inStrip && edit.getTransport().getLoopRange().getLength().inSeconds() > 0.001 && ! isSlotClip())
    {
        const auto [s, en] = loopBraceRollBeats();

        // The same 8 px reach as in beginLoopGesture, so the resize cursor appears where a press
        // would stretch the loop.
        if (std::abs (p.x - beatToX (s)) <= 8.0f)
            edge = 1;
        else if (std::abs (p.x - beatToX (en)) <= 8.0f)
            edge = 2;
    }

    if (edge != loopEdgeHover)
    {
        loopEdgeHover = edge;
        repaint (keyW, 47, std::max (1, W - keyW), 16);
    }

    const bool inNoteRuler = p.x < 18.0f && p.y >= gridTop && p.y < D && ! rowsMode();

    if (inNoteRuler != noteRulerHover)
    {
        noteRulerHover = inNoteRuler;
        repaint (0, gridTop, 18, gridH);
    }

    const bool inRuler = p.x >= keyW && p.y >= 30.0f && p.y < 48.0f;

    // The rulers show the magnifier, except close to the divider, where a press resizes the lane.
    if ((inRuler || inNoteRuler) && ! nearDivider)
        return setMouseCursor (wheelzoom::magnifierCursor());

    auto cursor = juce::MouseCursor::NormalCursor;

    // Tested first, as in mouseDown, so the label's top rows show the hand rather than the
    // divider's cursor.
    if (p.x < 63.0f && p.y >= D + 2 && p.y < D + 22)
        cursor = juce::MouseCursor::PointingHandCursor;
    else if (inStrip)
        cursor = edge != 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor;
    else if (nearDivider)
        cursor = juce::MouseCursor::UpDownResizeCursor;
    else if (hoverPitch >= 0)
        cursor = juce::MouseCursor::PointingHandCursor;
    else if (p.x >= keyW && p.y >= D + 2)
        cursor = juce::MouseCursor::UpDownResizeCursor;
    else if (note != nullptr)
        cursor = right || left ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::DraggingHandCursor;

    setMouseCursor (cursor);
}

// Zooming and edits move the content under a resting pointer without a mouse event, so the hover
// is worked out again from the pointer's screen position.
void PianoRollView::refreshHoverUnderPointer()
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();

    if (isMouseOverOrDragging())
        refreshHoverAt (getLocalPoint (nullptr, source.getScreenPosition()));
}

void PianoRollView::clearHover()
{
    if (hoverNote != nullptr)
    {
        // The bar is repainted before the pointer is cleared, as its place comes from the note.
        repaintNoteBar (hoverNote);
        hoverNote = nullptr;
    }

    if (hoverPitch >= 0)
    {
        hoverPitch = -1;
        repaint (0, 62, 64, gridArea().getHeight());
    }

    if (noteRulerHover)
    {
        noteRulerHover = false;
        repaint (0, 62, 18, gridArea().getHeight());
    }

    if (loopEdgeHover != 0)
    {
        loopEdgeHover = 0;
        repaint (64, 47, std::max (1, getWidth() - 64), 16);
    }
}
