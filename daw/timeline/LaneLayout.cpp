#include "daw/timeline/LaneLayout.h"

void LaneLayout::ensure (int count)
{
    count = std::max (0, count);
    heights.resize ((size_t) count, newLaneHeight);

    while (laneKeys.size() > count)
        laneKeys.removeLast();

    while (laneKeys.size() < count)
        laneKeys.add (nullptr);

    if ((int) groupLanes.size() > count)
        groupLanes.resize ((size_t) count);

    pinnedCount = juce::jlimit (0, count, pinnedCount);
}

void LaneLayout::setGroupLanes (const std::vector<bool>& flags)
{
    for (size_t i = 0; i < flags.size() && i < heights.size(); ++i)
        if (flags[i] && (i >= groupLanes.size() || ! groupLanes[i]))
            heights[i] = std::max (heights[i], newLaneHeight);

    groupLanes = flags;
}

int LaneLayout::scrollingHeight() const
{
    int sum = 0;

    for (int i = 0; i < numLanes() - pinnedCount; ++i)
        sum += heights[(size_t) i];

    return sum;
}

int LaneLayout::pinnedHeight() const
{
    int sum = 0;

    for (int i = std::max (0, numLanes() - pinnedCount); i < numLanes(); ++i)
        sum += heights[(size_t) i];

    return sum;
}

void LaneLayout::fit (int bottom)
{
    fitBottom = bottom;

    if (! autoFit || heights.empty())
        return;

    const int area = std::max (0, bottom - top);
    int room = area;

    if (pinnedCount > 0)
    {
        const int pinnedArea = std::max (minLaneHeight * pinnedCount, (int) (area * pinnedShare));
        const int each = juce::jlimit (minLaneHeight, maxPinnedHeight, pinnedArea / pinnedCount);

        for (int i = numLanes() - pinnedCount; i < numLanes(); ++i)
            heights[(size_t) i] = each;

        room -= each * pinnedCount;
    }

    int fitted = 0;

    for (int i = 0; i < numLanes() - pinnedCount; ++i)
    {
        if ((size_t) i < groupLanes.size() && groupLanes[(size_t) i])
            room -= heights[(size_t) i];
        else
            ++fitted;
    }

    if (fitted == 0)
        return;

    const int each = std::max (minFittedHeight, room / fitted);

    for (int i = 0; i < numLanes() - pinnedCount; ++i)
        if ((size_t) i >= groupLanes.size() || ! groupLanes[(size_t) i])
            heights[(size_t) i] = each;
}

void LaneLayout::setHeight (int lane, int px)
{
    if (lane < 0 || lane >= numLanes())
        return;

    heights[(size_t) lane] = juce::jlimit (minLaneHeight, isPinned (lane) ? maxPinnedHeight : maxLaneHeight, px);
    autoFit = false;
}

void LaneLayout::setPinnedHeightFromTop (int lane, int px)
{
    if (! isPinned (lane))
        return;

    heights[(size_t) lane] = juce::jlimit (minLaneHeight, maxPinnedHeight, px);
}

void LaneLayout::clampScroll (int bottom)
{
    const int visible = std::max (0, bottom - top - pinnedHeight());
    scroll = juce::jlimit (0, std::max (0, scrollingHeight() - visible), scroll);
}
