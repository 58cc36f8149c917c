/*
 * Turns lane indices into pixel positions and back for a stack split in two: ordinary lanes that
 * scroll from lanesTop, and pinned lanes that scroll by themselves in a band ending at
 * lanesBottom. The lookups walk heights, and firstPinned, derived from its size and pinnedCount,
 * marks where one region ends and the other begins. carryHeights replaces heights, tracks and
 * pinnedCount together but leaves the group flags and both scrolls alone, so setGroupLanes, fit
 * and clampScroll belong after it. The band's height depends on lanesBottom, which fit stores, so
 * hit tests mean little before the first fit.
 */
#include "daw/timeline/LaneLayout.h"

#include <cmath>
#include <map>

void LaneLayout::ensure (int count)
{
    count = std::max (0, count);
    heights.resize ((size_t) count, newLaneHeight);

    while (laneTracks.size() > count)
        laneTracks.removeLast();

    while (laneTracks.size() < count)
        laneTracks.add (nullptr);

    // The flags are cut here but not padded: juce::Array answers false for an index past its end,
    // so added lanes count as ordinary ones until setGroupLanes runs.
    while (groupLanes.size() > count)
        groupLanes.removeLast();
}

void LaneLayout::setGroupLanes (const juce::Array<bool>& flags)
{
    // Compared with the old flags before they are replaced, so only a lane that turns into a group
    // head grows: 64 px becomes 120, while an existing head set to 40 px keeps its 40.
    for (int i = 0; i < flags.size() && i < numLanes(); ++i)
        if (flags[i] && ! groupLanes[i])
            heights[(size_t) i] = std::max (heights[(size_t) i], newLaneHeight);

    groupLanes = flags;

    while (groupLanes.size() > numLanes())
        groupLanes.removeLast();

    while (groupLanes.size() < numLanes())
        groupLanes.add (false);
}

int LaneLayout::heightOf (int lane) const noexcept
{
    return lane >= 0 && lane < numLanes() ? heights[(size_t) lane] : newLaneHeight;
}

int LaneLayout::ordinarySum() const
{
    int sum = 0;

    for (int i = 0; i < firstPinned(); ++i)
        sum += heights[(size_t) i];

    return sum;
}

int LaneLayout::pinnedSum() const
{
    int sum = 0;

    for (int i = firstPinned(); i < numLanes(); ++i)
        sum += heights[(size_t) i];

    return sum;
}

int LaneLayout::pinnedRegionHeight() const
{
    if (pinnedCount <= 0)
        return 0;

    // Rounded to the nearest integer, halves to even.
    const int cap = std::max (minLaneHeight, (int) std::nearbyint ((lanesBottom - lanesTop) * pinnedShare));
    // In a lane area of 600 px the cap is 270: three pinned lanes of 44 px get the 132 they need,
    // while 400 px of pinned lanes get 270 and scroll.
    return std::min (cap, pinnedSum());
}

int LaneLayout::scrollBottom() const
{
    return lanesBottom - pinnedRegionHeight();
}

void LaneLayout::fit (int bottom)
{
    // Stored before the early return and before the band is measured below, since
    // pinnedRegionHeight takes its share of the area up to lanesBottom.
    lanesBottom = bottom;

    const int ordinary = firstPinned();

    if (! fitMode || ordinary == 0)
        return;

    int groupSum = 0, groups = 0;

    for (int i = 0; i < ordinary; ++i)
    {
        if (groupLanes[i])
        {
            groupSum += heights[(size_t) i];
            ++groups;
        }
    }

    // With bottom 800, lanesTop 40, one group head of 120 and a band of 44, 596 px are free; four
    // other ordinary lanes get 149 each.
    const int free = std::max (0, bottom - (groupSum + lanesTop + pinnedRegionHeight()));
    // The inner max avoids a division by zero when each ordinary lane is a group head. Below 64 px
    // a share stops shrinking, and the lanes then run past the area and scroll.
    const int share = std::max (minFittedHeight, free / std::max (1, ordinary - groups));

    for (int i = 0; i < ordinary; ++i)
        if (! groupLanes[i])
            heights[(size_t) i] = share;
}

void LaneLayout::setHeight (int lane, int height)
{
    height = std::max (minLaneHeight, height);

    if (lane >= 0 && lane < numLanes() - pinnedCount)
    {
        heights[(size_t) lane] = std::min (height, maxLaneHeight);
        // A height set by hand ends the fitting; otherwise the next fit would overwrite it.
        fitMode = false;
    }
    else if (pinnedCount > 0 && lane >= firstPinned())
    {
        if (lane < numLanes())
            heights[(size_t) lane] = std::min (height, maxPinnedHeight);
        else
            heights.push_back (std::min (height, maxPinnedHeight));
    }
}

int LaneLayout::setPinnedHeightFromTop (int lane, int height)
{
    if (! isPinned (lane))
        return 0;

    const int before = heights[(size_t) lane];
    heights[(size_t) lane] = juce::jlimit (minLaneHeight, maxPinnedHeight, height);
    const int change = heights[(size_t) lane] - before;
    pinnedScroll += change;
    // While the band is below its cap it grows with the lane, and this clamp takes the added
    // scroll back to 0. At the cap the added scroll remains and holds the lower lanes in place.
    clampScroll();
    return change;
}

void LaneLayout::clampScroll (int)
{
    const int band = pinnedRegionHeight();
    // The ordinary lanes may scroll by what does not fit above the band: lanesTop 40, lanes of
    // 900, a band of 44 and lanesBottom 800 allow 184 px.
    scroll = juce::jlimit (0, std::max (0, lanesTop + ordinarySum() + band - lanesBottom), scroll);
    pinnedScroll = juce::jlimit (0, std::max (0, pinnedSum() - band), pinnedScroll);
}

int LaneLayout::top (int lane) const
{
    if (pinnedCount > 0 && lane >= firstPinned())
    {
        int y = lanesBottom - pinnedScroll - pinnedRegionHeight();

        for (int i = firstPinned(); i < lane && i < numLanes(); ++i)
            y += heights[(size_t) i];

        return y;
    }

    int y = lanesTop - scroll;

    for (int i = 0; i < lane && i < firstPinned(); ++i)
        y += heights[(size_t) i];

    return y;
}

int LaneLayout::laneAt (int y) const
{
    const int band = pinnedRegionHeight();

    if (pinnedCount > 0 && numLanes() > firstPinned() && y >= lanesBottom - band && y < lanesBottom)
    {
        int edge = lanesBottom - pinnedScroll - band;

        for (int i = firstPinned(); i < numLanes(); ++i)
        {
            edge += heights[(size_t) i];

            // A lane's bottom edge belongs to the lane below it, so y must lie strictly above the
            // edge.
            if (edge > y)
                return i;
        }

        return numLanes() - 1;
    }

    int laneTop = lanesTop - scroll;

    for (int i = 0; i < firstPinned(); ++i)
    {
        const int h = heights[(size_t) i];

        if (laneTop <= y && y < laneTop + h)
            return i;

        laneTop += h;
    }

    return -1;
}

int LaneLayout::boundaryAt (int y, int toleranceAbove, int toleranceBelow) const
{
    const auto near = [&] (int edge)
    {
        const int tolerance = edge < y ? toleranceBelow : toleranceAbove;
        return std::abs (y - edge) <= tolerance;
    };

    int edge = lanesTop - scroll;

    for (int i = 0; i < firstPinned(); ++i)
    {
        edge += heights[(size_t) i];

        if (near (edge))
            return i;
    }

    if (pinnedCount <= 0 || firstPinned() == 0)
        return -1;

    const int band = pinnedRegionHeight();
    edge = lanesBottom - pinnedScroll - band;

    for (int i = firstPinned(); i < numLanes(); ++i)
    {
        // Pinned lanes scrolled out of the band keep positions outside it; without this test their
        // hidden edges could be grabbed among the ordinary lanes.
        if (edge >= lanesBottom - band && edge <= lanesBottom && near (edge))
            return i;

        edge += heights[(size_t) i];
    }

    return -1;
}

void LaneLayout::carryHeights (const juce::Array<tracktion::engine::AudioTrack*>& tracks, int pinned)
{
    // The old pointers serve as keys and are not dereferenced. Lanes without a track are skipped,
    // so their heights are not carried.
    std::map<tracktion::engine::AudioTrack*, int> heightOfTrack;

    for (int i = 0; i < laneTracks.size() && i < numLanes(); ++i)
        if (auto* track = laneTracks[i])
            heightOfTrack.emplace (track, heights[(size_t) i]);

    const int lanes = tracks.size();
    pinned = juce::jlimit (0, lanes, pinned);
    std::vector<int> carried;
    carried.reserve ((size_t) lanes);

    for (int i = 0; i < lanes; ++i)
    {
        const auto found = heightOfTrack.find (tracks[i]);
        // With five tracks and two pinned, unknown tracks at index 3 and 4 start at 44 px and
        // those before them at 120.
        carried.push_back (found != heightOfTrack.end() ? found->second
                                                        : (i >= lanes - pinned ? newReturnLaneHeight : newLaneHeight));
    }

    heights = std::move (carried);
    laneTracks = tracks;
    pinnedCount = pinned;
}
