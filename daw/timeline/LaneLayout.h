#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine { class AudioTrack; }

/** The vertical geometry of the arrangement's lanes, shared by the arrangement and the track
    header column so that every header row lines up with its lane and both scroll together.
    The lanes are the rows in display order: the ordinary lanes (tracks, group heads and the
    members of open groups), then the pinned return lanes, which sit in a band at the bottom
    of the lane area that scrolls on its own. The window owns one and hands it to both views
    by reference; it is plain state with a few lookups, used on the message thread only. */
class LaneLayout
{
public:
    static constexpr int newLaneHeight = 120;
    static constexpr int newReturnLaneHeight = 44;
    static constexpr int minLaneHeight = 24, maxLaneHeight = 420, maxPinnedHeight = 200;
    static constexpr int minFittedHeight = 64;
    static constexpr int minMasterHeight = 24, maxMasterHeight = 200;
    static constexpr double pinnedShare = 0.45;

    /** Appends lanes of the new-lane height, or removes lanes from the end, to `count`. */
    void ensure (int count);
    /** Stores the group-head flags; a lane that becomes a group head grows to at least a new
        lane's height. The flags are padded with false or cut to the number of lanes. */
    void setGroupLanes (const juce::Array<bool>& flags);
    /** Stores the bottom of the lane area; while fitMode is set, shares the free height among
        the ordinary lanes that are not group heads. */
    void fit (int bottom);
    /** An ordinary lane takes 24..420 px and turns fitMode off; a pinned lane takes 24..200
        px (appended when its index lies beyond the table). Other indices are ignored. */
    void setHeight (int lane, int height);
    /** A pinned lane's height (24..200) as dragged from its top edge: the change also moves
        the pinned scroll so the lanes below stay put. Answers the change, 0 for other lanes. */
    int setPinnedHeightFromTop (int lane, int height);
    /** Keeps both scroll offsets inside what the lanes need (works from lanesBottom). */
    void clampScroll (int unused = 0);

    /** The bottom of the scrolling region: lanesBottom less the pinned band. */
    int scrollBottom() const;
    /** The y of a lane's top edge. */
    int top (int lane) const;
    /** The lane under y, or -1 (the pinned band wins over ordinary lanes scrolled under it). */
    int laneAt (int y) const;
    /** The lane whose boundary lies near y, for resizing: an ordinary lane's bottom edge, a
        pinned lane's top edge (inside the pinned band only); the earlier lane wins. -1 for
        none. The tolerance is toleranceBelow when the pointer is below the edge. */
    int boundaryAt (int y, int toleranceAbove, int toleranceBelow) const;

    /** Replaces the lanes with `tracks` (the last `pinned` of them pinned), carrying each
        known track's height over; a new lane gets 120 px, a new pinned lane 44 px. */
    void carryHeights (const juce::Array<tracktion::engine::AudioTrack*>& tracks, int pinned);

    int numLanes() const noexcept                    { return (int) heights.size(); }
    int firstPinned() const noexcept                 { return std::max (0, numLanes() - pinnedCount); }
    bool isPinned (int lane) const noexcept          { return pinnedCount > 0 && lane >= firstPinned() && lane < numLanes(); }
    bool isGroupLane (int lane) const noexcept       { return groupLanes[lane]; }
    /** A lane's height, 120 for an index without one. */
    int heightOf (int lane) const noexcept;
    /** The sum of the ordinary lanes' heights. */
    int ordinarySum() const;
    /** The sum of the pinned lanes' heights. */
    int pinnedSum() const;
    /** min(max(24, 45 % of the lane area), pinned sum), 0 without pinned lanes. */
    int pinnedRegionHeight() const;

    /** Per-lane heights in pixels. */
    std::vector<int> heights;
    /** The track of each lane at the last rebuild, to carry heights to the next. */
    juce::Array<tracktion::engine::AudioTrack*> laneTracks;
    /** The scroll of the ordinary lanes and, on its own, of the pinned band. */
    int scroll = 0;
    int pinnedScroll = 0;
    /** Where the first lane starts when scroll is 0. */
    int lanesTop = 0;
    /** While set, fit shares the room among the ordinary lanes. */
    bool fitMode = false;
    /** Where the snap grid counts from, in seconds (the edit's pelvaronGridOriginS). */
    double gridOriginS = 0.0;
    /** The folded track groups (names behind "bus:"), saved as the view's "folded_groups". */
    juce::StringArray foldedGroups;
    /** The group the mixer highlights; lanes outside it are dimmed. Empty for none. */
    juce::String focusedGroup;
    /** Per lane: the lane is a group head. */
    juce::Array<bool> groupLanes;
    /** The last this-many lanes are pinned return lanes. */
    int pinnedCount = 0;
    /** Where the lane area ends: the top of the master strip. */
    int lanesBottom = 0;
    /** The master strip's height, 24..200. */
    int masterHeight = 72;
};
