// The piano roll's keys: select all, zoom, clear, delete, duplicate, transpose and nudge.
// Each editing key is one named undo step; a key the roll leaves goes on to the window.
#include "daw/noteeditors/PianoRollView.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"

namespace te = tracktion::engine;

// Turns a key press into a view change or an edit of the selected notes, and returns true when the
// key is used up, false to let it travel on. The selection is pruned first, because the branches
// dereference its notes. Delete, duplicate, transpose and nudge each open an undo step before
// touching the sequence. The last three then run resolveOverlaps with the edited notes preferred,
// and refresh the hover because notes have moved under a resting pointer.
bool PianoRollView::keyPressed (const juce::KeyPress& key)
{
    pruneSelection();

    const auto mods = key.getModifiers();
    const bool command = mods.isCommandDown(), alt = mods.isAltDown(), ctrl = mods.isCtrlDown();
    const int code = key.getKeyCode();
    const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter() != 0 ? key.getTextCharacter() : (juce::juce_wchar) code);
    const bool letter = code < 128 && juce::CharacterFunctions::isLetter ((juce::juce_wchar) code);
    // Letters come from the key code, so a modifier that alters the typed text does not hide a
    // shortcut. Other keys fall back to the typed character.
    const auto keyLetter = letter ? juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) : c;
    auto* um = &edit.getUndoManager();
    // An empty clip counts as a quarter beat long, which keeps the range positive.
    const double clipEnd = std::max (contentBeats(), 0.25);

    if (keyLetter == 'a' && command)
    {
        selectAllNotes();
        return true;
    }

    if ((keyLetter == 'x' || keyLetter == 'z') && ! command && ! ctrl && ! alt)
    {
        if (isBusy && isBusy())
            return false;

        if (keyLetter == 'x')
        {
            hZoom = 1.0;
            scrollBeats = 0.0;
            repaint();
        }
        else
        {
            zoomToNotes();
        }

        refreshHoverUnderPointer();
        return true;
    }

    if ((c == '+' || c == '=' || c == '-') && ! command)
    {
        // The factors are reciprocal, so a step in and a step out cancel unless a zoom limit cuts
        // one short.
        const double factor = c == '-' ? 1.0 / 1.3 : 1.3;

        if (alt)
        {
            if (rowsMode())
                return false;

            zoomVerticalAround (62.0f + gridArea().getHeight() / 2.0f, factor);
        }
        else
        {
            // The default centre is the middle of the area right of the 64 px key column: at width
            // 864 it is 64 + 400 = 464. The middle of the selection replaces it when that point is
            // in view.
            float x = 64.0f + std::max (0, getWidth() - 64) / 2.0f;

            if (! selection.isEmpty())
            {
                double lo = 1e9, hi = -1e9;

                for (auto* n : selection)
                {
                    lo = std::min (lo, noteStartRoll (*n));
                    hi = std::max (hi, noteEndRoll (*n));
                }

                if (const float mid = beatToX ((lo + hi) / 2.0); mid >= 64.0f && mid <= (float) getWidth())
                    x = mid;
            }

            zoomAround (x, factor);
        }

        refreshHoverUnderPointer();
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        if (selection.isEmpty())
            return false;

        selection.clearQuick();
        repaint();
        return true;
    }

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        // The key counts as used even with nothing selected, so it does not go on to the window.
        if (selection.isEmpty())
            return true;

        openEditStep ("delete notes");

        for (auto* n : selection)
            clip.getSequence().removeNote (*n, um);

        selection.clearQuick();
        dragNote = hoverNote = nullptr;
        repaint();
        refreshHoverUnderPointer();
        return true;
    }

    if (keyLetter == 'd' && command)
    {
        if (selection.isEmpty())
            return true;

        double lo = 1e9, hi = 0.0;

        for (auto* n : selection)
        {
            lo = std::min (lo, noteStartRoll (*n));
            hi = std::max (hi, noteEndRoll (*n));
        }

        // A drum pattern's hits end before its bar does: on drum rows the copy goes whole bars on,
        // so a bar's pattern lands on the next bar, not a grid step short of it.
        const double step = drumRows.empty() ? gridBeats : std::max (barBeats, gridBeats);
        // The span is rounded up to whole steps, one at least: notes from 0 to 3.5 with a step of
        // 1 are copied 4 beats on. The 1e-6 keeps a span a hair over 4 from becoming 5.
        const double offset = step * std::max (1.0, std::ceil ((hi - lo) / step - 1e-6));
        openEditStep ("duplicate notes");
        juce::Array<te::MidiNote*> copies;

        for (auto* n : selection)
        {
            const double start = noteStartRoll (*n) + offset;

            // A copy that would start at or past the clip's end is left out; one that starts
            // inside may still run over it.
            if (start >= clipEnd + 1e-6)
                continue;

            if (auto* copy = clip.getSequence().addNote (n->getNoteNumber(), te::BeatPosition::fromBeats (rollToSeq (start)),
                                                         n->getLengthBeats(), n->getVelocity(), n->getColour(), um))
                copies.add (copy);
        }

        if (! copies.isEmpty())
            selection = copies;

        resolveOverlaps (selection);
        repaint();
        refreshHoverUnderPointer();
        return true;
    }

    const bool up = code == juce::KeyPress::upKey, down = code == juce::KeyPress::downKey;

    if (up || down)
    {
        if (selection.isEmpty())
            return false;

        int lo = 127, hi = 0;

        for (auto* n : selection)
        {
            lo = std::min (lo, n->getNoteNumber());
            hi = std::max (hi, n->getNoteNumber());
        }

        const int step = mods.isShiftDown() && ! rowsMode() ? 12 : 1;
        // One limited delta serves the whole selection, so its intervals survive: with the top
        // note at 120, an octave up becomes 7 semitones.
        const int delta = clampPitchDelta (up ? step : -step, lo, hi);

        if (delta == 0)
            return true;

        openEditStep ("transpose notes");

        for (auto* n : selection)
        {
            int pitch = n->getNoteNumber();

            // Rows are counted from the top, so going up lowers the index. A note without a row
            // keeps its pitch.
            if (! rowsMode())
                pitch += delta;
            else if (const int i = rowIndexOf (pitch); i >= 0)
                pitch = rowPitch (juce::jlimit (0, rowCount() - 1, i - delta));

            n->setNoteNumber (pitch, um);
        }

        audition (selection.getFirst()->getNoteNumber(), 100);
        resolveOverlaps (selection);
        repaint();
        refreshHoverUnderPointer();
        return true;
    }

    const bool left = code == juce::KeyPress::leftKey, right = code == juce::KeyPress::rightKey;

    if (left || right)
    {
        if (selection.isEmpty())
            return false;

        double minStart = 1e9, maxEnd = -1e9;

        for (auto* n : selection)
        {
            // A note already hanging over a clip edge gives no bound for that edge, so it does not
            // block the others. If none gives one, the 1e9 seed stays and clampTimeDelta allows no
            // movement that way.
            if (noteStartRoll (*n) >= -1e-9)
                minStart = std::min (minStart, noteStartRoll (*n));

            if (noteEndRoll (*n) <= clipEnd + 1e-9)
                maxEnd = std::max (maxEnd, noteEndRoll (*n));
        }

        const double delta = clampTimeDelta (right ? gridBeats : -gridBeats, minStart, maxEnd);

        if (std::abs (delta) < 1e-9)
            return true;

        openEditStep ("nudge notes");

        for (auto* n : selection)
            n->setStartAndLength (n->getStartBeat() + te::BeatDuration::fromBeats (delta), n->getLengthBeats(), um);

        resolveOverlaps (selection);
        repaint();
        refreshHoverUnderPointer();
        return true;
    }

    return false;
}
