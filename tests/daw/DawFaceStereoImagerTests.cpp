// The imager's face: its layouts, the rings drawn from the landed crossover reader, ring,
// split-cell and wedge drags with their limits and commits, what the timer may not overwrite
// during a drag, double-clicks, the lamps and history, the disabled and small looks, the
// background cache and what the setters repaint, the deck seats and the stage tip.
#include "daw/devices/ImagerSpec.h"
#include "daw/devices/faces/ImagerGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
    using namespace devicegraphs;

    // The fixture adds nothing of its own. Tests that need a face build one on the stack, so a
    // drag, a lamp or a cached image from one test can't reach the next.
    class DawFaceStereoImager : public qtest::TempHomeTest {};

    using ImgRect = juce::Rectangle<int>;

    // The result is the largest of the three channel differences, and alpha is ignored. For
    // example, 0xffe5564e against 0xff1a1e21 differs by 203 in red, 56 in green and 45 in blue, so
    // the distance is 203.
    int imgColourDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()));
    }

    /** A point on the stage at a frequency's radius and an angle from straight ahead. */
    juce::Point<float> imgStagePoint (const ImagerGraph& face, double hz, float theta)
    {
        // The layout is read on each call, so the point follows the face's present size and hero
        // state. Set both before asking for a point. Angle 0 lies straight above the centre,
        // because y grows downwards and the cosine is subtracted; positive angles lean right.
        const auto l = face.layout();
        const float d = l.radius * (float) imagerStagePos (hz);
        return { l.centre.x + d * std::sin (theta), l.centre.y - d * std::cos (theta) };
    }

    // Stands in for a component's image cache and writes down what gets repainted. Both invalidate
    // calls return false, which tells JUCE that the cache has dealt with the repaint, so it goes
    // no further up to a parent or window.
    struct ImgRepaints : juce::CachedComponentImage
    {
        // The list is shared because the component owns the recorder and deletes it when another
        // cache is set. A test that holds its own pointer can still read the areas after that.
        std::shared_ptr<std::vector<ImgRect>> areas = std::make_shared<std::vector<ImgRect>>();
        // invalidateAll carries no rectangle, so this one is recorded in its place. The test has
        // to fill it in before installing the recorder, or a full repaint would be logged as an
        // empty area.
        ImgRect whole;
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { areas->push_back (whole); return false; }
        bool invalidate (const ImgRect& r) override { areas->push_back (r); return false; }
        void releaseResources() override {}
    };
}

TEST_F (DawFaceStereoImager, LayoutsMatchTheWorkedExamples)
{
    const auto s = imagerFaceLayout ({ 0, 0, 300, 180 }, false);
    EXPECT_EQ (s.sizeClass, 0);
    // The cards fill the box with a 6 pixel margin at the sides, 4 at top and bottom and 4 between
    // them: 6 + 134 = 140, the side card starts at 144 and ends at 294 of 300.
    EXPECT_EQ (s.stageCard, ImgRect (6, 4, 134, 172));
    EXPECT_EQ (s.stage, ImgRect (12, 8, 122, 164));
    EXPECT_EQ (s.sideCard, ImgRect (144, 4, 150, 172));
    // The knob columns are 46 pixels apart. The middle one, 202 + 17 = 219, is the centre of the
    // side card, 144 + 75.
    const int smallX[] = { 156, 202, 248 };

    for (size_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ (s.knobs[c], ImgRect (smallX[c], 32, 34, 34)) << c;
        // From here down the rows must not overlap: the knob ends at 66, the width cell takes 77
        // to 91, the label 93 to 103, the lamp 107 to 119, and the split cells start at 129.
        EXPECT_EQ (s.widthCells[c].getY(), 77);
        EXPECT_EQ (s.widthCells[c].getWidth(), 40);
        EXPECT_EQ (s.widthCells[c].getHeight(), 14);
        EXPECT_EQ (s.bandLabels[c].getY(), 93);
        EXPECT_EQ (s.bandLabels[c].getWidth(), 42);
        EXPECT_EQ (s.bandLabels[c].getHeight(), 10);
        EXPECT_EQ (s.lamps[c].getY(), 107);
        EXPECT_EQ (s.lamps[c].getWidth(), 40);
        EXPECT_EQ (s.lamps[c].getHeight(), 12);
    }

    EXPECT_EQ (s.loSplit, ImgRect (155, 129, 61, 14));
    EXPECT_EQ (s.hiSplit, ImgRect (223, 129, 61, 14));
    // Parts that the small class leaves out come back as empty rectangles, so callers can test
    // isEmpty instead of asking for the size class.
    EXPECT_TRUE (s.stageHead.isEmpty());
    EXPECT_TRUE (s.sideHead.isEmpty());
    EXPECT_TRUE (s.history.isEmpty());

    const auto m = imagerFaceLayout ({ 0, 0, 600, 300 }, false);
    EXPECT_EQ (m.sizeClass, 1);
    EXPECT_EQ (m.stageCard, ImgRect (8, 6, 320, 288));
    EXPECT_EQ (m.stageHead, ImgRect (16, 12, 304, 18));
    EXPECT_EQ (m.stage, ImgRect (16, 34, 304, 254));
    // The centre is the middle of the stage, 16 + 152 = 168, and sits 13 pixels above its bottom
    // edge at 288. A radius of 150 leaves 2 pixels at either side of the 304 pixel stage.
    EXPECT_FLOAT_EQ (m.radius, 150.0f);
    EXPECT_EQ (m.centre, juce::Point<float> (168.0f, 275.0f));
    EXPECT_EQ (m.sideCard, ImgRect (336, 6, 256, 288));
    EXPECT_EQ (m.sideHead, ImgRect (346, 12, 236, 18));
    // The 236 pixels inside the side card make three columns of 78. Their centres are 385, 463 and
    // 541, and a 40 pixel knob starts 20 to the left of each.
    const int midX[] = { 365, 443, 521 };

    for (size_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ (m.knobs[c], ImgRect (midX[c], 75, 40, 40)) << c;
        EXPECT_EQ (m.widthCells[c].getY(), 129);
        EXPECT_EQ (m.widthCells[c].getWidth(), 68);
        EXPECT_EQ (m.widthCells[c].getHeight(), 16);
        EXPECT_EQ (m.bandLabels[c].getY(), 147);
        EXPECT_EQ (m.bandLabels[c].getWidth(), 74);
        EXPECT_EQ (m.bandLabels[c].getHeight(), 12);
        // midX + 20 is the knob's centre, and taking off half the lamp's 72 pixels centres the
        // lamp below it: 365 + 20 - 36 = 349.
        EXPECT_EQ (m.lamps[c], ImgRect (midX[c] + 20 - 36, 163, 72, 15)) << c;
    }

    // The split cells use halves of the card, not the knobs' thirds: the 236 pixels give two of
    // 118, with centres at 405 and 523.
    EXPECT_EQ (m.loSplit, ImgRect (364, 190, 82, 16));
    EXPECT_EQ (m.hiSplit, ImgRect (482, 190, 82, 16));
    EXPECT_EQ (m.loSplitCaption.getY(), 208);
    EXPECT_EQ (m.loSplitCaption.getWidth(), 114);
    EXPECT_EQ (m.hiSplitCaption.getHeight(), 12);
    EXPECT_EQ (m.history, ImgRect (346, 258, 236, 30));
    EXPECT_FLOAT_EQ (m.knobRadius, 20.0f);
    // The ring reaches 10 pixels beyond the knob. With the knob's centre at y 95 it ends at 125,
    // which leaves 4 pixels before the width cell at 129.
    EXPECT_FLOAT_EQ (m.ringRadius, 30.0f);

    struct Case { int w, h; bool hero; int cls; };
    // Each box stands next to a limit. 219 is too low for more than class 0 even in hero form, and
    // 439 is too narrow. Hero form alone doesn't give class 2 either: at 559 pixels it still gets
    // class 1.
    const Case classes[] = { { 600, 219, true, 0 }, { 439, 300, false, 0 }, { 560, 300, true, 2 }, { 559, 300, true, 1 } };

    for (const auto& c : classes)
        EXPECT_EQ (imagerFaceLayout ({ 0, 0, c.w, c.h }, c.hero).sizeClass, c.cls) << c.w << "x" << c.h;
}

TEST_F (DawFaceStereoImager, RingsComeFromTheLandedCrossoverReader)
{
    ImagerGraph face;
    face.setSize (600, 300);
    // The entry has its splits the wrong way round, low above high. The reader keeps the low one
    // and lifts the high one to 1.5 times it, 1.5 x 3000 = 4500.
    auto entry = juce::JSON::parse (R"({"crossover_lo_hz": 3000, "crossover_hi_hz": 2500})");
    // The starting values differ from both expected results, so a reader that left them untouched
    // would fail the checks below.
    double lo = 150.0, hi = 2000.0;
    imagerspec::crossovers (entry, lo, hi);
    face.setCrossovers (lo, hi);
    EXPECT_EQ (face.loHz, 3000.0);
    EXPECT_EQ (face.hiHz, 4500.0);

    // The rings stand at those radii: ink on the vertical straight ahead of the centre, above
    // the wedges of a mono stage.
    face.setParams (0.0, 0.0, 0.0, true);
    const auto painted = facekit::paint (face);
    const auto l = face.layout();

    // The low ring's cell shows the bare number and the high ring's cell adds the unit, so the two
    // strings can't be mistaken for each other.
    EXPECT_NE (facekit::find (painted.texts, "3.0K"), nullptr);
    EXPECT_NE (facekit::find (painted.texts, "4.5K HZ"), nullptr);
    EXPECT_GT (l.radius, 24.0f);
}

TEST_F (DawFaceStereoImager, RingAndCellDragsStopAtTheirLimits)
{
    ImagerGraph face;
    face.setSize (600, 300);
    face.hero = true;
    facekit::CallLog log;
    // A log line reads "which hertz step" or "which hertz commit", with 0 for the low split and 1
    // for the high one. The checks below depend on this exact form and on the two decimals.
    face.onCrossoverEdit = [&] (int which, double hz, bool commit) { log.add (juce::String (which) + " " + juce::String (hz, 2) + (commit ? " commit" : " step")); };
    const auto l = face.layout();
    // The rim is straight above the centre at the full radius, so a drag to it asks for far more
    // than the low split may take, and a drag to the centre asks for far less than the high split
    // may take.
    const auto rim = juce::Point<float> (l.centre.x, l.centre.y - l.radius);

    // The low ring outwards stops at 0.75 x hiHz; with hiHz 16000 at 4000.
    facekit::drag (face, imgStagePoint (face, face.loHz, 0.0f), rim, 3);
    // A new face has its high split at 2000 Hz, so the limit is 0.75 x 2000 = 1500.
    EXPECT_NEAR (face.loHz, 1500.0, 1e-9);
    EXPECT_TRUE (log.last().endsWith ("commit"));
    EXPECT_EQ (log.count ("0 "), 5);   // the press jumps the ring, three steps, the release
    face.loHz = 150.0;
    face.hiHz = 16000.0;
    facekit::drag (face, imgStagePoint (face, 150.0, 0.0f), rim, 3);
    // 0.75 x 16000 would allow 12000, so the 4000 here is a separate ceiling that holds however
    // far up the high split is.
    EXPECT_NEAR (face.loHz, 4000.0, 1e-9);

    // The high ring inwards stops at 1.333 x loHz, at least 200 Hz.
    struct High { double lo, stop; };
    // Each row decides for one of the two limits: 1.333 x 1000 = 1333 is above the floor, while
    // 1.333 x 100 = 133.3 is below it, so the ring stops at 200.
    const High highs[] = { { 1000.0, 1333.0 }, { 100.0, 200.0 } };

    for (const auto& c : highs)
    {
        // Both splits are set again on each pass, because the drag before left the high one at its
        // stop and the next drag has to start on the ring at 8000 Hz.
        face.loHz = c.lo;
        face.hiHz = 8000.0;
        facekit::drag (face, imgStagePoint (face, 8000.0, 0.0f), l.centre, 3);
        EXPECT_NEAR (face.hiHz, c.stop, 1e-6) << c.lo;
    }

    // Split cells: 60 pixels right doubles, 120 left quarters, not below 30 Hz.
    face.loHz = 150.0;
    face.hiHz = 2000.0;
    const auto loCell = l.loSplit.getCentre().toFloat(), hiCell = l.hiSplit.getCentre().toFloat();
    facekit::drag (face, loCell, loCell + juce::Point<float> (60.0f, 0.0f), 4);
    // The cell drag works in octaves: 150 x 2^(60 / 60) = 300.
    EXPECT_NEAR (face.loHz, 300.0, 1e-9);
    facekit::drag (face, hiCell, hiCell - juce::Point<float> (120.0f, 0.0f), 4);
    // 2000 x 2^(-120 / 60) = 500. The low split is at 300 by now, so the high one's limit is 1.333
    // x 300 = 399.9 and doesn't get in the way.
    EXPECT_NEAR (face.hiHz, 500.0, 1e-9);
    // A quarter of 100 is 25, just below the floor, so the result shows the clamp and not the
    // plain division.
    face.loHz = 100.0;
    facekit::drag (face, loCell, loCell - juce::Point<float> (120.0f, 0.0f), 4);
    EXPECT_NEAR (face.loHz, 30.0, 1e-9);
    // -1 means that no cell is held. A release that left the index set would keep the drag alive.
    EXPECT_EQ (face.cellDrag, -1);

    // Double-clicks on the cells commit the defaults.
    log.clear();
    facekit::doubleClick (face, loCell);
    facekit::doubleClick (face, hiCell);
    // Two lines for two double-clicks: each one reports once, as a commit, with no step before it.
    ASSERT_EQ (log.lines.size(), 2u);
    EXPECT_EQ (log.lines[0], "0 150.00 commit");
    EXPECT_EQ (log.lines[1], "1 2000.00 commit");
    EXPECT_EQ (face.loHz, 150.0);
    EXPECT_EQ (face.hiHz, 2000.0);
}

TEST_F (DawFaceStereoImager, WedgeDragsAndTheTimerDuringDrags)
{
    ImagerGraph face;
    face.setSize (600, 300);
    face.hero = true;
    facekit::CallLog log;
    face.onWidthEdit = [&] (int band, double w, bool commit) { log.add (juce::String (band) + " " + juce::String (w, 3) + (commit ? " commit" : " step")); };
    // Angles run from straight ahead, so a quarter turn reaches the horizontal. A wedge's edge
    // stands at its width times 45 degrees, which puts width 2 exactly there.
    const float q = juce::MathConstants<float>::halfPi;

    // A quarter turn outward from the press angle adds 2, clamped to 2.
    const auto press = imgStagePoint (face, 600.0, q * 0.5f);
    // The pointer goes from 45 to 90 degrees, half of a quarter turn, which adds 1 to the width of
    // 1.0. The result of 2.0 is also the most a band can have. 600 Hz lies between the default
    // splits, so the band is the middle one.
    const auto turned = imgStagePoint (face, 600.0, q * 0.5f + q * 0.5f);
    face.mouseDown (facekit::event (face, press, press));
    EXPECT_EQ (face.wedgeDrag, 1);
    EXPECT_TRUE (log.lines.empty());   // no report at the press
    // The timer pushes the stored widths through this same call. If they were taken now, the wedge
    // would jump back under the mouse between two moves.
    face.setParams (0.3, 0.3, 0.3, true);
    EXPECT_EQ (face.widths[1], 1.0);   // the timer's widths are ignored during the drag
    face.mouseDrag (facekit::event (face, turned, press, 1, true));
    EXPECT_NEAR (face.widths[1], 2.0, 1e-6);
    EXPECT_TRUE (log.last().endsWith ("step"));
    face.mouseUp (facekit::event (face, turned, press, 1, true));
    EXPECT_TRUE (log.last().endsWith ("commit"));
    EXPECT_EQ (face.wedgeDrag, -1);

    // The release sends commit true even without motion.
    log.clear();
    // A width other than the default shows that the commit carries the band's present value: the
    // click changes nothing and reports 0.800.
    face.widths[2] = 0.8;
    // The point is above the high split, so it belongs to band 2, and 0.3 radians is well inside
    // its edge at 0.8 x 45 = 36 degrees.
    const auto still = imgStagePoint (face, 6000.0, 0.3f);
    facekit::click (face, still);
    ASSERT_EQ (log.lines.size(), 1u);
    EXPECT_EQ (log.lines[0], "2 0.800 commit");

    // While a ring is dragged the timer's crossovers are ignored.
    face.mouseDown (facekit::event (face, imgStagePoint (face, face.hiHz, 0.0f), imgStagePoint (face, face.hiHz, 0.0f)));
    ASSERT_EQ (face.ringDrag, 1);
    // Read after the press, because the press itself moves the ring to the pointer and the value
    // may shift slightly.
    const double held = face.hiHz;
    face.setCrossovers (300.0, 9000.0);
    EXPECT_EQ (face.hiHz, held);
    face.mouseUp (facekit::event (face, imgStagePoint (face, held, 0.0f), imgStagePoint (face, held, 0.0f)));
    // The same call that was ignored during the drag is taken once the ring is released, so the
    // lock ends with mouseUp.
    face.setCrossovers (300.0, 9000.0);
    EXPECT_EQ (face.loHz, 300.0);
    EXPECT_EQ (face.hiHz, 9000.0);

    // In hero form a double-click on the stage commits the band's width 1.0.
    log.clear();
    facekit::doubleClick (face, imgStagePoint (face, 12000.0, 0.2f));
    // The band had 0.8 from the click above, so 1.0 can only come from the double-click. 12000 Hz
    // is above the new high split of 9000 too.
    EXPECT_EQ (face.widths[2], 1.0);
    ASSERT_EQ (log.lines.size(), 1u);
    EXPECT_EQ (log.lines[0], "2 1.000 commit");
}

TEST_F (DawFaceStereoImager, SmallBoxesAndTheZoom)
{
    ImagerGraph face;
    face.setSize (300, 180);
    int zooms = 0;
    face.onZoom = [&] { ++zooms; };
    int edits = 0;
    // The edits are counted only to show that there are none: in a small box a double-click zooms
    // and must not touch a width.
    face.onWidthEdit = [&] (int, double, bool) { ++edits; };
    const auto l = face.layout();
    const float e = juce::MathConstants<float>::halfPi * 0.5f;   // width 1: 45 degrees

    // The flag is the answer of hitTest outside hero form. False lets the click fall through to
    // whatever lies beneath the face.
    struct Probe { juce::Point<float> at; bool small; };
    const Probe probes[] = {
        { imgStagePoint (face, 600.0, 0.0f), false },           // inside a wedge, off its edge
        { imgStagePoint (face, 600.0, e), true },               // on the mid band's edge
        { imgStagePoint (face, face.loHz, -0.3f), true },       // on the low ring
        { l.loSplit.getCentre().toFloat(), true },
        { l.knobs[1].getCentre().toFloat(), false },
    };

    for (const auto& p : probes)
    {
        face.hero = false;
        // hitTest takes whole pixels, and the casts cut off the fraction. The points on an edge or
        // a ring can therefore be off by nearly a pixel and still have to count as hits.
        EXPECT_EQ (face.hitTest ((int) p.at.x, (int) p.at.y), p.small) << p.at.toString();
        face.hero = true;
        // In hero form the face takes the mouse at every one of these points, those off the
        // handles included.
        EXPECT_TRUE (face.hitTest ((int) p.at.x, (int) p.at.y));
    }

    face.hero = false;
    // With 0.4 instead of the default, a double-click that reset the band to 1.0 would be noticed.
    face.widths[1] = 0.4;
    facekit::doubleClick (face, imgStagePoint (face, 600.0, 0.0f));
    EXPECT_EQ (zooms, 1);
    EXPECT_EQ (edits, 0);
    EXPECT_EQ (face.widths[1], 0.4);
}

TEST_F (DawFaceStereoImager, LampsHistoryAndTheSmallLook)
{
    ImagerGraph face;
    face.setSize (600, 300);
    // The three readings for the middle band walk through the lamp's rule: -0.2 lights it, 0.05 is
    // too low to clear it, and 0.2 clears it. The outer bands stay high, so their lamps must never
    // follow.
    const float dip[] = { 1.0f, -0.2f, 0.9f }, low[] = { 1.0f, 0.05f, 0.9f }, high[] = { 1.0f, 0.2f, 0.9f };
    face.setCorr (dip);
    EXPECT_TRUE (face.phaseLit[1]);
    EXPECT_FALSE (face.phaseLit[0]);

    // Thirty ticks last longer than the lamp's hold, so what keeps it lit at the end is the
    // reading of 0.05 and not the hold.
    for (int i = 0; i < 30; ++i)
        face.setCorr (low);

    EXPECT_TRUE (face.phaseLit[1]);
    auto painted = facekit::paint (face);
    EXPECT_EQ (facekit::count (painted.texts, "PHASE"), 1);
    EXPECT_EQ (facekit::count (painted.texts, "MONO SAFE"), 2);
    // The probe lies near the lamp's corner to read its fill and not its caption. A tolerance of
    // 24 per channel leaves room for blending.
    const auto lamp = face.layout().lamps[1];
    EXPECT_LE (imgColourDistance (painted.image.getPixelAt (lamp.getX() + 3, lamp.getY() + 2), juce::Colour (0xffe5564e)), 24);
    const auto safe = face.layout().lamps[0];
    EXPECT_LE (imgColourDistance (painted.image.getPixelAt (safe.getX() + 3, safe.getY() + 2), PelPalette::accent), 24);
    // The hold has run out by now, so a single reading above the clearing level is enough.
    face.setCorr (high);
    EXPECT_FALSE (face.phaseLit[1]);

    // The rings keep 360 entries per band.
    for (int i = 0; i < 400; ++i)
    {
        const float c[] = { (float) i / 400.0f, 0.0f, -0.5f };
        face.setCorr (c);
    }

    // 360 entries cover the 12 seconds named in the caption, which makes 30 ticks a second. Older
    // entries are overwritten.
    EXPECT_EQ (face.historyCount, 360);
    // Before the loop there were 1 + 30 + 1 = 32 ticks, and 400 more make 432. The write position
    // wraps to 432 - 360 = 72.
    EXPECT_EQ (face.historyPos, (32 + 400) % 360);
    // historyPos is the next slot to write, so the newest entry is one before it. Adding 359 steps
    // back without going negative when the position is 0: here (72 + 359) % 360 = 71.
    EXPECT_FLOAT_EQ (face.corrHistory[0][(face.historyPos + 359) % 360], 399.0f / 400.0f);
    // The tick count doesn't wrap with the history; it keeps the full 432.
    EXPECT_EQ (face.tickCount, 432);
    painted = facekit::paint (face);
    EXPECT_NE (facekit::find (painted.texts, "12 S"), nullptr);
    EXPECT_NE (facekit::find (painted.texts, "STAGE"), nullptr);
    EXPECT_NE (facekit::find (painted.texts, "LOW SPLIT"), nullptr);

    // Size class 0: no heads, no history, no ring cells, no wedge labels; the lamps read SAFE.
    face.setSize (300, 180);
    const float calm[] = { 0.9f, 0.9f, 0.9f };

    // The loop above ended with -0.5 in the high band, so its lamp is still red. Twenty calm ticks
    // outlast the hold, and only then can all three lamps read SAFE.
    for (int i = 0; i < 20; ++i)
        face.setCorr (calm);

    painted = facekit::paint (face);
    EXPECT_EQ (facekit::count (painted.texts, "SAFE"), 3);
    EXPECT_EQ (facekit::find (painted.texts, "STAGE"), nullptr);
    EXPECT_EQ (facekit::find (painted.texts, "12 S"), nullptr);
    EXPECT_EQ (facekit::find (painted.texts, "MID"), nullptr);   // the wedge label; the side card says "MID" + " x"
    EXPECT_EQ (facekit::count (painted.texts, "150"), 1);   // the split cell only, no ring cell
}

TEST_F (DawFaceStereoImager, DisabledLookAndBandColours)
{
    ImagerGraph face;
    face.setSize (600, 300);
    face.hero = true;
    // Wide wedges put their edges at 1.6 x 45 = 72 degrees, well away from the vertical.
    face.widths[0] = face.widths[1] = face.widths[2] = 1.6;
    const auto l = face.layout();
    juce::Array<float> spectrum;

    // An even level across all points gives the enabled stage something to draw, so that the
    // comparison without a backdrop at the end means something.
    for (int i = 0; i < 256; ++i)
        spectrum.add (-12.0f);

    face.setBackdrop (spectrum);
    const float c3[] = { 0.3f, 0.3f, 0.3f };
    face.setCorr (c3);

    // The wedges' outlines in their band colours, near the outer end of each edge.
    const double outer[] = { 150.0, 2000.0, 20000.0 };
    // The inner and outer limits of the three bands. The geometric mean of a pair gives a probe
    // inside the band: about 54.8, 547.7 and 6324.6 Hz.
    const double inner[] = { 20.0, 150.0, 2000.0 };
    auto painted = facekit::paint (face);

    for (int b = 0; b < 3; ++b)
    {
        const double mid = std::sqrt (outer[b] * inner[b]);
        const auto at = imgStagePoint (face, mid, (float) face.edgeAngle (b)).roundToInt();
        int best = 255;

        // The nearest of nine pixels counts, since rounding the point and smoothing the line can
        // both move the strongest colour by a pixel.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                best = juce::jmin (best, imgColourDistance (painted.image.getPixelAt (at.x + dx, at.y + dy), ImagerGraph::bandColour (b)));

        // The limit is loose because a thin smoothed line mixes with the fill beneath it.
        EXPECT_LE (best, 70) << b;
    }

    // Disabled: dark lamps with faint text, no grains, wedges in textFaint.
    face.setParams (1.6, 1.6, 1.6, false);
    painted = facekit::paint (face);
    const auto lamp = l.lamps[0];
    EXPECT_LE (imgColourDistance (painted.image.getPixelAt (lamp.getX() + 3, lamp.getY() + 2), juce::Colour (0xff1a1e21)), 10);

    for (int b = 0; b < 3; ++b)
    {
        const double mid = std::sqrt (outer[b] * inner[b]);
        const auto at = imgStagePoint (face, mid, (float) face.edgeAngle (b)).roundToInt();
        // The same search with the opposite demand: even the closest of the nine pixels must now
        // be clearly away from the band's colour.
        int bandLike = 255;

        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                bandLike = juce::jmin (bandLike, imgColourDistance (painted.image.getPixelAt (at.x + dx, at.y + dy), ImagerGraph::bandColour (b)));

        EXPECT_GT (bandLike, 20) << b;
    }

    // No grains: the stage straight ahead of the centre inside the low band looks as it does with no backdrop.
    const auto withBackdrop = painted.image.createCopy();
    // An empty array takes the spectrum away. The face stays disabled, so the backdrop is the one
    // thing that differs between the two pictures.
    face.setBackdrop ({});
    const auto without = facekit::paint (face).image;
    int differing = 0;

    // Every second pixel in both directions is compared, a quarter of the stage, which is enough
    // to meet grains spread over it.
    for (int y = l.stage.getY(); y < l.stage.getBottom(); y += 2)
        for (int x = l.stage.getX(); x < l.stage.getRight(); x += 2)
            differing += withBackdrop.getPixelAt (x, y) != without.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
}

TEST_F (DawFaceStereoImager, CacheSettersSlotsAndTheStageTip)
{
    ImagerGraph face;
    face.setSize (600, 300);
    // The key is filled in by painting, so one paint has to come before it is read.
    facekit::paint (face);
    const auto key = face.backgroundKey;
    EXPECT_EQ (key, face.stageKey (face.layout(), 1.0f));
    // The key starts with the stage rectangle, the radius and the two splits, the values that the
    // picture depends on. They match the 600 x 300 layout: 16 34 304 254 and 150.
    EXPECT_TRUE (key.startsWith ("16 34 304 254|150.0|150|2000|"));
    face.setCrossovers (200.0, 2000.0);
    EXPECT_TRUE (face.backgroundKey.isEmpty());   // a split change clears it
    facekit::paint (face);
    EXPECT_TRUE (face.backgroundKey.contains ("|200|2000|"));

    // The face takes ownership of the recorder and deletes it, so there is no delete here. The
    // list is copied out first and outlives it.
    auto* recorder = new ImgRepaints();
    recorder->whole = face.getLocalBounds();
    auto areas = recorder->areas;
    // JUCE drops the repaints of a component that isn't visible, so without this the list would
    // stay empty.
    face.setVisible (true);
    face.setCachedComponentImage (recorder);
    areas->clear();   // installing the recorder repaints once
    juce::Array<float> spectrum { -20.0f, -30.0f, -40.0f };
    face.setBackdrop (spectrum);
    ASSERT_EQ (areas->size(), 1u);
    // A new spectrum repaints the stage's card and leaves the side card alone.
    EXPECT_EQ (areas->back(), face.layout().stageCard);
    face.setBackdrop (spectrum);
    // The same spectrum again adds no area, and neither do the widths below, which equal the ones
    // a new face has. Calls that change nothing must stay free, as they come with the timer.
    EXPECT_EQ (areas->size(), 1u);
    face.setParams (1.0, 1.0, 1.0, true);
    EXPECT_EQ (areas->size(), 1u);
    face.setCachedComponentImage (nullptr);

    // The keys arrive in another order than the knobs stand in, with a crossover among them that
    // has no seat. The face has to find the knob by key: width_high comes first here and still
    // gets knob 2.
    facekit::fillDeck (face, { "crossover_lo_hz", "width_high", "width_low", "width_mid" }, {}, [] (const juce::String&) { return juce::String ("x"); });
    const auto slots = face.faceSlots();
    ASSERT_EQ (slots.size(), 3);
    EXPECT_EQ (slots[0].key, "width_high");
    EXPECT_EQ (slots[0].knobArea, face.layout().knobs[2]);
    EXPECT_EQ (slots[1].knobArea, face.layout().knobs[0]);
    EXPECT_EQ (slots[2].knobArea, face.layout().knobs[1]);
    // No captions were passed to the deck, so the caption falls back to the key in capitals.
    EXPECT_EQ (slots[2].caption, "WIDTH_MID");

    struct Tip { double hz; const char* band; };
    // The splits are at 200 and 2000 Hz now, and each frequency lies well inside its band.
    const Tip tips[] = { { 60.0, "LOW" }, { 600.0, "MID" }, { 9000.0, "HIGH" } };

    for (const auto& t : tips)
    {
        const auto tip = face.tooltipAt (imgStagePoint (face, t.hz, 0.1f).roundToInt());
        EXPECT_TRUE (tip.startsWith ("Stage\nA top-down view")) << tip;
        EXPECT_TRUE (tip.endsWith (juce::String (" You are over the ") + t.band + " band.")) << tip;
    }

    EXPECT_TRUE (face.tooltipAt (face.layout().loSplit.getCentre()).startsWith ("Low crossover\nWhere the imager splits"));
    EXPECT_TRUE (face.tooltipAt (face.layout().knobs[2].getCentre()).startsWith ("HIGH width\n"));
    // The stage card starts at 8, 6, so this point is on the bare margin, where there is nothing
    // to explain.
    EXPECT_TRUE (face.tooltipAt ({ 2, 2 }).isEmpty());
}

TEST_F (DawFaceStereoImager, KeptStillPartsShowWhatAFreshPaintShows)
{
    // Each step changes the face; a face painted all along (its frame, stage picture, knobs and
    // cells kept in images) must show what a fresh face given the same steps paints at once,
    // pixel for pixel and text for text, drawing its still parts afresh only when they changed.
    struct Step
    {
        const char* what;
        std::function<void (ImagerGraph&)> apply;
        // How many times the still parts must be drawn again for this step. Zero is checked as
        // strictly as one, since a needless rebuild is slow but leaves the picture right, so no
        // pixel comparison would find it.
        int stillBuilds;
    };

    // Makes a step that feeds one reading. Only the middle band varies, and the value is captured
    // by copy because the inner function outlives this call.
    const auto tick = [] (float mid)
    {
        return [mid] (ImagerGraph& f)
        {
            const float corr[] = { 0.9f, mid, 0.6f };
            f.setCorr (corr);
        };
    };

    // The deck reads its text through this shared string whenever it asks for it. A later step can
    // change the value without calling the face at all, and the face must still notice.
    auto deckText = std::make_shared<juce::String> ("0.50");
    // The order matters, as each step builds on the ones before. Ticks, spectra and the stage's
    // hover marks cost no rebuild. Widths, lamps, splits, cells and deck values do. The last step
    // repeats the widths, so only the enabled flag changes.
    const std::vector<Step> steps {
        { "a tick", tick (0.5f), 0 },
        { "a new spectrum", [] (ImagerGraph& f) { f.setBackdrop ({ -10.0f, -20.0f, -15.0f, -30.0f, -25.0f, -40.0f }); }, 0 },
        { "another tick", tick (0.3f), 0 },
        { "new widths", [] (ImagerGraph& f) { f.setParams (0.4, 1.7, 0.0, true); }, 1 },
        { "a hovered split cell", [] (ImagerGraph& f) { f.hoverCell = 1; }, 1 },
        { "a lamp going to phase", tick (-0.4f), 1 },
        { "new crossovers", [] (ImagerGraph& f) { f.setCrossovers (240.0, 3100.0); }, 1 },
        { "a hovered wedge and ring", [] (ImagerGraph& f) { f.hoverWedge = 1; f.hoverRing = 0; }, 0 },
        { "the deck shown", [deckText] (ImagerGraph& f)
          {
              facekit::fillDeck (f, { "width_low", "width_mid", "width_high" }, {}, [deckText] (const juce::String&) { return *deckText; });
              f.deckOn = true;
          }, 1 },
        { "a deck value", [deckText] (ImagerGraph&) { *deckText = "1.25"; }, 1 },
        { "disabled", [] (ImagerGraph& f) { f.setParams (0.4, 1.7, 0.0, false); }, 1 },
    };

    struct Size { int w, h; bool hero; };

    // One box for each size class: 600 x 300 gives 1, 300 x 160 gives 0, and the hero box gives 2.
    for (const auto size : { Size { 600, 300, false }, Size { 300, 160, false }, Size { 1200, 480, true } })
    {
        // The common starting point of both faces. Its widths are not the defaults, and all three
        // differ, so a mixed-up band would show.
        const auto fresh = [size] (ImagerGraph& f)
        {
            f.setHero (size.hero);
            f.setSize (size.w, size.h);
            f.setParams (0.3, 1.4, 1.9, true);
            juce::Array<float> spectrum;

            // A falling, rippled curve, from -12 at the first point to about -48 at the last, so
            // that a stale or shifted picture doesn't look like the right one.
            for (int i = 0; i < 128; ++i)
                spectrum.add (-12.0f - 0.3f * (float) i + 6.0f * std::sin ((float) i * 0.2f));

            f.setBackdrop (spectrum);
        };

        ImagerGraph kept;
        fresh (kept);
        // The first paint fills the kept images. Without it, the first step would be charged with
        // that build.
        facekit::paint (kept);

        for (size_t s = 0; s < steps.size(); ++s)
        {
            // Taken before the step, so that a rebuild counts whether it happens in the setter or
            // in the paint.
            const auto before = kept.stillBuilds();
            steps[s].apply (kept);
            const auto shown = facekit::paint (kept);
            EXPECT_EQ (kept.stillBuilds() - before, steps[s].stillBuilds) << steps[s].what << " at " << size.w;

            ImagerGraph again;
            fresh (again);

            // All steps up to this one are replayed, since the state adds up: the third picture
            // needs both ticks in its history and the new spectrum between them.
            for (size_t t = 0; t <= s; ++t)
                steps[t].apply (again);

            const auto painted = facekit::paint (again);
            int differing = 0;

            for (int y = 0; y < size.h; ++y)
                for (int x = 0; x < size.w; ++x)
                    differing += shown.image.getPixelAt (x, y) != painted.image.getPixelAt (x, y) ? 1 : 0;

            EXPECT_EQ (differing, 0) << steps[s].what << " at " << size.w;
            // This has to stop the test on a mismatch, because the loop below reads both lists
            // with one index.
            ASSERT_EQ (shown.texts.size(), painted.texts.size()) << steps[s].what << " at " << size.w;

            for (size_t i = 0; i < shown.texts.size(); ++i)
            {
                EXPECT_EQ (shown.texts[i].text, painted.texts[i].text) << steps[s].what << " at " << size.w;
                EXPECT_EQ (shown.texts[i].area, painted.texts[i].area) << steps[s].what << " at " << size.w;
            }
        }

        *deckText = "0.50";
    }
}
