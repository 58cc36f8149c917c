// The arrangement's painting on a view of the test's own: the label texts of the ruler, the
// loop brace and the clock ruler, the painted grid step, and the pixels the paint makes
// certain (playhead column, empty state, selected lane, folded group ghosts, loop brace,
// group focus scrim, the assistant's glow, lane colours).
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/agent/AgentGlow.h"
#include "daw/agent/panel/FeedClock.h"
#include "daw/look/PelPalette.h"
#include "daw/snapshot/ArrangeRows.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"

namespace arrange_paint_tests
{
    // Checks the arrangement's paint by rendering a view into an image and probing pixels, and its
    // label texts by calling the functions that make them. Probe positions come from the view's
    // own geometry, such as timeToX and laneTop, so they follow the layout. Many checks render
    // twice, changing the edit or the shared layout in between, and compare the two pictures
    // instead of fixed colours. The glow test also replaces a global clock and a global scope,
    // which have to be put back before the next test.
    bool isOrange (juce::Colour c)     { return c.getARGB() == 0xffe8913a; }

    /** Whether any pixel of the area passes the test. */
    template <typename Test>
    bool anyPixel (const juce::Image& image, juce::Rectangle<int> area, Test test)
    {
        // Clipping lets a probe reach over the image's edge. An area wholly outside finds nothing,
        // so a check that expects no match would pass there without having looked at a pixel.
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                    return true;

        return false;
    }

    // The sum of the three channel differences, from 0 for equal colours to 3 for black against
    // white. Alpha is left out.
    float distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getFloatRed() - b.getFloatRed()) + std::abs (a.getFloatGreen() - b.getFloatGreen())
             + std::abs (a.getFloatBlue() - b.getFloatBlue());
    }
}

class AppArrangePaint : public AppArrangeViewFixture
{
protected:
    // Both settings outlive the test. The clock's source refers to a local variable of the glow
    // test and the scope points at the fixture's window, so neither may stay behind.
    void TearDown() override
    {
        feedclock::source() = nullptr;
        agentglow::Registry::global().setCurrentScope (nullptr);
        AppArrangeViewFixture::TearDown();
    }

    // Changes the upper number and leaves the lower one, so in a 4/4 edit a 3 gives 3/4.
    void setSignature (int numerator)
    {
        edit().tempoSequence.getTimeSig (0)->setNumerator (numerator);
    }
};

using namespace arrange_paint_tests;

//==============================================================================
TEST_F (AppArrangePaint, LabelTexts)
{
    setBpm (120.0);     // half a second a beat, 2 s a bar in 4/4
    auto& v = makeView (1000, 600);
    const double beat = 0.5, bar = 2.0;

    struct Case
    {
        const char* what;
        juce::String text, expected;
    };

    // Bar 5 starts at 4 * 2 = 8 s. The ruler label drops trailing parts that are 1 and rounds to
    // the nearest sixteenth, so 3.99 beats in becomes bar 6, while the three-part text truncates
    // to 5.4.4. A loop from 2 to 4.75 s is 5.5 beats, one bar and 1.5 beats. The clock label's
    // second argument is the label step, which decides the number of decimals; 59.9999 carries
    // into the minute instead of reading 0:60.
    const std::vector<Case> cases {
        { "a bar", v.rulerLabel (4 * bar), "5" },
        { "a beat", v.rulerLabel (4 * bar + 2 * beat), "5.3" },
        { "a sixteenth", v.rulerLabel (4 * bar + 2.25 * beat), "5.3.2" },
        { "3.99 beats into bar 5: the next bar", v.rulerLabel (4 * bar + 3.99 * beat), "6" },
        { "3.99 beats into bar 5, truncated", v.barBeatSixteenth (4 * bar + 3.99 * beat), "5.4.4" },
        { "loop of 4 bars", v.loopBraceLabel (8.0, 16.0), "4 bars" },
        { "loop of 3 beats", v.loopBraceLabel (2.0, 3.5), "3 beats" },
        { "loop of 1 beat", v.loopBraceLabel (2.0, 2.5), "1 beat" },
        { "a bar and a half beat", v.loopBraceLabel (2.0, 4.75), "1 bar 1.5 beats" },
        { "a quarter beat", v.loopBraceLabel (2.0, 2.125), "0.25 beats" },
        { "nearly nothing", v.loopBraceLabel (2.0, 2.002), "0 beats" },
        { "the drag readout", v.loopDragReadout (8.0, 16.0),
          juce::String (juce::CharPointer_UTF8 ("5.1.1 \xe2\x86\x92 9.1.1 \xc2\xb7 4 bars")) },
        { "clock, seconds", ArrangeView::clockLabel (65.0, 5.0), "1:05" },
        { "clock, tenths", ArrangeView::clockLabel (7.5, 0.5), "0:07.5" },
        { "clock, hundredths", ArrangeView::clockLabel (7.25, 0.05), "0:07.25" },
        { "clock, milliseconds", ArrangeView::clockLabel (7.125, 0.005), "0:07.125" },
        { "clock, a hair under a minute", ArrangeView::clockLabel (59.9999, 1.0), "1:00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text, c.expected) << c.what;

    // Truncates like the three-part text: the same time whose ruler label is 6 still lies in bar
    // 5.
    EXPECT_EQ (v.barAtTime (4 * bar + 3.99 * beat), 5);

    // With a 2 s origin the bar before it is bar 0.
    layout.gridOriginS = 2.0;
    EXPECT_EQ (v.rulerLabel (0.0), "0");
    EXPECT_EQ (v.rulerLabel (2.0), "1");
    // Counted from the origin, 4.5 s is 2.5 s in, which is 5 beats: one full bar and one beat, so
    // bar 2, beat 2.
    EXPECT_EQ (v.barBeatSixteenth (4.5), "2.2.1");
    layout.gridOriginS = 0.0;

    // Clock label steps: every millisecond from 78 px a millisecond; 1800 s below 78 px per 600 s.
    EXPECT_EQ (ArrangeView::clockLabelStep (78000.0), 0.001);
    // The argument is pixels per second. At 77999 a millisecond is just under 78 px wide, so the
    // labels move to the next step, 2 ms.
    EXPECT_EQ (ArrangeView::clockLabelStep (77999.0), 0.002);
    EXPECT_EQ (ArrangeView::clockLabelStep (77.0 / 600.0), 1800.0);
    EXPECT_EQ (ArrangeView::clockLabelStep (78.0 / 600.0), 600.0);
}

TEST_F (AppArrangePaint, AFixedGridThinsOutAsItIsPaintedWhileSnappingKeepsItsStep)
{
    setBpm (120.0);
    auto& v = makeView (1000, 600);
    const double length = std::max (v.viewLen, 1.0);
    v.gridFixed = true;
    v.fixedGridIndex = 7;       // 1/16

    // Zooms so that a beat takes the given pixels. Of the 1000 px, 992 carry time: at 40 px a beat
    // they hold 24.8 beats, and at half a second each 12.4 s are visible. The 0.5 holds only at
    // the 120 BPM set above.
    const auto painted = [&] (double pixelsPerBeat)
    {
        v.zoom = length / (992.0 / pixelsPerBeat * 0.5);
        return v.drawnGridBeats (length);
    };

    struct Case
    {
        double pixelsPerBeat, step;
    };

    // The painted step grows from 0.25 beats until lines stand at least 4 px apart. At 12 px a
    // beat, 0.25 would be 3 px, so 0.5 is used, 6 px. At 0.8 px a beat, 4 beats would be 3.2 px,
    // so 8 are used, 6.4 px.
    for (const auto c : { Case { 40.0, 0.25 }, Case { 12.0, 0.5 }, Case { 6.0, 1.0 }, Case { 3.0, 2.0 }, Case { 1.5, 4.0 },
                          Case { 0.8, 8.0 } })
    {
        const double step = painted (c.pixelsPerBeat);
        EXPECT_NEAR (step, c.step, 1e-9) << c.pixelsPerBeat << " px a beat";
        EXPECT_GE (step * c.pixelsPerBeat, 4.0 - 1e-6);
        EXPECT_NEAR (v.gridBeats (length), 0.25, 1e-12) << "snapping keeps 1/16";
    }

    // In 3/4 the step after the half note is the bar.
    setSignature (3);
    // At 1.5 px a beat the half note is 3 px, too close, and the bar of three beats is 4.5 px.
    EXPECT_NEAR (painted (1.5), 3.0, 1e-9);
    setSignature (4);

    // The adaptive grid is painted as it snaps.
    v.gridFixed = false;
    for (const double ppb : { 40.0, 6.0, 0.8 })
    {
        const double step = painted (ppb);
        // Compared exactly, since in this mode painting and snapping must use the same value and
        // not merely close ones.
        EXPECT_EQ (step, v.gridBeats (length)) << ppb;
    }
}

TEST_F (AppArrangePaint, NothingIsGriddedBeforeZeroAndLabelsGiveWayToMarkers)
{
    setBpm (120.0);
    auto& v = makeView (1000, 600);
    const double length = std::max (v.viewLen, 1.0);
    v.gridFixed = true;
    v.fixedGridIndex = 5;      // a beat, 31 px at 32 s
    // Brings four seconds before zero into view; the assertion below makes sure that this strip is
    // wide enough for the probes.
    v.viewStart = -4.0;
    const int zeroX = v.timeToX (0.0, length);
    ASSERT_GT (zeroX, 100);

    const auto image = render (v);
    // Taken from the row that is searched below, so in that row a differing pixel before zero is
    // something painted over the ground.
    const auto ground = image.getPixelAt (zeroX / 2, v.laneArea().getY() + 50);
    // Ticks and label text are clearly brighter than the panel behind them; the margin of 0.2
    // keeps small shading from counting.
    const auto rulerInk = [] (juce::Colour c) { return c.getBrightness() > PelPalette::panel.getBrightness() + 0.2f; };

    // (the playhead's head at 0 reaches 5 px to the left)
    EXPECT_FALSE (anyPixel (image, { 6, 32, zeroX - 14, 20 }, rulerInk)) << "ticks or labels before 0";
    EXPECT_TRUE (anyPixel (image, { zeroX, 32, 200, 20 }, rulerInk));
    EXPECT_FALSE (anyPixel (image, { 6, v.laneArea().getY() + 50, zeroX - 8, 1 },
                            [ground] (juce::Colour c) { return c != ground; })) << "grid lines before 0";

    // A label that would overlap a marker's name box is left out.
    const auto font = ArrangeView::rulerFont (9.0f);
    juce::Array<juce::Rectangle<int>> boxes;
    // The box covers x 100 to 139. A label is drawn rightwards from its x, so one ending exactly
    // at 100 and one starting at 140 both merely touch the box and stay; one pixel of overlap is
    // enough to drop it.
    boxes.add ({ 100, 32, 40, 20 });
    const int width = (int) std::ceil (font.getStringWidthFloat ("12"));
    EXPECT_TRUE (ArrangeView::rulerLabelUnderMarker (120, "12", boxes));
    EXPECT_TRUE (ArrangeView::rulerLabelUnderMarker (100 - width + 1, "12", boxes));
    EXPECT_FALSE (ArrangeView::rulerLabelUnderMarker (100 - width, "12", boxes));
    EXPECT_FALSE (ArrangeView::rulerLabelUnderMarker (140, "12", boxes));

    expectOk (run ("marker.add", R"({"position_s": 8.0, "name": "Chorus"})"));
    const auto rects = v.markerLabelRects (length);
    ASSERT_EQ (rects.size(), 1);
    EXPECT_EQ (rects[0].getX(), v.timeToX (8.0, length));
    // The name box is the text's width plus 10 px, capped at 74 so that a long name cannot cover
    // the ruler.
    EXPECT_EQ (rects[0].getWidth(), std::min ((int) std::ceil (font.getStringWidthFloat ("Chorus")) + 10, 74));
}

TEST_F (AppArrangePaint, ThePlayheadColumnAndTheBottomRuler)
{
    auto& v = makeView (1000, 600);
    v.setBottomRulerShown (true);
    const double length = std::max (v.viewLen, 1.0);
    // Pins the painted playhead at 10 s, independent of the transport.
    v.setFrozenPlayhead (10.0);
    const int x = v.timeToX (10.0, length);
    const int rulerTop = 32 + v.sectionH();

    auto image = render (v);
    // The assertion ends the test at the first gap, so a missing line gives one message and not
    // one for every row.
    for (int y = rulerTop + 8; y <= 600 - 27; ++y)
        ASSERT_TRUE (isOrange (image.getPixelAt (x, y))) << y << " " << image.getPixelAt (x, y).toString();
    EXPECT_FALSE (isOrange (image.getPixelAt (x, 600 - 26))) << "the bottom ruler's line";
    EXPECT_TRUE (isOrange (image.getPixelAt (x, 600 - 25))) << "the bottom ruler's own mark";

    v.setBottomRulerShown (false);
    image = render (v);
    // Without the bottom ruler the line runs further down, to 5 px above the view's lower edge.
    for (int y = rulerTop + 8; y <= 600 - 5; ++y)
        ASSERT_TRUE (isOrange (image.getPixelAt (x, y))) << y;
    EXPECT_FALSE (isOrange (image.getPixelAt (x, 600 - 4)));

    // Left of x 3 and right of the lane area + 1 it is not drawn.
    const double perPixel = v.visibleSeconds() / 992.0;
    for (const int where : { 2, v.laneArea().getRight() + 2 })
    {
        // Solves timeToX for the view's start: x is 4 plus the time from the start in pixels. For
        // x = 2 the view must start two pixels' worth of time after 10 s.
        v.viewStart = 10.0 - (where - 4) * perPixel;
        ASSERT_EQ (v.timeToX (10.0, length), where);
        image = render (v);
        EXPECT_FALSE (anyPixel (image, { where, rulerTop + 8, 1, 300 }, isOrange)) << where;
    }

    // Column 3 is the first one where the line is painted, one pixel right of the refused column
    // 2.
    v.viewStart = 10.0 - (3 - 4) * perPixel;
    image = render (v);
    EXPECT_TRUE (isOrange (image.getPixelAt (3, rulerTop + 100)));
}

TEST_F (AppArrangePaint, TheEmptyStateAndTheSelectedLane)
{
    setTrackCount (0);
    const auto text = [] (juce::Colour c) { return c.getBrightness() > 0.45f; };

    struct Case
    {
        int width, height;
        bool shown;
    };

    // The message needs room in both directions: 87 px is too narrow, and of the two low views the
    // one with 23 as its last term is too low while the one with 40 is enough.
    for (const auto c : { Case { 1000, 600, true }, Case { 87, 600, false }, Case { 1000, 62 + 8 + 22 + 23, false },
                          Case { 1000, 62 + 8 + 22 + 40, true } })
    {
        auto& v = makeView (c.width, c.height);
        v.setBottomRulerShown (true);
        ASSERT_EQ (v.laneTracks.size(), 0);
        const auto lanes = v.laneArea();
        const auto image = render (v);
        // A band of 16 px around the middle, where the message sits, cut by 8 px at both ends so
        // that the edges of the area do not count as text.
        const juce::Rectangle<int> band (lanes.getX(), lanes.getCentreY() - 8, lanes.getWidth(), 16);
        EXPECT_EQ (anyPixel (image, band.withTrimmedLeft (8).withTrimmedRight (8), text), c.shown)
            << c.width << " x " << c.height << ", lane area " << lanes.toString();
    }

    setTrackCount (2);
    auto& v = makeView (1000, 600);
    v.setSelectedTrack ("Audio 1");
    const auto image = render (v);
    // No clips were added, so this column shows the bare lane, and the two samples differ by the
    // selection's tint.
    const int x = 500;
    const auto selected = image.getPixelAt (x, v.laneTop (0) + 30);
    const auto other = image.getPixelAt (x, v.laneTop (1) + 30);
    EXPECT_GT (selected.getBrightness(), other.getBrightness());
}

TEST_F (AppArrangePaint, FoldedGroupGhostsAndTheFocusScrim)
{
    setTrackCount (3);
    // The prefix "bus:" makes the track a group head, and routing the second track's output into
    // it makes that track its member. The layout then refers to the group as "Drums", without the
    // prefix.
    track (2).setName ("bus:Drums");
    track (1).getOutput().setOutputToTrack (&track (2));
    addWave (1, 2.0, 6.0);
    addWave (0, 2.0, 6.0);
    const double length = 32.0;

    // Unfolded: the head lane shows nothing of its member.
    auto& v = makeView (1000, 600);
    const int head = v.laneNames.indexOf ("bus:Drums");
    ASSERT_GE (head, 0);
    ASSERT_TRUE (v.laneIsGroupHead[(size_t) head]);
    // Four seconds is the middle of both clips, away from their edges, and the lane's middle is
    // used for the height.
    const int ghostX = v.timeToX (4.0, std::max (v.viewLen, 1.0));
    const int headY = v.laneTop (head) + v.laneH (head) / 2;
    const auto plain = render (v).getPixelAt (ghostX, headY);

    // The fold changes which lanes exist, so the clips are rebuilt and the head's index is looked
    // up again below; the old index may name another lane.
    layout.foldedGroups.add ("Drums");
    v.rebuildClips();
    const int foldedHead = v.laneNames.indexOf ("bus:Drums");
    const auto folded = render (v).getPixelAt (v.timeToX (4.0, std::max (v.viewLen, 1.0)), v.laneTop (foldedHead) + v.laneH (foldedHead) / 2);
    EXPECT_GT (distance (folded, plain), 0.05f) << "the member's clip as a ghost on the head";

    // With the head's processing switched off its ghosts go grey and dark; so does a clip
    // body of a switched-off track.
    const int bodyLane = v.laneNames.indexOf ("Audio 1");
    // This lane is outside the group, so it stays visible while the group is folded and can be
    // sampled in the same picture.
    ASSERT_GE (bodyLane, 0);
    const juce::Point<int> bodyPx (v.timeToX (4.0, std::max (v.viewLen, 1.0)), v.laneTop (bodyLane) + v.laneH (bodyLane) / 2);
    const auto bodyOn = render (v).getPixelAt (bodyPx.x, bodyPx.y);
    // Processing is read when painting: the test renders again without rebuilding the clips.
    track (2).setProcessing (false);
    track (0).setProcessing (false);
    const auto offImage = render (v);
    const auto ghostOff = offImage.getPixelAt (v.timeToX (4.0, std::max (v.viewLen, 1.0)), v.laneTop (foldedHead) + v.laneH (foldedHead) / 2);
    const auto bodyOff = offImage.getPixelAt (bodyPx.x, bodyPx.y);
    // Fading is measured against the unfolded picture, where the head showed its bare lane.
    EXPECT_LT (distance (ghostOff, plain), distance (folded, plain)) << "a switched-off head's ghost is nearer the lane";
    EXPECT_GT (distance (bodyOff, v.laneColourRaw (bodyLane)), distance (bodyOn, v.laneColourRaw (bodyLane)));
    EXPECT_LT (bodyOff.getBrightness(), bodyOn.getBrightness());
    track (2).setProcessing (true);
    track (0).setProcessing (true);
    // Unfolding returns the member's lane, which the focus checks below need, and the lane indices
    // are looked up afresh after it.
    layout.foldedGroups.clear();
    v.rebuildClips();
    juce::ignoreUnused (length);

    // The focused group: a clip of a lane outside it moves toward the lanes' ground.
    const int outside = v.laneNames.indexOf ("Audio 1");
    const int inside = v.laneNames.indexOf ("Audio 2");
    ASSERT_GE (outside, 0);
    ASSERT_GE (inside, 0);
    const int clipX = v.timeToX (4.0, std::max (v.viewLen, 1.0));
    const juce::Point<int> outsidePx (clipX, v.laneTop (outside) + v.laneH (outside) / 2);
    const juce::Point<int> insidePx (clipX, v.laneTop (inside) + v.laneH (inside) / 2);
    const juce::Point<int> masterPx (clipX, v.masterTop() + 10);

    auto before = render (v);
    // Focus is a matter of painting alone, so no rebuild is called between the two pictures.
    layout.focusedGroup = "Drums";
    auto after = render (v);
    layout.focusedGroup = {};

    EXPECT_LT (distance (after.getPixelAt (outsidePx.x, outsidePx.y), PelPalette::laneBg),
               distance (before.getPixelAt (outsidePx.x, outsidePx.y), PelPalette::laneBg));
    // Exact equality: the scrim must leave the group's own lanes and the master row untouched, not
    // just tint them less.
    EXPECT_EQ (after.getPixelAt (insidePx.x, insidePx.y), before.getPixelAt (insidePx.x, insidePx.y));
    EXPECT_EQ (after.getPixelAt (masterPx.x, masterPx.y), before.getPixelAt (masterPx.x, masterPx.y));
}

TEST_F (AppArrangePaint, TheLoopBraceAndItsText)
{
    setBpm (120.0);
    auto& v = makeView (1000, 600);
    const double length = std::max (v.viewLen, 1.0);
    auto& transport = edit().getTransport();
    transport.looping = true;
    // The top of the strip that holds the brace, below the ruler and the section row.
    const int strip = 52 + v.sectionH();
    const auto teal = [] (juce::Colour c) { return c.getGreen() > 150 && c.getBlue() > 120 && c.getRed() < 150; };
    // The brace's text is dark on teal, so a dark pixel inside the brace stands for text.
    const auto dark = [] (juce::Colour c) { return c.getBrightness() < 0.35f; };

    // Sets the loop and paints at once. Looping was switched on above, and the range is replaced
    // on every call.
    const auto loopOf = [&] (double start, double end)
    {
        transport.setLoopRange ({ te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) });
        return render (v);
    };

    // Wide: the text sits inside the brace.
    auto image = loopOf (4.0, 12.0);
    const int x0 = v.timeToX (4.0, length), x1 = v.timeToX (12.0, length);
    // Leaves out 14 px at both ends, where the arrows are, so that a dark pixel can only come from
    // the text.
    EXPECT_TRUE (anyPixel (image, { x0 + 14, strip + 3, x1 - x0 - 28, 8 }, dark));

    // Narrower than its text + 28: only the brace and its arrows.
    const auto font = ArrangeView::rulerFont (9.0f, true);
    const double perPixel = v.visibleSeconds() / 992.0;
    const auto label = v.loopBraceLabel (4.0, 4.5);
    const int room = (int) std::ceil (font.getStringWidthFloat (label)) + 28;
    // Three pixels short of the room the text needs; the assertion below confirms that rounding
    // did not make it wide enough.
    const double end = 4.0 + (room - 3) * perPixel;
    image = loopOf (4.0, end);
    ASSERT_LT (v.timeToX (end, length) - v.timeToX (4.0, length), room);
    const int nx0 = v.timeToX (4.0, length), nx1 = v.timeToX (end, length);
    EXPECT_TRUE (anyPixel (image, { nx0, strip + 2, nx1 - nx0, 10 }, teal));
    EXPECT_FALSE (anyPixel (image, { nx0 + 9, strip + 3, nx1 - nx0 - 18, 8 }, dark));

    // A loop of 1 ms draws no brace.
    image = loopOf (4.0, 4.001);
    // Searches 10 px to both sides of 4 s, where the brace would have started.
    EXPECT_FALSE (anyPixel (image, { nx0 - 10, strip + 1, 20, 12 }, teal)) << edit().getTransport().getLoopRange().getLength().inSeconds();

}

TEST_F (AppArrangePaint, TheAssistantsGlowLightsOnlyFreshClipsInScope)
{
    // Held by reference in the clock's source, so adding to it moves the time the glow sees
    // without waiting.
    juce::uint32 clock = 500000;
    feedclock::source() = [&clock] { return clock; };
    auto* clip = addWave (0, 4.0, 8.0);
    auto& v = makeView (1000, 600);
    const double length = std::max (v.viewLen, 1.0);
    const auto r = v.midiClipRect (*v.clipBoxes[0], length);
    // A strip 2 px high just above the clip's top edge, where the glow spills out of the clip's
    // own body, starting 20 px in to avoid the corner.
    const juce::Rectangle<int> rim (r.getX() + 20, r.getY() - 2, 40, 2);
    const auto plain = render (v);
    const auto glowing = [&plain, rim] (juce::Colour) { return false; };
    // Lit means that red rose by more than 0.15 over the plain picture and exceeds green, which a
    // general brightening would not give.
    const auto lit = [&plain, rim] (const juce::Image& image)
    {
        for (int y = rim.getY(); y < rim.getBottom(); ++y)
            for (int x = rim.getX(); x < rim.getRight(); ++x)
            {
                const auto was = plain.getPixelAt (x, y), now = image.getPixelAt (x, y);
                if (now.getFloatRed() - was.getFloatRed() > 0.15f && now.getFloatRed() > now.getFloatGreen())
                    return true;
            }
        return false;
    };
    juce::ignoreUnused (glowing);
    auto& registry = agentglow::Registry::global();
    registry.setCurrentScope (w.get());
    const auto key = "clip:" + clip->itemID.toString();

    EXPECT_FALSE (lit (render (v))) << "untouched";

    registry.touch (key, w.get());
    EXPECT_TRUE (lit (render (v))) << "touched now";

    clock += 1500;
    // The clock has moved 1500 ms and no new touch was made, so the glow has run out.
    EXPECT_FALSE (lit (render (v))) << "touched 1500 ms ago";

    juce::Component elsewhere;
    // This touch is fresh by the clock, so the scope alone keeps the clip dark.
    registry.touch (key, &elsewhere);
    EXPECT_FALSE (lit (render (v))) << "touched for another window";
    // The registry outlives this test, and the scope's key is the address of a local component, so
    // it is forgotten before that component goes.
    registry.forgetScope (&elsewhere);
}

TEST_F (AppArrangePaint, LaneColours)
{
    setTrackCount (4);
    track (2).setName ("bus:Keys");
    track (3).setName ("return:Verb");
    track (1).getOutput().setOutputToTrack (&track (2));

    // A transparent colour counts as none of its own, so the colours below are the derived ones.
    for (int i = 0; i < 4; ++i)
        track (i).setColour (juce::Colours::transparentBlack);

    auto& v = makeView (1000, 600);
    const int member = v.laneNames.indexOf ("Audio 2");
    const int head = v.laneNames.indexOf ("bus:Keys");
    const int ret = v.laneNames.indexOf ("return:Verb");
    const int plain = v.laneNames.indexOf ("Audio 1");
    ASSERT_TRUE (member >= 0 && head >= 0 && ret >= 0 && plain >= 0) << v.laneNames.joinIntoString (",");

    EXPECT_EQ (v.laneColourRaw (ret).getARGB(), 0xff53dac2u);
    // A member takes its group's family colour, darkened by 0.15 to stand apart from the head. The
    // head's colour comes from a hash of the name without its prefix, so it does not depend on the
    // track's position.
    EXPECT_EQ (v.laneColourRaw (member), PelPalette::busFamilyColour ("Keys").darker (0.15f));
    EXPECT_EQ (v.laneColourRaw (head), PelPalette::trackColour (juce::String ("Keys").hashCode()));
    EXPECT_EQ (v.laneColourRaw (plain), PelPalette::trackColour (dawsession::trackColourOrdinal (edit(), track (0))));
    // An index outside the lanes, negative ones included, is passed to the palette as it is and
    // reads no track.
    EXPECT_EQ (v.laneColourRaw (99), PelPalette::trackColour (99));
    EXPECT_EQ (v.laneColourRaw (-1), PelPalette::trackColour (-1));

    // A colour set on the head passes to its member with the same darkening, and replaces the
    // family colour there.
    track (2).setColour (juce::Colour (0xff336699));
    EXPECT_EQ (v.laneColourRaw (member), juce::Colour (0xff336699).darker (0.15f));
    track (0).setColour (juce::Colour (0xff884422));
    EXPECT_EQ (v.laneColourRaw (plain), juce::Colour (0xff884422));
}
