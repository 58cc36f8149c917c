// Time-region operations on the device-chain plug-in's automation lanes: copy, paste into an
// opened gap, duplicate and delete of a time range. A curved segment that a range boundary
// cuts is first replaced by straight pieces through the cut, so the side that stays keeps its
// shape when the other side moves. Each operation edits a copy of the lanes outside the lane
// lock, swaps it in and stores the lanes as one undo step.
#include "daw/devices/DeviceChainPlugin.h"

#include "daw/devices/DeviceChain.h"

#include <algorithm>
#include <cmath>

namespace tracktion::engine
{

namespace chain_region_detail
{
    // Times no further apart than this count as equal, so rounding from earlier shifts does not
    // push a point across a range boundary.
    constexpr double nano = 1.0e-9;
    constexpr double micro = 1.0e-6;
    // Width of a jump: a point this far ahead of a boundary holds the old value, and the point on
    // the boundary carries the new one.
    constexpr double hold = 0.001;

    // Stable, because two points at one time form a step and their order decides its direction.
    void stableSortByTime (std::vector<DeviceChainPlugin::Point>& points)
    {
        std::stable_sort (points.begin(), points.end(), [] (auto& a, auto& b) { return a.time < b.time; });
    }

    bool anyPointIn (const std::vector<DeviceChainPlugin::Point>& points, double from, double to)
    {
        return std::any_of (points.begin(), points.end(), [&] (auto& p) { return p.time > from && p.time < to; });
    }
}

//==============================================================================
void DeviceChainPlugin::straightPieces (const std::function<float (double)>& valueAt, double a, double b,
                                         float tolerance, int depth, std::vector<Point>& out)
{
    // The ends a and b are not added, since the caller already has them. With the depth starting
    // at 0, one call adds at most 63 points.
    if (b - a < 0.002 || depth > 5)
        return;

    const float va = valueAt (a), vb = valueAt (b);

    // The first two levels split untested, so a range of 1 s gets points at 0.25, 0.5 and 0.75 at
    // least. Deeper pieces end once three probes lie close enough to the chord.
    if (depth >= 2)
    {
        bool near = true;

        for (float f : { 0.25f, 0.5f, 0.75f })
            near = near && std::abs (valueAt (a + (b - a) * f) - (va + (vb - va) * f)) <= tolerance;

        if (near)
            return;
    }

    // Left half, middle, right half: this order leaves the output ascending in time, which
    // straightenAt relies on when it inserts the pieces without sorting.
    const double mid = (a + b) * 0.5;
    straightPieces (valueAt, a, mid, tolerance, depth + 1, out);
    out.push_back ({ mid, valueAt (mid), 0.0f });
    straightPieces (valueAt, mid, b, tolerance, depth + 1, out);
}

std::vector<DeviceChainPlugin::Point> DeviceChainPlugin::straightenedSegment (const std::function<float (double)>& valueAt,
                                                                                double t0, double t, double t1, float tolerance)
{
    std::vector<Point> out;
    straightPieces (valueAt, t0, t, tolerance, 0, out);
    // The cut itself gets a point even when both sides are too short to be split.
    out.push_back ({ t, valueAt (t), 0.0f });
    straightPieces (valueAt, t, t1, tolerance, 0, out);
    return out;
}

// Needs points sorted by time. Returns true only when it changed them.
bool DeviceChainPlugin::straightenAt (std::vector<Point>& points, double x)
{
    using chain_region_detail::micro;

    if (points.size() < 2)
        return false;

    for (size_t j = 0; j + 1 < points.size(); ++j)
    {
        const auto left = points[j], right = points[j + 1];

        // A cut within a microsecond of an existing point needs no new one, as that point already
        // separates the two sides.
        if (! (left.time + micro < x && x < right.time - micro))
            continue;

        if (left.curve == 0.0f)
            return false;

        auto valueAt = [&] (double t) { return segmentValue (t, left.time, left.value, left.curve, right.time, right.value); };
        // 0.2 % of the segment's value span: 0.001 for a segment from 0 to 0.5. The floor keeps
        // the tolerance above zero when both ends are equal.
        const float tolerance = std::max (std::abs (right.value - left.value) * 0.002f, 0.000001f);
        auto pieces = straightenedSegment (valueAt, left.time, x, right.time, tolerance);
        // The curve is stored on a segment's left point, so clearing it makes the stretch up to
        // the first inserted piece straight too.
        points[j].curve = 0.0f;
        points.insert (points.begin() + (std::ptrdiff_t) j + 1, pieces.begin(), pieces.end());
        return true;
    }

    return false;
}

// Returns the points that lay a copy of [start, end) directly behind it, at their final times. For
// a range 2 to 4 with points at 2.5 and 3 they stand at 3.999, 4, 4.5, 5 and 5.999.
std::vector<DeviceChainPlugin::Point> DeviceChainPlugin::repeatOfRegion (const std::vector<Point>& points, double start, double end,
                                                                           float valueAtStart, float valueAtEnd)
{
    using namespace chain_region_detail;
    const double length = end - start;
    std::vector<Point> region;

    // Half-open: a point on the end belongs to what follows the range, and the caller shifts it
    // instead.
    for (auto& p : points)
        if (p.time >= start - nano && p.time < end - nano)
            region.push_back (p);

    if (length <= 0.0 || region.empty())
        return {};

    // A last point within the final 0.001 already pins the end of the range, so no closing point
    // is added.
    const bool closes = region.back().time < end - hold - nano;
    std::vector<Point> out;

    // Closes the original range; without it the line from its last point would slope straight to
    // the first value of the copy.
    if (closes)
        out.push_back ({ end - hold, valueAtEnd, 0.0f });

    // Not needed when the range has a point on its start, because the copy of that point lands
    // here.
    if (region.front().time > start + nano)
        out.push_back ({ end, valueAtStart, 0.0f });

    for (auto& p : region)
        out.push_back ({ p.time + length, p.value, p.curve });

    // Closes the copy in the same way, ahead of the later points that the caller moves back by the
    // length.
    if (closes)
        out.push_back ({ end + length - hold, valueAtEnd, 0.0f });

    return out;
}

std::vector<DeviceChainPlugin::Point> DeviceChainPlugin::pasteOfRegion (const std::vector<Point>& region, float valueAtStart, float valueAtEnd,
                                                                          double at, double length, bool hadPoints, float valueAtPaste,
                                                                          bool freeBefore, bool freeAtEnd)
{
    using namespace chain_region_detail;
    std::vector<Point> out;

    if (region.empty() || length <= 0.0)
        return out;

    // Region times count from 0 at the start of the slice. Pasted at 10 with length 2, points at
    // 0.5 and 1 become 10.5 and 11, framed by 9.999 and 10 in front and 11.999 and 12 behind.
    const double end = at + length;

    // Holds the value played before the paste up to the jump. Left out before time 0, for a lane
    // that had no points, and where a point already stands in that last 0.001.
    if (at - hold >= 0.0 && hadPoints && freeBefore)
        out.push_back ({ at - hold, valueAtPaste, 0.0f });

    if (region.front().time > nano)
        out.push_back ({ at, valueAtStart, 0.0f });

    // The length may be shorter than the copied range, so points at or beyond it are dropped.
    for (auto& p : region)
        if (p.time < length - nano)
            out.push_back ({ at + p.time, p.value, p.curve });

    if (region.back().time < length - hold - nano)
        out.push_back ({ end - hold, valueAtEnd, 0.0f });

    // Takes the lane back to its earlier value behind the paste, unless a point already stands on
    // the end, such as one shifted there from the paste time.
    if (freeAtEnd && hadPoints)
        out.push_back ({ end, valueAtPaste, 0.0f });

    return out;
}

//==============================================================================
std::vector<DeviceChainPlugin::LaneSlice> DeviceChainPlugin::copyRegionOfAutoLanes (double a, double b) const
{
    using chain_region_detail::nano;
    std::vector<LaneSlice> out;

    if (b - a <= 0.0)
        return out;

    for (auto& lane : getLanes())
    {
        // The cuts go into this copy only; copying leaves the lanes themselves untouched.
        auto points = lane.points;
        straightenAt (points, a);
        straightenAt (points, b);
        LaneSlice slice { lane.param, {}, laneValueAt (points, a, 0.0f), laneValueAt (points, b, 0.0f) };

        for (auto& p : points)
            if (p.time >= a - nano && p.time < b - nano)
                slice.points.push_back ({ p.time - a, p.value, p.curve });

        // A curved segment crossing the start still gives a slice, since the cut puts a point
        // there. A lane with no point in the range gives none.
        if (! slice.points.empty())
            out.push_back (std::move (slice));
    }

    return out;
}

bool DeviceChainPlugin::insertSpaceIntoAutoLanes (double at, double length)
{
    if (length <= 0.0)
        return false;

    // Only points move, without any cut, so a segment that spans the insertion time is stretched
    // by the length.
    auto work = getLanes();
    bool moved = false;

    for (auto& lane : work)
        for (auto& p : lane.points)
            if (p.time >= at - chain_region_detail::nano)
            {
                p.time += length;
                moved = true;
            }

    if (moved)
        setLanes (std::move (work));

    return moved;
}

bool DeviceChainPlugin::openAndPasteAutoLanes (const std::vector<LaneSlice>& slices, double at, double length)
{
    using namespace chain_region_detail;

    if (length <= 0.0)
        return false;

    auto work = getLanes();
    bool changed = false;

    // Several lanes may share a target; the last one that has points is taken.
    auto lastLaneWithPoints = [&work] (const juce::String& param) -> const Lane*
    {
        for (auto it = work.rbegin(); it != work.rend(); ++it)
            if (it->param == param && ! it->points.empty())
                return &*it;

        return nullptr;
    };

    // What each slice's lane played at the paste time before anything moved.
    std::vector<std::optional<float>> before;

    // Read before the shift, because afterwards the paste time lies at the start of the opened
    // gap. One entry is added per slice, skipped ones included, so both lists share an index.
    for (auto& slice : slices)
    {
        auto* lane = lastLaneWithPoints (slice.param);
        before.push_back (lane != nullptr ? std::optional<float> (laneValueAt (lane->points, at, 0.0f)) : std::nullopt);
    }

    for (auto& lane : work)
    {
        // The call stands ahead of the || so that it runs for each lane, even once changed is
        // true.
        changed = straightenAt (lane.points, at) || changed;

        for (auto& p : lane.points)
            if (p.time >= at - nano)
            {
                p.time += length;
                changed = true;
            }
    }

    for (size_t i = 0; i < slices.size(); ++i)
    {
        auto& slice = slices[i];

        // Skipping a slice leaves the gap open: the shift above has already been applied to all
        // lanes.
        if (slice.points.empty() || ! DeviceChain::isLiveParamTarget (slice.param))
            continue;

        auto it = std::find_if (work.rbegin(), work.rend(), [&] (auto& l) { return l.param == slice.param; });
        Lane* lane = nullptr;

        if (it == work.rend())
        {
            // Adding a lane may move the others in memory, so the pointer is taken afterwards and
            // used only within this pass.
            work.push_back ({ slice.param, {} });
            lane = &work.back();
        }
        else
        {
            lane = &*it;
        }

        auto& points = lane->points;
        const double end = at + length;
        const bool freeBefore = ! anyPointIn (points, at - hold - nano, at - nano);
        const bool freeAtEnd = std::none_of (points.begin(), points.end(), [&] (auto& p) { return std::abs (p.time - end) <= nano; });
        const auto pasted = pasteOfRegion (slice.points, slice.startValue, slice.endValue, at, length,
                                           before[i].has_value(), before[i].value_or (0.0f), freeBefore, freeAtEnd);
        // Appended behind the existing points, so after the stable sort an existing point precedes
        // a pasted one of the same time.
        points.insert (points.end(), pasted.begin(), pasted.end());
        stableSortByTime (points);
        changed = true;
    }

    if (changed)
        setLanes (std::move (work));

    return changed;
}

bool DeviceChainPlugin::duplicateRegionInAutoLanes (double a, double b)
{
    using chain_region_detail::nano;
    const double length = b - a;

    if (length <= 0.0)
        return false;

    auto work = getLanes();
    bool changed = false;

    for (auto& lane : work)
    {
        if (lane.points.empty())
            continue;

        // The cuts, the boundary values and the repeat all come before the shift; once later
        // points have moved, the value at b would be read from a stretched segment.
        straightenAt (lane.points, a);
        straightenAt (lane.points, b);
        const float va = laneValueAt (lane.points, a, 0.0f), vb = laneValueAt (lane.points, b, 0.0f);
        auto repeat = repeatOfRegion (lane.points, a, b, va, vb);

        for (auto& p : lane.points)
            if (p.time >= b - nano)
            {
                p.time += length;
                changed = true;
            }

        if (! repeat.empty())
        {
            lane.points.insert (lane.points.end(), repeat.begin(), repeat.end());
            chain_region_detail::stableSortByTime (lane.points);
            changed = true;
        }
    }

    if (changed)
        setLanes (std::move (work));

    return changed;
}

bool DeviceChainPlugin::removeRegionFromAutoLanes (double a, double b)
{
    using namespace chain_region_detail;
    const double length = b - a;

    if (length <= 0.0)
        return false;

    auto work = getLanes();
    bool processed = false;

    for (auto& lane : work)
    {
        // A lane that ends before the range has nothing to remove or pull forward.
        if (lane.points.empty() || lane.points.back().time < a - nano)
            continue;

        processed = true;
        straightenAt (lane.points, a);
        straightenAt (lane.points, b);
        const float va = laneValueAt (lane.points, a, 0.0f), vb = laneValueAt (lane.points, b, 0.0f);

        std::vector<Point> kept, moved;
        bool rangeHeldPoints = false;

        // Three-way split: earlier points stay, those in the range are dropped, later ones move
        // forward. Removing 2 to 5 brings a point at 6 to 3.
        for (auto& p : lane.points)
        {
            if (p.time < a - nano)
                kept.push_back (p);
            else if (p.time < b - nano)
                rangeHeldPoints = true;
            else
                moved.push_back ({ p.time - length, p.value, p.curve });
        }

        // With no point dropped and equal values on both sides, the seam is already continuous and
        // needs no extra points.
        const bool edges = rangeHeldPoints || std::abs (va - vb) > 0.000001f;

        // Holds the value from before the range right up to the seam, unless a kept point is
        // already that close or the time would be negative.
        if (edges && a - hold >= 0.0
            && std::none_of (kept.begin(), kept.end(), [&] (auto& p) { return p.time >= a - hold - nano; }))
            kept.push_back ({ a - hold, va, 0.0f });

        // The seam starts with the value the lane had at b, unless a moved point already lands
        // there.
        if (edges && (moved.empty() || moved.front().time > a + nano))
            kept.push_back ({ a, vb, 0.0f });

        // No sort is needed: the kept points end at the seam at the latest and the moved ones
        // begin there.
        kept.insert (kept.end(), moved.begin(), moved.end());
        lane.points = std::move (kept);
    }

    if (processed)
        setLanes (std::move (work));

    return processed;
}

} // namespace tracktion::engine
