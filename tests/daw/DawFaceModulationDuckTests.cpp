// The duck's face: its Length label and readouts, the End hold and marker in TRACK mode, Mix,
// the trigger prompt, the picker and trigger keys, deck texts, tooltips, the hold counts of
// its live input and the repaints of its live setter.
#include "daw/devices/DuckLaw.h"
#include "daw/devices/DeviceChainDuck.h"
#include "daw/devices/faces/DuckFaceGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    // U+2212, the true minus sign, given as UTF-8 bytes. The expected readouts are built with it,
    // so a plain hyphen in the face's text would fail the comparison.
    const juce::String duckTestMinus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

    // Holds one face and the log its callbacks write to. The face pointer starts null, so each
    // test calls makeFace before it touches the face.
    class DawFaceModulationDuck : public qtest::TempHomeTest
    {
    protected:
        // Replaces the face and empties the log, so a test can call it again for each case of a
        // table. The defaults give a hero face 320 px high, and the pixel and spacing sums in most
        // tests build on that size.
        void makeFace (int w = 900, int h = 320, bool hero = true)
        {
            log.clear();
            face = std::make_unique<DuckFaceGraph>();
            face->hero = hero;
            face->setSize (w, h);
            // Each callback becomes one line of text, such as "curve 10" or "trigger 1". Tests can
            // then check the order, the count and the argument of the calls together.
            face->onCurve = [this] (int c) { log.add ("curve " + juce::String (c)); };
            face->onTrigger = [this] (int t) { log.add ("trigger " + juce::String (t)); };
            face->onZoom = [this] { log.add ("zoom"); };
        }

        /** The plot's x of a position in the Length, from the layout as the face draws it. */
        float plotX (double p) const
        {
            const auto area = face->layout().curveArea.toFloat();
            // The margins follow the small text size, which is 2.4 % of the height held between
            // 7.5 and 11. At 320 px it is 7.68, so the plot starts about 18.4 px into the curve
            // area and ends about 4.6 px before its right edge.
            const auto small = juce::jlimit (7.5f, 11.0f, 0.024f * (float) face->getHeight());
            const auto left = area.getX() + 2.4f * small;
            const auto width = juce::jmax (area.getWidth() - 2.4f * small, 0.0f) - 0.6f * small;
            return left + (float) p * width;
        }

        /** The test's own DEPTH: the smallest gain over 257 points up to the End, through Mix. */
        static double expectedDepth (int curve, double end, double mix)
        {
            int hint = 0;
            // Starting at unity means a curve that stays at or above 1 gives 0 dB, not a positive
            // depth.
            auto smallest = 1.0;

            for (int k = 0; k <= 256; ++k)
                smallest = juce::jmin (smallest, juce::jlimit (0.0, 1.0, monitorchain::duckCurveAt (curve, k / 256.0 * end, hint)));

            // Mix blends the smallest gain with unity: a smallest gain of 0 at Mix 0.6 leaves 0.4,
            // about -8 dB. The floor of 1.0e-6 keeps the logarithm finite at full Mix, where the
            // result stops at -120 dB.
            return 20.0 * std::log10 (juce::jmax (1.0 - mix * (1.0 - smallest), 1.0e-6));
        }

        // Centre of a picker cell, counted from 0 along the rows of a 4 by 4 grid: cell 9 is
        // column 1, row 2. Curves count from 1, so cell k selects curve k + 1.
        juce::Point<float> cellCentre (int k) const
        {
            const auto l = face->layout();
            // The gap is a whole number of pixels, 320 / 120 = 2 at the default height. Below 240
            // px the division would give 1 or 0, so 2 is used there.
            const auto s = face->getHeight() < 240 ? 2 : juce::jmin (face->getHeight() / 120, 4);
            const auto cw = (l.picker.getWidth() - 3 * s) / 4;
            const auto ch = (l.picker.getHeight() - 3 * s) / 4;
            return { (float) (l.picker.getX() + (k % 4) * (s + cw) + cw / 2), (float) (l.picker.getY() + (k / 4) * (s + ch) + ch / 2) };
        }

        std::unique_ptr<DuckFaceGraph> face;
        facekit::CallLog log;
    };
}

// At 120 BPM division 1 lasts 500 ms. With a quarter of it gone, SYNC counts down the rest: 0.75 *
// 500 = 375 ms.
TEST_F (DawFaceModulationDuck, SyncLengthLabelAndNextReadout)
{
    makeFace();
    face->division = 1;
    face->setLive (0.0, 0.25, 120.0);
    const auto texts = facekit::paintedTexts (*face);
    const auto* label = facekit::find (texts, "500 ms");
    // An assertion that stops the test, because the next check dereferences the pointer.
    ASSERT_NE (label, nullptr);
    // The label is right-aligned to the end of the Length, within one pixel.
    EXPECT_NEAR (label->area.getRight(), plotX (1.0), 1.0);
    EXPECT_EQ (face->rowTexts()[2].caption, "NEXT");
    EXPECT_EQ (face->rowTexts()[2].value, "375 ms");
    ASSERT_NE (facekit::find (texts, "375 ms"), nullptr);

    // TRACK reads the time since the hit; a half note at 90 BPM lasts 1333 ms.
    face->trackMode = true;
    face->setLive (0.0, 0.5, 90.0);
    // The row texts are worked out from the fields at the time of the call, so the division may
    // change after setLive. Half of 1333 ms reads 667 ms.
    face->division = 2;
    EXPECT_EQ (face->rowTexts()[2].caption, "LAST HIT");
    EXPECT_EQ (face->rowTexts()[2].value, "667 ms");
    // A negative phase means there is no hit to measure from, so the row shows an em dash and no
    // time.
    face->setLive (0.0, -1.0, 90.0);
    EXPECT_EQ (face->rowTexts()[2].value, juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")));
}

TEST_F (DawFaceModulationDuck, TrackHoldsTheCurveAtItsEnd)
{
    makeFace();
    face->curve = 10;   // Sub 2, End 0.79
    face->trackMode = true;
    face->keyStem = "kick";
    face->mix = 0.6;
    int hint = 0;
    // The gain at the End is the reference. Every later position must return exactly this value,
    // since the curve is held there until the next hit.
    const auto atEnd = face->gainAt (0.79, hint);

    for (const auto p : { 0.8, 0.9, 1.0 })
        EXPECT_DOUBLE_EQ (face->gainAt (p, hint), atEnd) << p;

    int h2 = 0;
    // Shows that the loop above tests something: a curve that already had this value at 1.0 would
    // pass it without any hold.
    EXPECT_NE (monitorchain::duckCurveAt (10, 1.0, h2), atEnd);   // the curve itself goes on
    // In TRACK the depth is taken up to the End, because the part of the curve after it is not
    // played. The tolerance leaves room for rounding and little else.
    EXPECT_NEAR (face->depthDb(), expectedDepth (10, 0.79, 0.6), 1.0e-12);

    // The END word's box ends 4 px left of the dashes at 79 % of the plot.
    const auto painted = facekit::paint (*face);
    const auto* end = facekit::find (painted.texts, "END");
    ASSERT_NE (end, nullptr);
    EXPECT_NEAR (end->area.getRight(), plotX (0.79) - 4.0f, 1.0f);

    // The dashes are amber at the End, not just left of it.
    const auto x = (int) std::floor (plotX (0.79));
    const auto plotTop = face->layout().curveArea.getY() + 2;
    int amber = 0;

    for (int y = plotTop; y < plotTop + 40; ++y)
    {
        // Amber here means red above 90 and more than 40 over blue, which leaves out greys and
        // dark backgrounds.
        const auto c = painted.image.getPixelAt (x, y);
        amber += c.getRed() > c.getBlue() + 40 && c.getRed() > 90 ? 1 : 0;
    }

    // The line is dashed, so gaps are expected and 8 of the 40 rows are enough. The END word's box
    // stops 4 px to the left and cannot supply these pixels.
    EXPECT_GE (amber, 8);

    // SYNC looks at the whole Length.
    face->trackMode = false;
    EXPECT_NEAR (face->depthDb(), expectedDepth (10, 1.0, 0.6), 1.0e-12);
}

TEST_F (DawFaceModulationDuck, EndMarkerOnlyForCurvesThatHold)
{
    makeFace();
    face->trackMode = true;
    face->keyStem = "kick";

    for (int c = 1; c <= 16; ++c)
    {
        face->curve = c;
        // Curves 13, 14 and 15 draw no marker even in TRACK. The other thirteen draw exactly one.
        const auto marked = c != 13 && c != 14 && c != 15;
        EXPECT_EQ (facekit::count (facekit::paintedTexts (*face), "END"), marked ? 1 : 0) << ducklaw::kCurveName[c - 1];
    }

    // Curve 1 has just shown its marker in TRACK, so its absence here comes from the mode and not
    // from the curve.
    face->curve = 1;
    face->trackMode = false;
    EXPECT_EQ (facekit::count (facekit::paintedTexts (*face), "END"), 0);
}

TEST_F (DawFaceModulationDuck, MixZeroIsFlatWithNoRed)
{
    makeFace();
    face->curve = 3;
    face->mix = 0.0;
    // With Mix at 0 the blend gives 1 - 0 * (1 - smallest) = 1 whatever the curve does, hence 0.0
    // dB without a minus sign.
    EXPECT_EQ (face->rowTexts()[1].value, "0.0 dB");
    const auto image = facekit::paint (*face).image;

    // A column in the middle of the plot: no red anywhere, but the faint full curve below the top.
    const auto l = face->layout();
    const auto x = (int) plotX (0.02);
    int red = 0, faint = 0;

    // Leaves out 12 px at the top and 14 px at the bottom, so the plot's edges do not count.
    for (int y = l.curveArea.getY() + 12; y < l.curveArea.getBottom() - 14; ++y)
    {
        const auto c = image.getPixelAt (x, y);
        red += c.getRed() > c.getGreen() + 30 ? 1 : 0;
        faint += c.getBrightness() > 0.25f ? 1 : 0;
    }

    EXPECT_EQ (red, 0);
    EXPECT_GE (faint, 1);

    // The counter-check: the same column and the same red test must now find more than 20 pixels.
    // Without it, a column in the wrong place would also pass the zero count above.
    face->mix = 1.0;
    const auto full = facekit::paint (*face).image;
    red = 0;

    for (int y = l.curveArea.getY() + 12; y < l.curveArea.getBottom() - 14; ++y)
    {
        const auto c = full.getPixelAt (x, y);
        red += c.getRed() > c.getGreen() + 30 ? 1 : 0;
    }

    EXPECT_GT (red, 20);
}

TEST_F (DawFaceModulationDuck, PromptOnlyInTrackWithoutAKeyStem)
{
    const juce::String shortPrompt = "PICK A TRIGGER";
    const juce::String longPrompt = shortPrompt + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + "OR PRESS SC AUTO";
    // At 200 px the face uses the short prompt and drops the END marker; at 320 px both the long
    // prompt and the marker fit. A key stem removes the prompt but leaves the marker, and SYNC
    // shows neither.
    const struct { int height; bool track; juce::String stem; juce::String prompt; int ends; } cases[] = {
        { 320, true, {}, longPrompt, 1 },
        { 200, true, {}, shortPrompt, 0 },
        { 320, true, "kick", {}, 1 },
        { 320, false, {}, {}, 0 },
    };

    for (const auto& c : cases)
    {
        makeFace (900, c.height);
        face->trackMode = c.track;
        face->keyStem = c.stem;
        const auto texts = facekit::paintedTexts (*face);
        // The sum catches both prompts being drawn at once, as well as a prompt where none
        // belongs. The check after it then settles which of the two was drawn.
        EXPECT_EQ (facekit::count (texts, longPrompt) + facekit::count (texts, shortPrompt), c.prompt.isEmpty() ? 0 : 1) << c.height;

        if (c.prompt.isNotEmpty())
            EXPECT_EQ (facekit::count (texts, c.prompt), 1) << c.height;

        EXPECT_EQ (facekit::count (texts, "END"), c.ends) << c.height;
    }
}

TEST_F (DawFaceModulationDuck, PickerAndTriggerKeys)
{
    makeFace();
    face->curve = 5;
    // Cell 4 is curve 5, which is already current, so the click must not call back.
    facekit::click (*face, cellCentre (4));
    EXPECT_TRUE (log.lines.empty());
    facekit::click (*face, cellCentre (9));
    EXPECT_EQ (log.last(), "curve 10");
    // The face updates its own field along with the callback, without waiting for the owner to
    // write the value back.
    EXPECT_EQ (face->curve, 10);

    const auto l = face->layout();
    facekit::click (*face, l.syncKey.getCentre().toFloat());   // already SYNC
    EXPECT_EQ (log.lines.size(), 1u);
    facekit::click (*face, l.trackKey.getCentre().toFloat());
    EXPECT_EQ (log.last(), "trigger 1");
    // A second click on the same key is ignored. Nothing in the test writes the mode back, so the
    // face must have switched itself at the first click.
    facekit::click (*face, l.trackKey.getCentre().toFloat());
    EXPECT_EQ (log.lines.size(), 2u);
    facekit::click (*face, l.syncKey.getCentre().toFloat());
    EXPECT_EQ (log.last(), "trigger 0");

    // The spacing between cells and everything off the picker hits nothing.
    const auto spacing = juce::jmin (face->getHeight() / 120, 4);
    const auto cw = (l.picker.getWidth() - 3 * spacing) / 4;
    // With a spacing of 2 px the gap covers offsets cw and cw + 1. This line tests its last pixel
    // and the next line its first, so a cell that is one pixel too wide on either side is caught.
    EXPECT_EQ (face->pickHit (l, { l.picker.getX() + cw + spacing - 1, l.picker.getY() + 3 }), -1);
    EXPECT_EQ (face->pickHit (l, { l.picker.getX() + cw, l.picker.getY() + 3 }), -1);
    EXPECT_EQ (face->pickHit (l, { l.picker.getX() + 1, l.picker.getY() + 1 }), 0);
    EXPECT_EQ (face->pickHit (l, l.curveArea.getCentre()), -1);

    // A double-click zooms only off the keys and cells.
    facekit::doubleClick (*face, cellCentre (2));
    facekit::doubleClick (*face, l.syncKey.getCentre().toFloat());
    // Counts the zoom lines and not the whole log, so lines from ordinary clicks on the cell or
    // key do not matter here.
    EXPECT_EQ (log.count ("zoom"), 0);
    facekit::doubleClick (*face, l.curveArea.getCentre().toFloat());
    EXPECT_EQ (log.count ("zoom"), 1);

    // Only the panel and the column take the mouse.
    EXPECT_TRUE (face->hitTest (l.curveArea.getCentreX(), l.curveArea.getCentreY()));
    EXPECT_TRUE (face->hitTest (l.column.getCentreX(), l.column.getCentreY()));
    EXPECT_FALSE (face->hitTest (1, 1));
}

TEST_F (DawFaceModulationDuck, CurrentCellIsFilledWithTheAccent)
{
    makeFace();
    face->curve = 6;
    const auto image = facekit::paint (*face).image;
    const auto l = face->layout();
    const auto spacing = juce::jmin (face->getHeight() / 120, 4);
    const auto cw = (l.picker.getWidth() - 3 * spacing) / 4;
    const auto ch = (l.picker.getHeight() - 3 * spacing) / 4;

    // The cell's corner inside its outline, clear of the thumbnail.
    const auto corner = [&] (int k)
    {
        // Three pixels in from the cell's top left corner, with the column from k % 4 and the row
        // from k / 4.
        return image.getPixelAt (l.picker.getX() + (k % 4) * (spacing + cw) + 3, l.picker.getY() + (k / 4) * (spacing + ch) + 3);
    };

    // Curve 6 sits in cell 5. Cell 0 of the same picture serves as the unselected reference, so
    // the test compares two cells and does not depend on one exact colour.
    const auto on = corner (5);
    const auto off = corner (0);
    EXPECT_GT ((int) on.getGreen() - (int) on.getRed(), (int) off.getGreen() - (int) off.getRed() + 10);
    EXPECT_GT ((int) on.getGreen(), (int) off.getGreen());
}

TEST_F (DawFaceModulationDuck, DeckTextsSeatsAndDbText)
{
    makeFace (300, 160, false);
    // Before the deck is filled the face offers no seats and no slots. Callers must cope with
    // empty rectangles at that stage.
    EXPECT_TRUE (face->comboSeat().isEmpty());
    EXPECT_TRUE (face->scAutoSeat().isEmpty());
    EXPECT_TRUE (face->faceSlots().isEmpty());

    // The band key gets "1" and the others "0.5". The face turns that "1" into ON, which the paint
    // check below expects exactly once.
    facekit::fillDeck (*face, { "mix", "length", "band" }, { "MIX", "LENGTH", "BAND" },
                       [] (const juce::String& key) { return key == "band" ? juce::String ("1") : juce::String ("0.5"); });
    EXPECT_EQ (face->deckValueFor ("band", "1"), "ON");
    EXPECT_EQ (face->deckValueFor ("band", "0"), "OFF");
    EXPECT_EQ (face->faceSlots().size(), 3);
    EXPECT_FALSE (face->comboSeat().isEmpty());
    EXPECT_FALSE (face->scAutoSeat().isEmpty());
    EXPECT_LE (face->comboSeat().getRight(), face->scAutoSeat().getX());
    EXPECT_EQ (facekit::count (facekit::paintedTexts (*face), "ON"), 1);

    // Rounding comes before the sign: -0.04 becomes a plain 0.0, while -0.06 rounds to 0.1 and
    // keeps its minus. Positive values carry no plus sign.
    const std::pair<double, juce::String> dbs[] = { { -6.24, duckTestMinus + "6.2" }, { -0.04, "0.0" }, { 3.0, "3.0" }, { -0.06, duckTestMinus + "0.1" } };

    for (const auto& [db, text] : dbs)
        EXPECT_EQ (DuckFaceGraph::dbText (db), text) << db;
}

TEST_F (DawFaceModulationDuck, TooltipsOnlyInHeroForm)
{
    makeFace();
    const auto l = face->layout();
    EXPECT_EQ (face->tooltipAt (l.trackKey.getCentre()),
               "Track\nThe curve starts at each hit of the trigger track (pick it beside these keys), and holds at its End until the next hit.");
    // Cell 12 is curve 13, so this also checks that the names line up with the cells.
    EXPECT_TRUE (face->tooltipAt (cellCentre (12).toInt()).startsWith ("Reverse 1\nClick to use this curve."));
    EXPECT_TRUE (face->tooltipAt (l.depthRow.getCentre()).startsWith ("Depth\n"));
    EXPECT_EQ (face->zoneTipAt (l.curveArea.getCentre()), face->tooltipAt (l.curveArea.getCentre()));

    face->hero = false;

    // The rectangles in l were taken while the face was in hero form. The point for cell 0 comes
    // from a fresh layout call.
    for (const auto p : { l.syncKey.getCentre(), l.trackKey.getCentre(), l.duckRow.getCentre(), l.curveArea.getCentre(), cellCentre (0).toInt() })
    {
        EXPECT_TRUE (face->tooltipAt (p).isEmpty());
        EXPECT_TRUE (face->zoneTipAt (p).isEmpty());
    }
}

TEST_F (DawFaceModulationDuck, KnobEditsHoldAgainstOlderChainValues)
{
    makeFace();
    face->setParams (1, 1, 1.0, 0, true);
    face->setLiveParam ("mix", 0.4);
    // A knob edit starts a hold of 8 ticks, during which setParams must not put the older chain
    // value back.
    EXPECT_EQ (face->mixHoldTicks, 8);

    for (int i = 0; i < 3; ++i)
        face->setParams (1, 1, 1.0, 0, true);

    EXPECT_DOUBLE_EQ (face->mix, 0.4);
    // Each of the three calls with the old 1.0 used up one tick: 8 - 3 = 5.
    EXPECT_EQ (face->mixHoldTicks, 5);
    face->setParams (1, 1, 0.40005, 0, true);   // the chain caught up
    // A chain value close enough to the edit ends the hold at once, and the face takes over the
    // chain's exact number.
    EXPECT_EQ (face->mixHoldTicks, 0);
    EXPECT_DOUBLE_EQ (face->mix, 0.40005);

    // The length arrives as a continuous knob value and is rounded to a whole division, 2.6 to 3.
    face->setLiveParam ("length", 2.6);
    EXPECT_EQ (face->division, 3);

    // Eight calls with the old division use up the whole hold, and the edit still stands after the
    // eighth. The ninth call gets through.
    for (int i = 0; i < 8; ++i)
        face->setParams (1, 1, 0.40005, 0, true);

    EXPECT_EQ (face->division, 3);
    face->setParams (1, 1, 0.40005, 0, true);   // the hold is spent
    EXPECT_EQ (face->division, 1);

    // A key that does not belong to the length must leave the division alone.
    face->setLiveParam ("band_hz", 200.0);
    EXPECT_EQ (face->division, 1);

    // Out-of-range input is clamped: curve 40 to 16, division 9 to 3 and Mix 3.0 to 1.0. The
    // fourth argument selects TRACK and the last one disables the face.
    face->setParams (40, 9, 3.0, 1, false);
    EXPECT_EQ (face->curve, 16);
    EXPECT_EQ (face->division, 3);
    EXPECT_DOUBLE_EQ (face->mix, 1.0);
    EXPECT_TRUE (face->trackMode);
    EXPECT_FALSE (face->enabled);
}

TEST_F (DawFaceModulationDuck, LiveSetterStoresAndRepaintsOnlyOnMovement)
{
    makeFace();
    const auto repaints = facekit::countRepaints (*face);
    auto before = *repaints;
    face->setLive (3.0, 0.5, 128.0);
    EXPECT_GT (*repaints, before);

    // The steps build on each other, because each one is compared with the values the step before
    // left behind. Changing their order changes the expected results. A phase move of 0.00005 is
    // ignored, while 0.0002 repaints.
    const struct { double duck, phase, tempo; bool repaints; } steps[] = {
        { 3.01, 0.50005, 128.0, false },
        { 3.04, 0.5, 128.0, true },                 // 0.03 dB over the last stored 3.01
        { 3.04, 0.5002, 128.0, true },
        { 3.04, 0.5002, 128.0000005, false },
        { 3.04, 0.5002, 128.00001, true },
    };

    for (const auto& s : steps)
    {
        before = *repaints;
        face->setLive (s.duck, s.phase, s.tempo);
        EXPECT_EQ (*repaints > before, s.repaints) << s.duck << " " << s.phase << " " << s.tempo;
    }

    // A tempo of 0.5 BPM is too low to use and is replaced by 120. The duck amount from the same
    // call is still stored.
    face->setLive (4.0, 0.3, 0.5);
    EXPECT_DOUBLE_EQ (face->tempoBpm, 120.0);
    EXPECT_FLOAT_EQ (face->duckNowDb, 4.0f);
    // The duck amount is a positive number of dB, so negative input is cut to 0.
    face->setLive (-2.0, 0.3, 120.0);
    EXPECT_FLOAT_EQ (face->duckNowDb, 0.0f);

    face->enabled = false;
    face->setLive (4.0, 0.3, 120.0);
    // While disabled the face ignores the live input and stores its resting state: no ducking and
    // the phase of -1 that means no hit.
    EXPECT_FLOAT_EQ (face->duckNowDb, 0.0f);
    EXPECT_FLOAT_EQ (face->phase, -1.0f);
    face->setCachedComponentImage (nullptr);

    // DEPTH against the test's own scan, over every curve and a few Mix values.
    face->enabled = true;

    for (int c = 1; c <= 16; ++c)
        for (const auto m : { 0.25, 0.7, 1.0 })
        {
            face->curve = c;
            face->mix = m;
            // The face is in SYNC here, so the scan covers the whole Length, with an End of 1.0.
            const auto depth = expectedDepth (c, 1.0, m);
            // Below -90 dB the row shows a minus and an infinity sign. At Mix 1.0 a curve that
            // reaches 0 gives -120 and takes this branch; at Mix 0.7 the same curve gives about
            // -10.5 dB and prints as a number.
            const auto text = depth < -90.0 ? duckTestMinus + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")) + " dB"
                                            : DuckFaceGraph::dbText (depth) + " dB";
            EXPECT_EQ (face->rowTexts()[1].value, text) << c << " " << m;
        }
}
