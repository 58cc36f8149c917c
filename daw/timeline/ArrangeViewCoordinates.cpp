// The arrangement's coordinates: the mapping between time and x, the lane and row lookups
// over the shared lane layout, the rectangles clips are drawn in, and scrolling a lane into
// view.
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace arrange_view_coordinates_detail
{
    /** The view's pixels per second of the visible span for a timeline length. */
    double spanOf (double length, double zoom)
    {
        // The result is in seconds: a length of 60 at zoom 4 shows 15. The two floors keep a zero
        // zoom or zero length from causing a division by zero here or in the callers.
        return std::max (length / std::max (zoom, 0.0001), 0.000000001);
    }

    /** Round to nearest with halves to even, kept inside what an int can hold. */
    int roundToInt (double v)
    {
        // Clamped before the cast, because converting a double outside the int range is undefined.
        // Halves go to even under the default rounding mode, so 2.5 becomes 2 and 3.5 becomes 4.
        return (int) std::nearbyint (juce::jlimit (-1.0e9, 1.0e9, v));
    }
}

//==============================================================================
int ArrangeView::timeToX (double time, double length) const
{
    using namespace arrange_view_coordinates_detail;
    // A view narrower than its two margins gets width 0, which puts every time at the left margin.
    const double w = std::max (0, getWidth() - 2 * margin);
    // With viewStart 10, a span of 15 and a width of 900, time 13 lands at margin + 180. Times
    // outside the visible span give positions outside the margins.
    return margin + roundToInt ((time - viewStart) / spanOf (length, zoom) * w);
}

float ArrangeView::timeToXf (double time, double length) const
{
    using namespace arrange_view_coordinates_detail;
    const double w = std::max (0, getWidth() - 2 * margin);
    return (float) (margin + (time - viewStart) / spanOf (length, zoom) * w);
}

// The inverse of timeToX, not limited to the timeline: a position left of the margin gives a time
// before viewStart, which can be negative, so callers that need a valid time clamp it.
double ArrangeView::xToTime (int px, double length) const
{
    const int w = getWidth() - 2 * margin;

    if (w <= 0)
        return 0.0;

    return viewStart + (double) (px - margin) / (double) w * (length / std::max (zoom, 0.0001));
}

//==============================================================================
int ArrangeView::masterTop() const
{
    return laneArea().getBottom() - layout.masterHeight;
}

int ArrangeView::laneTop (int lane) const
{
    // The index one past the last lane stands for the master strip, here as in laneH and
    // laneRowVisibleAt.
    if (lane == laneTracks.size())
        return masterTop();

    return layout.top (lane);
}

int ArrangeView::laneH (int lane) const
{
    if (lane == laneTracks.size())
        return layout.masterHeight;

    if (lane < 0 || lane >= (int) layout.heights.size())
        return LaneLayout::newLaneHeight;

    return layout.heights[(size_t) lane];
}

int ArrangeView::ordinaryLaneCount() const
{
    // Return lanes sit at the end of laneTracks, so this count is also the index of the first
    // return lane.
    return std::max (0, laneTracks.size() - returnLaneCount);
}

// Resolves to some lane whenever there is one: above the lanes gives the first, below them the
// last ordinary lane. Use laneIndexAtY where a miss has to stay a miss.
int ArrangeView::laneAt (int y) const
{
    if (laneTracks.isEmpty())
        return -1;

    if (const int hit = layout.laneAt (y); hit >= 0)
        return hit;

    if (y < layout.lanesTop - layout.scroll)
        return 0;

    return std::max (0, ordinaryLaneCount() - 1);
}

// Unlike laneAt, this tells new rows apart: results from the ordinary lane count upwards are rows
// below the last lane, and -1 means a return lane or no ordinary lanes. With no lanes at all the
// first row is 0.
int ArrangeView::rowAt (int y) const
{
    if (laneTracks.isEmpty())
        return 0;

    const int n = ordinaryLaneCount();

    if (const int hit = layout.laneAt (y); hit >= 0)
        return hit < n ? hit : -1;

    if (n == 0)
        return -1;

    if (y < laneTop (0))
        return 0;

    const int last = n - 1;
    const int h = laneH (last);
    const int bottom = laneTop (last) + h;

    // New rows are as high as the last lane. With 3 lanes, a height of 60 and a bottom at 300, y
    // 310 gives row 3 and y 365 row 4. The floor matters above the bottom: y 290 gives 2, where
    // integer division would give 3.
    return n + (int) std::floor ((double) (y - bottom) / (double) std::max (1, h));
}

// A scrolled lane's rectangle can reach beneath the pinned lanes or above the top, so y must also
// fall in the region where that kind of lane is shown.
bool ArrangeView::laneRowVisibleAt (int lane, int y) const
{
    if (lane == laneTracks.size())
        return true;

    if (layout.isPinned (lane))
        return y >= layout.lanesBottom - layout.pinnedRegionHeight() && y < layout.lanesBottom;

    return y >= layout.lanesTop && y < layout.scrollBottom();
}

int ArrangeView::laneIndexAtY (int y) const
{
    for (int lane = 0; lane < laneTracks.size(); ++lane)
    {
        const int top = laneTop (lane);

        if (y >= top && y < top + laneH (lane) && laneRowVisibleAt (lane, y))
            return lane;
    }

    return -1;
}

bool ArrangeView::inMasterStrip (int y) const
{
    return y >= masterTop() && y < laneArea().getBottom();
}

//==============================================================================
juce::Rectangle<int> ArrangeView::clipRectOn (int lane, const te::Clip* clip, double length) const
{
    if (clip == nullptr)
        return {};

    const auto pos = clip->getPosition();
    const int x = timeToX (pos.getStart().inSeconds(), length);
    // Both edges are rounded separately and the width is their difference, so a clip starting
    // where another ends shares its pixel edge. Very short clips still get 3 pixels to be seen and
    // hit.
    const int right = timeToX (pos.getEnd().inSeconds(), length);

    return { x, laneTop (lane) + 2, std::max (3, right - x), laneH (lane) - 3 };
}

juce::Rectangle<int> ArrangeView::midiClipRect (const MidiBox& box, double length) const
{
    return clipRectOn (box.lane, box.clip, length);
}

juce::Rectangle<int> ArrangeView::midiClipRect (const ClipBox& box, double length) const
{
    // Within a paint every layer asks for the same rectangles: each box's is worked out once.
    if (paintNumber == 0 || length != std::max (viewLen, 1.0))
        return clipRectOn (box.lane, box.clip, length);

    if (box.rectPaint != paintNumber)
    {
        box.paintRect = clipRectOn (box.lane, box.clip, length);
        box.rectPaint = paintNumber;
        // Reset together with the rectangle, so a value from an earlier paint is not carried over.
        box.paintTakes = -1;
    }

    return box.paintRect;
}

// Gives the rectangle a clip is drawn in while a drag is under way. Only the row and height are
// changed here, and only for the pressed box and its group siblings; the horizontal position comes
// from midiClipRect.
juce::Rectangle<int> ArrangeView::drawnClipRect (const ClipBox& box, double length) const
{
    auto r = midiClipRect (box, length);

    const auto isSibling = [this] (const te::Clip* clip)
    {
        return std::any_of (groupSibs.begin(), groupSibs.end(), [clip] (const GroupSib& s) { return s.clip == clip; });
    };

    const bool audioMove = pressMode == Mode::move && pressedBox != nullptr
                           && (&box == pressedBox || isSibling (box.clip));
    const bool noteMove = noteMoveClip != nullptr && groupMove && isSibling (box.clip);

    if (! audioMove && ! noteMove)
        return r;

    const int n = ordinaryLaneCount();
    const int last = n - 1;

    // Past the last ordinary lane the clips go to new rows below it.
    if (audioMove && moveTargetRow >= n && n > 0)
    {
        const int h = last < (int) layout.heights.size() ? layout.heights[(size_t) last] : LaneLayout::newLaneHeight;
        // The pressed clip goes to the first new row and siblings keep their distance from it. If
        // the last lane ends at 300 with height 60, the pressed clip is drawn at 302 and a sibling
        // one lane below at 362.
        const int y = laneTop (last) + h + h * (box.lane - pressedBox->lane) + 2;
        return { r.getX(), y, r.getWidth(), std::max (3, h - 4) };
    }

    const int from = audioMove ? pressedBox->lane : noteMoveFromLane;
    // A note move past the ordinary lanes has no target, which leaves the shift at 0 and the clips
    // on their own lanes.
    const int to = audioMove ? moveTargetRow : (noteMoveTargetRow < n ? noteMoveTargetRow : -1);
    int shift = 0;

    if (from >= 0 && to >= 0)
    {
        int lo = from, hi = from;

        for (const auto& s : groupSibs)
        {
            lo = std::min (lo, s.lane);
            hi = std::max (hi, s.lane);
        }

        shift = std::min (last, to) - from;

        // The whole group gets one shift, cut back so its outermost lanes stay in range. With 4
        // ordinary lanes, clips on lanes 1 and 2 and a drag from 1 to 3, the wanted shift of 2
        // becomes 1 and they land on 2 and 3.
        if (shift < -lo)
            shift = -lo;
        else
            shift = std::min (shift, std::max (last, 0) - hi);
    }

    const int drawn = n < 2 ? 0 : juce::jlimit (0, last, box.lane + shift);
    return { r.getX(), laneTop (drawn) + 2, r.getWidth(), std::max (3, laneH (drawn) - 3) };
}

//==============================================================================
void ArrangeView::revealTrack (const juce::String& name)
{
    const int lane = laneNames.indexOf (name);

    // Pinned return lanes are always in view.
    if (lane < 0 || lane >= ordinaryLaneCount() || layout.isPinned (lane))
        return;

    int top = layout.lanesTop - layout.scroll;

    for (int i = 0; i < lane; ++i)
        top += layout.heightOf (i);

    const int bottom = top + layout.heightOf (lane);
    const int overshoot = std::max (0, bottom - layout.scrollBottom());
    // Scrolls down just enough to show the lane's bottom, unless that would push its top out, in
    // which case the top is aligned. With lanesTop 100 and scrollBottom 400, a lane from 380 to
    // 440 scrolls by 40.
    const int step = top - overshoot < layout.lanesTop ? top - layout.lanesTop : overshoot;

    if (step == 0)
        return;

    layout.scroll += step;
    layout.clampScroll();

    if (onLanesChanged != nullptr)
        onLanesChanged();

    repaint();
}
