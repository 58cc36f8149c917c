// The piano roll's navigation gestures: the loop strip (draw, move or stretch the transport's
// loop in the clip's beats, a click switches looping), the ruler's zoom-scrub and click-seek,
// and the note ruler's row zoom.
#include "daw/noteeditors/PianoRollView.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

// Edits the transport's loop from the strip, scrubs the ruler and zooms the rows. The press stores
// an anchor, and each drag computes from it rather than from the previous drag, so rounding does
// not build up. loopGesture is 1 to draw, 2 to move, 3 or 4 to stretch the left or right edge, and
// 0 when idle. setLoopBeats turns the roll's beats into transport time and does nothing for a slot
// clip or while takeHold reports a hold.
void PianoRollView::beginLoopGesture (const juce::MouseEvent& e)
{
    loopGestureMoved = false;
    const float x = e.position.x;
    const double b = xToBeat (x);

    if (edit.getTransport().getLoopRange().getLength().inSeconds() > 0.001 && ! isSlotClip())
    {
        const auto [s, en] = loopBraceRollBeats();
        const float xs = beatToX (s), xe = beatToX (en);

        // Edges are tested before the body, so a very narrow loop is stretched, not moved. The
        // opposite edge becomes the anchor, which lets stretching share the drawing path and cross
        // over it.
        if (std::abs (x - xs) <= 8.0f)
        {
            loopGesture = 3;
            loopAnchorBeat = en;
        }
        else if (std::abs (x - xe) <= 8.0f)
        {
            loopGesture = 4;
            loopAnchorBeat = s;
        }
        else if (xs < x && x < xe)
        {
            loopGesture = 2;
            loopPressBeat = b;
            loopBraceStartAtPress = s;
            loopBraceEndAtPress = en;
        }
        else
        {
            loopGesture = 1;
            loopAnchorBeat = b;
        }

        return;
    }

    loopGesture = 1;
    loopAnchorBeat = b;
}

void PianoRollView::loopDrag (const juce::MouseEvent& e)
{
    // Up to 3 px still counts as a click, which mouseUp hands to loopClick. Once past that, coming
    // back to the start stays a drag.
    if (! loopGestureMoved && e.getDistanceFromDragStart() <= 3)
        return;

    loopGestureMoved = true;
    const bool snapped = ! (e.mods.isAltDown() || e.mods.isCommandDown());
    double b = xToBeat (e.position.x);

    if (snapped)
        b = std::max (gridBeats * std::round (b / gridBeats), 0.0);

    applyLoopDrag (b, snapped);
}

void PianoRollView::applyLoopDrag (double b, bool snapped)
{
    if (takeHold.holds (edit, true))
        return;

    auto& transport = edit.getTransport();

    if (loopGesture == 2)
    {
        // The start moves and snaps while the length is kept: a loop from 1 to 3, pressed at 2 and
        // dragged to 3 on a grid of 1, becomes 2 to 4.
        double start = std::max (loopBraceStartAtPress + (b - loopPressBeat), 0.0);

        if (snapped)
            start = std::max (gridBeats * std::round (start / gridBeats), 0.0);

        setLoopBeats (start, start + loopBraceEndAtPress - loopBraceStartAtPress);
    }
    else
    {
        if (! transport.looping.get())
            transport.looping = true;

        setLoopBeats (std::min (b, loopAnchorBeat), std::max (b, loopAnchorBeat));
    }

    repaint();
}

void PianoRollView::setLoopBeats (double a, double b)
{
    if (isSlotClip() || takeHold.holds (edit, true))
        return;

    double length = b - a;

    // A range with almost no length becomes one grid step.
    if (length < 0.001)
        length = gridBeats;

    const double c = rollBeatToClipBeat (a);
    const double B = clip.getStartBeat().inBeats();
    auto& tempo = edit.tempoSequence;
    // Each end is converted on its own, so tempo changes inside the loop are counted.
    const double from = std::max (tempo.toTime (te::BeatPosition::fromBeats (B + c)).inSeconds(), 0.0);
    const double to = std::max (tempo.toTime (te::BeatPosition::fromBeats (B + c + length)).inSeconds(), 0.0);
    edit.getTransport().setLoopRange ({ te::TimePosition::fromSeconds (from), te::TimePosition::fromSeconds (to) });
}

void PianoRollView::loopClick()
{
    if (isSlotClip() || takeHold.holds (edit, true))
        return;

    auto& transport = edit.getTransport();
    transport.looping = ! transport.looping.get();
    repaint (0, 47, getWidth(), 16);
}

//==============================================================================
void PianoRollView::beginRulerScrub (juce::Point<float> p)
{
    rulerScrub = true;
    scrubMoved = false;
    scrubStartBeat = xToBeat (p.x);
    scrubStartZoom = hZoom;
    scrubStartY = p.y;
}

void PianoRollView::applyRulerScrub (float x, float y)
{
    // Each pixel down multiplies the zoom by 1.025, so about 28 px doubles it.
    const double z = scrubStartZoom * std::pow (1.025, (double) (y - scrubStartY));
    hZoom = z < 1.0 ? 1.0 : std::min (z, std::max (4.0 * std::max (contentBeats(), 0.25), 64.0));
    // Scrolls so that the beat under the press follows the pointer, until clampView limits it.
    scrollBeats = scrubStartBeat - (x - 64.0f) / pixelsPerBeat();
    clampView();
    repaint();
}

void PianoRollView::beginNoteRulerDrag (juce::Point<float> p)
{
    noteRulerDrag = true;
    noteRulerStartX = p.x;
    noteRulerStartZoom = vZoom;
    // Keeps the pitch under the pointer with its fraction, so that applyNoteRulerDrag can bring
    // the same point back there after the row height changes.
    noteRulerAnchorPitch = topPitch - topPitchFrac - (p.y - 62.0f) / juce::jlimit (5.0, 72.0, 12.0 * vZoom);
    repaint (0, 62, 18, gridArea().getHeight());
}

void PianoRollView::applyNoteRulerDrag (juce::Point<float> p)
{
    if (rowsMode())
        return;

    // Every 60 px to the right doubles the row height, within 5 to 72 px at 12 px per unit of
    // zoom.
    vZoom = juce::jlimit (5.0 / 12.0, 6.0, noteRulerStartZoom * std::pow (2.0, (p.x - noteRulerStartX) / 60.0));
    setTopPitchF (noteRulerAnchorPitch + (p.y - 62.0f) / rowHF());
    repaint();
}
