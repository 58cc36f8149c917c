#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine { class AudioTrack; }

/** The lane geometry the arrangement and the track header column share, so that lanes and
    header rows line up: one height per lane with the track it belongs to, the lanes' top,
    the fit to the room, the pinned return lanes at the bottom, folded groups and the
    vertical scroll. The window owns one and hands it to both views by reference. */
class LaneLayout
{
public:
    static constexpr int newLaneHeight = 120;
    static constexpr int newReturnLaneHeight = 44;
    static constexpr int minLaneHeight = 24, maxLaneHeight = 420, maxPinnedHeight = 200;
    static constexpr int minFittedHeight = 64;
    static constexpr double pinnedShare = 0.45;

    /** Grows the height list with new-lane heights, or shrinks it, to `count`. */
    void ensure (int count);
    /** Stores the group-lane flags; a lane that becomes a group lane gets at least a new
        lane's height. */
    void setGroupLanes (const std::vector<bool>& flags);
    /** Stores the bottom; with auto-fit on, spreads the room between the lanes that are not
        group lanes (the pinned lanes share 0.45 of it). */
    void fit (int bottom);
    /** An ordinary lane's height (24..420) or a pinned lane's (24..200); turns auto-fit off. */
    void setHeight (int lane, int px);
    /** A pinned lane's height, 24..200, as dragged from its top edge. */
    void setPinnedHeightFromTop (int lane, int px);
    /** Keeps the vertical scroll within the lanes that do not fit above `bottom`. */
    void clampScroll (int bottom);

    int numLanes() const noexcept                    { return (int) heights.size(); }
    bool isPinned (int lane) const noexcept          { return lane >= numLanes() - pinnedCount && lane < numLanes(); }
    /** The sum of the heights of the lanes that scroll (all but the pinned ones). */
    int scrollingHeight() const;
    /** The sum of the pinned lanes' heights. */
    int pinnedHeight() const;

    /** Per-lane heights in pixels, with the track each height belongs to. */
    std::vector<int> heights;
    juce::Array<tracktion::engine::AudioTrack*> laneKeys;
    /** Per-lane group flags (bus rows of track groups). */
    std::vector<bool> groupLanes;
    /** The top of the lanes in the arrangement, the bottom they are fitted to, and what the
        views keep free below them. */
    int top = 0, fitBottom = 0, bottomReserve = 0;
    bool autoFit = false;
    /** Where the grid counts from, in seconds (stored in the edit as pelvaronGridOriginS). */
    double gridOriginS = 0.0;
    /** The folded track groups (bus ids). */
    juce::StringArray foldedGroups;
    /** The last this-many lanes are pinned return lanes. */
    int pinnedCount = 0;
    /** The vertical scroll in pixels. */
    int scroll = 0;
};
