// The arrangement's coordinates on a view of the test's own (its own lane layout) over a real
// edit: the time mapping at its edges, the lane and row lookups with pinned return lanes and
// the master strip, the rectangle a moved clip is drawn in, and scrolling a lane into view.
#include "tests/app/AppArrangeViewFixture.h"

class AppArrangeCoordinates : public AppArrangeViewFixture {};

TEST_F (AppArrangeCoordinates, TimeMapsToXAndBackAtTheEdges)
{
    auto& v = makeView (1000, 600);
    v.zoom = 1.0;
    v.viewStart = 0.0;
    const double length = 100.0;

    // 992 px over 100 s: 9.92 px a second.
    EXPECT_EQ (v.timeToX (0.0, length), 4);
    EXPECT_EQ (v.timeToX (10.0, length), 4 + 99);          // 99.2
    EXPECT_NEAR (v.timeToXf (10.0, length), 4.0f + 99.2f, 1e-3f) << "grid lines keep the fraction";
    EXPECT_NEAR (v.xToTime (4 + 496, length), 50.0, 1e-9);

    // Halves go to the even neighbour: 0.5 px and 1.5 px from the origin (over 124 s the
    // view has 8 px a second, so these times fall exactly on the halves).
    const double exact = 124.0;
    const double halfPx = exact / 992.0 / 2.0;
    EXPECT_EQ (v.timeToX (halfPx, exact), 4);
    EXPECT_EQ (v.timeToX (3.0 * halfPx, exact), 6);

    // A zoom of 0 maps as 0.0001.
    for (const double t : { -5.0, 0.0, 0.37, 250.0, 9000.0 })
    {
        v.zoom = 0.0;
        const int x0 = v.timeToX (t, length);
        const double t0 = v.xToTime (700, length);
        v.zoom = 0.0001;
        EXPECT_EQ (x0, v.timeToX (t, length)) << t;
        EXPECT_DOUBLE_EQ (t0, v.xToTime (700, length)) << t;
    }

    // Narrower than 8 px: every time at x + 4, every x at time 0.
    for (const int width : { 0, 5, 8 })
    {
        v.setBounds (0, 0, width, 600);
        v.zoom = 3.0;
        v.viewStart = 12.0;

        for (const double t : { -100.0, 0.0, 12.0, 1.0e12 })
            EXPECT_EQ (v.timeToX (t, length), 4) << width << " " << t;

        for (const int px : { -3, 0, 4, 500 })
            EXPECT_EQ (v.xToTime (px, length), 0.0) << width << " " << px;
    }
}

TEST_F (AppArrangeCoordinates, LanesRowsAndVisibleBandsFollowTheLayout)
{
    struct Case
    {
        const char* what;
        int tracks;             // audio tracks; the last `returns` of them are returns
        int returns;
        int scroll;
        std::vector<int> heights;
        int y;
        int laneAt, rowAt, laneIndexAtY;
    };

    // A 1000 × 600 view: lanes from y 66, the master strip (72 px) from 524 to 596. One
    // pinned return of 44 px sits above the master strip, from 480.
    const std::vector<Case> cases {
        { "no lanes, over the lane area", 0, 0, 0, {}, 200, -1, 0, -1 },
        { "no lanes, over the master strip", 0, 0, 0, {}, 550, -1, 0, -1 },
        { "inside the first lane", 2, 0, 0, { 120, 120 }, 100, 0, 0, 0 },
        { "above the first lane (the ruler)", 2, 0, 0, { 120, 120 }, 40, 0, 0, -1 },
        { "250 px below a last lane of 100 px", 2, 0, 0, { 120, 100 }, 66 + 220 + 250, 1, 2 + 2, -1 },
        { "just below the last lane", 2, 0, 0, { 120, 100 }, 66 + 220 + 1, 1, 2, -1 },
        { "an ordinary lane scrolled under the pinned band", 3, 1, 0, { 300, 300, 44 }, 500, 2, -1, 2 },
        { "the same lane in its visible part", 3, 1, 0, { 300, 300, 44 }, 400, 1, 1, 1 },
        { "an ordinary lane scrolled above lanesTop", 3, 1, 100, { 300, 300, 44 }, 40, 0, 0, -1 },
        { "a return lane alone", 1, 1, 0, { 44 }, 500, 0, -1, 0 },
        { "a return lane alone, above it", 1, 1, 0, { 44 }, 200, 0, -1, -1 },
    };

    for (const auto& c : cases)
    {
        setTrackCount (c.tracks);

        for (int i = c.tracks - c.returns; i < c.tracks; ++i)
            track (i).setName ("return:R" + juce::String (i));

        auto& v = makeView (1000, 600);
        ASSERT_EQ (v.laneTracks.size(), c.tracks) << c.what;
        ASSERT_EQ (v.returnLaneCount, c.returns) << c.what;

        for (int i = 0; i < (int) c.heights.size(); ++i)
            layout.heights[(size_t) i] = c.heights[(size_t) i];

        layout.scroll = c.scroll;
        EXPECT_EQ (layout.lanesTop, 66) << c.what;
        EXPECT_EQ (layout.lanesBottom, 524) << c.what << ": the master strip's top";

        EXPECT_EQ (v.laneAt (c.y), c.laneAt) << c.what;
        EXPECT_EQ (v.rowAt (c.y), c.rowAt) << c.what;
        EXPECT_EQ (v.laneIndexAtY (c.y), c.laneIndexAtY) << c.what;

        // The master strip keeps its band whatever the lanes.
        const int master = v.laneTracks.size();
        EXPECT_EQ (v.laneTop (master), 524) << c.what;
        EXPECT_EQ (v.laneH (master), layout.masterHeight) << c.what;
        EXPECT_TRUE (v.inMasterStrip (524)) << c.what;
        EXPECT_TRUE (v.inMasterStrip (595)) << c.what;
        EXPECT_FALSE (v.inMasterStrip (523)) << c.what;
        EXPECT_FALSE (v.inMasterStrip (596)) << c.what;
        EXPECT_EQ (v.laneH (-1), 120) << c.what;
        EXPECT_EQ (v.laneH (master + 1), 120) << c.what;
    }
}

TEST_F (AppArrangeCoordinates, AMovedGroupStaysInsideTheOrdinaryLanesOrGoesToNewRows)
{
    setTrackCount (3);
    auto& v = makeView (1000, 600);

    for (int i = 0; i < 3; ++i)
        track (i).insertWaveClip ("c" + juce::String (i), wav,
                                  { { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (2.0) }, {} },
                                  te::DeleteExistingClips::no);
    v.rebuildClips();
    layout.heights = { 100, 110, 90 };
    ASSERT_EQ (v.clipBoxes.size(), 3);

    ArrangeView::ClipBox* onLane[3] {};

    for (auto* box : v.clipBoxes)
        onLane[box->lane] = box;

    const double length = std::max (v.viewLen, 1.0);

    // Without a move each clip sits in its own lane.
    for (int lane = 0; lane < 3; ++lane)
    {
        const auto r = v.drawnClipRect (*onLane[lane], length);
        EXPECT_EQ (r, v.midiClipRect (*onLane[lane], length));
        EXPECT_EQ (r.getY(), v.laneTop (lane) + 2);
        EXPECT_EQ (r.getHeight(), v.laneH (lane) - 3);
    }

    // The pressed clip on lane 1 with a sibling on lane 0.
    v.pressMode = ArrangeView::Mode::move;
    v.pressedBox = onLane[1];
    v.groupMove = true;
    v.groupSibs = { { onLane[0]->clip, 1.0, 0, 2.0 }, { onLane[1]->clip, 1.0, 1, 2.0 } };

    // However far up the target row goes (row 0 above the lanes, -1 over a pinned lane),
    // the sibling on lane 0 is never drawn above lane 0, so the group does not shift.
    for (const int target : { 0, -1 })
    {
        v.moveTargetRow = target;
        EXPECT_EQ (v.drawnClipRect (*onLane[0], length).getY(), v.laneTop (0) + 2) << target;
        EXPECT_EQ (v.drawnClipRect (*onLane[1], length).getY(), v.laneTop (1) + 2) << target;
    }

    // Down by one: both shift by one; the unmoved clip on lane 2 stays.
    v.moveTargetRow = 2;
    EXPECT_EQ (v.drawnClipRect (*onLane[0], length).getY(), v.laneTop (1) + 2);
    EXPECT_EQ (v.drawnClipRect (*onLane[1], length).getY(), v.laneTop (2) + 2);
    EXPECT_EQ (v.drawnClipRect (*onLane[1], length).getHeight(), 90 - 3);
    EXPECT_EQ (v.drawnClipRect (*onLane[2], length).getY(), v.laneTop (2) + 2);

    // Past the last ordinary lane: new rows as tall as the last lane, each H − 4 high.
    v.moveTargetRow = 3;
    const int belowLast = v.laneTop (2) + 90;
    const auto pressed = v.drawnClipRect (*onLane[1], length);
    const auto sibling = v.drawnClipRect (*onLane[0], length);
    EXPECT_EQ (pressed.getY(), belowLast + 2);
    EXPECT_EQ (pressed.getHeight(), 90 - 4);
    EXPECT_EQ (sibling.getY(), belowLast - 90 + 2) << "one row above the pressed clip's";
    EXPECT_EQ (sibling.getHeight(), 90 - 4);
    EXPECT_EQ (pressed.getX(), v.timeToX (1.0, length)) << "the time stays the clip's";
}

TEST_F (AppArrangeCoordinates, RevealingATrackScrollsItsLaneIntoViewOnce)
{
    setTrackCount (9);
    track (8).setName ("return:Verb");

    // A 1000 × 400 view: lanes from 66, the pinned return band (44) down to the master
    // strip's top at 324: the ordinary lanes scroll between 66 and 280.
    auto& v = makeView (1000, 400);
    ASSERT_EQ (v.returnLaneCount, 1);
    ASSERT_EQ (layout.scrollBottom(), 280);

    struct Case
    {
        const char* what;
        const char* name;
        int tallLane, scrollBefore, scrollAfter;
        int calls;
    };

    const std::vector<Case> cases {
        { "a lane above the area: its top meets lanesTop", "Audio 2", -1, 300, 120, 1 },
        { "the first lane scrolled away", "Audio 1", -1, 200, 0, 1 },
        { "a lane below the area: its bottom meets the band", "Audio 5", -1, 0, 4 * 120 + 120 - 214, 1 },
        { "a lane already in view", "Audio 1", -1, 0, 0, 0 },
        { "a lane taller than the visible region: top at lanesTop", "Audio 2", 1, 0, 120, 1 },
        { "a return lane's name", "return:Verb", -1, 150, 150, 0 },
        { "an unknown name", "Nobody", -1, 150, 150, 0 },
    };

    for (const auto& c : cases)
    {
        layout.heights.assign (9, 120);
        layout.heights[8] = 44;

        if (c.tallLane >= 0)
            layout.heights[(size_t) c.tallLane] = 400;

        layout.scroll = c.scrollBefore;
        lanesChanged = 0;
        const auto selectedBefore = v.selectedLane;

        v.revealTrack (c.name);
        EXPECT_EQ (layout.scroll, c.scrollAfter) << c.what;
        EXPECT_EQ (lanesChanged, c.calls) << c.what;
        EXPECT_EQ (v.selectedLane, selectedBefore) << c.what << ": revealing selects nothing";

        if (c.tallLane >= 0)
            EXPECT_EQ (v.laneTop (c.tallLane), layout.lanesTop) << c.what;
    }
}
