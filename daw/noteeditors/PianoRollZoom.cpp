// The piano roll's wheel and pinch handling, its two zooms around a point and the two fits.
#include "daw/noteeditors/PianoRollView.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"

namespace te = tracktion::engine;

namespace pianoroll_zoom_detail
{
    constexpr double hStep = 1.15, vStep = 1.12, smoothUnit = 0.0390625;

    /** The zoom factor of one wheel event, or 0 when it zooms nothing. */
    double wheelFactor (double step, float deltaY, bool isSmooth, bool isInertial)
    {
        // Inertial events arrive after the fingers have lifted; giving them no factor ends a zoom
        // with the gesture instead of letting it coast.
        if (deltaY == 0.0f || isInertial)
            return 0.0;

        // A notched wheel takes one fixed step whatever the size of deltaY, so a notch up and a
        // notch down cancel out within the zoom limits.
        if (! isSmooth)
            return deltaY > 0.0f ? step : 1.0 / step;

        // The exponent makes many small deltas multiply up to the same zoom as one large one. With
        // hStep, a deltaY of 0.078125 is two units and gives 1.15 squared, about 1.32; three units
        // would give 1.52 and are capped at 1.5.
        const double factor = juce::jlimit (2.0 / 3.0, 1.5, std::pow (step, deltaY / smoothUnit));
        return factor == 1.0 ? 0.0 : factor;
    }
}

double PianoRollView::maxHZoom() const
{
    // From 16 beats of content upwards the limit leaves a quarter beat in view: 32 beats allow a
    // zoom of 128. Shorter clips share the floor of 64.
    return std::max (std::max (contentBeats(), 0.25) * 4.0, 64.0);
}

void PianoRollView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    applyWheelBody (e.position, e.mods.isCommandDown(), e.mods.isAltDown(), e.mods.isShiftDown(), wheel.deltaX, wheel.deltaY,
                    wheel.isSmooth, wheel.isInertial);
    // The content may have moved beneath a pointer that stayed still, so the hover is worked out
    // again.
    refreshHoverUnderPointer();
}

void PianoRollView::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    zoomAround (e.position.x, scale);
    refreshHoverAt (e.position);
}

void PianoRollView::applyWheelBody (juce::Point<float> p, bool zoomModifier, bool alt, bool shift, float deltaX, float deltaY,
                                    bool isSmooth, bool isInertial)
{
    using namespace pianoroll_zoom_detail;
    const int gridH = gridArea().getHeight();

    auto horizontalZoom = [&]
    {
        if (const double f = wheelFactor (hStep, deltaY, isSmooth, isInertial); f > 0.0)
            zoomAround (p.x, f);
    };

    auto horizontalScroll = [&] (bool horizontalDominant)
    {
        const double delta = horizontalDominant ? deltaX : deltaY;
        // A delta of 1 scrolls by one visible width: 16 beats at zoom 4 show 4 beats, so a delta
        // of 0.5 moves the view 2 beats earlier.
        scrollBeats -= delta * std::max (contentBeats(), 0.25) / hZoom;
        clampView();
        repaint();
    };

    if (zoomModifier)
        return horizontalZoom();

    const bool vertical = std::abs (deltaX) <= std::abs (deltaY);

    if (p.y >= 30 && p.y < 62 && p.x >= 64 && vertical)
        return horizontalZoom();

    const bool onNoteRuler = p.x >= 0 && p.x < 18 && p.y >= 62 && p.y < 62 + gridH;

    if (! rowsMode() && (alt || (onNoteRuler && vertical)))
    {
        if (const double f = wheelFactor (vStep, deltaY, isSmooth, isInertial); f > 0.0)
            zoomVerticalAround (p.y, f);

        // Returns even when the factor was 0, so that an inertial tail doesn't turn into pitch
        // scrolling.
        return;
    }

    if (shift || ! vertical)
        return horizontalScroll (! vertical);

    if (rowsMode())
    {
        // With every row already in view there is nothing to scroll vertically, so the wheel moves
        // through time instead.
        if (rowCount() <= foldRowsVisible())
            return horizontalScroll (false);

        if (deltaY == 0.0f)
            return;

        double rows = deltaY * 6.0;
        int step = 0;

        if (isSmooth)
        {
            const bool sameWay = (wheelRowRemainder > 0.0 && deltaY > 0.0) || (wheelRowRemainder <= 0.0 && deltaY <= 0.0);
            // Carries the unused fraction of a row between smooth events, and drops it when the
            // direction turns. Two events of 0.1 give 0.6 rows, no step, then 1.2 rows, one step
            // with about 0.2 left over.
            rows += sameWay ? wheelRowRemainder : 0.0;
            step = (int) rows;
            wheelRowRemainder = rows - step;

            if (step == 0)
                return;
        }
        else
        {
            wheelRowRemainder = 0.0;
            step = (int) std::lround (rows);

            // A slow notch that rounds to 0 still moves one row.
            if (step == 0)
                step = deltaY > 0.0f ? 1 : -1;
        }

        rowScroll = juce::jlimit (0, std::max (rowCount() - foldRowsVisible(), 0), rowScroll - step);
        repaint();
        return;
    }

    if (isSmooth)
    {
        setTopPitchF (topPitch - topPitchFrac + deltaY * 10.0);
    }
    else
    {
        if (deltaY == 0.0f)
            return;

        int n = (int) std::lround (deltaY * 10.0);

        if (n == 0)
            n = deltaY > 0.0f ? 1 : -1;

        setTopPitchF (topPitch - topPitchFrac + n);
    }

    repaint();
}

void PianoRollView::zoomAround (float x, double factor)
{
    // Must be read before hZoom changes, as it is the beat that has to end up under x again.
    const double anchor = xToBeat (x);
    hZoom = juce::jlimit (1.0, maxHZoom(), hZoom * std::max (factor, 0.01));
    scrollBeats = anchor - (x - 64.0) / pixelsPerBeat();
    clampView();
    repaint();
}

void PianoRollView::zoomVerticalAround (float y, double factor)
{
    if (rowsMode())
        return;

    const double r0 = juce::jlimit (5.0, 72.0, 12.0 * vZoom);
    vZoom = juce::jlimit (5.0 / 12.0, 6.0, vZoom * std::max (factor, 0.01));
    const double r1 = juce::jlimit (5.0, 72.0, 12.0 * vZoom);
    // Keeps the pitch under y in place. At y 182, going from 12 to 24 pixel rows, the pointer was
    // 10 rows below the top and is now 5, so the top drops by 5.
    setTopPitchF (topPitch - topPitchFrac - (y - 62.0) / r0 + (y - 62.0) / r1);
    repaint();
}

namespace pianoroll_zoom_detail
{
    /** The selected notes, or the clip's notes that start inside the content. */
    juce::Array<te::MidiNote*> fitNotes (const PianoRollView& view)
    {
        if (! view.selection.isEmpty())
            return view.selection;

        juce::Array<te::MidiNote*> notes;
        const double content = std::max (view.contentBeats(), 0.25);

        for (auto* n : view.clip.getSequence().getNotes())
            if (const double s = view.noteStartRoll (*n); s >= 0.0 && s < content)
                notes.add (n);

        return notes;
    }
}

void PianoRollView::zoomToNotes()
{
    const auto notes = pianoroll_zoom_detail::fitNotes (*this);
    double lo = 1.0e300, hi = -1.0e300;

    for (auto* n : notes)
    {
        lo = std::min (lo, noteStartRoll (*n));
        hi = std::max (hi, noteEndRoll (*n));
    }

    if (notes.isEmpty() || hi <= lo)
    {
        hZoom = 1.0;
        scrollBeats = 0.0;
        refreshHoverUnderPointer();
        repaint();
        return;
    }

    const double content = std::max (contentBeats(), 0.25);
    hZoom = juce::jlimit (1.0, maxHZoom(), content / std::max ((hi - lo) * 1.1, 0.000001));
    // Centres the span. Notes from beat 4 to 8 in 16 beats show 4.4 beats, starting at 3.8.
    scrollBeats = (lo + hi) / 2.0 - content / hZoom / 2.0;
    clampView();
    fitRowsToNotes();
}

void PianoRollView::fitRowsToNotes()
{
    if (rowsMode())
        return;

    const auto notes = pianoroll_zoom_detail::fitNotes (*this);

    if (notes.isEmpty())
    {
        vZoom = 1.0;
        setTopPitchF (topPitch - topPitchFrac);
        repaint();
        return;
    }

    int lo = 127, hi = 0;

    for (auto* n : notes)
    {
        lo = std::min (lo, n->getNoteNumber());
        hi = std::max (hi, n->getNoteNumber());
    }

    const double gridH = gridArea().getHeight();
    // Two spare rows are added to the pitch range: pitches 60 to 71 in 336 pixels make 14 rows of
    // 24, a vZoom of 2.
    vZoom = juce::jlimit (5.0 / 12.0, 6.0, gridH / (hi - lo + 1 + 2) / 12.0);
    const double r = juce::jlimit (5.0, 72.0, 12.0 * vZoom);
    setTopPitchF ((lo + hi - 1) / 2.0 + gridH / 2.0 / r);
    refreshHoverUnderPointer();
    repaint();
}
