// The arrangement's horizontal geometry: the snap grid (fixed or zoom-adaptive, with
// triplets), the visible span with its zoom history, and moving the playhead by grid steps
// or bars.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/ArrangeFit.h"

#include "engine/model/Edit.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace te = tracktion::engine;

namespace arrange_view_navigation_detail
{
    // Beyond 64 views the oldest is dropped, so zoomBack reaches only the most recent ones.
    constexpr size_t zoomHistoryLimit = 64;
    // These counts must match the tables in gridBeats (four bar steps plus five note steps) and
    // adaptiveMinPx (five spacings), since narrowGrid takes its upper index from them.
    constexpr int fixedSteps = 9, adaptiveLevels = 5;
    constexpr int drawableInset = 8;

    double lengthOf (const ArrangeView& view)    { return std::max (view.viewLen, 1.0); }

    /** The scroll range for a visible span: 0 .. the farthest the view may scroll to. */
    double clampScroll (const ArrangeView& view, double scroll, double visible)
    {
        const double l = lengthOf (view);
        // Taking the visible span into the maximum keeps the upper limit from going negative. For
        // a 10 s view length, no larger scroll extent and 5 s visible, the extent is 23 s and the
        // scroll may reach 18 s.
        const double extent = std::max ({ view.scrollExtent, 1.5 * l + 8.0, visible });
        return juce::jlimit (0.0, std::max (0.0, extent - visible), scroll);
    }

    void pushState (ArrangeView& view)
    {
        // The span is stored in seconds rather than as a zoom factor, so zoomBack can show the
        // same stretch of time after the arrangement's length has changed.
        view.zoomHistory.emplace_back (view.visibleSeconds(), view.viewStart);

        if (view.zoomHistory.size() > zoomHistoryLimit)
            view.zoomHistory.erase (view.zoomHistory.begin());
    }

}

//==============================================================================
int ArrangeView::barBeats() const
{
    // The signature at time zero serves the whole grid, and the floor of 1 keeps it usable as a
    // divisor.
    return std::max (edit.tempoSequence.getTimeSigAt (te::TimePosition()).getNumerator(), 1);
}

int ArrangeView::beatNote() const
{
    return std::max (edit.tempoSequence.getTimeSigAt (te::TimePosition()).getDenominator(), 1);
}

double ArrangeView::beatsFromOrigin (double seconds) const
{
    const double beats = edit.tempoSequence.toBeats (te::TimePosition::fromSeconds (seconds)).inBeats();
    // A grid origin at or near zero counts as none. At a steady 120 BPM an origin of 2 s is beat
    // 4, so 3 s (beat 6) gives 2.
    const double origin = layout.gridOriginS > 1e-9
                              ? edit.tempoSequence.toBeats (te::TimePosition::fromSeconds (layout.gridOriginS)).inBeats()
                              : 0.0;
    return beats - origin;
}

double ArrangeView::adaptiveMinPx() const
{
    // A higher level allows lines closer together, hence a finer grid: level 2 asks for at least
    // 44 px between them.
    static constexpr double px[] = { 110.0, 70.0, 44.0, 26.0, 14.0 };
    return std::max (px[juce::jlimit (0, 4, adaptiveGridLevel)], 1.0);
}

double ArrangeView::gridBeats (double length) const
{
    static constexpr double bars[] = { 8.0, 4.0, 2.0, 1.0 };
    static constexpr double noteQuarters[] = { 2.0, 1.0, 0.5, 0.25, 0.125 };

    const double n = barBeats(), d = beatNote();
    const double t = tripletGrid ? 2.0 / 3.0 : 1.0;

    if (gridFixed)
    {
        const int index = juce::jlimit (0, 8, fixedGridIndex);
        // Indices 0 to 3 are whole bars, 4 to 8 note values in quarters, converted to beats of the
        // signature. Index 6 is 0.5 quarter: half a beat in 4/4, one beat in 6/8.
        const double step = index < 4 ? bars[index] * n : noteQuarters[index - 4] * d / 4.0;
        return step * t;
    }

    const double w = getWidth() - arrange_view_navigation_detail::drawableInset;

    // Without a usable width there is no pixel density to adapt to, so the step is one bar.
    if (w <= 1.0)
        return std::max (n, 0.001);

    const double end = std::max (viewStart + length / std::max (zoom, 0.0001), 0.0);
    const double visibleBeats = beatsFromOrigin (end) - beatsFromOrigin (std::max (viewStart, 0.0));
    const double perBeat = w / std::max (visibleBeats, 1e-6);
    const double minPx = adaptiveMinPx();
    double step = t;

    // Halves while lines are too far apart. At 200 px per beat and a 44 px minimum, 200 exceeds
    // 154, so the step becomes 0.5. A halved step still exceeds 1.75 times the minimum, so the
    // doubling loop below leaves it alone.
    for (int i = 0; i < 48 && perBeat * step > 3.5 * minPx; ++i)
        step *= 0.5;

    // Doubles while lines are too close: at 20 px per beat and a 44 px minimum the step goes 1, 2,
    // 4 and stops at 80 px.
    for (int i = 0; i < 48 && perBeat * step < minPx; ++i)
        step *= 2.0;

    return std::max (step, 0.001);
}

juce::String ArrangeView::gridLabel() const
{
    const double t = tripletGrid ? 2.0 / 3.0 : 1.0;
    // The triplet factor is divided out so that the label names the plain note value and marks it
    // with T. In 4/4 a step of 0.5 beat reads 1/8, and its triplet 1/8T.
    const double b = gridBeats (std::max (viewLen, 1.0)) / t;
    const double n = barBeats(), d = beatNote();

    // Ties go to the even neighbour (the default rounding mode).
    if (b >= n - 0.001)
        return juce::String ((juce::int64) std::nearbyint (b / n)) + " Bar" + (tripletGrid ? " T" : "");

    return "1/" + juce::String ((juce::int64) std::nearbyint (d / b)) + (tripletGrid ? "T" : "");
}

bool ArrangeView::narrowGrid()
{
    using namespace arrange_view_navigation_detail;
    // The reference picks the index of the mode in use, so the fixed and adaptive settings are
    // kept apart. The result is false when the finest step was already reached.
    auto& value = gridFixed ? fixedGridIndex : adaptiveGridLevel;
    const int top = gridFixed ? fixedSteps - 1 : adaptiveLevels - 1;
    const int was = value;
    value = std::min (value + 1, top);
    repaint();
    return value != was;
}

bool ArrangeView::widenGrid()
{
    auto& value = gridFixed ? fixedGridIndex : adaptiveGridLevel;
    const int was = value;
    value = std::max (value - 1, 0);
    repaint();
    return value != was;
}

void ArrangeView::setGridFixed (bool fixed)
{
    if (gridFixed == fixed)
        return;

    gridFixed = fixed;
    repaint();

    if (onLanesChanged != nullptr)
        onLanesChanged();
}

//==============================================================================
double ArrangeView::visibleSeconds() const
{
    return arrange_view_navigation_detail::lengthOf (*this) / std::max (zoom, 0.0001);
}

void ArrangeView::zoomTimeStep (double factor)
{
    using namespace arrange_view_navigation_detail;
    const double visible = visibleSeconds();
    const double anchor = timeSelection.active && timeSelection.end > timeSelection.start
                              ? 0.5 * (timeSelection.start + timeSelection.end)
                              : viewStart + visible / 2.0;

    // Saved before the zoom changes, so that zoomBack returns to this view.
    pushState (*this);

    // The anchor keeps its place across the view. With the view at 20 s showing 40 s and the
    // anchor at 30 s, the fraction is 0.25; doubling the zoom shows 20 s from 25 s. An anchor off
    // screen is brought to the nearer edge.
    const double across = (anchor - viewStart) / std::max (visible, 1e-9);
    zoom = clampZoom (zoom * factor);
    // Read again because clampZoom may have granted less than was asked.
    const double nowVisible = visibleSeconds();
    viewStart = clampScroll (*this, anchor - juce::jlimit (0.0, 1.0, across) * nowVisible, nowVisible);
    followSuspended = true;
    repaint();
}

void ArrangeView::zoomToSelection()
{
    using namespace arrange_view_navigation_detail;

    if (! timeSelection.isLive())
    {
        fitWidth();
        return;
    }

    // A margin of five percent on each side: 10 to 20 s shows 9.5 to 20.5 s. At the song's start
    // the left margin is cut at zero.
    const double pad = 0.05 * (timeSelection.end - timeSelection.start);
    const double start = std::max (timeSelection.start - pad, 0.0);
    const double span = std::max (timeSelection.end + pad - start, 0.001);
    zoom = clampZoom (lengthOf (*this) / span);
    viewStart = clampScroll (*this, start, visibleSeconds());
    repaint();
}

void ArrangeView::zoomBack()
{
    using namespace arrange_view_navigation_detail;

    if (zoomHistory.empty())
        return;

    // The pair is copied out, so it stays valid after the entry is popped.
    const auto [visible, scroll] = zoomHistory.back();
    zoomHistory.pop_back();
    zoom = clampZoom (lengthOf (*this) / std::max (visible, 1e-6));
    viewStart = clampScroll (*this, std::max (scroll, 0.0), visibleSeconds());
    followSuspended = true;
    repaint();
}

double arrangefit::contentSeconds (const ArrangeView& view)
{
    const auto& edit = view.edit;
    double target = view.editLengthSeconds();

    if (target <= 0.5)
    {
        // Sixteen bars of the first time signature, at least 8 seconds.
        const double startBeat = edit.tempoSequence.toBeats (te::TimePosition()).inBeats();
        // In 4/4 at 120 BPM this is 64 beats, or 32 s.
        target = edit.tempoSequence.toTime (te::BeatPosition::fromBeats (startBeat + 16.0 * view.barBeats())).inSeconds();
        target = std::max ({ target, 0.0, 8.0 });
    }

    return target;
}

void ArrangeView::fitWidth()
{
    using namespace arrange_view_navigation_detail;
    pushState (*this);

    zoom = clampZoom (lengthOf (*this) / arrangefit::contentSeconds (*this));
    viewStart = 0.0;
    followSuspended = true;
    repaint();
}

void ArrangeView::fitHeight()
{
    const int bottom = masterTop();
    // Fit mode is on only while the heights are worked out; the scroll is then clamped against the
    // new heights.
    layout.fitMode = true;
    layout.scroll = 0;
    layout.fit (bottom);
    layout.fitMode = false;
    layout.clampScroll();

    if (onLanesChanged != nullptr)
        onLanesChanged();

    repaint();
}

//==============================================================================
void ArrangeView::nudgePlayhead (int steps, bool byBar)
{
    if (takeHold.holds (edit, false))
        return;

    const double step = byBar ? std::max ((double) barBeats(), 0.001) : std::max (gridBeats (std::max (viewLen, 1.0)), 1e-6);
    auto& transport = edit.getTransport();
    const double beat = beatsFromOrigin (std::max (transport.getPosition().inSeconds(), 0.0));
    // The playhead is first rounded to the nearest grid line and then moved. With a step of 1,
    // beat 3.4 goes to 4 and beat 3.6 to 5 for one step forward.
    const double target = std::round (beat / step) * step + steps * step;

    const double originBeats = layout.gridOriginS > 1e-9
                                   ? edit.tempoSequence.toBeats (te::TimePosition::fromSeconds (layout.gridOriginS)).inBeats()
                                   : 0.0;
    // Adds back the origin that beatsFromOrigin took off, and stops at the song's start when
    // nudged past it.
    const double position = std::max (edit.tempoSequence.toTime (te::BeatPosition::fromBeats (std::max (target + originBeats, 0.0))).inSeconds(), 0.0);
    transport.setPosition (te::TimePosition::fromSeconds (position));

    const double visible = visibleSeconds();

    // The view moves only when the playhead has left it, and then centres on it.
    if (position < viewStart || position > viewStart + visible)
    {
        viewStart = arrange_view_navigation_detail::clampScroll (*this, position - visible / 2.0, visible);
        followSuspended = true;
    }

    repaint();
}
