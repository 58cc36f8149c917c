// Wheel, trackpad and pinch input of the arrangement: zooming and scrolling the time axis,
// scrolling the lanes (the pinned return lanes on their own) and zooming lane heights.
#include "daw/timeline/ArrangeView.h"

#include "daw/agent/panel/FeedClock.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace te = tracktion::engine;

namespace arrange_view_wheel_detail
{
    // Zoom states kept in zoomHistory. The entry that makes it 65 pushes the oldest one out.
    constexpr size_t historyLimit = 64;
    constexpr juce::uint32 burstMs = 400;
    constexpr double smoothUnit = 0.0390625;

    // Has to run before zoom or viewStart changes, as it stores the pair of visible span and view
    // start as they are at that moment.
    void pushHistory (ArrangeView& view)
    {
        view.zoomHistory.emplace_back (view.visibleSeconds(), view.viewStart);

        if (view.zoomHistory.size() > historyLimit)
            view.zoomHistory.erase (view.zoomHistory.begin());
    }

    /** The factor of one wheel step: smooth deltas scale with their size. */
    double stepFactor (const juce::MouseWheelDetails& wheel, double base)
    {
        // A factor of exactly 1 means no zoom. Callers test for it, so the momentum events that
        // follow a trackpad swipe don't go on zooming.
        if (wheel.isInertial || wheel.deltaY == 0.0f)
            return 1.0;

        // A smooth delta of 0.0390625 counts as one full step. With base 1.15, a delta of 0.078125
        // gives 1.15 squared, about 1.32, while 0.2 would give about 2.05 and is held to 1.5.
        if (wheel.isSmooth)
            return juce::jlimit (2.0 / 3.0, 1.5, std::pow (base, (double) wheel.deltaY / smoothUnit));

        return wheel.deltaY > 0.0f ? base : 1.0 / base;
    }

    bool overOverview (const ArrangeView& view, juce::Point<int> p)
    {
        // The strip is inset by 4 px at the left, the right and the top, the same 4 px that the
        // conversions between x and time take off.
        return p.x >= 4 && p.x < view.getWidth() - 4 && p.y >= 4 && p.y < 32;
    }

    /** The overview's whole extent at the current zoom. */
    double overviewExtent (const ArrangeView& view)
    {
        // A length below one second counts as one. For 100 s the extent is 158 s, unless the view
        // already shows more than that.
        const double l = std::max (view.viewLen, 1.0);
        return std::max (1.5 * l + 8.0, view.visibleSeconds());
    }

    double overviewTimeAt (const ArrangeView& view, int x)
    {
        const int w = view.getWidth() - 8;
        // At a width of 808 px and an extent of 158 s, x = 404 is 400/800 of the way along, so 79
        // s. A view of 8 px or less gives 0 instead of dividing by zero.
        return w > 0 ? (double) (x - 4) / (double) w * overviewExtent (view) : 0.0;
    }

    /** The view start that puts time t under x at the current zoom. */
    double startKeeping (const ArrangeView& view, double t, int x)
    {
        const int w = view.getWidth() - 8;
        // With 20 s visible in a view 808 px wide, x = 204 lies 5 s in, so the view starts at t -
        // 5. The result may fall outside the valid range; callers clamp it.
        return w > 0 ? t - (double) (x - 4) / (double) w * view.visibleSeconds() : t;
    }

    /** Whether the last step of a burst was at most 400 ms ago (and marks this one). */
    bool withinBurst (juce::uint32& last, bool& seen)
    {
        const auto now = feedclock::now();
        // The flag is needed because the stored time means nothing before the first step. The time
        // is renewed on each call, so a long gesture stays one burst while its steps keep coming.
        const bool within = seen && now - last <= burstMs;
        last = now;
        seen = true;
        return within;
    }
}

//==============================================================================
void ArrangeView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    using namespace arrange_view_wheel_detail;
    const auto p = e.getPosition();
    const auto lanes = laneArea();
    const bool outsideLanes = p.y < lanes.getY() || p.y >= lanes.getBottom();
    const auto mods = e.mods;
    const double length = std::max (viewLen, 1.0);

    // Above or below the lanes the wheel zooms without a modifier; over the lanes it needs Command
    // or Ctrl.
    if (mods.isCommandDown() || mods.isCtrlDown() || outsideLanes)
    {
        if (wheel.deltaY == 0.0f)
        {
            repaint();
            refreshHoverAt (p);
            return;
        }

        if (followPlayhead && edit.getTransport().isPlaying())
            followSuspended = false;

        const double factor = stepFactor (wheel, 1.15);

        if (wheel.isInertial || factor == 1.0)
        {
            refreshHoverAt (p);
            return;
        }

        // Called outside the condition below, so that the steps of a notched wheel are timed too.
        const bool burst = withinBurst (lastWheelZoomMs, wheelZoomedOnce);

        // A smooth gesture stores one state, from before its first step, while each click of a
        // notched wheel stores its own.
        if (! (wheel.isSmooth && burst))
            pushHistory (*this);

        // Both values depend on the current zoom and must be read before it changes.
        const double spanBefore = visibleSeconds();
        const double under = xToTime (p.x, length);
        zoom = clampZoom (zoom * factor);

        if (! zoomKeepsPlayhead (spanBefore))
        {
            // The view is now placed by the pointer, so following is suspended again, even where
            // it was resumed above.
            followSuspended = true;

            // Over the overview the view is centred on the time pointed at; elsewhere the time
            // under the pointer stays where it was.
            if (overOverview (*this, p))
                viewStart = overviewTimeAt (*this, p.x) - 0.5 * visibleSeconds();
            else
                viewStart = startKeeping (*this, under, p.x);
        }

        // Clamping comes last and wins over the anchor, so near the limits the time under the
        // pointer can move.
        viewStart = clampViewStart (viewStart);
        repaint();
        refreshHoverAt (p);
        return;
    }

    if (mods.isAltDown())
    {
        zoomTrackHeight (p.y, stepFactor (wheel, 1.12));
        return;
    }

    const bool horizontal = std::abs (wheel.deltaX) > std::abs (wheel.deltaY);

    if (mods.isShiftDown() || horizontal)
    {
        // The larger axis decides, so Shift with an ordinary vertical wheel scrolls time by
        // deltaY.
        const double delta = horizontal ? wheel.deltaX : wheel.deltaY;
        // A delta of 1 moves half the visible span: with 20 s visible, 0.1 moves the view 1 s
        // earlier.
        viewStart = clampViewStart (viewStart - 0.5 * delta * visibleSeconds());
        followSuspended = true;
        repaint();
        return;
    }

    const int amount = (int) std::lround (wheel.deltaY * 48.0);

    if (layout.pinnedCount > 0 && p.y >= layout.scrollBottom() && p.y < layout.lanesBottom)
        layout.pinnedScroll -= amount;
    else
        layout.scroll -= amount;

    // The amounts above are subtracted unchecked, so the clamp must run before the listeners and
    // the repaint use the scroll.
    layout.clampScroll();

    if (onLanesChanged != nullptr)
        onLanesChanged();

    repaint();
    refreshHoverAt (p);
}

void ArrangeView::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    using namespace arrange_view_wheel_detail;

    // The zoom is multiplied by the scale, so zero or a negative value must not get through.
    if (scale <= 0.0f)
        return;

    // A whole pinch makes one history entry, taken before its first change of zoom.
    if (! withinBurst (lastMagnifyMs, magnifiedOnce))
        pushHistory (*this);

    if (followPlayhead && edit.getTransport().isPlaying())
        followSuspended = false;

    const auto p = e.getPosition();
    const bool overview = p.y < 32;
    const double anchor = overview ? overviewTimeAt (*this, p.x) : xToTime (p.x, std::max (viewLen, 1.0));
    const double spanBefore = visibleSeconds();
    zoom = clampZoom (zoom * scale);

    if (! zoomKeepsPlayhead (spanBefore))
    {
        followSuspended = true;
        viewStart = overview ? anchor - 0.5 * visibleSeconds() : startKeeping (*this, anchor, p.x);
    }

    viewStart = clampViewStart (viewStart);
    repaint();
    refreshHoverAt (p);
}

//==============================================================================
void ArrangeView::zoomTrackHeight (int y, double factor)
{
    // Steps without effect, such as momentum events, leave before they can renew the burst time.
    if (std::abs (factor - 1.0) < 0.000000001)
        return;

    int first = -1, last = -1;

    // A valid time selection zooms all its lanes, wherever the pointer is; otherwise only the lane
    // under it.
    if (timeSelection.active && timeSelection.firstLane >= 0 && timeSelection.lastLane >= timeSelection.firstLane)
    {
        first = timeSelection.firstLane;
        last = timeSelection.lastLane;
    }
    else
    {
        first = last = layout.laneAt (y);
    }

    if (first < 0 || first >= layout.numLanes())
        return;

    const auto now = feedclock::now();

    // Another first lane or a pause of more than 400 ms drops the fraction carried over from
    // earlier steps.
    if (first != heightZoomLane || now - heightZoomMs > 400)
        heightZoomAccum = 1.0;

    heightZoomLane = first;
    heightZoomMs = now;
    heightZoomAccum *= factor;
    const double a = heightZoomAccum;

    const bool anchorPinned = layout.isPinned (first);
    const int anchorHeight = layout.heightOf (first);
    // A pinned lane divides by the factor, so the same wheel direction that makes an ordinary lane
    // taller makes a pinned one shorter.
    const double exact = anchorPinned ? anchorHeight / a : anchorHeight * a;
    const int target = (int) std::lround (exact);

    // Leaves with the accumulator kept, so tiny steps add up. At 50 px and a factor of 1.004, two
    // steps change nothing and the third reaches 50.6, which rounds to 51.
    if (target == anchorHeight)
        return;

    for (int lane = first; lane <= last && lane < layout.numLanes(); ++lane)
    {
        const int h = layout.heightOf (lane);

        if (layout.isPinned (lane))
            layout.setPinnedHeightFromTop (lane, (int) std::lround (h / a));
        else
            layout.setHeight (lane, (int) std::lround (h * a));
    }

    // Keeps the rounding remainder: after 50.6 became 51 it is about 0.992, so the next step goes
    // on from 50.6. If the lane did not take the target height, the remainder is dropped, or it
    // would build up against the limit.
    if (layout.heightOf (first) != target)
        heightZoomAccum = 1.0;
    else
        heightZoomAccum = anchorPinned ? target / exact : exact / target;

    layout.clampScroll();

    if (onLanesChanged != nullptr)
        onLanesChanged();

    repaint();
}
