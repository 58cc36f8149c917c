// The tilt face: its layout scale and curve, the zones and hit test, the drags and their
// ranges, the double-clicks, the pivot text, the deck and the orbs' colours.
#include "daw/devices/faces/FacePainters.h"
#include "daw/devices/faces/TiltGraph.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    class DawFaceColourTilt : public qtest::TempHomeTest
    {
    protected:
        void makeFace (int w = 900, int h = 320, bool hero = true)
        {
            // A test may build several faces, and the log has to describe only the current one.
            log.clear();
            face = std::make_unique<TiltGraph>();
            face->hero = hero;
            face->setSize (w, h);
            // A change carries both values whichever one moved, so a line such as "change 4.00
            // 700.0 final" also shows that the other value was kept.
            face->onChange = [this] (double t, double p, bool final)
            { log.add ("change " + juce::String (t, 2) + " " + juce::String (p, 1) + (final ? " final" : " step")); };
            face->onZoom = [this] { log.add ("zoom"); };
        }

        /** The point on the curve at a frequency. */
        juce::Point<float> onCurve (double hz) const
        {
            // The point depends on the face's present tilt, pivot and size, so it has to be taken
            // again after any of them changes.
            const auto l = face->layout();
            return { freqAxisX (l.plot.toFloat(), hz), TiltGraph::levelY (l, face->curveDbAt (hz)) };
        }

        std::unique_ptr<TiltGraph> face;
        facekit::CallLog log;
    };
}

TEST_F (DawFaceColourTilt, FlatAtZeroAndTiltedAroundThePivot)
{
    makeFace();
    face->tiltDb = 0.0;

    for (double hz : { 20.0, 200.0, 1000.0, 5000.0, 20000.0 })
        EXPECT_NEAR (face->curveDbAt (hz), 0.0, 1e-9) << hz;

    const auto l = face->layout();
    // The two ends of the axis must lie on the zero line itself, which is what the pixel scale
    // adds to the check in dB above.
    EXPECT_FLOAT_EQ (onCurve (20.0).y, l.zeroY);
    EXPECT_FLOAT_EQ (onCurve (20000.0).y, l.zeroY);

    face->tiltDb = 6.0;
    face->pivotHz = 1000.0;
    // The pivot stays at 0 dB while the ends go opposite ways. A tilt of 6 lowers 20 Hz by about 6
    // dB and raises 20000 Hz by as much.
    EXPECT_NEAR (face->curveDbAt (1000.0), 0.0, 1e-6);
    EXPECT_NEAR (face->curveDbAt (20.0), -6.0, 0.5);
    EXPECT_NEAR (face->curveDbAt (20000.0), 6.0, 0.5);
    EXPECT_LT (face->curveDbAt (300.0), face->curveDbAt (3000.0));

    // The scale: 8 dB per dbSpan, held to ±8 dB.
    EXPECT_FLOAT_EQ (TiltGraph::levelY (l, 8.0), l.zeroY - l.dbSpan);
    // A level outside the scale is drawn at its edge, so -20 dB lands where -8 dB does.
    EXPECT_FLOAT_EQ (TiltGraph::levelY (l, -20.0), l.zeroY + l.dbSpan);
    // The span is the height of 8 dB on one side of zero, so the whole scale takes four fifths of
    // the plot's height.
    EXPECT_FLOAT_EQ (l.dbSpan, 0.4f * (float) l.plot.getHeight());
}

TEST_F (DawFaceColourTilt, LayoutTiersAndDeck)
{
    struct Case { int w, h; bool hero, deck; int tier; };
    // Both dimensions and the hero flag decide the tier. At 900x320 the hero reaches tier 2 and
    // the plain face only 1; one dimension that is too small lowers it, as 219 in height or 559 in
    // width does for the hero.
    const Case cases[] = { { 900, 219, true, false, 0 }, { 900, 320, true, false, 2 }, { 559, 320, true, false, 1 },
                           { 900, 320, false, false, 1 }, { 439, 320, false, false, 0 }, { 300, 160, false, true, 0 } };

    for (const auto& c : cases)
    {
        const auto l = tiltFaceLayout ({ 0, 0, c.w, c.h }, c.hero, c.deck);
        EXPECT_EQ (l.tier, c.tier) << c.w << "x" << c.h;
        EXPECT_EQ (l.deckCell.isEmpty(), ! c.deck);
    }

    const auto l = tiltFaceLayout ({ 0, 0, 300, 160 }, false, true);
    // The deck cell sits in the bottom right corner inside a margin of 4: x is 300 - 4 - 44 = 252
    // and y is 160 - 4 - 60 = 96.
    EXPECT_EQ (l.deckCell, juce::Rectangle<int> (300 - 4 - 44, 160 - 4 - 60, 44, 60));
    // The plot gives up the deck's 44 pixels and a gap of 2, leaving 246 in width. In height, 26
    // above and 12 below leave 114 of the inner 152.
    EXPECT_EQ (l.plot, juce::Rectangle<int> (4, 30, 292 - 44 - 2, 152 - 26 - 12));
    EXPECT_EQ (l.tiltValue, juce::Rectangle<int> (4, 13, 62, 16));
    EXPECT_EQ (l.pivotCaption, juce::Rectangle<int> (296 - 62, 4, 62, 9));
}

TEST_F (DawFaceColourTilt, ZonesOnAPointTableAndHitTest)
{
    // The plain face is needed here, because it takes the mouse only inside its zones.
    makeFace (900, 320, false);
    face->tiltDb = 6.0;
    const auto l = face->layout();
    // The face is not given a pivot, so this point is the pivot's only while a new face starts at
    // 1000 Hz.
    const auto pivot = onCurve (1000.0);
    struct Case { juce::Point<float> p; int zone; };
    // The codes are 0 for nothing, 1 for the curve, 2 for the pivot's marker and dot, 3 for the
    // tilt cell and 4 for the pivot cell. The points come in pairs around each edge: 15 pixels off
    // the curve still counts and 17 does not. At 7 pixels from the pivot's dot the curve takes
    // over from it.
    const Case cases[] = {
        { { (float) l.tiltValue.getX() - 2.0f, (float) l.tiltValue.getY() - 4.0f }, 3 },
        { { (float) l.tiltValue.getX() - 3.0f, (float) l.tiltValue.getCentreY() }, 0 },
        { { (float) l.tiltValue.getRight() + 1.0f, (float) l.tiltValue.getBottom() + 3.0f }, 3 },
        { { (float) l.pivotValue.getCentreX(), (float) l.pivotValue.getBottom() + 3.0f }, 4 },
        { { (float) l.pivotValue.getCentreX(), (float) l.pivotValue.getBottom() + 5.0f }, 0 },
        { { pivot.x + 10.0f, (float) l.plot.getBottom() - 3.0f }, 2 },
        { { pivot.x + 16.0f, (float) l.plot.getBottom() - 3.0f }, 0 },
        { { pivot.x, pivot.y - 5.0f }, 2 },
        { { pivot.x, pivot.y - 7.0f }, 1 },
        { onCurve (100.0) + juce::Point<float> (0.0f, 15.0f), 1 },
        { onCurve (100.0) + juce::Point<float> (0.0f, 17.0f), 0 },
        { { (float) l.plot.getX() - 1.0f, (float) l.plot.getCentreY() }, 0 },
    };

    for (const auto& c : cases)
    {
        const juce::Point<float> p (std::floor (c.p.x), std::floor (c.p.y));   // whole pixels, as hit tests see them
        EXPECT_EQ (face->zoneAt (p), c.zone) << p.toString();
        EXPECT_EQ (face->hitTest ((int) p.x, (int) p.y), c.zone != 0) << p.toString();
    }

    face->hero = true;
    // The hero face accepts the mouse outside the zones too, in the corner as well as beside the
    // marker.
    EXPECT_TRUE (face->hitTest (1, 1));
    EXPECT_TRUE (face->hitTest ((int) pivot.x + 30, l.plot.getBottom() - 3));
}

TEST_F (DawFaceColourTilt, DragsFollowTheSideAndKeepTheirRanges)
{
    makeFace();
    const auto l = face->layout();
    // The scale puts 8 dB on one span, so three eighths of it is a drag of 3 dB.
    const float up = 3.0f / 8.0f * l.dbSpan;

    for (double side : { 1.0, -1.0 })
    {
        face->tiltDb = 0.0;
        // The curve is grabbed on one side of the pivot and follows the hand there. Pulling up at
        // 5000 Hz gives +3, and pulling up at 100 Hz gives -3, since raising the low end means a
        // negative tilt. The tilt is reset first so that the press lands on a flat curve.
        const auto at = onCurve (side > 0 ? 5000.0 : 100.0);
        facekit::drag (*face, at, at - juce::Point<float> (0.0f, up));
        EXPECT_NEAR (face->tiltDb, 3.0 * side, 1e-4);
        EXPECT_TRUE (log.last().endsWith ("final"));
    }

    // The pivot cell: 60 pixels down is an octave down; the ranges hold.
    face->tiltDb = 0.0;
    face->pivotHz = 2000.0;
    const auto cell = face->layout().pivotValue.getCentre().toFloat();
    facekit::drag (*face, cell, cell + juce::Point<float> (0.0f, 60.0f));
    EXPECT_NEAR (face->pivotHz, 1000.0, 1e-6);
    // Ten octaves down from 1000 Hz would be about 1 Hz, so the pivot stops at 200. The next drag
    // starts there and goes 15 octaves up, stopping at 8000.
    facekit::drag (*face, cell, cell + juce::Point<float> (0.0f, 600.0f));
    EXPECT_DOUBLE_EQ (face->pivotHz, 200.0);
    facekit::drag (*face, cell, cell - juce::Point<float> (0.0f, 900.0f));
    EXPECT_DOUBLE_EQ (face->pivotHz, 8000.0);

    const auto tiltCell = face->layout().tiltValue.getCentre().toFloat();
    // The tilt itself ranges over ±12 dB, wider than the ±8 dB that the plot can show.
    facekit::drag (*face, tiltCell, tiltCell - juce::Point<float> (0.0f, 500.0f));
    EXPECT_DOUBLE_EQ (face->tiltDb, 12.0);
    facekit::drag (*face, tiltCell, tiltCell + juce::Point<float> (0.0f, 900.0f));
    EXPECT_DOUBLE_EQ (face->tiltDb, -12.0);

    // The pivot marker follows the axis, held to 200..8000 Hz.
    face->tiltDb = 0.0;
    face->pivotHz = 1000.0;
    const auto marker = juce::Point<float> (onCurve (1000.0).x, (float) l.plot.getBottom() - 3.0f);
    // The marker moves to the frequency under the pointer instead of by octaves per pixel, so the
    // target is taken from the same axis function that draws the plot.
    facekit::drag (*face, marker, { freqAxisX (l.plot.toFloat(), 4000.0), marker.y });
    EXPECT_NEAR (face->pivotHz, 4000.0, 4000.0 * 0.01);
    // The drag ends left of the plot, where the axis would give a frequency below the range, so
    // the lower limit has to catch it.
    facekit::drag (*face, { freqAxisX (l.plot.toFloat(), 4000.0), marker.y }, { 0.0f, marker.y });
    EXPECT_DOUBLE_EQ (face->pivotHz, 200.0);
}

TEST_F (DawFaceColourTilt, PressWithoutMovementCommitsAndDoubleClicksReset)
{
    makeFace();
    face->tiltDb = 4.0;
    face->pivotHz = 700.0;
    const auto cell = face->layout().tiltValue.getCentre().toFloat();
    facekit::click (*face, cell);
    // A press without movement must send one line only, already marked final, with both values
    // unchanged.
    ASSERT_EQ (log.lines.size(), 1u);
    EXPECT_EQ (log.last(), "change 4.00 700.0 final");

    log.clear();
    facekit::doubleClick (*face, cell);
    EXPECT_EQ (face->tiltDb, 0.0);
    // The reset must be the only change reported, although a double-click also contains presses on
    // the cell.
    ASSERT_EQ (log.lines.size(), 1u);
    EXPECT_EQ (log.last(), "change 0.00 700.0 final");

    log.clear();
    // The pivot goes back to 1000 Hz and the tilt set to zero just before is left alone.
    facekit::doubleClick (*face, face->layout().pivotValue.getCentre().toFloat());
    EXPECT_EQ (log.last(), "change 0.00 1000.0 final");

    log.clear();
    const auto l = face->layout();
    // The tilt is now 0, so the curve runs flat along the zero line and this point near the plot's
    // top is clear of both curve and marker. A double-click there zooms and must not report a
    // change.
    facekit::doubleClick (*face, { (float) l.plot.getCentreX() - 100.0f, (float) l.plot.getY() + 2.0f });
    EXPECT_EQ (log.last(), "zoom");
    EXPECT_EQ (log.lines.size(), 1u);
}

TEST_F (DawFaceColourTilt, CellTextsAndTheDeck)
{
    // Below 1000 the text is cut, not rounded; rounding would turn 999.9 into "1000". From 1000 on
    // it is in thousands with one decimal, so 2450 becomes "2.5K".
    EXPECT_EQ (tiltPivotText (999.9), "999");
    EXPECT_EQ (tiltPivotText (1000.0), "1.0K");
    EXPECT_EQ (tiltPivotText (2450.0), "2.5K");

    makeFace (300, 160, false);
    face->tiltDb = -2.5;
    auto texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "-2.5"), nullptr);
    EXPECT_NE (facekit::find (texts, "1.0K"), nullptr);
    EXPECT_NE (facekit::find (texts, "LOW"), nullptr);
    EXPECT_NE (facekit::find (texts, "HIGH"), nullptr);
    EXPECT_EQ (facekit::find (texts, "+8"), nullptr);    // level labels only when big
    face->tiltDb = 0.0;
    // Zero is written with a plus sign.
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "+0.0"), nullptr);

    facekit::fillDeck (*face, { "tilt_db", "pivot_hz", "output_db" }, { "TILT", "PIVOT", "OUT" },
                       [] (const juce::String&) { return juce::String ("0.0 dB"); });
    const auto slots = face->faceSlots();
    // Three keys go in, but the tilt and the pivot have their own cells on the face, so only the
    // output gets a knob. Its caption must still be the one passed with its key.
    ASSERT_EQ (slots.size(), 1);
    EXPECT_EQ (slots[0].key, "output_db");
    EXPECT_EQ (slots[0].caption, "OUT");
    EXPECT_TRUE (face->layout().deckCell.contains (slots[0].knobArea));

    // With nothing but a key that the face already shows, the deck stays empty.
    face->deckKeys = { "tilt_db" };
    EXPECT_TRUE (face->faceSlots().isEmpty());
    // The switch overrides the keys: even the output, which had a slot above, gets none.
    face->deckOn = false;
    face->deckKeys = { "output_db" };
    EXPECT_TRUE (face->faceSlots().isEmpty());
}

TEST_F (DawFaceColourTilt, OrbsAreTealAndAmber)
{
    makeFace (900, 320, true);
    face->tiltDb = 4.0;
    const auto painted = facekit::paint (*face);
    const auto l = face->layout();
    // This size with the hero flag reaches the top tier, where the level labels that the small
    // face leaves out appear.
    EXPECT_TRUE (facekit::find (painted.texts, "+8") != nullptr);
    const auto low = onCurve (20.0), high = onCurve (20000.0);
    // The samples lie two or three pixels inside the ends of the axis, on the orbs. The match is
    // exact, alpha included, so the points must stay clear of the orbs' blended rims.
    EXPECT_EQ (painted.image.getPixelAt ((int) low.x + 2, (int) std::round (low.y)).getARGB(), 0xff53dac2u);
    EXPECT_EQ (painted.image.getPixelAt ((int) high.x - 3, (int) std::round (high.y)).getARGB(), 0xffe8913au);

    // The curve itself is stroked in the brightened accent, far above the plot's dark well.
    for (double hz : { 60.0, 700.0, 5000.0 })
    {
        const auto at = onCurve (hz);
        const auto on = painted.image.getPixelAt ((int) at.x, (int) std::round (at.y));
        // The second sample is 30 pixels above the curve, well off its stroke, so the comparison
        // holds whatever the exact shade of the well is.
        const auto off = painted.image.getPixelAt ((int) at.x, (int) std::round (at.y) - 30);
        EXPECT_GT (on.getGreen(), 150) << hz;
        EXPECT_GT (on.getBrightness(), off.getBrightness() + 0.3f) << hz;
    }

    juce::ignoreUnused (l);
}
