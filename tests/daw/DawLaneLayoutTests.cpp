// The shared lane geometry: heights and their limits, the pinned band, lane tops and lookups,
// the fit, scroll clamping, lane boundaries and heights carried over a rebuild.
#include "daw/timeline/LaneLayout.h"

#include <gtest/gtest.h>

namespace
{
    /** A layout over [top, bottom) with `ordinary` ordinary and `pinned` pinned lanes of `h` px. */
    LaneLayout makeLayout (int top, int bottom, int ordinary, int pinned, int h)
    {
        // The heights and the pinned count are set before fit(), which here just stores the
        // bottom, as fitMode is still off.
        LaneLayout layout;
        layout.lanesTop = top;
        layout.heights.assign ((size_t) (ordinary + pinned), h);
        layout.pinnedCount = pinned;
        layout.fit (bottom);
        return layout;
    }

    tracktion::engine::AudioTrack* fakeTrack (int n)
    {
        // Only the addresses are compared: the layout never reads through them.
        return reinterpret_cast<tracktion::engine::AudioTrack*> ((std::uintptr_t) (0x1000 + 16 * n));
    }
}

TEST (DawLaneLayout, HeightLimitsTable)
{
    struct Case { int lane, asked, expected; const char* what; };
    const Case cases[] = {
        { 0, 10, 24, "an ordinary lane is at least 24" },
        { 0, 1000, 420, "an ordinary lane is at most 420" },
        { 3, 10, 24, "a pinned lane is at least 24" },
        { 3, 1000, 200, "a pinned lane is at most 200" },
        { 1, 77, 77, "a height inside the limits is kept" },
    };

    for (const auto& c : cases)
    {
        // Lanes 0 to 2 are ordinary and 3 and 4 pinned. fitMode is switched on after the layout is
        // made, so the table can show which height changes end it.
        auto layout = makeLayout (0, 1000, 3, 2, 120);
        layout.fitMode = true;
        layout.setHeight (c.lane, c.asked);
        EXPECT_EQ (layout.heights[(size_t) c.lane], c.expected) << c.what;
        EXPECT_EQ (layout.fitMode, c.lane >= 3) << c.what << ": only an ordinary lane ends the fit";
    }

    // The table has three entries. Index -1 is ignored, and index 5 adds a single entry at the
    // end, index 3, without filling the gap up to 5.
    auto layout = makeLayout (0, 1000, 2, 1, 120);
    layout.setHeight (-1, 50);
    layout.setHeight (5, 60);
    EXPECT_EQ (layout.heights, (std::vector<int> { 120, 120, 120, 60 })) << "a pinned index past the table appends";

    LaneLayout plain = makeLayout (0, 1000, 2, 0, 120);
    plain.setHeight (2, 60);
    EXPECT_EQ (plain.numLanes(), 2) << "without pinned lanes an index past the table is ignored";
}

TEST (DawLaneLayout, PinnedBandAndWorkedCase)
{
    auto layout = makeLayout (100, 600, 3, 3, 120);
    // The pinned stack wants 360 px but is capped at 45 % of the 500 px between top and bottom,
    // 225. The ordinary lanes therefore end at 600 - 225 = 375, which is also where the first
    // pinned lane starts.
    EXPECT_EQ (layout.pinnedRegionHeight(), 225);
    EXPECT_EQ (layout.scrollBottom(), 375);
    EXPECT_EQ (layout.top (0), 100);
    EXPECT_EQ (layout.top (2), 340);
    EXPECT_EQ (layout.top (3), 375);
    EXPECT_EQ (layout.top (4), 495);

    layout.scroll = 50;
    EXPECT_EQ (layout.top (2), 290) << "lane 2 now reaches 410, under the pinned band";
    EXPECT_EQ (layout.laneAt (380), 3) << "the pinned band wins over an ordinary lane scrolled under it";
    EXPECT_EQ (layout.laneAt (374), 2);
    EXPECT_EQ (layout.laneAt (49), -1) << "above the first lane";
    EXPECT_EQ (layout.laneAt (599), 4) << "lane 5 starts below the band's bottom";

    // Both limits are content minus view: 360 - (375 - 100) = 85 for the ordinary lanes and 360 -
    // 225 = 135 for the pinned ones.
    layout.scroll = 1000;
    layout.pinnedScroll = 1000;
    layout.clampScroll();
    EXPECT_EQ (layout.scroll, 85);
    EXPECT_EQ (layout.pinnedScroll, 135);
    EXPECT_EQ (layout.top (5), 600 - 120) << "the last pinned lane ends at the lanes' bottom";
    EXPECT_EQ (layout.laneAt (599), 5);

    layout.scroll = -5;
    layout.pinnedScroll = -5;
    layout.clampScroll();
    EXPECT_EQ (layout.scroll, 0);
    EXPECT_EQ (layout.pinnedScroll, 0);

    // A tiny lane area still gives the pinned band 24 px; halves of the cap round to even.
    EXPECT_EQ (makeLayout (0, 40, 1, 2, 120).pinnedRegionHeight(), 24);
    EXPECT_EQ (makeLayout (0, 90, 1, 2, 120).pinnedRegionHeight(), 40) << "40.5 rounds to 40";
    EXPECT_EQ (makeLayout (0, 70, 1, 2, 120).pinnedRegionHeight(), 32) << "31.5 rounds to 32";
    EXPECT_EQ (makeLayout (0, 1000, 1, 2, 44).pinnedRegionHeight(), 88) << "a short stack takes only its sum";

    const auto none = makeLayout (100, 600, 3, 0, 120);
    EXPECT_EQ (none.pinnedRegionHeight(), 0);
    // With no pinned lanes there is no minimum band either. The lanes end at 100 + 360 = 460, so
    // 459 still hits lane 2 and 599 hits nothing.
    EXPECT_EQ (none.scrollBottom(), 600);
    EXPECT_EQ (none.laneAt (599), -1);
    EXPECT_EQ (none.laneAt (459), 2);
}

TEST (DawLaneLayout, ClampAfterLanesWereRemoved)
{
    // The one pinned lane takes 120 px, leaving 380 for six lanes of 720 px in all: the limit is
    // 340.
    auto layout = makeLayout (100, 600, 6, 1, 120);
    layout.scroll = 400;
    layout.clampScroll();
    EXPECT_EQ (layout.scroll, 100 + 720 + 120 - 600);
    // ensure() also shortens the table. Three lanes of 120 fit into 500 px, so the old scroll has
    // to drop to 0, or the lanes would stay out of view. Back at six lanes the limit is 720 - 500
    // = 220.
    layout.ensure (3);
    layout.pinnedCount = 0;
    layout.clampScroll();
    EXPECT_EQ (layout.scroll, 0) << "everything fits";
    layout.ensure (6);
    layout.scroll = 400;
    layout.clampScroll();
    EXPECT_EQ (layout.top (5) + 120, layout.lanesBottom) << "the last lane ends at the bottom";
}

TEST (DawLaneLayout, FitAndGroupHeads)
{
    // Many lanes in a small view: every non-group lane 64 px.
    auto crowded = makeLayout (0, 300, 20, 1, 120);
    // The group head and the pinned lane take 240 of the 300 px, which leaves about 3 px for each
    // of the 19 other lanes. The fit stops at 64, well above the 24 that setHeight allows, and the
    // lanes scroll instead.
    crowded.setGroupLanes ({ false, true });
    crowded.fitMode = true;
    crowded.fit (300);
    EXPECT_EQ (crowded.heights[0], 64);
    EXPECT_EQ (crowded.heights[1], 120) << "a group head keeps its height";
    EXPECT_EQ (crowded.heights[19], 64);
    EXPECT_EQ (crowded.heights[20], 120) << "a pinned lane keeps its height";

    // Room to share: 1000 - (120 group + 100 top + 44 band) over three lanes.
    auto roomy = makeLayout (100, 1000, 4, 1, 44);
    roomy.setGroupLanes ({ true });
    // Setting the flag moves nothing by itself; the call to fit() shares out the room. Here 736 px
    // over three lanes gives 245 each, rounded down, with 1 px left over.
    roomy.fitMode = true;
    roomy.fit (1000);
    EXPECT_EQ (roomy.lanesBottom, 1000);
    EXPECT_EQ (roomy.heights, (std::vector<int> { 120, 245, 245, 245, 44 }));

    auto off = makeLayout (0, 300, 3, 0, 100);
    off.fit (700);
    EXPECT_EQ (off.heights, (std::vector<int> { 100, 100, 100 })) << "without fitMode fit only stores the bottom";
    EXPECT_EQ (off.lanesBottom, 700);

    // A lane that becomes a group head grows to 120; one of 200 keeps 200; the flags pad.
    auto heads = makeLayout (0, 600, 3, 0, 60);
    heads.setHeight (2, 200);
    // Five flags for three lanes: the surplus is cut off, just as a short list is padded with
    // false.
    heads.setGroupLanes ({ true, false, true, true, true });
    EXPECT_EQ (heads.heights, (std::vector<int> { 120, 60, 200 }));
    EXPECT_EQ (heads.groupLanes.size(), 3);
    // The growth belongs to the moment a lane turns into a group head. Repeating the flags must
    // not undo a smaller height set since.
    heads.setHeight (0, 60);
    heads.setGroupLanes ({ true });
    EXPECT_EQ (heads.heights[0], 60) << "a lane that already was a group head is left alone";
    EXPECT_EQ (heads.groupLanes, (juce::Array<bool> { true, false, false }));
}

TEST (DawLaneLayout, PinnedHeightFromTopAnswersTheChange)
{
    auto layout = makeLayout (100, 600, 2, 3, 120);
    EXPECT_EQ (layout.setPinnedHeightFromTop (0, 200), 0) << "not a pinned lane";
    EXPECT_EQ (layout.heights[0], 120);
    // The height grows by 30 and the band's scroll follows by 30, so the next lane's top stays at
    // 375 + 150 - 30 = 495.
    EXPECT_EQ (layout.setPinnedHeightFromTop (3, 150), 30);
    EXPECT_EQ (layout.pinnedScroll, 30) << "the band is full: the lanes below stay where they are";
    EXPECT_EQ (layout.setPinnedHeightFromTop (3, 500), 50) << "capped at 200";
    // The request of 1 is raised to 24, and 24 - 200 = -176. The scroll stood at 80 and would fall
    // to -96, so it stops at 0.
    EXPECT_EQ (layout.setPinnedHeightFromTop (3, 1), -176);
    EXPECT_EQ (layout.pinnedScroll, 0) << "clamped";
}

TEST (DawLaneLayout, BoundaryAtTable)
{
    // Lanes of 100 from y 100: bottoms at 200, 300; pinned band 225 (45 % of 500, sum 360).
    auto layout = makeLayout (100, 600, 2, 3, 120);
    layout.heights[0] = layout.heights[1] = 100;

    // The answer names the lane whose edge was hit: an ordinary lane by its bottom edge, a pinned
    // one by its top. The reach is uneven, 7 px above an edge and 3 px below it.
    struct Case { int y, expected; const char* what; };
    const Case cases[] = {
        { 193, 0, "7 px above a bottom edge hits" },
        { 192, -1, "8 px above misses" },
        { 203, 0, "3 px below hits" },
        { 204, -1, "4 px below misses" },
        { 300, 1, "on the edge" },
        { 375, 2, "the pinned band's first top edge" },
        { 495, 3, "a pinned top edge inside the band" },
        { 615, -1, "a pinned top below the band does not count" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (layout.boundaryAt (c.y, 7, 3), c.expected) << c.what << " (y " << c.y << ")";

    // Two edges within tolerance: the earlier lane wins.
    auto close = makeLayout (0, 600, 3, 0, 24);
    EXPECT_EQ (close.boundaryAt (30, 30, 30), 0);

    // Pinned edges scrolled above the band do not count.
    layout.pinnedScroll = 135;
    // Scrolled by 135, the pinned tops lie at 240, 360 and 480. The first two are above the band's
    // start at 375, so just the last can be hit.
    EXPECT_EQ (layout.boundaryAt (240, 7, 3), -1) << "lane 2's top at 240 lies above the band";
    EXPECT_EQ (layout.boundaryAt (480, 7, 3), 4);

    // The band starts at 400 and lane 1's top is exactly at 500, yet there is no hit.
    auto allPinned = makeLayout (0, 600, 0, 2, 100);
    EXPECT_EQ (allPinned.boundaryAt (500, 7, 3), -1) << "every lane pinned: no boundary";
}

TEST (DawLaneLayout, CarryHeightsOverARebuild)
{
    LaneLayout layout;
    // With nothing to carry over yet, ordinary lanes start at 120 and the pinned one at 44.
    layout.carryHeights ({ fakeTrack (1), fakeTrack (2), fakeTrack (3) }, 1);
    EXPECT_EQ (layout.heights, (std::vector<int> { 120, 120, 44 }));
    layout.setHeight (0, 200);
    layout.setHeight (2, 90);

    // Track 1 moves from index 0 to 1 and brings its 200 along; matching by index would have given
    // that height to track 4. Track 2 is gone and its height with it.
    layout.carryHeights ({ fakeTrack (4), fakeTrack (1), fakeTrack (3), fakeTrack (5) }, 2);
    EXPECT_EQ (layout.heights, (std::vector<int> { 120, 200, 90, 44 }))
        << "a new track gets 120, a new return 44, the others keep theirs by identity";
    EXPECT_EQ (layout.pinnedCount, 2);
    EXPECT_EQ (layout.laneTracks[1], fakeTrack (1));
}

TEST (DawLaneLayout, LookupsOfAnEmptyLayout)
{
    LaneLayout layout;
    EXPECT_EQ (layout.masterHeight, 72);
    EXPECT_EQ (layout.heightOf (3), 120) << "a lane without an entry reads as 120";
    EXPECT_EQ (layout.laneAt (10), -1);
    EXPECT_EQ (layout.boundaryAt (0, 7, 3), -1);
    // A pinned count without matching heights must not read past the table: the band is 0 px high,
    // not the 24 px minimum.
    layout.pinnedCount = 2;
    EXPECT_EQ (layout.pinnedRegionHeight(), 0);
    EXPECT_EQ (layout.laneAt (0), -1);
    layout.clampScroll();
    EXPECT_EQ (layout.scroll, 0);
}
