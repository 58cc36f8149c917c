// Musical time on the arrangement: the painted grid step, the time zebra and the grid lines
// over the lanes, the ruler with its bar labels and marker flags, the marker and loop strip
// with the loop brace, the bottom clock ruler, and the texts of bar positions, loop lengths
// and clock times.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/ArrangePaintKeep.h"
#include "daw/timeline/TimeSteps.h"

#include "daw/look/PelPalette.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace arrange_view_ruler_detail
{
    const juce::Colour loopTeal { 0xff53dac2 }, playheadOrange { 0xffe8913a };

    /** A bar position: whole bars k from 0 (or from the grid origin), beats q into it, and
        the bar's numerator n. */
    struct BarPos
    {
        // k can be negative, as barPosOf floors it for times before the grid origin.
        double k = 0.0, q = 0.0;
        int n = 4;
    };

    // With a grid origin, bars are counted from there in the numerator that holds at t; otherwise
    // the tempo sequence gives its own bars and beats. With the origin at beat 2 and t at beat 11
    // in 4/4, d is 9, so k = 2 and q = 1.
    BarPos barPosOf (const ArrangeView& view, double t)
    {
        auto& tempo = view.edit.tempoSequence;
        t = std::max (t, 0.0);
        const auto at = te::TimePosition::fromSeconds (t);
        BarPos p;
        p.n = std::max (tempo.getTimeSigAt (at).getNumerator(), 1);

        if (view.layout.gridOriginS > 1e-9)
        {
            const double d = tempo.toBeats (at).inBeats()
                           - tempo.toBeats (te::TimePosition::fromSeconds (view.layout.gridOriginS)).inBeats();
            // The 1e-9 lifts a d of 7.9999999999 in 4/4 to k = 2 instead of 1; q then comes out
            // just below 0, hence the max.
            p.k = std::floor (d / p.n + 1e-9);
            p.q = std::max (d - p.k * p.n, 0.0);
            return p;
        }

        const auto bb = tempo.toBarsAndBeats (at);
        p.k = bb.bars;
        p.q = std::max (bb.beats.inBeats(), 0.0);
        p.n = std::max (bb.numerator, 1);
        return p;
    }

    /** The beat of the grid origin (0 without one). */
    double originBeatsOf (const ArrangeView& view)
    {
        return view.layout.gridOriginS > 1e-9
                   ? view.edit.tempoSequence.toBeats (te::TimePosition::fromSeconds (view.layout.gridOriginS)).inBeats()
                   : 0.0;
    }

    /** A number with at most two decimals, trailing zeros and point dropped. */
    juce::String shortNumber (double v)
    {
        auto text = juce::String (v, 2);

        // Only a text with a point may lose zeros, or 10 would shrink to 1.
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

        return text;
    }

    // One vertical clip edge with the rows it covers inside the lanes, where paintGridLines
    // interrupts its lines.
    struct ClipEnd
    {
        float x = 0.0f;
        int top = 0, height = 0;
    };

    // Each row holds label step, middle tick and small tick in seconds. Rows must ascend, as
    // clockLabelStep takes the first that fits. The first two values must be whole multiples of
    // the third, as paintBottomRuler counts both in small ticks.
    constexpr double clockSteps[][3] = {
        { 0.001, 0.0005, 0.0001 }, { 0.002, 0.001, 0.0002 }, { 0.005, 0.001, 0.0005 }, { 0.01, 0.005, 0.001 },
        { 0.02, 0.01, 0.002 },     { 0.05, 0.01, 0.005 },    { 0.1, 0.05, 0.01 },      { 0.2, 0.1, 0.02 },
        { 0.5, 0.1, 0.05 },        { 1.0, 0.5, 0.1 },        { 2.0, 1.0, 0.2 },        { 5.0, 1.0, 0.5 },
        { 10.0, 5.0, 1.0 },        { 15.0, 5.0, 1.0 },       { 30.0, 10.0, 5.0 },      { 60.0, 30.0, 10.0 },
        { 120.0, 60.0, 15.0 },     { 300.0, 60.0, 30.0 },    { 600.0, 300.0, 60.0 },   { 1800.0, 600.0, 300.0 },
    };
}

//==============================================================================
juce::Font ArrangeView::rulerFont (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

// Turns beats from the grid origin into seconds. Beats before time 0 all come back as 0, so the
// loops over lines and labels skip them.
double ArrangeView::timeOfGridBeat (double beat) const
{
    const double origin = arrange_view_ruler_detail::originBeatsOf (*this);
    return std::max (edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beat + origin)).inSeconds(), 0.0);
}

// Coarsens a fixed grid until its lines stand at least 4 px apart; any other grid keeps the step
// from gridBeats.
double ArrangeView::drawnGridBeats (double length) const
{
    double g = gridBeats (length);

    if (! gridFixed || getWidth() < 10)
        return g;

    const double w = std::max (0, getWidth() - 8);
    const double visibleBeats = beatsFromOrigin (viewStart + length / std::max (zoom, 0.0001)) - beatsFromOrigin (viewStart);
    const double p = w / std::max (visibleBeats, 1e-6);
    const double bar = barBeats();

    // Doubling halts at exactly one bar on the way up, so that coarser lines still fall on bar
    // starts: in 3/4 a step of 2 goes to 3, not 4, and then to 6.
    for (int i = 0; i < 48 && p * g < 4.0; ++i)
        g = (2.0 * g > bar + 1e-9 && g < bar - 1e-9) ? bar : 2.0 * g;

    return g;
}

// Gives the beats, from the grid origin, under the part of the lanes being repainted, so that
// painters loop over little more than that. Two pixels on each side catch lines just outside.
// Equal ends mean nothing to paint, and callers test for that.
std::pair<double, double> ArrangeView::beatsToPaint (juce::Graphics& g, double length) const
{
    const auto lanes = laneArea();
    const auto clip = g.getClipBounds();
    const int left = std::max (lanes.getX(), clip.getX());
    const int right = std::min (lanes.getRight(), clip.getRight());

    if (! (left - 2 < right + 2))
        return { 0.0, 0.0 };

    const double b0 = beatsFromOrigin (xToTime (left - 2, length));
    const double b1 = std::max (b0, beatsFromOrigin (xToTime (right + 2, length)));
    return { b0, b1 };
}

// Tints every second band of four grid steps. Bands are numbered from the grid origin, not from
// the left edge, so scrolling doesn't swap tinted and plain ones: with a step of 1, beats 4 to 8
// and 12 to 16 are tinted.
void ArrangeView::paintTimeZebra (juce::Graphics& g, juce::Rectangle<int> area, double length)
{
    const auto [b0, b1] = beatsToPaint (g, length);

    // Bands no narrower than a pixel, however far out the painted beats lie.
    const double period = timesteps::bounded (4.0 * drawnGridBeats (length), b0, b1, timesteps::forPixels (area.getWidth()));

    if (period <= 0.0 || area.getHeight() <= 0 || b0 == b1)
        return;

    g.setColour (PelPalette::accent.withAlpha (0.055f));
    const float left = (float) area.getX(), right = (float) area.getRight();

    for (double d = std::floor (b0 / period); d * period <= b1 + period; d += 1.0)
    {
        // std::fmod keeps the sign of its first argument, so without the abs band -1 would give -1
        // and stay plain.
        if (std::fmod (std::abs (d), 2.0) != 1.0)
            continue;

        const float x0 = std::max (left, timeToXf (timeOfGridBeat (d * period), length));
        const float x1 = std::min (right, timeToXf (timeOfGridBeat ((d + 1.0) * period), length));

        if (x1 > x0)
            g.fillRect (juce::Rectangle<float> (x0, (float) area.getY(), x1 - x0, (float) area.getHeight()));
    }
}

void ArrangeView::paintGridLines (juce::Graphics& g, double length)
{
    using namespace arrange_view_ruler_detail;
    // Works in three passes: collect the lines in view, collect the clip edges close to one of
    // them, then draw each line with those edges cut out of the clip region.
    const auto lanes = laneArea();
    const auto [b0, b1] = beatsToPaint (g, length);
    const double step = timesteps::bounded (drawnGridBeats (length), b0, b1, timesteps::forPixels (lanes.getWidth()));

    if (step <= 0.0 || b0 == b1 || lanes.isEmpty())
        return;

    const double bar = barBeats();
    const double originBeats = originBeatsOf (*this);

    // The lines to draw, left to right, with their strength.
    std::vector<std::pair<float, float>> lines;

    // Starting on a multiple of step ties the lines to the grid origin wherever the repaint
    // begins.
    for (double b = std::floor (b0 / step) * step; b <= b1; b += step)
    {
        // timeOfGridBeat would pile beats before time 0 onto the pixel of time 0.
        if (b < -1e-9 - originBeats)
            continue;

        const float x = timeToXf (timeOfGridBeat (b), length);

        if (x < (float) lanes.getX() - 1.0f || x > (float) lanes.getRight() + 1.0f)
            continue;

        // b is a running sum and may miss a bar by a hair on either side, so r is tested near 0
        // and near bar. With a 4-beat bar and a step of 0.25, beat 8 gets 0.92, beat 9 gets 0.6
        // and beat 9.25 gets 0.3.
        const double r = b - std::floor (b / bar) * bar;
        float alpha = 0.3f;

        if (r > bar - step / 4.0 || r < step / 4.0)
            alpha = 0.92f;
        else if (std::abs (b - std::round (b)) < step / 4.0)
            alpha = 0.6f;

        lines.emplace_back (x, alpha);
    }

    std::vector<float> xs;
    for (const auto& line : lines)
        xs.push_back (line.first);
    std::sort (xs.begin(), xs.end());

    // The search narrows the sorted lines to those within 1 px of x; the real limit is the 0.75 px
    // tested inside.
    const auto nearLine = [&xs] (float x)
    {
        for (auto it = std::lower_bound (xs.begin(), xs.end(), x - 1.0f); it != xs.end() && *it <= x + 1.0f; ++it)
            if (std::abs (x - *it) <= 0.75f)
                return true;

        return false;
    };

    // Clip edges, so that no grid line runs over one: only those near a line are kept.
    std::vector<ClipEnd> ends;
    const auto widened = g.getClipBounds().expanded (2, 0);
    const auto addEnds = [&] (juce::Rectangle<int> r)
    {
        if (! r.intersects (widened) || ! r.intersects (lanes))
            return;

        const auto cut = r.getIntersection (lanes);

        // x comes from the whole box and the rows from its part in the lanes, so a box cut by the
        // lanes' border gets no false edge there.
        for (const int edge : { r.getX(), r.getRight() })
            if (nearLine ((float) edge))
                ends.push_back ({ (float) edge, cut.getY(), cut.getHeight() });
    };

    // Unless clips are dragged, a box is drawn where the lane's kept list has it.
    const bool moving = (pressMode == Mode::move && pressedBox != nullptr) || (noteMoveClip != nullptr && groupMove);

    forEachVisibleBox (g.getClipBounds(), [&] (ClipBox& box)
    {
        const auto* shown = paintKeep != nullptr && ! moving ? paintKeep->shownRect : nullptr;
        addEnds (shown != nullptr ? *shown : drawnClipRect (box, length));
    });

    for (const auto* boxes : { &midiBoxes, &stepBoxes })
        for (const auto& box : *boxes)
            addEnds (drawnNoteRect (box, midiClipRect (box, length)));

    std::sort (ends.begin(), ends.end(), [] (const ClipEnd& a, const ClipEnd& b) { return a.x < b.x; });

    auto colour = PelPalette::grid.interpolatedWith (PelPalette::accent, 0.32f);
    colour = colour.withBrightness (std::min (PelPalette::grid.getBrightness() + 0.06f, 1.0f));

    g.saveState();
    g.reduceClipRegion (lanes);

    for (const auto& [x, alpha] : lines)
    {
        // The edges within 0.75 px lie among those within 1 px, found by a search.
        const auto from = std::lower_bound (ends.begin(), ends.end(), x - 1.0f,
                                            [] (const ClipEnd& e, float v) { return e.x < v; });
        const auto to = std::upper_bound (from, ends.end(), x + 1.0f,
                                          [] (float v, const ClipEnd& e) { return v < e.x; });
        const bool near = std::any_of (from, to, [x = x] (const ClipEnd& end) { return std::abs (end.x - x) <= 0.75f; });

        if (near)
        {
            // A cut in the clip region is undone by restoring the state, so a line near an edge
            // gets a state of its own. For a line at 120.4 and an edge at 120, columns 119 to 121
            // are cut over the clip's rows, and the line can still show above and below.
            g.saveState();

            for (auto it = from; it != to; ++it)
                if (std::abs (it->x - x) <= 0.75f)
                    g.excludeClipRegion ({ (int) it->x - 1, it->top, 3, it->height });
        }

        g.setColour (colour.withAlpha (alpha));
        g.fillRect (juce::Rectangle<float> (x, (float) lanes.getY(), 1.0f, (float) lanes.getHeight()));

        if (near)
            g.restoreState();
    }

    g.restoreState();
}

//==============================================================================
void ArrangeView::paintRuler (juce::Graphics& g, double length)
{
    const auto lanes = laneArea();
    // The ruler takes 20 px from here, and the marker strip starts right below at 52 + sectionH().
    // markerLabelRects and paintMarkerFlags compute the same top themselves, so all of them must
    // change together.
    const int rulerY = 32 + sectionH();
    const int w = std::max (0, getWidth() - 8);
    g.setColour (PelPalette::panel);
    g.fillRect (4, rulerY, w, 20);

    const auto [b0, b1] = beatsToPaint (g, length);
    const double step = timesteps::bounded (drawnGridBeats (length), b0, b1, timesteps::forPixels (lanes.getWidth()));

    if (step <= 0.0 || b0 == b1)
        return;

    const double originBeats = arrange_view_ruler_detail::originBeatsOf (*this);
    const float left = (float) lanes.getX() - 2.0f, right = (float) lanes.getRight() + 2.0f;
    const auto font = rulerFont (9.0f);
    g.setFont (font);

    g.setColour (PelPalette::textDim);

    for (double b = std::floor (b0 / step) * step; b <= b1 + step; b += step)
    {
        if (b < -1e-9 - originBeats)
            continue;

        const float x = timeToXf (timeOfGridBeat (b), length);

        if (x >= left && x <= right)
            g.fillRect (juce::Rectangle<float> (x, (float) rulerY + 10.0f, 1.0f, 10.0f));
    }

    // Labels at least 64 px apart, never finer than a sixteenth.
    const double visibleBeats = beatsFromOrigin (viewStart + length / std::max (zoom, 0.0001)) - beatsFromOrigin (viewStart);
    // Doubles the tick step until labels have room: 800 px over 100 beats is 8 px a beat, so a
    // step of 1 grows through 2 and 4 to 8 beats, which is 64 px.
    double labelStep = step;

    for (int i = 0; i < 48 && w / std::max (visibleBeats, 1e-6) * labelStep < 64.0; ++i)
        labelStep *= 2.0;

    // rulerLabel rounds to quarter beats, so a finer step would print the same text more than
    // once.
    labelStep = timesteps::bounded (std::max (labelStep, 0.25), b0, b1, timesteps::forPixels (w / 64));

    if (labelStep <= 0.0)
        return;
    const auto markerRects = markerLabelRects (length);

    for (double b = std::floor (b0 / labelStep) * labelStep; b <= b1 + labelStep; b += labelStep)
    {
        if (b < -1e-9 - originBeats)
            continue;

        const double t = timeOfGridBeat (b);
        const float x = timeToXf (t, length);

        if (x < left || x > right)
            continue;

        // The full-height line stays even where its text gives way to a marker name.
        g.setColour (PelPalette::textFaint);
        g.fillRect (juce::Rectangle<float> (x, (float) rulerY, 1.0f, 20.0f));

        const auto label = rulerLabel (t, labelStep);
        const int lx = (int) std::lround (x) + 3;

        if (rulerLabelUnderMarker (lx, label, markerRects))
            continue;

        g.setColour (PelPalette::textDim);
        g.drawText (label, lx, rulerY, 52, 20, juce::Justification::centredLeft, true);
    }
}

// Gives the room each marker takes in the ruler, so that paintRuler can leave out labels there.
// Position and visibility test must match paintMarkerFlags. So must the width: 7 px of flag plus a
// name box of text width + 3, at most 67, makes text width + 10, at most 74.
juce::Array<juce::Rectangle<int>> ArrangeView::markerLabelRects (double length) const
{
    juce::Array<juce::Rectangle<int>> rects;
    auto* markers = edit.getMarkerTrack();

    if (markers == nullptr)
        return rects;

    const int rulerY = 32 + sectionH();
    const int right = laneArea().getRight() + 2;
    const auto font = rulerFont (9.0f);

    for (auto* marker : markers->getClips())
    {
        const int x = timeToX (marker->getPosition().getStart().inSeconds(), length);

        if (x >= 2 && x <= right)
            rects.add ({ x, rulerY, std::min ((int) std::ceil (font.getStringWidthFloat (marker->getName())) + 10, 74), 20 });
    }

    return rects;
}

// Compares only x, as labels and markers share one row. Touching is no overlap: a label at 100
// that is 20 px wide stays beside a marker at 120.
bool ArrangeView::rulerLabelUnderMarker (int x, const juce::String& label, const juce::Array<juce::Rectangle<int>>& rects)
{
    const int width = (int) std::ceil (rulerFont (9.0f).getStringWidthFloat (label));

    for (const auto& r : rects)
        if (x < r.getX() + r.getWidth() && r.getX() < x + width)
            return true;

    return false;
}

void ArrangeView::paintMarkerFlags (juce::Graphics& g, double length)
{
    using namespace arrange_view_ruler_detail;
    auto* markers = edit.getMarkerTrack();

    if (markers == nullptr)
        return;

    const int rulerY = 32 + sectionH();
    const int right = laneArea().getRight() + 2;
    const auto font = rulerFont (9.0f);
    g.setFont (font);

    for (auto* marker : markers->getClips())
    {
        const int x = timeToX (marker->getPosition().getStart().inSeconds(), length);

        if (x < 2 || x > right)
            continue;

        g.setColour (loopTeal);
        juce::Path flag;
        flag.addTriangle ((float) x, (float) rulerY, (float) x + 7.0f, (float) rulerY, (float) x, (float) rulerY + 7.0f);
        g.fillPath (flag);
        g.fillRect (x, rulerY, 1, 20);

        const auto name = marker->getName();
        // The box in panel colour hides ruler ticks behind the name, so the ruler has to be
        // painted before the flags.
        g.setColour (PelPalette::panel);
        g.fillRect (x + 7, rulerY + 3, std::min ((int) std::ceil (font.getStringWidthFloat (name)) + 3, 67), 14);
        g.setColour (loopTeal);
        g.drawText (name, x + 8, rulerY, 64, 20, juce::Justification::centredLeft, true);
    }
}

void ArrangeView::paintMarkerStrip (juce::Graphics& g, double length)
{
    using namespace arrange_view_ruler_detail;
    const int stripY = 52 + sectionH();
    const int w = std::max (0, getWidth() - 8);
    g.setColour (PelPalette::bg);
    g.fillRect (4, stripY, w, 14);
    g.setColour (PelPalette::border);
    g.fillRect (4, stripY + 13, w, 1);

    auto& transport = edit.getTransport();
    const auto loop = transport.getLoopRange();

    // 1 ms or less (as the stored ends give it) is no loop range.
    if (loop.getLength().inSeconds() <= 0.001 + 1e-9)
    {
        g.setColour (PelPalette::textFaint.withAlpha (0.5f));
        g.fillRect (5, stripY + 7, w - 2, 1);
        return;
    }

    const bool looping = transport.looping.get();
    const int x0 = timeToX (loop.getStart().inSeconds(), length);
    const int x1 = timeToX (loop.getEnd().inSeconds(), length);
    int bw = x1 - x0;

    // A loop squeezed under 4 px is drawn 3 px wide, so that it stays visible when zoomed far out.
    if (bw < 4)
        bw = 3;

    g.setColour (loopTeal.withAlpha (looping ? 0.85f : 0.28f));
    g.fillRoundedRectangle ((float) x0, (float) stripY + 2.0f, (float) bw, 10.0f, 1.5f);

    g.setColour (looping ? loopTeal : loopTeal.withAlpha (0.6f));
    juce::Path arrows;
    const float top = (float) stripY;
    arrows.addTriangle ((float) x0, top + 1.0f, (float) x0 + 8.0f, top + 7.0f, (float) x0, top + 13.0f);
    arrows.addTriangle ((float) x1, top + 1.0f, (float) x1 - 8.0f, top + 7.0f, (float) x1, top + 13.0f);
    g.fillPath (arrows);

    // During a loop gesture this label is left out, as paintLoopDragReadout shows the length once
    // loopDragged is set.
    if (looping && loopGesture == 0)
    {
        const auto font = rulerFont (9.0f, true);
        const auto text = loopBraceLabel (loop.getStart().inSeconds(), loop.getEnd().inSeconds());

        // The 28 px are 14 on each side, which clears the 8 px arrows: a text of 40 px needs a
        // brace of 68.
        if (bw >= (int) std::ceil (font.getStringWidthFloat (text)) + 28)
        {
            g.setFont (font);
            g.setColour (juce::Colour (0xe60a1412));
            g.drawText (text, x0 + 14, stripY + 2, std::max (x1 - x0 - 28, 0), 10, juce::Justification::centred, false);
        }
    }
}

void ArrangeView::paintLoopDragReadout (juce::Graphics& g, double length)
{
    using namespace arrange_view_ruler_detail;
    const auto loop = edit.getTransport().getLoopRange();

    if (loopGesture == 0 || ! loopDragged || loop.getLength().inSeconds() <= 0.001 + 1e-9)
        return;

    const auto font = rulerFont (9.5f, true);
    const auto text = loopDragReadout (loop.getStart().inSeconds(), loop.getEnd().inSeconds());
    const float textW = font.getStringWidthFloat (text);
    const int w = std::max (0, getWidth() - 8);
    // The box follows the loop start but is pushed left to end inside the view: with w = 800 and
    // 150 px of text, x is at most 640 and the box ends at 802. The max comes last, so in a narrow
    // view the left limit wins.
    const int x = std::max (6, std::min (timeToX (loop.getStart().inSeconds(), length), (int) (w - textW - 10.0f)));
    const juce::Rectangle<int> box (x, 68 + sectionH(), (int) std::ceil (textW) + 12, 16);

    g.setColour (PelPalette::lcd.darker (0.35f));
    g.fillRect (box);
    g.setColour (loopTeal.withAlpha (0.8f));
    g.drawRect (box, 1);
    g.setColour (PelPalette::lcdText);
    g.setFont (font);
    g.drawText (text, box, juce::Justification::centred, false);
}

void ArrangeView::paintBottomRuler (juce::Graphics& g, double length, int playheadPx)
{
    using namespace arrange_view_ruler_detail;
    const auto lanes = laneArea();
    const int rulerY = getHeight() - 26;
    const int w = std::max (0, getWidth() - 8);

    g.setColour (PelPalette::panel);
    g.fillRect (4, rulerY, w, 22);
    g.setColour (PelPalette::border);
    g.fillRect (4, rulerY, w, 1);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillRect (4, rulerY + 1, w, 1);

    const double visible = length / std::max (zoom, 0.0001);
    const double pps = w / std::max (visible, 1e-9);
    const double labelStep = clockLabelStep (pps);
    double middle = 600.0, tick = 300.0;

    // Comparing doubles exactly works because clockLabelStep returns a row's first value or 1800,
    // which is in the table too.
    for (const auto& row : clockSteps)
        if (row[0] == labelStep)
        {
            middle = row[1];
            tick = row[2];
        }

    const float left = (float) lanes.getX() - 2.0f, right = (float) lanes.getRight() - 2.0f;
    const auto clip = g.getClipBounds();
    g.setFont (rulerFont (9.0f));

    // Only the ticks inside what is being painted (and a label's width before it); past the
    // longest step of the table, the steps grow with the time shown.
    const double from = std::max (viewStart, xToTime (clip.getX() - 70, length));
    const double to = std::min (viewStart + visible, xToTime (clip.getRight() + 2, length));
    const double labelEveryS = timesteps::bounded (labelStep, from, to, timesteps::forPixels (w / 78));
    tick = timesteps::bounded (tick, from, to, timesteps::forPixels (w / 2));
    // Middle ticks are picked from the small ones, so they can't be closer together; where tick
    // has grown past middle, middleEvery becomes 1.
    middle = std::max (middle, tick);

    if (tick <= 0.0 || labelEveryS <= 0.0)
        return;

    // Counting in whole ticks avoids comparing fractions of seconds. With the row 10, 5, 1
    // unchanged, n = 20 gets a label, 25 a middle tick and 23 a short one. The minimum of 1 keeps
    // the % below from dividing by 0.
    const auto labelEvery = std::max ((juce::int64) std::llround (labelEveryS / tick), (juce::int64) 1);
    const auto middleEvery = std::max ((juce::int64) std::llround (middle / tick), (juce::int64) 1);

    // Multiplying n by tick, rather than adding up, gathers no rounding error. The 1e-6 keeps a
    // tick that lies right on from.
    for (auto n = (juce::int64) std::ceil (from / tick - 1e-6); (double) n * tick <= to; ++n)
    {
        const double t = (double) n * tick;
        const float x = timeToXf (t, length);

        if (x < left || x > right)
            continue;

        if (n % labelEvery == 0)
        {
            g.setColour (PelPalette::textDim);
            g.fillRect (juce::Rectangle<float> (x, (float) rulerY + 2.0f, 1.0f, 8.0f));
            g.drawText (clockLabel (t, labelStep), (int) std::lround (x) + 4, rulerY, 64, 22,
                        juce::Justification::centredLeft, true);
        }
        else if (n % middleEvery == 0)
        {
            g.setColour (PelPalette::textFaint);
            g.fillRect (juce::Rectangle<float> (x, (float) rulerY + 2.0f, 1.0f, 5.0f));
        }
        else
        {
            g.setColour (PelPalette::textFaint.withAlpha (0.55f));
            g.fillRect (juce::Rectangle<float> (x, (float) rulerY + 2.0f, 1.0f, 3.0f));
        }
    }

    if (playheadPx >= 4 && playheadPx <= 4 + w)
    {
        juce::Path mark;
        const float px = (float) playheadPx, top = (float) rulerY;
        mark.addTriangle (px - 4.0f, top + 1.0f, px + 4.0f, top + 1.0f, px, top + 7.0f);
        g.setColour (playheadOrange);
        g.fillPath (mark);
    }
}

//==============================================================================
double ArrangeView::clockLabelStep (double pixelsPerSecond)
{
    // Takes the first, and so finest, step that gives a label 78 px, enough for the 4 px gap and
    // 64 px of text in paintBottomRuler. At 10 px per second, 5 s makes 50 px and 10 s makes 100,
    // so the answer is 10.
    for (const auto& row : arrange_view_ruler_detail::clockSteps)
        if (pixelsPerSecond * row[0] >= 78.0)
            return row[0];

    return 1800.0;
}

// Writes minutes and seconds with as many decimals as labelStep calls for. The limits sit just
// under 1, 0.1 and 0.01, so that a step a hair too small still counts. There are no hours: 3600 s
// reads 60:00.
juce::String ArrangeView::clockLabel (double t, double labelStep)
{
    if (labelStep >= 0.999999999)
    {
        const auto s = (juce::int64) std::llround (t);
        return juce::String::formatted ("%d:%02d", (int) (s / 60), (int) (s % 60));
    }

    // Rounding once, to whole milliseconds, lets the carry reach the minutes: 59.9996 s becomes
    // 60000 ms and reads 1:00.000.
    const auto ms = (juce::int64) std::llround (1000.0 * t);
    const int minutes = (int) (ms / 60000);
    const int seconds = (int) (ms / 1000 - (ms / 60000) * 60);
    const int part = (int) (ms % 1000);

    if (labelStep >= 0.099999999)
        return juce::String::formatted ("%d:%02d.%d", minutes, seconds, part / 100);

    if (labelStep >= 0.009999999)
        return juce::String::formatted ("%d:%02d.%02d", minutes, seconds, part / 10);

    return juce::String::formatted ("%d:%02d.%03d", minutes, seconds, part);
}

juce::String ArrangeView::rulerLabel (double t, double) const
{
    // Rounds to the nearest sixteenth and leaves out trailing parts that are zero: with k = 2, q =
    // 0 reads 3, q = 1 reads 3.2, and q = 1.26 becomes 1.25 and reads 3.2.2.
    const auto p = arrange_view_ruler_detail::barPosOf (*this, t);
    double q = std::round (4.0 * p.q) / 4.0;
    auto bar = (juce::int64) p.k + 1;

    // Rounding can reach the next bar: in 4/4 a q of 3.95 becomes 4, which is the start of bar k +
    // 2 when counted from 1.
    if (q >= p.n - 1e-6)
    {
        bar = (juce::int64) p.k + 2;
        q = 0.0;
    }

    const int beat = (int) std::floor (q + 0.0001);
    const int sixteenth = juce::jlimit (0, 3, (int) std::lround (4.0 * (q - beat)));

    if (sixteenth == 0 && beat == 0)
        return juce::String (bar);

    if (sixteenth == 0)
        return juce::String (bar) + "." + juce::String (beat + 1);

    return juce::String (bar) + "." + juce::String (beat + 1) + "." + juce::String (sixteenth + 1);
}

// Unlike rulerLabel, this writes all three parts and cuts down to the sixteenth already reached:
// with k = 2, q = 1.7 reads 3.2.3 here and 3.2.4 there.
juce::String ArrangeView::barBeatSixteenth (double t) const
{
    const auto p = arrange_view_ruler_detail::barPosOf (*this, t);
    double q = p.q;
    auto bar = (juce::int64) p.k + 1;

    // A time that rounding left within 1e-6 beats of the bar's end counts as the next bar, so a
    // loop end on a bar line doesn't read as the sixteenth before it.
    if (q + 1e-6 >= p.n)
    {
        bar = (juce::int64) p.k + 2;
        q = 0.0;
    }

    const double whole = std::floor (q + 1e-6);
    const int sixteenth = std::min (std::max ((int) std::floor (4.0 * (q - whole) + 1e-6), 0), 3) + 1;
    return juce::String (bar) + "." + juce::String ((int) whole + 1) + "." + juce::String (sixteenth);
}

// Counts bars from 1 with the tolerance of barBeatSixteenth, so both name the same bar for a given
// time.
int ArrangeView::barAtTime (double t) const
{
    const auto p = arrange_view_ruler_detail::barPosOf (*this, t);
    return (int) p.k + (p.q + 1e-6 >= p.n ? 2 : 1);
}

// Counts whole bars from the loop's start, not from bar lines, so beats 1 to 9 in 4/4 are 2 bars.
// The rest follows in beats: 0 to 9.5 steps to 4 and 8, leaves 1.5 and reads 2 bars 1.5 beats.
juce::String ArrangeView::loopBraceLabel (double start, double end) const
{
    using namespace arrange_view_ruler_detail;
    auto& tempo = edit.tempoSequence;
    const double endBeat = tempo.toBeats (te::TimePosition::fromSeconds (end)).inBeats();
    double pos = tempo.toBeats (te::TimePosition::fromSeconds (start)).inBeats();
    int bars = 0;

    while (bars < 100000)
    {
        const auto at = tempo.toTime (te::BeatPosition::fromBeats (pos));
        // The numerator is read anew for each bar, so a time signature change inside the loop is
        // taken into account.
        const int n = std::max (tempo.getTimeSigAt (at).getNumerator(), 1);

        if (pos + n > endBeat + 1e-6)
            break;

        pos += n;
        ++bars;
    }

    // Rounded to the two decimals shortNumber shows, so a rest of 0.004 vanishes and the exact
    // test against 1.0 can pick the singular.
    const double rest = std::round (std::max (endBeat - pos, 0.0) * 100.0) / 100.0;
    juce::String text;

    if (bars != 0)
        text << bars << (bars == 1 ? " bar" : " bars");

    if (rest > 0.0)
        text << (bars != 0 ? " " : "") << shortNumber (rest) << (rest == 1.0 ? " beat" : " beats");

    return text.isEmpty() ? juce::String ("0 beats") : text;
}

// The end is the position just after the loop, so bars 1 and 2 in 4/4 run from 1.1.1 to 3.1.1,
// followed by their length of 2 bars.
juce::String ArrangeView::loopDragReadout (double start, double end) const
{
    return barBeatSixteenth (start) + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")) + barBeatSixteenth (end)
         + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + loopBraceLabel (start, end);
}
