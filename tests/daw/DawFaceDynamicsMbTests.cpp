// The multiband compressor's face: crossover and threshold drags with their limits, resets,
// the mode chips, its texts, the deck's split between bands and towers, tooltips, the live
// samples with their idle limit, and the cached background picture.
#include "daw/devices/faces/FacePainters.h"
#include "daw/devices/faces/MbFaceGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
    using namespace devicegraphs;

    /** Records the rectangles a component asks to have repainted (and paints nothing). */
    struct MbRepaintRects : juce::CachedComponentImage
    {
        // A shared pointer, so that a test can keep its own hold on the list. The component takes
        // ownership of the recorder once it is set as its cached image and deletes it when that
        // image is replaced.
        std::shared_ptr<std::vector<juce::Rectangle<int>>> rects = std::make_shared<std::vector<juce::Rectangle<int>>>();

        void paint (juce::Graphics&) override {}
        // A request for the whole component is noted as a square of 1048576 pixels, far larger
        // than the faces made here, so it can't pass for a request for one area. Returning false
        // tells JUCE to stop there and not to pass the repaint on to the parent.
        bool invalidateAll() override { rects->push_back ({ 0, 0, 1 << 20, 1 << 20 }); return false; }
        bool invalidate (const juce::Rectangle<int>& r) override { rects->push_back (r); return false; }
        void releaseResources() override {}
    };

    // Holds the face under test and a log its callbacks write to. Tests set the face's fields
    // directly, send it mouse events at points worked out from its current layout, then compare
    // the fields with the logged lines.
    class DawFaceDynamicsMb : public qtest::TempHomeTest
    {
    protected:
        // 171 pixels high without a deck gives a plot of exactly 120 pixels.
        void makeFace (int w = 900, int h = 171)
        {
            // Emptied with each new face, so a test that makes several faces counts the calls of
            // the latest one.
            log.clear();
            face = std::make_unique<MbFaceGraph>();
            face->setSize (w, h);
            // A call becomes one line, such as "threshold 1 -9.00 final". The last word tells a
            // step during a drag from the value that ends it, and the tests match on that ending.
            // The callbacks capture the fixture, which also owns the face.
            face->onThreshold = [this] (int b, double v, bool final)
            { log.add ("threshold " + juce::String (b) + " " + juce::String (v, 2) + (final ? " final" : " step")); };
            face->onCrossover = [this] (int which, double v, bool final)
            { log.add ("crossover " + juce::String (which) + " " + juce::String (v, 2) + (final ? " final" : " step")); };
            face->onMode = [this] (int b, bool up) { log.add ("mode " + juce::String (b) + (up ? " lift" : " comp")); };
            face->onZoom = [this] { log.add ("zoom"); };
        }

        // Gives a grab point on a crossover's line, four fifths down the plot. On the 60 dB scale
        // that is -48 dB, well below the default threshold of -24 dB, so a press there isn't meant
        // for a threshold. The point follows the crossover's current value, so set that first.
        juce::Point<float> onCrossover (int which) const
        {
            const auto l = face->layout();
            return { face->crossoverX (l, which), (float) l.plot.getY() + 0.8f * (float) l.plot.getHeight() };
        }

        // Gives the grab point in the middle of a band at its threshold's height. It moves with
        // both the crossovers and the threshold, so ask for it again after changing either.
        juce::Point<float> onThreshold (int band) const
        {
            const auto l = face->layout();
            const auto r = face->bandRange (l, band);
            return { r.getStart() + 0.5f * r.getLength(), face->thresholdY (l, band) };
        }

        std::unique_ptr<MbFaceGraph> face;
        facekit::CallLog log;
    };
}

TEST_F (DawFaceDynamicsMb, CrossoverDragsKeepTheirLimits)
{
    // One horizontal drag of one crossover, with the values both have before it.
    struct Case
    {
        // 0 is the low crossover, 1 the high one.
        int which;
        float lo, hi;
        float toHz;         // where the mouse is released (20 Hz .. 20 kHz along the plot; beyond: outside)
        double expected;
    };

    // Each release point lies beyond a limit, so the result is the limit and doesn't hang on which
    // frequency a pixel stands for. Where two limits compete the stricter wins: 0.75 × 8000 is
    // 6000, so 4000 holds; 1.333 × 150 is 199.95, so 200 holds; 1.333 × 600 is 799.8, which is
    // above 200 and holds.
    const Case cases[] = {
        { 0, 150.0f, 2000.0f, 10.0f, 30.0 },         // below the axis: 30 Hz
        { 0, 150.0f, 2000.0f, 5000.0f, 1500.0 },     // 0.75 × the high crossover
        { 0, 150.0f, 8000.0f, 9000.0f, 4000.0 },     // never above 4 kHz
        { 1, 150.0f, 2000.0f, 30.0f, 200.0 },        // 1.333 × 150 and at least 200
        { 1, 600.0f, 2000.0f, 300.0f, 799.8 },       // 1.333 × the low crossover
        { 1, 150.0f, 2000.0f, 20000.0f, 16000.0 },   // never above 16 kHz
    };

    for (const auto& c : cases)
    {
        // A new face for each case, so the limits depend on this row's two values and not on where
        // the previous drag ended.
        makeFace();
        face->loCrossoverHz = c.lo;
        face->hiCrossoverHz = c.hi;
        const auto l = face->layout();
        const auto plot = l.plot.toFloat();
        // A frequency under 20 Hz has no place on the axis, so the mouse is released 30 pixels
        // left of the plot instead.
        const auto toX = c.toHz < 20.0f ? plot.getX() - 30.0f : freqAxisX (plot, c.toHz);
        // Asked for after the crossovers are set, as the point follows them. The drag keeps this
        // height, so it is purely sideways.
        const auto from = onCrossover (c.which);
        facekit::drag (*face, from, { toX, from.y }, 4);

        const auto got = c.which == 0 ? face->loCrossoverHz : face->hiCrossoverHz;
        // Half a hertz is loose enough to accept 199.95 as well as 200.
        EXPECT_NEAR (got, c.expected, 0.5) << c.which << " " << c.toHz;
        // Four moves and the release give five lines. This must stop the test on failure, because
        // the loop below indexes the first four.
        ASSERT_EQ (log.lines.size(), 5u);
        EXPECT_EQ (log.count ("crossover " + juce::String (c.which)), 5);
        EXPECT_EQ (log.count ("crossover"), 5);
        EXPECT_TRUE (log.last().endsWith (" final"));

        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE (log.lines[i].endsWith (" step")) << log.lines[i];

        // -1 stands for no crossover being dragged; the release has to bring it back.
        EXPECT_EQ (face->dragCrossover, -1);
    }
}

TEST_F (DawFaceDynamicsMb, ThresholdDragsMoveByThePlotsHeightAndStayInRange)
{
    makeFace();
    // The expected values below rest on this height: 120 pixels for 60 dB is half a decibel per
    // pixel.
    ASSERT_EQ (face->layout().plot.getHeight(), 120);

    // From -24 dB, 30 pixels up adds 15 and gives -9, and 30 down gives -39. 200 up would reach
    // +76 and stops at 0; 400 down would reach -224 and stops at -60.
    const std::pair<float, double> moves[] = { { -30.0f, -9.0 }, { -200.0f, 0.0 }, { 400.0f, -60.0 }, { 30.0f, -39.0 } };

    for (const auto& [dy, expected] : moves)
    {
        // Put back before each move so that the moves don't add up, and before the grab point is
        // taken, since that sits at the threshold's height.
        face->bands[1].thresholdDb = -24.0f;
        log.clear();
        const auto from = onThreshold (1);
        facekit::drag (*face, from, from + juce::Point<float> (0.0f, dy), 3);
        EXPECT_NEAR (face->bands[1].thresholdDb, expected, 1e-4) << dy;
        // Three moves and the release.
        ASSERT_EQ (log.lines.size(), 4u);
        EXPECT_EQ (log.count ("threshold 1 "), 4);
        EXPECT_EQ (log.last(), "threshold 1 " + juce::String (expected, 2) + " final");
        EXPECT_EQ (face->dragBand, -1);
        // The neighbours keep their default, so a drag changes its own band alone.
        EXPECT_EQ (face->bands[0].thresholdDb, -24.0f);
        EXPECT_EQ (face->bands[2].thresholdDb, -24.0f);
    }

    // While a band is dragged its tag reads the band and its threshold.
    face->bands[2].thresholdDb = -30.0f;
    const auto from = onThreshold (2);
    // The events are sent one by one here, because the tag has to be looked at between the press
    // and the release.
    face->mouseDown (facekit::event (*face, from, from));
    // 12 pixels up is 6 dB, which takes HIGH from -30 to the -24.0 the tag must read.
    face->mouseDrag (facekit::event (*face, from + juce::Point<float> (0.0f, -12.0f), from, 1, true));
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "HIGH -24.0 dB"), nullptr);
    face->mouseUp (facekit::event (*face, from, from, 1, true, {}));
    EXPECT_EQ (facekit::find (facekit::paintedTexts (*face), "HIGH -24.0 dB"), nullptr);
}

TEST_F (DawFaceDynamicsMb, DoubleClicksResetOrAskForTheZoom)
{
    makeFace();
    // All three values start away from their defaults of 150 Hz, 2 kHz and -24 dB, so that a reset
    // shows.
    face->loCrossoverHz = 300.0f;
    face->hiCrossoverHz = 5000.0f;
    face->bands[0].thresholdDb = -40.0f;

    // A reset is reported like the end of a drag, as one final value, so whoever listens needs no
    // separate case for it.
    facekit::doubleClick (*face, onCrossover (0));
    EXPECT_EQ (face->loCrossoverHz, 150.0f);
    EXPECT_EQ (log.last(), "crossover 0 150.00 final");

    facekit::doubleClick (*face, onCrossover (1));
    EXPECT_EQ (face->hiCrossoverHz, 2000.0f);
    EXPECT_EQ (log.last(), "crossover 1 2000.00 final");

    facekit::doubleClick (*face, onThreshold (0));
    EXPECT_EQ (face->bands[0].thresholdDb, -24.0f);
    EXPECT_EQ (log.last(), "threshold 0 -24.00 final");

    // Low in the MID band, far from its threshold and both crossovers: the zoom, nothing else.
    face->bands[1].thresholdDb = -6.0f;
    const auto l = face->layout();
    const auto r = face->bandRange (l, 1);
    // Three pixels above the plot's floor is -58.5 dB, while the threshold at -6 dB is 12 pixels
    // from the top.
    const juce::Point<float> empty (r.getStart() + 0.5f * r.getLength(), (float) l.plot.getBottom() - 3.0f);
    // These two confirm that the point hits nothing that could be dragged. Without them a reset
    // there would look like a failure of the zoom.
    ASSERT_EQ (face->thrHit (l, empty), -1);
    ASSERT_EQ (face->crossoverAt (l, empty), -1);
    log.clear();
    facekit::doubleClick (*face, empty);
    // The whole log is compared, so a threshold or crossover call beside the zoom would fail too.
    EXPECT_EQ (log.lines, std::vector<juce::String> { "zoom" });
    EXPECT_EQ (face->bands[1].thresholdDb, -6.0f);
    EXPECT_EQ (face->loCrossoverHz, 150.0f);
    EXPECT_EQ (face->hiCrossoverHz, 2000.0f);

    // A face without a zoom callback must take the double-click without calling anything; the one
    // line counted is the earlier "zoom".
    face->onZoom = nullptr;
    facekit::doubleClick (*face, empty);
    EXPECT_EQ (log.lines.size(), 1u);
}

TEST_F (DawFaceDynamicsMb, ModeChipsToggleOnAStillClickOnly)
{
    makeFace();
    const auto l = face->layout();

    for (int b = 0; b < 3; ++b)
    {
        // The chip's place doesn't depend on the mode in this test: the layout is read once and
        // used for clicks in both states.
        const auto chip = face->modeWord (l, b);
        EXPECT_EQ (face->modeAt (l, chip.getCentre()), b);
        // Along the plot each band has its name first and its chip to the right, and the next
        // band's name starts at least 4 pixels after that chip, so neighbouring words don't run
        // together.
        EXPECT_GT (chip.getX(), face->nameWord (l, b).getX());

        if (b > 0)
            EXPECT_GE (face->nameWord (l, b).getX(), face->modeWord (l, b - 1).getRight() + 4);

        // A press that moves before its release does nothing.
        const auto at = chip.getCentre().toFloat();
        face->mouseDown (facekit::event (*face, at, at));
        // One pixel from the chip's centre, so it is the movement that cancels the click and not a
        // release somewhere else. It also shows that the press alone changes nothing.
        face->mouseUp (facekit::event (*face, at + juce::Point<float> (1.0f, 0.0f), at, 1, true, {}));
        EXPECT_FALSE (face->bands[(size_t) b].up);
        EXPECT_TRUE (log.lines.empty());

        // Two still clicks go to LIFT and back to COMP, which leaves the band as it was found.
        facekit::click (*face, at);
        EXPECT_TRUE (face->bands[(size_t) b].up);
        EXPECT_EQ (log.last(), "mode " + juce::String (b) + " lift");
        facekit::click (*face, at);
        EXPECT_FALSE (face->bands[(size_t) b].up);
        EXPECT_EQ (log.last(), "mode " + juce::String (b) + " comp");
        // Cleared so that the next band's cancelled press can be checked against an empty log.
        log.clear();
    }

    // One band of three lifts, hence two COMP and one LIFT below.
    face->bands[1].up = true;
    const auto texts = facekit::paintedTexts (*face);
    EXPECT_EQ (facekit::count (texts, "COMP"), 2);
    EXPECT_EQ (facekit::count (texts, "LIFT"), 1);
    // The text's area may overhang the chip by a pixel on each side, which allows for rounding.
    // Lying in chip 1 shows that the word belongs to MID and not merely that it was painted.
    EXPECT_TRUE (face->modeWord (l, 1).expanded (1).contains (facekit::find (texts, "LIFT")->area));
    EXPECT_NE (facekit::find (texts, "150 Hz"), nullptr);
    EXPECT_NE (facekit::find (texts, "2.0 kHz"), nullptr);
    EXPECT_NE (facekit::find (texts, "-24"), nullptr);
    EXPECT_NE (facekit::find (texts, "10k"), nullptr);
    EXPECT_EQ (facekit::count (texts, "MID"), 2);   // the band word and the tower's label
}

TEST_F (DawFaceDynamicsMb, TextsOfGainsAndFrequencies)
{
    // Gains that round to zero lose their sign, so 0.04 and -0.04 both read "0.0"; 0.06 already
    // rounds to "+0.1". Positive values carry a plus.
    const std::pair<float, const char*> gains[] = { { 0.04f, "0.0" }, { -0.04f, "0.0" }, { 2.0f, "+2.0" }, { -3.26f, "-3.3" },
                                                    { 0.06f, "+0.1" } };

    for (const auto& [db, text] : gains)
        EXPECT_EQ (grText (db), text) << db;

    // The unit is chosen from the value before rounding: 999.6 is under 1000, so it stays in hertz
    // and rounds to "1000 Hz", while exactly 1000 reads "1.0 kHz".
    const std::pair<double, const char*> freqs[] = { { 150.0, "150 Hz" }, { 2000.0, "2.0 kHz" }, { 999.6, "1000 Hz" },
                                                     { 1000.0, "1.0 kHz" }, { 16000.0, "16.0 kHz" } };

    for (const auto& [hz, text] : freqs)
        EXPECT_EQ (hzText (hz), text) << hz;
}

TEST_F (DawFaceDynamicsMb, DeckPutsBandKnobsUnderTheirRegionsAndTheRestUnderTheTowers)
{
    makeFace (900, 320);
    EXPECT_TRUE (face->faceSlots().isEmpty());

    // Neither key names a band, so both knobs belong in the area under the towers, in the order
    // given.
    facekit::fillDeck (*face, { "attack_ms", "release_ms" }, { "ATTACK", "RELEASE" }, [] (const juce::String&) { return "10"; });
    auto l = face->layout();
    auto slots = face->faceSlots();
    ASSERT_EQ (slots.size(), 2);

    for (const auto& slot : slots)
        EXPECT_TRUE (l.deckAux.contains (slot.knobArea)) << slot.key;

    EXPECT_EQ (slots[0].key, "attack_ms");
    EXPECT_LT (slots[0].knobArea.getX(), slots[1].knobArea.getX());

    // The keys are given out of order on purpose. The slots must come back sorted by region, LOW,
    // MID, HIGH and then the rest, and the two LOW keys must keep their given order.
    facekit::fillDeck (*face, { "attack_ms", "high_ratio", "low_threshold_db", "low_makeup_db", "mid_ratio" },
                       { "ATTACK", "RATIO", "THRESHOLD", "MAKEUP", "RATIO" }, [] (const juce::String&) { return "1"; });
    // Layout and slots are copies, so both are taken again once the deck has changed.
    l = face->layout();
    slots = face->faceSlots();
    ASSERT_EQ (slots.size(), 5);
    // The number is the deck cell a key belongs to, 0 to 2 for the bands; 3 stands for the area
    // under the towers.
    const std::pair<const char*, int> where[] = { { "low_threshold_db", 0 }, { "low_makeup_db", 0 }, { "mid_ratio", 1 },
                                                  { "high_ratio", 2 }, { "attack_ms", 3 } };

    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (slots[(int) i].key, where[i].first);
        const auto cell = where[i].second < 3 ? l.deckCells[(size_t) where[i].second] : l.deckAux;
        EXPECT_TRUE (cell.contains (slots[(int) i].knobArea)) << where[i].first;
    }

    // The field and the towers end above the deck.
    EXPECT_LE (l.field.getBottom(), l.deckCells[0].getY());
    EXPECT_LE (l.towers.getBottom(), l.deckAux.getY());
}

TEST_F (DawFaceDynamicsMb, TooltipsAndHitTest)
{
    makeFace (900, 320);
    const auto l = face->layout();
    const auto chip = face->modeWord (l, 0).getCentre();
    EXPECT_EQ (face->tooltipAt (chip), "LOW mode\nCOMP pulls the band down above its threshold. LIFT brings it up below the "
                                       "threshold (upward compression, quiet detail forward). Click to switch.");
    // The grab points are cut down to whole pixels here, so a zone must still answer a fraction of
    // a pixel away from its exact line.
    EXPECT_EQ (face->tooltipAt (onCrossover (1).toInt()), "High crossover\nWhere the bands split. Drag; double-click for 2 kHz.");
    EXPECT_EQ (face->tooltipAt (onCrossover (0).toInt()), "Low crossover\nWhere the bands split. Drag; double-click for 150 Hz.");
    EXPECT_TRUE (face->tooltipAt (onThreshold (2).toInt()).startsWith ("HIGH threshold\nThe level the band starts"));
    EXPECT_TRUE (face->tooltipAt (l.bars[1].getCentre()).startsWith ("MID reduction\n"));
    EXPECT_TRUE (face->tooltipAt (l.readouts[2].getCentre()).startsWith ("HIGH reduction\n"));
    // The bottom left corner of the plot is away from the chips, crossovers and thresholds, so the
    // plot's general text answers. The more particular zones above lie on the plot as well and
    // must be tried before it.
    EXPECT_TRUE (face->tooltipAt ({ l.plot.getX() + 3, l.plot.getBottom() - 2 }).startsWith ("The spectrum in (the fill)"));
    EXPECT_EQ (face->zoneTipAt (chip), face->tooltipAt (chip));

    // A corner of the face holds no zone: clicks there go to the device box.
    EXPECT_TRUE (face->tooltipAt ({ 1, 1 }).isEmpty());
    EXPECT_FALSE (face->hitTest (1, 1));
    EXPECT_TRUE (face->hitTest (chip.x, chip.y));
    EXPECT_TRUE (face->hitTest ((int) onThreshold (1).x, (int) onThreshold (1).y));
}

TEST_F (DawFaceDynamicsMb, LiveSamplesRepaintOnlyTheFieldAndTowersUntilQuiet)
{
    makeFace (900, 320);
    // Plain new is right here: the component owns the recorder from setCachedComponentImage on.
    auto* recorder = new MbRepaintRects();
    const auto rects = recorder->rects;
    // JUCE drops repaint requests of an invisible component before they reach the cached image, so
    // without this the list would stay empty.
    face->setVisible (true);
    face->setCachedComponentImage (recorder);
    const auto l = face->layout();
    // A level of -59 still counts as quiet. The last step below uses -58.9, which doesn't.
    const std::array<float, 3> silent { -120.0f, -70.0f, -59.0f };
    // Gains up to 0.05 dB either way count as quiet; the 0.06 in the steps doesn't.
    const std::array<float, 3> still { 0.05f, -0.05f, 0.0f };

    struct Step
    {
        std::array<float, 3> levels, gains;
        bool repaints;
    };

    // The first three quiet samples in a row still repaint, which lets the picture settle, and
    // from the fourth on nothing is asked for. A sample that isn't quiet repaints at once and
    // starts the count again: step 5 does so by its gain, steps 6 to 8 are the three quiet ones
    // after it, step 9 is idle, and step 10 wakes the face by its level.
    const Step steps[] = {
        { silent, still, true },  { silent, still, true }, { silent, still, true }, { silent, still, false },
        { silent, still, false }, { silent, { 0.0f, 0.06f, 0.0f }, true }, { silent, still, true },
        { silent, still, true }, { silent, still, true }, { silent, still, false },
        { { -120.0f, -58.9f, -120.0f }, still, true },
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        rects->clear();
        face->addSample (steps[i].levels, steps[i].gains);

        // The comparison is exact: these two areas, in this order, and nothing else, so the deck
        // isn't repainted for each sample.
        if (steps[i].repaints)
            EXPECT_EQ (*rects, (std::vector<juce::Rectangle<int>> { l.field, l.towers })) << i;
        else
            EXPECT_TRUE (rects->empty()) << i;
    }

    EXPECT_EQ (face->levelDb[1], -58.9f);

    // A disabled face stores silence and is always quiet.
    face->enabled = false;
    // The last step was a loud one, so the quiet count starts from zero here. Of the ten samples
    // the first three repaint and seven don't.
    int painted = 0;

    for (int i = 0; i < 10; ++i)
    {
        rects->clear();
        // Loud values on purpose: the disabled face must store -120 dB and no gain in their place.
        face->addSample ({ -6.0f, -3.0f, 0.0f }, { -12.0f, 4.0f, -1.0f });
        painted += rects->empty() ? 0 : 1;
    }

    EXPECT_EQ (painted, 3);
    EXPECT_EQ (face->levelDb, (std::array<float, 3> { -120.0f, -120.0f, -120.0f }));
    EXPECT_EQ (face->gainDb, (std::array<float, 3> { 0.0f, 0.0f, 0.0f }));
    // Deletes the recorder and gives the face its normal painting back. The list itself lives on
    // in the local pointer.
    face->setCachedComponentImage (nullptr);
}

TEST_F (DawFaceDynamicsMb, TowersShowPullAndLift)
{
    makeFace (900, 320);
    // The 0.02 dB on HIGH is there for the readout, which must show a plain "0.0".
    face->addSample ({ -10.0f, -10.0f, -10.0f }, { -12.0f, 6.0f, 0.02f });
    const auto painted = facekit::paint (*face);
    const auto l = face->layout();
    EXPECT_NE (facekit::find (painted.texts, "-12.0"), nullptr);
    EXPECT_NE (facekit::find (painted.texts, "+6.0"), nullptr);
    EXPECT_NE (facekit::find (painted.texts, "0.0"), nullptr);

    // LOW pulls: red from the top to half the well; MID lifts in its colour from the floor to a quarter.
    const auto low = l.bars[0];
    const auto mid = l.bars[1];
    // Reads the middle column of a well, with 0 at its top and 1 at its floor.
    const auto at = [&] (juce::Rectangle<int> w, float f) { return painted.image.getPixelAt (w.getCentreX(), w.getY() + (int) (f * (float) w.getHeight())); };
    // A full well is 24 dB. The 12 dB pull fills 0 to 0.5, so 0.1 is red and 0.9 is dark; the 6 dB
    // lift fills 0.75 to 1, so 0.95 is coloured and 0.1 is dark.
    EXPECT_GT (at (low, 0.1f).getRed(), 150);
    EXPECT_LT (at (low, 0.9f).getRed(), 40);
    EXPECT_LT (at (mid, 0.1f).getBlue(), 40);
    EXPECT_GT (at (mid, 0.95f).getBlue(), 150);
}

TEST_F (DawFaceDynamicsMb, BackgroundIsCachedUnderItsKey)
{
    makeFace (900, 320);
    facekit::fillDeck (*face, { "low_threshold_db", "attack_ms" }, { "THRESHOLD", "ATTACK" }, [] (const juce::String&) { return "1"; });
    facekit::paint (*face);
    EXPECT_EQ (face->backgroundBuilds, 1);
    // The key spells out what the cached image depends on, starting with the bounds. Anything new
    // that changes the background has to enter the key, or a stale image is drawn.
    EXPECT_EQ (face->backgroundKey, "0 0 900 320EH2|" + juce::String ((juce::int64) PelPalette::accent.getARGB()) + "|1.00");

    // Unchanged: the image is drawn again, and its texts are still noted.
    const auto again = facekit::paint (*face);
    EXPECT_EQ (face->backgroundBuilds, 1);
    EXPECT_NE (facekit::find (again.texts, "-48"), nullptr);
    EXPECT_NE (facekit::find (again.texts, "1k"), nullptr);

    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };

    // The changes add up, as the face isn't reset between them. Adding a key therefore has to
    // rebuild the background even with the deck already switched off by the row before.
    const Change changes[] = {
        { "accent", [] { PelPalette::setTheme (PelPalette::crimson); } },
        { "enabled", [this] { face->enabled = false; } },
        { "deck", [this] { face->deckOn = false; } },
        { "keys", [this] { face->deckKeys.add ("release_ms"); } },
        { "bounds", [this] { face->setSize (901, 320); } },
        { "hero", [this] { face->setHero (true); } },
    };

    // The first paint above was build number one.
    int builds = 1;

    for (const auto& c : changes)
    {
        c.apply();
        facekit::paint (*face);
        // One change costs exactly one build, and the second paint below must find the new key
        // unchanged.
        EXPECT_EQ (face->backgroundBuilds, ++builds) << c.what;
        facekit::paint (*face);
        EXPECT_EQ (face->backgroundBuilds, builds) << c.what;
    }

    // The theme is shared by the whole process, so it is set to jade again for the tests that
    // follow.
    PelPalette::setTheme (PelPalette::jade);
}

TEST_F (DawFaceDynamicsMb, SpectrumShowsTheOutputLineAndThePullBetween)
{
    // A flat spectrum at -30 dB with the MID band pulled 12 dB: the white output line runs at
    // -42 dB in the middle of MID, red fills the gap up to the input, and the input fill
    // tints the plot under the input line only.
    makeFace (900, 320);

    // Fills the spectrum with 64 equal values, so that the input line is level and its height is
    // known across the plot.
    for (int i = 0; i < 64; ++i)
        face->spectrum.add (-30.0f);

    face->addSample ({ -20.0f, -20.0f, -20.0f }, { 0.0f, -12.0f, 0.0f });
    const auto painted = facekit::paint (*face);
    const auto l = face->layout();
    const auto r = face->bandRange (l, 1);
    const auto x = juce::roundToInt (r.getStart() + 0.5f * r.getLength()) + 7;   // beside the grab dot's column
    const auto plot = l.plot.toFloat();
    // 0 dB is the plot's top and -60 dB its bottom, so -42 dB lies 70 % of the way down.
    const auto yOf = [&] (float db) { return plot.getY() + plot.getHeight() * db / -60.0f; };

    int whitest = -1, whiteness = -1;

    for (int y = l.plot.getY() + 1; y < l.plot.getBottom() - 1; ++y)
    {
        const auto c = painted.image.getPixelAt (x, y);
        // The smallest channel measures whiteness: white is high in all three, while a strong red
        // or blue has at least one low channel.
        const int w = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());

        // Strictly greater keeps the topmost of several equally white rows.
        if (w > whiteness)
        {
            whiteness = w;
            whitest = y;
        }
    }

    EXPECT_GT (whiteness, 150);
    EXPECT_NEAR ((float) whitest, yOf (-42.0f), 2.0f);

    // -37 dB lies between the output at -42 and the input at -30, so this pixel is in the gap.
    const auto gap = painted.image.getPixelAt (x, juce::roundToInt (yOf (-37.0f)));
    EXPECT_GT (gap.getRed(), gap.getGreen() + 40);

    // -15 dB is above the input line and has no fill; -54 dB is below both lines, where the fill's
    // blue tint shows.
    const auto above = painted.image.getPixelAt (x, juce::roundToInt (yOf (-15.0f)));
    const auto under = painted.image.getPixelAt (x, juce::roundToInt (yOf (-54.0f)));
    EXPECT_GT (under.getBlue(), above.getBlue());
}

TEST_F (DawFaceDynamicsMb, TheLivePictureIsKeptUntilWhatItShowsChanges)
{
    // Each change must draw the picture again and paint what a face made afresh in the same
    // state paints; a paint with nothing changed draws the kept picture.
    const auto attack = std::make_shared<juce::String> ("10 ms");
    // The text getter shares one string with the test. Changing that string alters the deck's
    // value in both faces without filling the deck again, so the kept picture has to notice it
    // through the painted text.
    const auto fillMbDeck = [attack] (MbFaceGraph& f)
    {
        facekit::fillDeck (f, { "low_threshold_db", "attack_ms" }, { "THRESHOLD", "ATTACK" },
                           [attack] (const juce::String& key) { return key == "attack_ms" ? *attack : juce::String ("-24.0"); });
    };

    makeFace (900, 320);
    fillMbDeck (*face);

    // A slope from -20 down to -45.2 dB, so that one changed value stands out from its neighbours.
    for (int i = 0; i < 64; ++i)
        face->spectrum.add (-20.0f - 0.4f * (float) i);

    face->addSample ({ -12.0f, -18.0f, -30.0f }, { -3.0f, 0.0f, 2.0f });

    struct Change
    {
        const char* what;
        std::function<void()> apply;
        bool redraws;
    };

    // The rows build on each other. The repeated sample equals the one just before it, so it must
    // not redraw; the fields are written directly, with no call that could tell the face about the
    // change.
    const Change changes[] = {
        { "nothing", [] {}, false },
        { "a new sample", [this] { face->addSample ({ -10.0f, -18.0f, -30.0f }, { -6.5f, 0.0f, 2.0f }); }, true },
        { "the same sample again", [this] { face->addSample ({ -10.0f, -18.0f, -30.0f }, { -6.5f, 0.0f, 2.0f }); }, false },
        { "a new spectrum", [this] { face->spectrum.set (10, -8.0f); }, true },
        { "a threshold", [this] { face->bands[1].thresholdDb = -40.0f; }, true },
        { "a mode", [this] { face->bands[2].up = true; }, true },
        { "a crossover", [this] { face->hiCrossoverHz = 3000.0f; }, true },
        { "a hovered chip", [this] { face->hoverMode = 0; }, true },
        { "a threshold drag", [this] { face->dragBand = 1; }, true },
        { "a deck value", [attack] { *attack = "25 ms"; }, true },
        { "the accent", [] { PelPalette::setTheme (PelPalette::crimson); }, true },
        { "bypassed", [this] { face->enabled = false; }, true },
    };

    // Builds the first picture, so the row that changes nothing has a kept one to draw.
    facekit::paint (*face);

    for (const auto& c : changes)
    {
        const auto builds = face->pictureBuilds;
        c.apply();
        const auto painted = facekit::paint (*face);
        EXPECT_EQ (face->pictureBuilds, builds + (c.redraws ? 1 : 0)) << c.what;
        facekit::paint (*face);
        EXPECT_EQ (face->pictureBuilds, builds + (c.redraws ? 1 : 0)) << c.what;

        // This face has no picture to reuse, so what it paints is the truth to compare with. A new
        // field that affects the painting must be copied here too, or the images will differ. The
        // theme needs no copy, being shared.
        MbFaceGraph fresh;
        fresh.setSize (face->getWidth(), face->getHeight());
        fillMbDeck (fresh);
        fresh.bands = face->bands;
        fresh.loCrossoverHz = face->loCrossoverHz;
        fresh.hiCrossoverHz = face->hiCrossoverHz;
        fresh.enabled = face->enabled;
        fresh.hoverMode = face->hoverMode;
        fresh.dragBand = face->dragBand;
        fresh.spectrum = face->spectrum;
        fresh.levelDb = face->levelDb;
        fresh.gainDb = face->gainDb;
        const auto expected = facekit::paint (fresh);

        // Counts pixels that differ at all; no tolerance is needed, since both faces run the same
        // drawing code on the same state.
        int differing = 0;

        for (int y = 0; y < expected.image.getHeight(); ++y)
            for (int x = 0; x < expected.image.getWidth(); ++x)
                differing += painted.image.getPixelAt (x, y) != expected.image.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << c.what;
        // Has to stop the test on failure, as the loop below indexes both lists by the length of
        // one.
        ASSERT_EQ (painted.texts.size(), expected.texts.size()) << c.what;

        for (size_t i = 0; i < expected.texts.size(); ++i)
            EXPECT_EQ (painted.texts[i].text, expected.texts[i].text) << c.what << ": text " << i;
    }

    // The last change bypassed the face, yet the deck still shows its current value.
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "25 ms"), nullptr);
    PelPalette::setTheme (PelPalette::jade);
}
