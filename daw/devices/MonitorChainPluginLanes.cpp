// The device-chain plug-in's automation lanes and their time-region operations: the lanes
// are kept as JSON in the plug-in's state, changed under the lane lock and committed back
// through the edit's undo manager.
#include "daw/devices/MonitorChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/automation/CurveLaw.h"

#include <algorithm>
#include <cmath>

namespace tracktion::engine
{

namespace chain_lanes_detail
{
    const juce::Identifier lanesProperty ("qorAutoLanes");
    // Tolerance in seconds for comparing point times, so that rounding does not push a point
    // across a region's edge.
    constexpr double nano = 0.000000001;

    juce::var pointsToVar (const std::vector<MonitorChainPlugin::Point>& points)
    {
        juce::Array<juce::var> out;

        for (auto& p : points)
            out.add (juce::Array<juce::var> { p.time, (double) p.value, (double) p.curve });

        return out;
    }

    // Reads back the rows of time, value and curve that pointsToVar writes. Rows with fewer than
    // three values are skipped, and anything that is not an array gives no points.
    std::vector<MonitorChainPlugin::Point> pointsFromVar (const juce::var& v)
    {
        std::vector<MonitorChainPlugin::Point> out;

        if (auto* list = v.getArray())
            for (auto& row : *list)
                if (auto* p = row.getArray(); p != nullptr && p->size() >= 3)
                    out.push_back ({ (double) (*p)[0], (float) (double) (*p)[1], (float) (double) (*p)[2] });

        return out;
    }

    void sortPoints (std::vector<MonitorChainPlugin::Point>& points)
    {
        // The stable sort keeps points with equal times in their existing order. That order
        // carries meaning: two points at one time form a jump, and the later one is played from
        // there on.
        std::stable_sort (points.begin(), points.end(), [] (auto& a, auto& b) { return a.time < b.time; });
    }
}

//==============================================================================
void MonitorChainPlugin::loadLanesFromState()
{
    std::vector<Lane> read;
    auto parsed = juce::JSON::parse (state.getProperty (chain_lanes_detail::lanesProperty).toString());

    if (auto* list = parsed.getArray())
        for (auto& lane : *list)
            read.push_back ({ lane.getProperty ("target", {}).toString(),
                              chain_lanes_detail::pointsFromVar (lane.getProperty ("points", {})) });

    // Parsing is finished before the lock is taken, so the spin lock is held only while the list
    // is replaced.
    const juce::SpinLock::ScopedLockType lock (laneLock);
    lanes = std::move (read);
}

// Parses the state instead of reading the member list, so it needs no lock and sees only lanes
// that were committed.
std::vector<MonitorChainPlugin::Lane> MonitorChainPlugin::getLanes() const
{
    std::vector<Lane> out;
    auto parsed = juce::JSON::parse (state.getProperty (chain_lanes_detail::lanesProperty).toString());

    if (auto* list = parsed.getArray())
        for (auto& lane : *list)
            out.push_back ({ lane.getProperty ("target", {}).toString(),
                             chain_lanes_detail::pointsFromVar (lane.getProperty ("points", {})) });

    return out;
}

// The inner block releases the lock before the commit, which takes it again; the spin lock is not
// re-entrant, so holding on to it would hang.
void MonitorChainPlugin::setLanes (std::vector<Lane> newLanes)
{
    {
        const juce::SpinLock::ScopedLockType lock (laneLock);
        lanes = std::move (newLanes);
    }

    commitAutoLanesToState (true);
}

void MonitorChainPlugin::commitAutoLanesToState (bool undoable)
{
    juce::Array<juce::var> list;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);

        for (auto& lane : lanes)
        {
            auto* row = new juce::DynamicObject();
            row->setProperty ("target", lane.target);
            row->setProperty ("points", chain_lanes_detail::pointsToVar (lane.points));
            list.add (juce::var (row));
        }
    }

    // The property is written after the lock is released, so listeners reacting to the change do
    // not run under it. All lanes share this one property, which makes an undoable commit restore
    // them together.
    state.setProperty (chain_lanes_detail::lanesProperty, juce::JSON::toString (list, true),
                       undoable ? &edit.getUndoManager() : nullptr);
}

//==============================================================================
float MonitorChainPlugin::laneValueAt (const std::vector<Point>& points, double time, float fallback)
{
    if (points.empty())
        return fallback;

    if (time <= points.front().time)
        return points.front().value;

    // Relies on points sorted by time. The strict comparison moves on at a point's own time: with
    // points at 0, 2, 2 and 3, time 2 plays the segment that starts at the second point at 2.
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        auto& a = points[i];
        auto& b = points[i + 1];

        if (time < b.time)
            return curvelaw::segmentValue (time, a.time, a.value, a.curve, b.time, b.value);
    }

    return points.back().value;
}

void MonitorChainPlugin::straightPieces (const std::function<float (double)>& valueAt, double a, double b,
                                         float tolerance, int depth, std::vector<Point>& out)
{
    // Intervals shorter than 2 ms are not split. Depths 0 to 5 may each split once, which limits a
    // call from depth 0 to 63 midpoints.
    if (b - a < 0.002 || depth > 5)
        return;

    // The first interval is split without this test, so one of 2 ms or more gets at least its
    // midpoint. Deeper ones stop once the curve at each quarter lies within the tolerance of the
    // straight line: from 0 to 1, a value of 0.3 at the first quarter is 0.05 off.
    if (depth >= 1)
    {
        const double va = valueAt (a), vb = valueAt (b);
        bool near = true;

        for (double q : { 0.25, 0.5, 0.75 })
            near = near && std::abs (valueAt (a + (b - a) * q) - (va + (vb - va) * q)) <= tolerance;

        if (near)
            return;
    }

    // Left half, midpoint, right half: this order leaves the output sorted by time without a
    // separate sort.
    const double mid = (a + b) * 0.5;
    straightPieces (valueAt, a, mid, tolerance, depth + 1, out);
    out.push_back ({ mid, valueAt (mid), 0.0f });
    straightPieces (valueAt, mid, b, tolerance, depth + 1, out);
}

// The points at t0 and t1 are not part of the result; it holds the cut point and the midpoints on
// either side of it.
std::vector<MonitorChainPlugin::Point> MonitorChainPlugin::straightenedSegment (const std::function<float (double)>& valueAt,
                                                                                double t0, double t, double t1, float tolerance)
{
    std::vector<Point> out;
    straightPieces (valueAt, t0, t, tolerance, 0, out);
    out.push_back ({ t, valueAt (t), 0.0f });
    straightPieces (valueAt, t, t1, tolerance, 0, out);
    return out;
}

// Repeating [2, 4) with points at 2.5 and 3 gives the closing value at 3.999, the opening value at
// 4, the copies at 4.5 and 5, and the closing value at 5.999. The 1 ms gap turns the step back to
// the opening value into a steep ramp instead of a long slide.
std::vector<MonitorChainPlugin::Point> MonitorChainPlugin::repeatOfRegion (const std::vector<Point>& points, double start, double end,
                                                                           float valueAtStart, float valueAtEnd)
{
    using chain_lanes_detail::nano;
    const double length = end - start;
    std::vector<Point> region;

    for (auto& p : points)
        if (p.time >= start - nano && p.time < end - nano)
            region.push_back (p);

    if (length <= 0.0 || region.empty())
        return {};

    // When the last point already lies in the region's final millisecond it closes the region
    // itself, and an extra point would fall at or before it.
    const bool closes = region.back().time < end - 0.001 - nano;
    std::vector<Point> out;

    if (closes)
        out.push_back ({ end - 0.001, valueAtEnd, 0.0f });

    // A point right at the start needs no opening value, since its own copy lands on the seam.
    if (region.front().time > start + nano)
        out.push_back ({ end, valueAtStart, 0.0f });

    for (auto& p : region)
        out.push_back ({ p.time + length, p.value, p.curve });

    if (closes)
        out.push_back ({ end + length - 0.001, valueAtEnd, 0.0f });

    return out;
}

// Pasting at 10 into 2 s of space can write the old value at 9.999, the opening value at 10, the
// region's points, the closing value at 11.999 and the old value at 12. The old value on both
// sides keeps the lane outside the paste from sliding towards the pasted values.
std::vector<MonitorChainPlugin::Point> MonitorChainPlugin::pasteOfRegion (const std::vector<Point>& region, float valueAtStart, float valueAtEnd,
                                                                          double at, double length, bool hadPoints, float valueAtPaste,
                                                                          bool freeBefore, bool freeAtEnd)
{
    using chain_lanes_detail::nano;
    std::vector<Point> out;

    if (region.empty() || length <= 0.0)
        return out;

    const double end = at + length;

    // The hold is left out when it would fall before time 0, when the lane was empty and had no
    // old value to hold, or when a point already stands in that millisecond.
    if (at - 0.001 >= 0.0 && hadPoints && freeBefore)
        out.push_back ({ at - 0.001, valueAtPaste, 0.0f });

    if (region.front().time > nano)
        out.push_back ({ at, valueAtStart, 0.0f });

    // Points beyond the opened space are dropped, so a region longer than length is cut short.
    for (auto& p : region)
        if (p.time < length - nano)
            out.push_back ({ at + p.time, p.value, p.curve });

    if (region.back().time < length - 0.001 - nano)
        out.push_back ({ end - 0.001, valueAtEnd, 0.0f });

    if (freeAtEnd && hadPoints)
        out.push_back ({ end, valueAtPaste, 0.0f });

    return out;
}

//==============================================================================
std::vector<MonitorChainPlugin::LaneSlice> MonitorChainPlugin::copyRegionOfAutoLanes (double start, double end)
{
    using chain_lanes_detail::nano;
    std::vector<LaneSlice> out;

    if (end - start <= 0.0)
        return out;

    for (auto& lane : getLanes())
    {
        // The edge values are read from the whole lane, so a slice keeps its value at the borders
        // even when no point sits there. The fallback 0 applies to lanes without points, which are
        // dropped below.
        LaneSlice slice { lane.target, {}, laneValueAt (lane.points, start, 0.0f), laneValueAt (lane.points, end, 0.0f) };

        // Times become relative to the start: with start 5, a point at 5.5 is stored as 0.5. The
        // end is exclusive, so neighbouring regions do not both copy a point on their shared
        // border.
        for (auto& p : lane.points)
            if (p.time >= start - nano && p.time < end - nano)
                slice.points.push_back ({ p.time - start, p.value, p.curve });

        if (! slice.points.empty())
            out.push_back (std::move (slice));
    }

    return out;
}

bool MonitorChainPlugin::insertSpaceIntoAutoLanes (double at, double length)
{
    if (length <= 0.0)
        return false;

    // The member list is refreshed from the state first, so the edit builds on what is stored
    // there, including the result of an undo.
    loadLanesFromState();
    bool moved = false;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);

        for (auto& lane : lanes)
            for (auto& p : lane.points)
                if (p.time >= at - chain_lanes_detail::nano)
                {
                    p.time += length;
                    moved = true;
                }
    }

    // When no point lies at or after the insert time, nothing is written and no undo step arises.
    if (moved)
        commitAutoLanesToState (true);

    return moved;
}

void MonitorChainPlugin::openAndPasteAutoLanes (const std::vector<LaneSlice>& slices, double at, double length)
{
    using chain_lanes_detail::nano;

    if (length <= 0.0)
        return;

    loadLanesFromState();
    const double end = at + length;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);

        // What each lane played at the paste time before the space opened.
        std::vector<std::pair<bool, float>> before;

        // Has to be read before the points move: afterwards the segment across the paste time is
        // stretched by length and would give another value.
        for (auto& lane : lanes)
            before.push_back ({ ! lane.points.empty(), laneValueAt (lane.points, at, 0.0f) });

        for (auto& lane : lanes)
            for (auto& p : lane.points)
                if (p.time >= at - nano)
                    p.time += length;

        for (auto& slice : slices)
        {
            auto it = std::find_if (lanes.begin(), lanes.end(), [&] (auto& l) { return l.target == slice.target; });
            bool hadPoints = false;
            // A lane that does not exist yet has no old value; with hadPoints false, pasteOfRegion
            // writes no holds for it either.
            float valueAtPaste = slice.valueAtStart;

            if (it == lanes.end())
            {
                lanes.push_back ({ slice.target, {} });
                it = std::prev (lanes.end());
            }
            else
            {
                const auto index = (size_t) std::distance (lanes.begin(), it);
                hadPoints = before[index].first;
                valueAtPaste = before[index].second;
            }

            auto& points = it->points;
            auto none = [&] (double from, double to)
            {
                return std::none_of (points.begin(), points.end(), [&] (auto& p) { return p.time >= from && p.time < to; });
            };

            // Both tests run after the space was opened, so a point that stood at the paste time
            // is now at the end and makes the hold there unnecessary.
            const bool freeBefore = none (at - 0.001 - nano, at - nano);
            const bool freeAtEnd = none (end - nano, end + nano);

            for (auto& p : pasteOfRegion (slice.points, slice.valueAtStart, slice.valueAtEnd, at, length,
                                          hadPoints, valueAtPaste, freeBefore, freeAtEnd))
                points.push_back (p);

            // The pasted points were appended behind the moved ones, while playback and later
            // edits expect time order.
            chain_lanes_detail::sortPoints (points);
        }
    }

    commitAutoLanesToState (true);
}

void MonitorChainPlugin::duplicateRegionInAutoLanes (double start, double end)
{
    const double length = end - start;

    if (length <= 0.0)
        return;

    loadLanesFromState();
    bool changed = false;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);

        for (auto& lane : lanes)
        {
            // The repeat is worked out before later points move, because the value at the end
            // depends on where the next point stands. It goes into a separate list, so the loop
            // below does not shift the copies too.
            auto repeat = repeatOfRegion (lane.points, start, end, laneValueAt (lane.points, start, 0.0f),
                                          laneValueAt (lane.points, end, 0.0f));

            for (auto& p : lane.points)
                if (p.time >= end - chain_lanes_detail::nano)
                {
                    p.time += length;
                    changed = true;
                }

            // Either a moved point or a written copy counts as a change; a duplicate that touches
            // no lane commits nothing.
            changed = changed || ! repeat.empty();
            lane.points.insert (lane.points.end(), repeat.begin(), repeat.end());
            chain_lanes_detail::sortPoints (lane.points);
        }
    }

    if (changed)
        commitAutoLanesToState (true);
}

// Cutting [2, 4) from points at 1, 3 and 5 leaves 1 and 3: the point at 3 goes and the one at 5
// moves back by 2. No sort is needed, since kept points lie before the start and moved ones land
// at or after it.
void MonitorChainPlugin::removeRegionFromAutoLanes (double start, double end)
{
    const double length = end - start;

    if (length <= 0.0)
        return;

    loadLanesFromState();
    bool changed = false;

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);

        for (auto& lane : lanes)
        {
            std::vector<Point> kept;

            for (auto& p : lane.points)
            {
                if (p.time >= start && p.time < end)
                    changed = true;
                else if (p.time >= end)
                    kept.push_back ({ p.time - length, p.value, p.curve }), changed = true;
                else
                    kept.push_back (p);
            }

            lane.points = std::move (kept);
        }
    }

    if (changed)
        commitAutoLanesToState (true);
}

} // namespace tracktion::engine
