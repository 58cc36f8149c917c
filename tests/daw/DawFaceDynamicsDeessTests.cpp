// The de-esser's face: its words and controls, the threshold drag, the law's corner and the
// Range's depth, the sample classes of the tape, its live samples and idle limit, and tooltips.
#include "daw/devices/faces/DeessGraph.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

namespace
{
    using namespace devicegraphs;

    // Holds a face whose callbacks write into a shared log, so a test can check the reports, their
    // order and their count as plain text.
    class DawFaceDynamicsDeess : public qtest::TempHomeTest
    {
    protected:
        // Can be called again within a test to start afresh: the log is emptied and the old face,
        // with its history and settings, is replaced. A repaint counter taken from the old face
        // does not count for the new one.
        void makeFace (int w = 900, int h = 320, bool hero = true)
        {
            log.clear();
            face = std::make_unique<DeessGraph>();
            face->hero = hero;
            face->setSize (w, h);
            // The suffix tells the steps of a running drag from the final report at its end.
            face->onThreshold = [this] (double v, bool final) { log.add ("threshold " + juce::String (v, 2) + (final ? " final" : " step")); };
            face->onMode = [this] (int m) { log.add ("mode " + juce::String (m)); };
            face->onWide = [this] (bool w) { log.add (w ? "wide true" : "wide false"); };
            face->onZoom = [this] { log.add ("zoom"); };
        }

        // Works out the point from the current threshold, so it must be called again after each
        // change; a stored point would miss the line once it has moved.
        juce::Point<float> onThresholdLine() const
        {
            const auto l = face->layout();
            return { (float) l.tapePlot.getCentreX(), face->levelY (l, face->thresholdDb) };
        }

        std::unique_ptr<DeessGraph> face;
        facekit::CallLog log;
    };
}

TEST_F (DawFaceDynamicsDeess, WordsPickAndControlsSpeakInTheirOrder)
{
    makeFace();
    const auto l = face->layout();

    // ALLROUND and VOCAL on the left, SPLIT and WIDE ending at the right edge.
    EXPECT_EQ (l.words[0].getX(), l.header.getX());
    EXPECT_GT (l.words[1].getX(), l.words[0].getRight());
    EXPECT_EQ (l.words[3].getRight(), l.header.getRight());
    EXPECT_LT (l.words[2].getRight(), l.words[3].getX());

    // The word indices are 0 ALLROUND, 1 VOCAL, 2 SPLIT and 3 WIDE. The repeated clicks show that
    // a word picks its setting and does not toggle it: a second click on WIDE must not lead to
    // "wide false".
    const std::pair<int, const char*> clicks[] = { { 1, "mode 1" }, { 1, "mode 1" }, { 0, "mode 0" }, { 3, "wide true" },
                                                   { 3, "wide true" }, { 2, "wide false" } };

    for (const auto& [word, line] : clicks)
    {
        facekit::click (*face, l.words[(size_t) word].getCentre().toFloat());
        EXPECT_EQ (log.last(), line) << word;
    }

    face->mode = 1;
    face->wide = false;
    // The controls are not in the order of the words: mode and band alternate, so controls[1] is
    // SPLIT while words[1] is VOCAL. The picked one of each pair has ", on" in its name.
    const auto controls = face->faceControls();
    ASSERT_EQ (controls.size(), 4u);
    const char* names[] = { "Mode: ALLROUND", "Band: SPLIT, on", "Mode: VOCAL, on", "Band: WIDE" };

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (controls[i].name, names[i]);

    log.clear();
    // Pressing a control has the same effect as clicking its word: the face changes its own state
    // and also reports it.
    controls[3].press();
    EXPECT_TRUE (face->wide);
    EXPECT_EQ (log.last(), "wide true");
    EXPECT_EQ (controls[3].area, l.words[3]);
}

TEST_F (DawFaceDynamicsDeess, ThresholdDragsAndDoubleClicks)
{
    makeFace();
    face->thresholdDb = -40.0;
    const auto plotH = (float) face->layout().tapePlot.getHeight();
    const auto from = onThresholdLine();
    // One plot height is 60 dB, so moving up by 0.3 of it adds 18 dB: -40 becomes -22.
    facekit::drag (*face, from, from - juce::Point<float> (0.0f, 0.3f * plotH));
    EXPECT_NEAR (face->thresholdDb, -22.0, 1.0e-4);
    // Moves and release together give five reports, and the last is the final one.
    EXPECT_EQ (log.count ("threshold"), 5);
    EXPECT_EQ (log.last(), "threshold -22.00 final");

    // Held to -60..0.
    facekit::drag (*face, onThresholdLine(), onThresholdLine() - juce::Point<float> (0.0f, plotH));
    // From -22 a full height up would end at +38, so the upper limit holds it at 0.
    EXPECT_DOUBLE_EQ (face->thresholdDb, 0.0);
    face->thresholdDb = -50.0;
    facekit::drag (*face, onThresholdLine(), onThresholdLine() + juce::Point<float> (0.0f, plotH));
    // From -50 a full height down would end at -110, so the lower limit holds it at -60.
    EXPECT_DOUBLE_EQ (face->thresholdDb, -60.0);

    log.clear();
    facekit::doubleClick (*face, onThresholdLine());
    // The whole log is compared, so the double-click must send one final report and no steps from
    // its presses.
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "threshold -20.00 final" }));
    EXPECT_DOUBLE_EQ (face->thresholdDb, -20.0);

    const auto l = face->layout();
    facekit::doubleClick (*face, l.words[0].getCentre().toFloat());
    // Still the one line from before: a double-click on a word neither resets the threshold nor
    // zooms.
    EXPECT_EQ (log.lines.size(), 1u);
    facekit::doubleClick (*face, l.lawBox.getCentre().toFloat());
    EXPECT_EQ (log.last(), "zoom");

    // During a drag the feed's threshold is not taken.
    face->mouseDown (facekit::event (*face, onThresholdLine(), onThresholdLine()));
    // Only the value being dragged is protected; the range and the mode still land. A mode of 2 is
    // taken as 1.
    face->setParams (6000.0, -33.0, -10.0, true, 2, true);
    EXPECT_DOUBLE_EQ (face->thresholdDb, -20.0);
    EXPECT_DOUBLE_EQ (face->rangeDb, -10.0);
    EXPECT_EQ (face->mode, 1);
    face->mouseUp (facekit::event (*face, onThresholdLine(), onThresholdLine(), 1, false, {}));
    // With the button released, the same threshold of -33 is accepted at the first call.
    face->setParams (6000.0, -33.0, -10.0, true, 0, true);
    EXPECT_DOUBLE_EQ (face->thresholdDb, -33.0);
    EXPECT_EQ (face->mode, 0);

    // Deck moves compare the key after its last ".".
    const std::tuple<const char*, double, double, double> keys[] = { { "deess#0.threshold_db", -12.0, -12.0, -10.0 },
                                                                     { "range_db", -18.0, -12.0, -18.0 },
                                                                     { "x.freq_hz", 4000.0, -12.0, -18.0 },
                                                                     { "mythreshold_db", -3.0, -12.0, -18.0 } };

    // The rows build on each other, so each expected pair includes the moves before it. The
    // frequency key changes neither value, and "mythreshold_db" has no dot and is compared whole,
    // so it does not match.
    for (const auto& [key, value, threshold, range] : keys)
    {
        face->setLiveParam (key, value);
        EXPECT_DOUBLE_EQ (face->thresholdDb, threshold) << key;
        EXPECT_DOUBLE_EQ (face->rangeDb, range) << key;
    }
}

TEST_F (DawFaceDynamicsDeess, LawCornerRangeDepthAndSampleClasses)
{
    // The corner is held at -0.5 dB or lower. The law has to rise from the corner to the full
    // range at 0 dBFS, and a corner at 0 would leave no width for that.
    const std::pair<double, double> corners[] = { { 0.0, -0.5 }, { -0.2, -0.5 }, { -20.0, -20.0 } };

    for (const auto& [threshold, corner] : corners)
        EXPECT_DOUBLE_EQ (deessLawCorner (threshold), corner);

    // The depth is the range with its sign turned, held to 0..24: -6 gives 6, -30 gives 24 and +3
    // gives 0.
    const std::pair<double, double> depths[] = { { -30.0, 24.0 }, { -24.0, 24.0 }, { -6.0, 6.0 }, { 3.0, 0.0 }, { 0.0, 0.0 } };

    for (const auto& [range, depth] : depths)
        EXPECT_DOUBLE_EQ (deessRangeDepth (range), depth);

    // The expected class follows from the cut first, and from the level and mode only when the cut
    // is too small to count.
    struct Case { float cut, level; int mode; DeessSampleClass expected; };
    // A cut must be above 0.3 dB to count, and then it wins in either mode, even at a level of
    // -40. Below that, a sample is held only in mode 1 with its level over the threshold of -20;
    // otherwise it is plain.
    const Case cases[] = { { 0.0f, -10.0f, 0, DeessSampleClass::plain }, { 0.3f, -10.0f, 0, DeessSampleClass::plain },
                           { 0.0f, -10.0f, 1, DeessSampleClass::held }, { 0.3f, -10.0f, 1, DeessSampleClass::held },
                           { 0.31f, -10.0f, 1, DeessSampleClass::cut }, { 2.0f, -40.0f, 0, DeessSampleClass::cut },
                           { 0.0f, -30.0f, 1, DeessSampleClass::plain } };

    for (const auto& c : cases)
        EXPECT_EQ (deessSampleClass (c.cut, c.level, -20.0, c.mode), c.expected) << c.cut << " " << c.level << " " << c.mode;

    // Pixels: a range of -30 dB sits at the full 24 dB depth of the law box, like -24; +3 at its top.
    makeFace();
    const auto l = face->layout();
    // Paints the face with the given range and returns the first reddish row from fromY down, or
    // -1 if there is none. It looks at one column, a tenth of the way into the law box.
    auto redRow = [&] (double range, int fromY)
    {
        face->rangeDb = range;
        const auto image = facekit::paint (*face).image;
        const auto x = l.lawBox.getX() + l.lawBox.getWidth() / 10;

        for (int y = fromY; y < l.lawBox.getBottom(); ++y)
        {
            const auto c = image.getPixelAt (x, y);

            // Compares red with green instead of matching one exact colour, so blending at edges
            // does not matter.
            if (c.getRed() > c.getGreen() + 12)
                return y;
        }

        return -1;
    };

    // Starts 3 px down, so the box's top edge is not taken for the depth.
    const auto top = l.lawBox.getY() + 3;
    const auto deep = redRow (-30.0, top);
    EXPECT_EQ (deep, redRow (-24.0, top));
    EXPECT_GE (deep, l.lawBox.getBottom() - 3);
    // 6 of 24 dB is a quarter of the box's height; 2 px are allowed for rounding and line width.
    EXPECT_NEAR (redRow (-6.0, top), l.lawBox.getY() + l.lawBox.getHeight() / 4, 2);
    EXPECT_EQ (redRow (3.0, top), -1);

    // The red cut area hangs from the top of the tape while cuts are above 0.05 dB.
    makeFace();
    face->thresholdDb = -50.0;

    // Fills the whole tape of 120 samples: the older half without a cut, the newer half with a cut
    // of 12 dB.
    for (int i = 0; i < 120; ++i)
        face->setLive (i >= 60 ? -12.0f : 0.0f, -55.0f);

    const auto image = facekit::paint (*face).image;
    const auto plot = face->layout().tapePlot;
    // The width of one sample on the tape, used to turn an age in samples into an x position.
    const auto w = (float) plot.getWidth() / 120.0f;
    const auto probeY = plot.getY() + plot.getHeight() / 8;
    // The newest sample is at the right, so 30 samples back lies in the middle of the cut half and
    // 90 back in the middle of the calm one.
    const auto cutPixel = image.getPixelAt ((int) ((float) plot.getRight() - 30.0f * w), probeY);
    const auto calmPixel = image.getPixelAt ((int) ((float) plot.getRight() - 90.0f * w), probeY);
    EXPECT_GT (cutPixel.getRed(), cutPixel.getGreen() + 20);
    EXPECT_LT (calmPixel.getRed(), calmPixel.getGreen() + 15);
}

TEST_F (DawFaceDynamicsDeess, LiveSamplesAndTheIdleLimit)
{
    makeFace();
    // The first value is a gain, so a negative one is a cut: -4 is stored as a cut of 4 dB.
    face->setLive (-4.0f, -18.0f);
    EXPECT_FLOAT_EQ (face->cutHistory.getLast(), 4.0f);
    EXPECT_FLOAT_EQ (face->levelHistory.getLast(), -18.0f);
    face->setLive (2.0f, -18.0f);
    // A positive gain is no cut and is stored as 0, not as a negative cut.
    EXPECT_FLOAT_EQ (face->cutHistory.getLast(), 0.0f);

    auto texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "0.0 dB"), nullptr);
    // The read-out shows the gain with its sign, rounded to one decimal, and not the positive cut
    // kept in the history.
    face->setLive (-3.26f, -18.0f);
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "-3.3 dB"), nullptr);

    // Disabled: a cut of 0 and a level of -120.
    face->enabled = false;
    // The face still records a sample while disabled, but a neutral one in place of the values
    // passed in.
    face->setLive (-6.0f, -10.0f);
    EXPECT_FLOAT_EQ (face->cutHistory.getLast(), 0.0f);
    EXPECT_FLOAT_EQ (face->levelHistory.getLast(), -120.0f);

    // More than the tape holds, to show that both histories drop their oldest samples and stay the
    // same length.
    for (int i = 0; i < 200; ++i)
        face->setLive (-1.0f, -10.0f);

    EXPECT_EQ (face->cutHistory.size(), 120);
    EXPECT_EQ (face->levelHistory.size(), 120);

    // A de-esser in a slot above 3 gets the owner's neutral values: it stops repainting after
    // 122 idle ticks; a cut or a level above -59 repaints the tape and the column again.
    makeFace();
    const auto repaints = facekit::countRepaints (*face);
    int painted = 0;

    // Counts ticks that repaint and not single repaints, since one tick can cause two. After 120
    // neutral samples the whole tape is neutral, so further painting would show nothing new.
    for (int i = 0; i < 300; ++i)
    {
        const auto before = *repaints;
        face->setLive (0.0f, -120.0f);
        painted += *repaints > before ? 1 : 0;
    }

    EXPECT_EQ (painted, 122);

    // Each pair wakes the face in one way only: the first by a cut at a silent level, the second
    // by a level just above -59 without a cut.
    for (const auto& [gain, level] : { std::pair<float, float> { -1.0f, -120.0f }, { 0.0f, -58.0f } })
    {
        // 130 ticks are more than the limit of 122, so the face is idle again before each wake-up
        // and the two repaints counted below come from that one sample.
        for (int i = 0; i < 130; ++i)
            face->setLive (0.0f, -120.0f);

        const auto before = *repaints;
        face->setLive (gain, level);
        EXPECT_EQ (*repaints - before, 2);
    }

    // setParams repaints only when enabled changed.
    const auto before = *repaints;
    // A fresh face has a threshold of -20, so this call does change a value that is drawn, yet it
    // must not repaint.
    face->setParams (6000.0, -30.0, -12.0, true, 1, true);
    EXPECT_EQ (*repaints, before);
    face->setParams (6000.0, -30.0, -12.0, true, 1, false);
    EXPECT_EQ (*repaints, before + 1);
    // Takes the counter off the face before the test ends, as it is attached as the component's
    // cached image.
    face->setCachedComponentImage (nullptr);
}

TEST_F (DawFaceDynamicsDeess, TooltipsInHeroOnly)
{
    makeFace();
    const auto l = face->layout();
    EXPECT_EQ (face->tooltipAt (l.words[3].getCentre()),
               juce::String (juce::CharPointer_UTF8 ("WIDE \xe2\x80\x94 turns the whole signal down on an ess.")));
    EXPECT_EQ (face->tooltipAt (l.lawBox.getCentre()),
               "The law: no cut under the threshold, rising to the full Range when the band reaches 0 dBFS. The dot is "
               "the de-esser now.");
    // The threshold line lies within the tape but has its own tip, which carries the current
    // value, here the default of -20.
    EXPECT_EQ (face->tooltipAt (onThresholdLine().toInt()), "Threshold -20.0 dB. Drag to move it, double-click for -20 dB.");
    EXPECT_TRUE (face->tooltipAt (l.numberRow.getCentre()).startsWith ("GR: "));
    // The same column near the bottom, away from the line, gives the tape's own tip.
    EXPECT_TRUE (face->tooltipAt ({ l.tapePlot.getCentreX(), l.tapePlot.getBottom() - 3 }).startsWith ("The last four seconds"));

    // Tips are decided at the time of the call, so clearing the flag silences the same points at
    // once.
    face->hero = false;

    for (auto p : { l.words[3].getCentre(), l.lawBox.getCentre() })
        EXPECT_TRUE (face->tooltipAt (p).isEmpty());
}
