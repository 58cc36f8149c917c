// What lies under the pointer in the arrangement: audio clip handles, note clip edges, the
// pinned lanes' cover, comp boundaries and the time selection as a table of points; the
// hover's repaints; the cursor of every band the pointer gestures own.
#include "tests/app/AppArrangeGestureFixture.h"

#include "engine/model/clips/CompManager.h"
#include "engine/model/clips/WaveAudioClip.h"

using arrange_gesture_support::Pointer;

// The tests put clips at chosen pixels and call the view's hit tests with points next to their
// edges. Audio clips go on tracks 0 to 2 (lane1 to lane3) and note clips on track 3 (midiLane);
// the return lane is pinned at the bottom. Expected values are strings of a clip's start time and
// the name of a mode.
class AppArrangeTargets : public AppArrangeGestureFixture
{
protected:
    // The edit gets its tracks before the view is made over it. The result of gestureView is not
    // needed here, as the tests reach the view through own.
    void SetUp() override
    {
        AppArrangeGestureFixture::SetUp();
        buildEdit();
        gestureView();
    }

    /** A clip whose drawn rectangle starts at px and is w px wide (60 px a second). */
    te::Clip* audioPx (int trackIndex, int px, int w)
    {
        // Both ends are converted from pixels, instead of adding w / 60 to the start, so that each
        // edge falls on the pixel the test asks for.
        const double t0 = own->xToTime (px, 20.0), t1 = own->xToTime (px + w, 20.0);
        return addAudio (trackIndex, t0, t1);
    }

    // Turns a hit into text such as "2.000 trimEnd", so a failing case names both the clip and the
    // handle. "-" means no clip at all, while "none" after a time means the clip's body, where no
    // handle is.
    juce::String targetAt (juce::Point<int> p)
    {
        ArrangeView::ClipBox* box = nullptr;
        ArrangeView::Mode mode = ArrangeView::Mode::none;
        own->findTarget (p, box, mode);
        // Indexed by the numeric value of ArrangeView::Mode, so the names have to stay in the
        // order of its enumerators.
        static const char* names[] = { "none", "move", "trimStart", "trimEnd", "fadeIn", "fadeOut", "fadeInShape", "fadeOutShape" };

        if (box == nullptr)
            return "-";

        return juce::String (box->clip->getPosition().getStart().inSeconds(), 3) + " " + names[(int) mode];
    }

    // Gives the rectangle the view draws for the clip, or an empty one when no box stands for it,
    // for instance before the boxes are rebuilt.
    juce::Rectangle<int> rectOf (const te::Clip* c) const
    {
        for (auto* box : own->clipBoxes)
            if (box->clip == c)
                return own->midiClipRect (*box, 20.0);

        return {};
    }

    /** The y of a fade curve's drawn midpoint. */
    static int curveY (te::AudioFadeCurve::Type type, int top, int bottom)
    {
        // The height of the curve at the middle of the fade: 0.707 for convex, 1 - 0.707 = 0.293
        // for concave, and half for the other types. The curve starts under the 14 px title band:
        // with top 100 and bottom 160 it spans 46 px, so a convex midpoint is at y 127 and a
        // straight one at 137.
        const double k = type == te::AudioFadeCurve::convex ? 0.70710677 : type == te::AudioFadeCurve::concave ? 0.29289323 : 0.5;
        return (int) (bottom - (bottom - (top + 14)) * k);
    }

    // Has to format the time exactly as targetAt does, with three decimals, because the two
    // strings are compared.
    static juce::String at (te::Clip* c, const char* mode)
    {
        return juce::String (c->getPosition().getStart().inSeconds(), 3) + " " + mode;
    }
};

TEST_F (AppArrangeTargets, AudioClipHandlesFollowTheirPixelRules)
{
    auto& v = *own;
    // Clips are drawn 2 px below the top of their lane, so the tests count heights from here.
    const int top1 = v.laneTop (lane1) + 2;

    // A 10 px clip with a clip right after it: its end trim reaches 6 px beyond its edge.
    auto* narrow = audioPx (0, 100, 10);
    // Starts exactly where the narrow clip ends, so a point just past that edge lies on both and
    // shows which of them wins.
    auto* after = addAudio (0, endOf (narrow), endOf (narrow) + 1.0);
    // A 12 px clip; a 16 px clip with a fade-in; a 20 px clip with only a fade-out.
    auto* twelve = audioPx (0, 300, 12);
    auto* sixteen = audioPx (0, 400, 16);
    // A fade of 0.05 s is 3 px wide. The clip is too narrow to offer fade handles, so a press
    // there has to give the start trim.
    dynamic_cast<te::AudioClipBase*> (sixteen)->setFadeIn (te::TimeDuration::fromSeconds (0.05));
    auto* fadeOutOnly = audioPx (0, 500, 20);
    dynamic_cast<te::AudioClipBase*> (fadeOutOnly)->setFadeOut (te::TimeDuration::fromSeconds (10.0 / 60.0));
    // A wide clip with both fades for the fade and curve handles.
    auto* wide = audioPx (0, 700, 240);
    // The clip is 240 px wide and each fade takes 60 px, which leaves the middle, 120 px in, free
    // of both fades and both edges.
    dynamic_cast<te::AudioClipBase*> (wide)->setFadeIn (te::TimeDuration::fromSeconds (1.0));
    dynamic_cast<te::AudioClipBase*> (wide)->setFadeOut (te::TimeDuration::fromSeconds (1.0));
    // Two lanes' clips one above the other, for the catch margins.
    auto* upper = audioPx (1, 1000, 100);
    auto* lower = audioPx (2, 1000, 100);
    const auto rUpper = rectOf (upper);
    const int lowerTop = v.laneTop (lane3) + 2;

    const int xNarrowRight = v.timeToX (endOf (narrow), 20.0);
    const int x12 = v.timeToX (startOf (twelve), 20.0);
    const int xWide = v.timeToX (startOf (wide), 20.0);
    const int xWideRight = v.timeToX (endOf (wide), 20.0);
    // The clip's lower edge, one pixel above the end of the lane. The fade curve and the
    // fade-out's bottom corner are measured from it.
    const int wideBottom = top1 + v.laneH (lane1) - 3;
    const int hyConvexless = curveY (dynamic_cast<te::AudioClipBase*> (wide)->getFadeInType(), top1, wideBottom);
    const int xFadeInEnd = v.timeToX (startOf (wide) + 1.0, 20.0);

    // Most points sit just inside or just outside a limit. The narrow clip's end reaches 6 px, so
    // 3 px past it is still its trim and 7 px past it is the next clip's title. The middle of the
    // 12 px clip is 6 px from both ends, and the end wins.
    const struct { const char* what; juce::Point<int> p; juce::String expected; } cases[] = {
        { "3 px right of a 10 px clip", { xNarrowRight + 3, top1 + 5 }, at (narrow, "trimEnd") },
        { "the next clip's title band beyond the reach", { xNarrowRight + 7, top1 + 5 }, at (after, "move") },
        { "the midpoint of a 12 px clip's title band", { x12 + 6, top1 + 5 }, at (twelve, "trimEnd") },
        { "a 16 px clip shows no fade handle", { v.timeToX (startOf (sixteen) + 0.05, 20.0), top1 + 10 }, at (sixteen, "trimStart") },
        { "a lone fade-out wins near both anchors", { v.timeToX (startOf (fadeOutOnly), 20.0) + 3, top1 + 10 }, at (fadeOutOnly, "fadeOut") },
        { "the fade-in handle in the top band", { xFadeInEnd + 2, top1 + 15 }, at (wide, "fadeIn") },
        { "the fade-in curve's midpoint", { (xWide + xFadeInEnd) / 2, hyConvexless }, at (wide, "fadeInShape") },
        { "the fade-out's bottom corner", { xWideRight - 3, wideBottom - 2 }, at (wide, "fadeOut") },
        { "the wide clip's title band", { xWide + 120, top1 + 5 }, at (wide, "move") },
        { "the wide clip's body", { xWide + 120, top1 + 40 }, at (wide, "none") },
        { "the start trim", { xWide + 2, top1 + 3 }, at (wide, "trimStart") },
        { "the start edge at mid-height", { xWide + 2, (top1 + wideBottom) / 2 }, at (wide, "trimStart") },
        { "the end edge at mid-height", { xWideRight - 2, (top1 + wideBottom) / 2 }, at (wide, "trimEnd") },
        { "the end edge low in the body, above the fade corner", { xWideRight - 4, wideBottom - 14 }, at (wide, "trimEnd") },
        { "7 px inside the edge at mid-height is the body", { xWide + 7, (top1 + wideBottom) / 2 }, at (wide, "none") },
        { "the earlier box wins where the catch areas overlap", { rUpper.getX() + 50, rUpper.getBottom() - 1 }, at (upper, "none") },
        { "the first box's margin falls through", { rUpper.getX() + 50, lowerTop }, at (lower, "move") },
        { "empty lane space", { 50, top1 + 20 }, "-" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (targetAt (c.p), c.expected) << c.what << " at " << c.p.toString();
}

TEST_F (AppArrangeTargets, NoteClipEdgesMidiBeforeStepAndThePinnedCover)
{
    auto& v = *own;
    const auto clipPx = [&] (int px, int w) { return addMidi (3, v.xToTime (px, 20.0), v.xToTime (px + w, 20.0)); };
    auto* twenty = clipPx (100, 20);
    auto* twelve = clipPx (300, 12);
    auto* wide = clipPx (500, 200);
    // A step clip on the same track and over the same span as the wide note clip, so that both
    // compete for one point.
    auto* step = track (3).insertNewClip (te::TrackItem::Type::step, "s",
                                          { te::TimePosition::fromSeconds (startOf (wide)), te::TimePosition::fromSeconds (endOf (wide)) });
    ASSERT_NE (step, nullptr);
    v.rebuildClips();
    // Makes sure the step clip really has a box; without it, the check that MIDI comes first would
    // pass with nothing to beat.
    ASSERT_EQ (v.stepBoxes.size(), 1u);
    const int top = v.laneTop (midiLane) + 2;
    const int x20 = v.timeToX (startOf (twenty), 20.0), x12 = v.timeToX (startOf (twelve), 20.0);
    const int x12Right = v.timeToX (endOf (twelve), 20.0);

    // An edge is caught up to 5 px inside a 20 px clip and missed at 6 px. The 12 px clip also
    // catches 5 px beyond its end. Where no clip is expected, the startEdge column is not
    // compared.
    const struct { const char* what; juce::Point<int> p; te::Clip* clip; bool startEdge; } cases[] = {
        { "5 px into a 20 px clip: its start edge", { x20 + 5, top + 4 }, twenty, true },
        { "6 px into a 20 px clip: no edge", { x20 + 6, top + 4 }, nullptr, false },
        { "5 px beyond a 12 px clip's end", { x12Right + 5, top + 4 }, twelve, false },
        { "the middle of a 12 px clip goes to the end", { x12 + 6, top + 4 }, twelve, false },
        { "the start edge below the title band", { x20 + 1, top + 20 }, twenty, true },
        { "6 px inside, below the title band: no edge", { x20 + 6, top + 20 }, nullptr, false },
    };

    for (const auto& c : cases)
    {
        int lane = -1;
        // Preset to the opposite of the expected value, so the check fails if the call finds the
        // clip but leaves the flag unset.
        bool startEdge = ! c.startEdge;
        EXPECT_EQ (v.noteClipEdgeAt (c.p, lane, startEdge), c.clip) << c.what;

        if (c.clip != nullptr)
        {
            EXPECT_EQ (lane, midiLane) << c.what;
            EXPECT_EQ (startEdge, c.startEdge) << c.what;
        }
    }

    int lane = -1;
    EXPECT_EQ (v.noteClipAt ({ v.timeToX (startOf (wide), 20.0) + 100, top + 30 }, lane), wide) << "MIDI before step";
    // The x of 0 is far left of the clip, so the title test goes by height alone: 14 px below the
    // clip's top still counts, 15 px does not.
    EXPECT_TRUE (v.noteClipTitleAt (wide, { 0, top + 14 }));
    EXPECT_FALSE (v.noteClipTitleAt (wide, { 0, top + 15 }));

    // A short view: the ordinary lanes scroll under the pinned return lane.
    v.setBounds (0, 0, viewW, 330);
    auto* hidden = addAudio (2, 1.0, 3.0);
    const int pinnedTop = layout.lanesBottom - layout.pinnedRegionHeight();
    ASSERT_GT (layout.pinnedRegionHeight(), 0);
    int coveredLane = -1;

    for (int scroll = 0; scroll <= 400 && coveredLane < 0; scroll += 10)
    {
        layout.scroll = scroll;
        layout.clampScroll();

        if (v.laneTop (lane3) < pinnedTop + 10 && v.laneTop (lane3) + v.laneH (lane3) > pinnedTop + 10)
            coveredLane = lane3;
    }

    ASSERT_EQ (coveredLane, lane3) << "lane 3 under the pinned return lane";
    const juce::Point<int> covered (v.timeToX (2.0, 20.0), pinnedTop + 10);
    ArrangeView::ClipBox* box = nullptr;
    ArrangeView::Mode mode = ArrangeView::Mode::move;
    v.findTarget (covered, box, mode);
    // The point lies within the clip's time, 1 to 3 s, and within its lane, but the pinned lane is
    // drawn over it, so the hit must not go through to the clip.
    EXPECT_EQ (box, nullptr);
    juce::ignoreUnused (hidden);
}

TEST_F (AppArrangeTargets, CompBoundariesAndTheOneMillisecondSelection)
{
    auto& v = *own;
    auto* clip = dynamic_cast<te::WaveAudioClip*> (addAudio (0, 2.0, 6.0));
    ASSERT_NE (clip, nullptr);
    clip->addTake (wav.getFullPathName());
    clip->addTake (wav.getFullPathName());
    clip->setShowingTakes (true);
    ASSERT_GE (clip->getCompManager().addNewComp(), 0);
    v.rebuildClips();
    // Take rows need room below the clip, so the lane is made higher and laid out again; the
    // assertion below checks that rows really appear.
    layout.heights[(size_t) lane1] = 120;
    v.resized();

    const auto area = v.takeRowsArea (*v.clipBoxes[0], 20.0);
    ASSERT_GT (area.getHeight(), 0);
    te::WaveAudioClip* found = nullptr;
    int index = -1;
    const int rowY = area.getY() + 2;
    EXPECT_FALSE (v.findCompBoundaryAt ({ v.timeToX (4.0, 20.0), rowY }, 20.0, found, index)) << "one section: no boundary";

    // The split time counts from the start of the clip, which is at 2 s, so the boundary lies at 4
    // s on the timeline.
    ASSERT_TRUE (clip->getCompManager().splitSectionAtTime (te::TimePosition::fromSeconds (2.0)));
    // The boundary is caught 5 px to the side and missed at 7 px. Index 0 refers to the first
    // section, the one that ends there.
    EXPECT_TRUE (v.findCompBoundaryAt ({ v.timeToX (4.0, 20.0) + 5, rowY }, 20.0, found, index));
    EXPECT_EQ (found, clip);
    EXPECT_EQ (index, 0);
    EXPECT_FALSE (v.findCompBoundaryAt ({ v.timeToX (4.0, 20.0) + 7, rowY }, 20.0, found, index));

    // A selection of exactly 1 ms holds no point; one of 2 ms does.
    v.timeSelection = { true, 4.0, 4.001, lane1, lane2 };
    // A millisecond is far less than a pixel, so the pixels around both ends are tried as well, in
    // case rounding puts a point inside.
    for (int px = v.timeToX (4.0, 20.0) - 3; px <= v.timeToX (4.001, 20.0) + 3; ++px)
        EXPECT_FALSE (v.pointInSelection ({ px, mid (lane1) })) << px;

    v.timeSelection = { true, 4.0, 4.002, lane1, lane2 };
    EXPECT_TRUE (v.pointInSelection ({ v.timeToX (4.0, 20.0), mid (lane1) }));
    EXPECT_FALSE (v.pointInSelection ({ v.timeToX (4.0, 20.0), mid (lane3) })) << "outside the selection's lanes";
}

TEST_F (AppArrangeTargets, HoverRepaintsBothClipsGrownAndNothingWithinOne)
{
    auto& v = *own;
    auto* a = addAudio (0, 1.0, 3.0);
    auto* b = addAudio (1, 5.0, 7.0);
    auto hand = pointer();
    std::vector<juce::Rectangle<int>> log;
    // The pointer enters the first clip before the log is connected, so the repaint for entering
    // it is not counted.
    hand.move ({ x (2.0), mid (lane1) });
    v.repaintLog = &log;

    hand.move ({ x (2.5), mid (lane1) });
    EXPECT_TRUE (log.empty()) << "within one clip";

    hand.move ({ x (6.0), mid (lane2) });
    // The log is a local vector while the view lives on in the fixture, so the view's pointer to
    // it is cleared before the vector goes.
    v.repaintLog = nullptr;
    ASSERT_EQ (log.size(), 2u);
    // The clip being left is repainted first and the one entered second. Both areas are grown by
    // 12 px on every side and so take in what is drawn just outside the clip.
    EXPECT_EQ (log[0], v.midiClipRect (*v.clipBoxes[0], 20.0).expanded (12));
    EXPECT_EQ (log[1], v.midiClipRect (*v.clipBoxes[1], 20.0).expanded (12));
    EXPECT_EQ (v.hoverBox, v.clipBoxes[1]);
    juce::ignoreUnused (a, b);
}

TEST_F (AppArrangeTargets, TheCursorOfEveryBandAndHandle)
{
    using C = juce::MouseCursor;
    auto& v = *own;
    v.setBottomRulerShown (true);
    v.resized();
    auto* wide = dynamic_cast<te::AudioClipBase*> (addAudio (0, 4.0, 8.0));
    wide->setFadeIn (te::TimeDuration::fromSeconds (1.0));
    auto* note = addMidi (3, 10.0, 12.0);
    // The loop (14 to 16 s) and the playhead (18 s) are kept clear of the clips at 4 to 8 s and 10
    // to 12 s, so no point in the table falls into two grab zones.
    edit().getTransport().setLoopRange ({ te::TimePosition::fromSeconds (14.0), te::TimePosition::fromSeconds (16.0) });
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (18.0));
    // Added to the heights of the marker row and the loop strip, which a section row would push
    // down.
    const int s = v.sectionH();
    const int top1 = v.laneTop (lane1) + 2;
    const int bottom1 = top1 + v.laneH (lane1) - 3;
    const int noteTop = v.laneTop (midiLane) + 2;
    const int fadeEnd = x (5.0);
    const int curveAt = curveY (wide->getFadeInType(), top1, bottom1);
    juce::ignoreUnused (note);

    // The resize cursor reaches past the thing itself: 7 px beyond the loop's end and 5 px beside
    // the playhead. On a note clip the edge, the title band and the body give three different
    // cursors.
    const struct { const char* what; juce::Point<int> p; C::StandardCursorType cursor; } cases[] = {
        { "the marker row off markers", { x (2.0), s + 40 }, C::IBeamCursor },
        { "the loop strip near the loop's end", { x (16.0) + 7, s + 60 }, C::LeftRightResizeCursor },
        { "the loop strip elsewhere", { x (2.0), s + 60 }, C::DraggingHandCursor },
        { "the bottom ruler", { x (2.0), v.laneArea().getBottom() + 5 }, C::IBeamCursor },
        { "the playhead grab zone", { x (18.0) + 5, mid (lane2) }, C::LeftRightResizeCursor },
        { "a note clip's edge", { x (12.0) - 2, noteTop + 5 }, C::LeftRightResizeCursor },
        { "a note clip's title band", { x (11.0), noteTop + 5 }, C::DraggingHandCursor },
        { "a note clip's body", { x (11.0), noteTop + 30 }, C::NormalCursor },
        { "a trim", { x (8.0) - 2, top1 + 3 }, C::LeftRightResizeCursor },
        { "a fade handle", { fadeEnd + 3, top1 + 15 }, C::PointingHandCursor },
        { "a curve handle", { (x (4.0) + fadeEnd) / 2, curveAt }, C::UpDownResizeCursor },
        { "a title band", { x (6.5), top1 + 5 }, C::DraggingHandCursor },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (v.cursorAt (c.p) == c.cursor) << c.what;

    // A loop of 1 ms has no resize ends.
    edit().getTransport().setLoopRange ({ te::TimePosition::fromSeconds (14.0), te::TimePosition::fromSeconds (14.001) });
    // The two ends of such a loop share practically the same pixel and could not be grabbed apart,
    // so the strip offers drawing a loop there, as it does elsewhere.
    EXPECT_TRUE (v.cursorAt ({ x (14.0), s + 60 }) == C::DraggingHandCursor);
}

TEST_F (AppArrangeTargets, ClipsAreFoundWhereTheyNowLieAfterAMoveATrimOrShowingTakes)
{
    auto& v = *own;
    auto* clip = dynamic_cast<te::WaveAudioClip*> (addAudio (0, 2.0, 4.0));
    ASSERT_NE (clip, nullptr);
    // Far enough below the title band to be in the clip's body, so a hit reads as "none" with the
    // clip's time and a miss as "-".
    const int y = v.laneTop (lane1) + 40;
    EXPECT_EQ (targetAt ({ x (3.0), y }), at (clip, "none"));
    EXPECT_EQ (targetAt ({ x (9.0), y }), "-");

    // Moved and trimmed without a rebuild: the hit test reads the clip's new place.
    clip->setStart (te::TimePosition::fromSeconds (8.0), false, true);
    // The clip kept its length and now covers 8 to 10 s. Its old place has to be empty although
    // rebuildClips was not called.
    EXPECT_EQ (targetAt ({ x (3.0), y }), "-");
    EXPECT_EQ (targetAt ({ x (9.0), y }), at (clip, "none"));
    // The longer clip covers 8 to 12 s, so 11 s is now inside it and 12.5 s is not.
    clip->setLength (te::TimeDuration::fromSeconds (4.0), true);
    EXPECT_EQ (targetAt ({ x (11.0), y }), at (clip, "none"));
    EXPECT_EQ (targetAt ({ x (12.5), y }), "-");

    // Take rows shown after the lane was read: the press on a row picks its take.
    clip->addTake (wav.getFullPathName());
    clip->addTake (wav.getFullPathName());
    layout.heights[(size_t) lane1] = 120;
    v.resized();
    // The clip has takes but does not show them, so the press has no row to pick and is not taken.
    EXPECT_FALSE (v.pressTakeRow ({ x (9.0), v.laneTop (lane1) + 110 }));
    clip->setShowingTakes (true);
    const auto area = v.takeRowsArea (*v.clipBoxes[0], 20.0);
    ASSERT_GT (area.getHeight(), 0);
    EXPECT_TRUE (v.pressTakeRow ({ x (9.0), area.getY() + 1 }));
    EXPECT_EQ (v.takePickClip.get(), static_cast<te::Clip*> (clip));
}

TEST_F (AppArrangeTargets, LaneTopsSummedInOrderMatchEachLanesTop)
{
    auto& v = *own;
    addAudio (0, 1.0, 2.0);
    // The second value shifts the scrolling lanes by an uneven amount while the pinned return lane
    // stays put, so a running sum that treated both alike would differ from laneTop.
    for (const int scroll : { 0, 37 })
    {
        layout.scroll = scroll;
        std::vector<int> tops;
        v.forLaneTops ([&] (int lane, int top, int h)
        {
            EXPECT_EQ (top, v.laneTop (lane)) << "lane " << lane << " scroll " << scroll;
            EXPECT_EQ (h, v.laneH (lane));
            tops.push_back (top);
            // Returning false lets the walk go on to the next lane, so the number of tops
            // collected must equal the number of lanes.
            return false;
        });
        EXPECT_EQ ((int) tops.size(), v.laneTracks.size());
        ASSERT_TRUE (layout.isPinned (returnLane)) << "the return lane is pinned";
    }

    int seen = 0;
    // Returns true at the second lane, and the count shows that no further lane was visited after
    // that.
    v.forLaneTops ([&] (int, int, int) { return ++seen == 2; });
    EXPECT_EQ (seen, 2) << "the walk stops when asked";
}
