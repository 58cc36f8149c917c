// The arrangement's 60 Hz tick, following and zoom on a view of the test's own: the partial
// repaints of what moved, the proxy watch, paging with the playhead, the reveal after a
// return to start, wheel and pinch zoom with their history, lane scrolling of the pinned
// return lanes and the lane-height zoom's accumulation.
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/agent/panel/FeedClock.h"
#include "engine/playback/TransportControl.h"

namespace arrange_tick_tests
{
    // Builds a single click that has not been dragged: the press position equals the current
    // position and the component is both target and originator, so coordinates are relative to the
    // view.
    juce::MouseEvent eventAt (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, at.toFloat(), now, 1, false };
    }

    // The defaults describe a notched mouse wheel. `smooth` turns the event into a trackpad one,
    // and `inertial` marks the momentum that follows a released swipe.
    juce::MouseWheelDetails wheel (float dy, bool smooth = false, float dx = 0.0f, bool inertial = false)
    {
        juce::MouseWheelDetails d;
        d.deltaX = dx;
        d.deltaY = dy;
        d.isReversed = false;
        d.isSmooth = smooth;
        d.isInertial = inertial;
        return d;
    }

    // Comparing lists as text checks count, order and coordinates at once, and a failure prints
    // both lists in full.
    juce::String rects (const std::vector<juce::Rectangle<int>>& list)
    {
        juce::StringArray out;

        for (const auto& r : list)
            out.add (r.toString());

        return out.joinIntoString (" | ");
    }
}

// Drives the view by calling its timer and mouse handlers directly. Bursts are timed by a
// hand-moved clock, while playback runs on the real transport, so tests that play use pumping and
// tolerances.
class AppArrangeTick : public AppArrangeViewFixture
{
protected:
    // Milliseconds, moved only by the tests. Events sent without advancing it carry the same time.
    juce::uint32 clock = 100000;

    void SetUp() override
    {
        AppArrangeViewFixture::SetUp();
        feedclock::source() = [this] { return clock; };
    }

    void TearDown() override
    {
        // The installed function captures this fixture, so it has to go before the fixture does or
        // a later reader of the clock would call into a dead object.
        feedclock::source() = nullptr;

        if (edit().getTransport().isPlaying())
            edit().getTransport().stop (false, false);

        AppArrangeViewFixture::TearDown();
    }

    te::TransportControl& transport()   { return edit().getTransport(); }

    // Pumps messages until the transport reports playing, for at most 5 s. The ASSERT leaves only
    // this helper: on a timeout the calling test still runs on.
    void play()
    {
        transport().play (false);
        ASSERT_TRUE (qtest::pumpUntil ([this] { return transport().isPlaying(); }, 5000));
    }

    /** A view over an edit of 104 s (a clip at 100 s) showing `visible` seconds from 0. */
    ArrangeView& longView (double visible)
    {
        addWave (1, 100.0, 104.0);
        auto& v = makeView (1000, 600);
        // Zoom is the ratio of the whole length to the visible part: a length of 104 s with 20 s
        // visible gives 5.2. The floor of 1 s keeps an empty edit from giving zoom 0.
        v.zoom = std::max (v.viewLen, 1.0) / visible;
        v.viewStart = 0.0;
        return v;
    }
};

using namespace arrange_tick_tests;

TEST_F (AppArrangeTick, ATickRepaintsOnlyTheBandsOfWhatMoved)
{
    setBpm (120.0);
    auto& v = makeView (1000, 600);
    std::vector<juce::Rectangle<int>> log;
    v.repaintLog = &log;
    transport().setPosition (te::TimePosition::fromSeconds (10.0));

    v.timerCallback();
    for (const auto& r : log)
        EXPECT_NE (r, v.getLocalBounds()) << "the first tick repaints everything: " << rects (log);

    // Three pixels on.
    const int oldX = v.playheadX, oldMark = v.overviewPlayheadX;
    // The time axis is 992 px of the 1000 px width, so this is the time one pixel covers at the
    // current zoom.
    const double perPixel = v.visibleSeconds() / 992.0;
    transport().setPosition (te::TimePosition::fromSeconds (10.0 + 3.0 * perPixel));
    log.clear();
    v.timerCallback();
    const int newX = v.playheadX, newMark = v.overviewPlayheadX;
    ASSERT_EQ (newX - oldX, 3);

    // One band covers both playhead positions with 7 px to spare on each side: for a 3 px move it
    // is 3 + 14 = 17 px wide, over the full height.
    std::vector<juce::Rectangle<int>> expected { { oldX - 7, 0, newX - oldX + 14, 600 } };

    // The overview squeezes the whole length into the width, so its mark can stay on the same
    // pixel while the playhead moves three. In that case no second band is due.
    if (newMark != oldMark)
        expected.push_back ({ std::min (oldMark, newMark) - 2, 4, std::abs (newMark - oldMark) + 4, 28 });

    EXPECT_EQ (rects (log), rects (expected));

    log.clear();
    v.timerCallback();
    EXPECT_TRUE (log.empty()) << rects (log);

    // A new loop range: the brace band and the new span (nothing was shown before).
    transport().setLoopRange ({ te::TimePosition::fromSeconds (4.0), te::TimePosition::fromSeconds (8.0) });
    transport().looping = true;
    log.clear();
    v.timerCallback();
    const int x4 = v.timeToX (4.0, 1.0 * std::max (v.viewLen, 1.0)), x8 = v.timeToX (8.0, std::max (v.viewLen, 1.0));
    // The brace strip overhangs the view by 6 px at both sides. The span runs from 2 px before the
    // loop's start to 3 px after its end, and from y 52 down to the bottom at 600.
    const std::vector<juce::Rectangle<int>> loopBands { { -6, 51, 1012, 16 }, { x4 - 2, 52, x8 - x4 + 5, 548 } };
    EXPECT_EQ (rects (log), rects (loopBands));

    // Moved: the brace, the old span and the new one.
    transport().setLoopRange ({ te::TimePosition::fromSeconds (6.0), te::TimePosition::fromSeconds (8.0) });
    log.clear();
    v.timerCallback();
    const int x6 = v.timeToX (6.0, std::max (v.viewLen, 1.0));
    // The old span must be painted again to clear 4 s to 6 s. The new one lies inside it and is
    // still listed, as the bands are not merged.
    const std::vector<juce::Rectangle<int>> moved { { -6, 51, 1012, 16 }, { x4 - 2, 52, x8 - x4 + 5, 548 },
                                                    { x6 - 2, 52, x8 - x6 + 5, 548 } };
    EXPECT_EQ (rects (log), rects (moved));

    // A lane's track switched off repaints everything.
    track (0).setProcessing (false);
    log.clear();
    v.timerCallback();
    EXPECT_EQ (rects (log), v.getLocalBounds().toString());
    // The view holds a pointer to the local `log`, so it is detached before the vector goes out of
    // scope.
    v.repaintLog = nullptr;
}

TEST_F (AppArrangeTick, ASwappedPlaybackFileRebuildsTheBoxesOnce)
{
    addWave (0, 0.0, 2.0);
    auto& v = makeView (1000, 600);
    ASSERT_EQ (v.clipBoxes.size(), 1);

    // The engine's proxy render swapped the file: the box still names the old one.
    v.clipBoxes[0]->file = home().getChildFile ("before-the-render.wav");
    // At 60 ticks a second this is 30 s of counting, which makes the watch due on the next tick
    // that may serve it.
    v.proxyWatchTicks = 1800;
    v.pressMode = ArrangeView::Mode::move;
    v.timerCallback();
    // The count is neither reset nor advanced during the gesture, so the check stays due and runs
    // on the first tick after it.
    EXPECT_EQ (v.proxyWatchTicks, 1800) << "an audio-clip gesture holds the watch";
    v.pressMode = ArrangeView::Mode::none;

    v.timerCallback();
    EXPECT_EQ (v.proxyWatchTicks, 0);
    ASSERT_EQ (v.clipBoxes.size(), 1);
    EXPECT_EQ (v.clipBoxes[0]->file, wav);
}

TEST_F (AppArrangeTick, FollowingPagesWithThePlayheadUnlessTheEndIsAhead)
{
    auto& v = longView (20.0);
    play();

    // Past 92 %: a page on, 8 % before the playhead.
    transport().setPosition (te::TimePosition::fromSeconds (18.8));
    // While playing, a new position reaches the transport's clock only after some messages have
    // run, so the tick must wait for it.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return transport().getPosition().inSeconds() > 18.7; }, 3000));
    v.timerCallback();
    const double now = transport().getPosition().inSeconds();
    EXPECT_NEAR (v.viewStart + 0.08 * v.visibleSeconds(), now, 0.3);
    EXPECT_GT (v.viewStart, 15.0);

    // Before 92 %: the view stays.
    v.viewStart = 0.0;
    transport().setPosition (te::TimePosition::fromSeconds (10.0));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return transport().getPosition().inSeconds() < 11.0; }, 3000));
    v.timerCallback();
    EXPECT_EQ (v.viewStart, 0.0);

    // The loop's end ahead inside the view: no page.
    transport().setLoopRange ({ te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (19.9) });
    transport().looping = true;
    // 93 % would page by position alone. The loop's end at 19.9 s is still inside the view, so the
    // playhead will jump back before leaving it.
    transport().setPosition (te::TimePosition::fromSeconds (18.6));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return transport().getPosition().inSeconds() > 18.5; }, 3000));
    v.timerCallback();
    EXPECT_EQ (v.viewStart, 0.0);
    // Looping goes off so that in the next case the suspension alone can hold the view.
    transport().looping = false;

    // Suspended by hand: no page either, until playback starts again.
    v.followSuspended = true;
    transport().setPosition (te::TimePosition::fromSeconds (19.0));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return transport().getPosition().inSeconds() > 18.9; }, 3000));
    v.timerCallback();
    EXPECT_EQ (v.viewStart, 0.0);
}

TEST_F (AppArrangeTick, TheLauncherPlayingPastTheTimelineIsNotFollowed)
{
    auto& v = longView (20.0);
    track (0).playSlotClips = true;
    play();
    transport().setPosition (te::TimePosition::fromSeconds (110.0));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return transport().getPosition().inSeconds() > 109.0; }, 3000));
    v.timerCallback();
    EXPECT_EQ (v.viewStart, 0.0);

    // The same without slot playback pages.
    track (0).playSlotClips = false;
    // The playhead is still past the end of the clips, so the only thing changed between the two
    // ticks is the track's slot playback.
    v.timerCallback();
    EXPECT_GT (v.viewStart, 100.0);
}

TEST_F (AppArrangeTick, ReturnToStartIsRevealedAtTheNextIdleTick)
{
    addWave (1, 100.0, 104.0);
    auto& v = view();
    v.zoom = std::max (v.viewLen, 1.0) / 20.0;
    v.viewStart = 60.0;
    v.followPlayhead = true;
    // With following suspended, the tick below cannot move the view, so a later change of
    // `viewStart` comes from the return to start.
    v.followSuspended = true;
    transport().setPosition (te::TimePosition::fromSeconds (70.0));
    v.timerCallback();
    ASSERT_EQ (v.viewStart, 60.0);

    expectOk (run ("transport.return_to_start"));
    EXPECT_FALSE (v.followSuspended);

    // Held while a gesture runs, served at the first idle tick.
    v.pressMode = ArrangeView::Mode::move;
    v.timerCallback();
    EXPECT_EQ (v.viewStart, 60.0);
    v.pressMode = ArrangeView::Mode::none;
    v.timerCallback();
    EXPECT_EQ (v.viewStart, 0.0);
    EXPECT_FALSE (v.revealPlayheadPending);
}

TEST_F (AppArrangeTick, ScrubbingAtTheEdgesScrollsByTheDistance)
{
    auto& v = longView (20.0);
    v.viewStart = 40.0;
    v.scrubbing = true;

    struct Case
    {
        int pointer;
        double share;
    };

    // The scroll zone begins 26 px inside the right end of the time axis, at 966. On the left it
    // ends at 34.
    const int rightEdge = 992 - 26;

    // Each 30 px into a zone adds 5 % of the visible time per tick: with 20 s visible, 30 px
    // scrolls 1 s, 60 px scrolls 2 s, and 30 px on the left goes back 1 s.
    for (const Case c : { Case { 500, 0.0 }, Case { rightEdge + 30, 0.05 }, Case { rightEdge + 60, 0.10 }, Case { 34 - 30, -0.05 } })
    {
        v.viewStart = 40.0;
        v.lastPointerX = c.pointer;
        v.timerCallback();
        EXPECT_NEAR (v.viewStart, 40.0 + c.share * 20.0, 1e-9) << c.pointer;
    }

    v.scrubbing = false;
    // No mouse release ends this scrub, so the transport's dragging flag is cleared by hand.
    edit().getTransport().setUserDragging (false);
}

//==============================================================================
TEST_F (AppArrangeTick, WheelZoomStepsAndItsHistory)
{
    auto& v = longView (20.0);
    const auto lanes = v.laneArea();
    const juce::Point<int> overLane (300, lanes.getY() + 20);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

    // A step in and a step out come back to the same zoom.
    const double before = v.zoom;
    // A notch counts as one whole step of 1.15, whatever the smooth scaling would make of its
    // delta. Notches are also separate history entries, even with the clock standing still.
    v.mouseWheelMove (eventAt (v, overLane, ctrl), wheel (0.1f));
    EXPECT_NEAR (v.zoom, before * 1.15, 1e-9);
    v.mouseWheelMove (eventAt (v, overLane, ctrl), wheel (-0.1f));
    EXPECT_NEAR (v.zoom, before, 1e-9);
    EXPECT_EQ (v.zoomHistory.size(), 2u);

    // A trackpad burst, 100 ms apart, is one history entry.
    v.zoomHistory.clear();
    // A full second of silence keeps the burst from joining the steps before it.
    clock += 1000;
    for (int i = 0; i < 5; ++i)
    {
        clock += 100;
        v.mouseWheelMove (eventAt (v, overLane, ctrl), wheel (0.01f, true));
    }
    EXPECT_EQ (v.zoomHistory.size(), 1u);
    // Smooth deltas scale the exponent: five events of 0.01 make 0.05 / 0.0390625 = 1.28 steps, a
    // factor of about 1.196.
    EXPECT_NEAR (v.zoom, before * std::pow (1.15, 5 * 0.01 / 0.0390625), 1e-6);

    // Inertial events and zero deltas do not zoom.
    const double z = v.zoom;
    v.mouseWheelMove (eventAt (v, overLane, ctrl), wheel (0.2f, true, 0.0f, true));
    v.mouseWheelMove (eventAt (v, overLane, ctrl), wheel (0.0f));
    EXPECT_EQ (v.zoom, z);

    // The history keeps the newest 64.
    v.zoomHistory.clear();
    // Alternating in and out keeps the zoom within one step of where it began, so no limit is
    // reached while 65 entries are pushed.
    for (int i = 0; i < 65; ++i)
        v.mouseWheelMove (eventAt (v, overLane, ctrl), wheel (i % 2 == 0 ? 0.1f : -0.1f));
    EXPECT_EQ (v.zoomHistory.size(), 64u);

    // Over the ruler the wheel zooms whatever is held.
    const double z2 = v.zoom;
    v.mouseWheelMove (eventAt (v, { 300, 40 }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), wheel (0.1f));
    EXPECT_NEAR (v.zoom, z2 * 1.15, 1e-9);

    // A pinch of scale 0 does nothing; a pinch burst is one entry.
    const auto history = v.zoomHistory.size();
    const double z3 = v.zoom;
    v.mouseMagnify (eventAt (v, overLane), 0.0f);
    EXPECT_EQ (v.zoom, z3);
    EXPECT_EQ (v.zoomHistory.size(), history);
    v.mouseMagnify (eventAt (v, overLane), 1.1f);
    clock += 100;
    v.mouseMagnify (eventAt (v, overLane), 1.1f);
    EXPECT_NEAR (v.zoom, z3 * (double) 1.1f * (double) 1.1f, 1e-9);
    EXPECT_LE (v.zoomHistory.size(), 64u);
}

TEST_F (AppArrangeTick, WheelZoomKeepsThePointerWhileStoppedAndThePlayheadWhilePlaying)
{
    auto& v = longView (20.0);
    v.viewStart = 10.0;
    const double length = std::max (v.viewLen, 1.0);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const juce::Point<int> at (700, v.laneArea().getY() + 20);

    // Stopped: the time under the pointer stays there, following is suspended.
    const double under = v.xToTime (at.x, length);
    // Zooming about the pointer has to move `viewStart` as well, because the visible time shrinks
    // around x 700.
    v.mouseWheelMove (eventAt (v, at, ctrl), wheel (0.1f));
    EXPECT_NEAR (v.xToTime (at.x, length), under, 1e-9);
    EXPECT_TRUE (v.followSuspended);

    // Playing and following: the playhead keeps its place on the screen.
    v.followSuspended = false;
    // The first half moved the view and suspended following; both are restored, but its zoom step
    // stays.
    v.viewStart = 10.0;
    play();
    transport().setPosition (te::TimePosition::fromSeconds (15.0));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return std::abs (transport().getPosition().inSeconds() - 15.0) < 0.5; }, 3000));
    const double p0 = v.playheadSeconds();
    const double fraction = (p0 - v.viewStart) / v.visibleSeconds();
    v.mouseWheelMove (eventAt (v, at, ctrl), wheel (0.1f));
    const double p1 = v.playheadSeconds();
    // The transport keeps running between the two readings, so the place on screen is compared
    // with a 2 % tolerance.
    EXPECT_NEAR ((p1 - v.viewStart) / v.visibleSeconds(), fraction, 0.02);
    EXPECT_FALSE (v.followSuspended);
}

TEST_F (AppArrangeTick, TheWheelOverThePinnedReturnsScrollsOnlyThem)
{
    for (int i = 0; i < 8; ++i)
    {
        // Each round adds one track and names the last one, so tracks 2 to 9 become the eight
        // returns.
        edit().ensureNumberOfAudioTracks (3 + i);
        te::getAudioTracks (edit())[2 + i]->setName ("return:R" + juce::String (i));
    }

    auto& v = makeView (1000, 600);
    ASSERT_EQ (v.returnLaneCount, 8);
    // The returns must overflow their region by more than 72 px, or the scroll below would stop at
    // its limit first.
    ASSERT_GT (layout.pinnedSum(), layout.pinnedRegionHeight() + 72);

    const int y = (layout.scrollBottom() + layout.lanesBottom) / 2;
    const int scroll = layout.scroll;
    lanesChanged = 0;
    // A negative delta scrolls down at 48 px per unit: 1.5 gives 72 px.
    v.mouseWheelMove (eventAt (v, { 300, y }), wheel (-1.5f));
    EXPECT_EQ (layout.pinnedScroll, 72);
    EXPECT_EQ (layout.scroll, scroll);
    EXPECT_EQ (lanesChanged, 1);

    // Shift scrolls time instead, and suspends following.
    v.mouseWheelMove (eventAt (v, { 300, y }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), wheel (-0.5f));
    EXPECT_EQ (layout.pinnedScroll, 72);
    EXPECT_TRUE (v.followSuspended);
}

TEST_F (AppArrangeTick, HeightZoomAccumulatesSmallStepsAndCarriesTheRemainder)
{
    auto& v = makeView (1000, 600);
    layout.fitMode = false;
    layout.setHeight (0, 120);
    const int y = v.laneTop (0) + 10;
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    // Each event is a factor of 1.003: 0.36 px on 120.
    const float d = (float) (0.0390625 * std::log (1.003) / std::log (1.12));
    double exact = 120.0;
    int steps = 0;

    // The step cap ends the loop should the height never grow. The clock stands still, so all
    // events belong to one gesture.
    while (layout.heightOf (0) < 144 && steps < 200)
    {
        const int was = layout.heightOf (0);
        v.mouseWheelMove (eventAt (v, { 300, y }, alt), wheel (d, true));
        exact *= 1.003;
        ++steps;

        const int now = layout.heightOf (0);
        EXPECT_NEAR (now, exact, 0.5 + 1e-6) << steps;

        // Lane heights are whole pixels. Step one gives 120.36, which rounds to 120, and the
        // factor 1.003 is kept. Step two reaches 120.72, the lane becomes 121, and 120.72 / 121 is
        // carried so that rounding errors do not add up.
        if (now == was)
            EXPECT_NEAR (v.heightZoomAccum * was, exact, 0.01) << "the factor keeps accumulating, step " << steps;
        else
            EXPECT_NEAR (v.heightZoomAccum, exact / now, 1e-6) << "the remainder carries, step " << steps;
    }

    EXPECT_EQ (layout.heightOf (0), (int) std::lround (exact));
    EXPECT_LT (steps, 70) << "20 % in small steps";

    // A limit hit starts over.
    layout.setHeight (0, 418);
    clock += 1000;
    v.zoomTrackHeight (y, 1.3);
    EXPECT_EQ (layout.heightOf (0), LaneLayout::maxLaneHeight);
    // The part of the factor beyond the limit is dropped; if it were kept, a zoom back would first
    // have to use it up before the lane shrank.
    EXPECT_EQ (v.heightZoomAccum, 1.0);
}
