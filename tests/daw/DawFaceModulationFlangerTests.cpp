// The flanger's face: size classes and what each draws, the comb response and its read, the
// advice, the read-out texts, the delay and depth drags, the tempo snap, the owner's writes
// during a drag, the live input (disabled, silent, idle), its slots and its tips.
#include "daw/devices/faces/FlangerFaceGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    // The signs the face prints for a negative feedback and for a missing value, as UTF-8 bytes.
    // The wet level is written with a plain hyphen instead, as the read-out test shows.
    const juce::String flaTestMinus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    const juce::String flaTestDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

    /** The test's own peak-to-notch depth and advice choice. */
    double flaTestDepth (double a, double b)
    {
        // With feedback a and mix b, h is the weight of the delayed signal once dry and wet share
        // one fraction. Peak and notch are then the response where the delayed signal arrives in
        // phase and in opposite phase. For a = 0 and b = 0.5, h is 0.5, top is 1 and bottom is 0,
        // which the floor turns into 120 dB.
        const auto h = b - (1.0 - b) * a;
        const auto top = std::max (std::abs (1.0 - b + h) / std::max (std::abs (1.0 - a), 1.0e-12), 1.0e-6);
        const auto bottom = std::max (std::abs (1.0 - b - h) / std::max (std::abs (1.0 + a), 1.0e-12), 1.0e-6);
        // Strong negative feedback swaps the two: a = -0.9 and b = 0.7 give a top of 0.67 and a
        // bottom of 6.7. The absolute value keeps the depth positive, here about 20 dB.
        return std::abs (20.0 * std::log10 (top / bottom));
    }

    juce::String flaTestAdvice (double a, double b)
    {
        // Tries three moves and compares the depth each would give: mix down by 0.25, mix up by
        // 0.25, and feedback 0.3 further from zero with its sign kept. The limits keep each trial
        // within 0.05 to 1 for mix and 0.95 either way for feedback.
        const auto lower = flaTestDepth (a, std::max (b - 0.25, 0.05));
        const auto higher = flaTestDepth (a, std::min (b + 0.25, 1.0));
        const auto more = flaTestDepth (a >= 0.0 ? std::min (a + 0.3, 0.95) : std::max (a - 0.3, -0.95), b);
        // Feedback wins ties. For a = 0 and b = 0.1 the depths are about 0.9 dB with less mix,
        // 10.5 dB with more mix and 2.1 dB with more feedback, so the advice is to raise the mix.
        return lower <= more && higher <= more ? "FLAT - MORE FEEDBACK" : (lower <= higher ? "FLAT - RAISE MIX" : "FLAT - LOWER MIX");
    }

    class DawFaceModulationFlanger : public qtest::TempHomeTest
    {
    protected:
        // Builds a new face and empties the log, so the size table can call it once per row.
        void makeFace (int w = 900, int h = 320, bool hero = true)
        {
            log.clear();
            face = std::make_unique<FlangerFaceGraph>();
            face->setSize (w, h);
            face->setHero (hero);
            face->onParamEdit = [this] (const juce::String& key, double v, bool commit)
            {
                // One line per edit with four decimals, ending in "live" during a gesture and
                // "commit" at its end. Tests compare whole lines, so the number format matters.
                log.add (key + " " + juce::String (v, 4) + (commit ? " commit" : " live"));
            };
        }

        // Asks for the layout on each call, so the rectangle follows the current size and form of
        // the face.
        juce::Rectangle<float> plot() const { return face->plotRect (face->layout()); }

        std::unique_ptr<FlangerFaceGraph> face;
        facekit::CallLog log;
    };
}

TEST_F (DawFaceModulationFlanger, SizeClassesAndWhatTheyDraw)
{
    // The rows sit on the borders: 439 px wide or 219 px high gives the smallest class, and 560 by
    // 220 in hero form just reaches the largest. One pixel less in width, or no hero form, gives
    // the middle class.
    const struct { int w, h; bool hero; int sizeClass; } cases[] = {
        { 439, 320, true, 0 }, { 900, 219, true, 0 }, { 560, 220, true, 2 }, { 560, 220, false, 1 }, { 559, 300, true, 1 },
    };

    for (const auto& c : cases)
    {
        makeFace (c.w, c.h, c.hero);
        const auto l = face->layout();
        EXPECT_EQ (l.sizeClass, c.sizeClass) << c.w << " x " << c.h;
        const auto texts = facekit::paintedTexts (*face);
        const auto small = c.sizeClass == 0;
        EXPECT_EQ (facekit::count (texts, "THE COMB"), small ? 0 : 1) << c.w;
        EXPECT_EQ (facekit::count (texts, "+12"), small ? 0 : 1) << c.w;       // level labels
        EXPECT_EQ (facekit::count (texts, "0"), small ? 0 : 2) << c.w;         // the 0 dB label and the dial's 0
        EXPECT_EQ (l.adviceLine.isEmpty(), small) << c.w;
        // The smallest class keeps the read but gives it a lower heading, 11 px against 20. The
        // comb's title, its level labels and the advice line are left out there.
        EXPECT_EQ (l.readHead.getHeight(), small ? 11 : 20) << c.w;
        EXPECT_EQ (facekit::count (texts, "THE READ"), 1) << c.w;
        EXPECT_GT (l.cellCount, 0) << c.w;
    }
}

TEST_F (DawFaceModulationFlanger, CombResponseReadAndAdvice)
{
    makeFace (900, 320, false);
    face->feedback = 0.0;
    face->mix = 0.5;
    // 166.7 Hz is half a cycle over 3 ms, so at mix 0.5 without feedback dry and wet cancel. The
    // next check uses 333.3 Hz, a whole cycle, where they add up to unity.
    EXPECT_NEAR (face->responseDb (1000.0 / (2.0 * 3.0), 3.0), -120.0, 1.0e-6);   // full notch: the floor
    EXPECT_NEAR (face->responseDb (1000.0 / 3.0, 3.0), 0.0, 1.0e-9);

    face->mix = 0.1;
    const auto read = face->readCurve (3.0);
    // At mix 0.1 the notch has a gain of 0.9 - 0.1 = 0.8, or -1.94 dB, and the peak stays at 0 dB.
    EXPECT_NEAR (read.spanDb, 1.9, 0.1);
    // The notch frequency is given 0.6 % of room, whereas the spacing below must match 1000 /
    // delay almost exactly.
    EXPECT_NEAR (read.firstNotchHz, 166.7, 166.7 * 0.006);
    EXPECT_NEAR (read.spacingHz, 1000.0 / 3.0, 1.0e-9);

    face->delayMs = 3.0;
    face->depth = 0.0;
    auto painted = facekit::paint (*face);
    const auto* advice = facekit::find (painted.texts, "FLAT - RAISE MIX");
    ASSERT_NE (advice, nullptr);

    // The advice is amber when the comb is flat.
    const auto l = face->layout();
    // Counts the amber pixels inside the advice line alone, so amber elsewhere on the face has no
    // effect. Amber needs red well above blue and also clearly above green.
    const auto amberPixels = [&] (const juce::Image& image)
    {
        int n = 0;

        for (int y = l.adviceLine.getY(); y < l.adviceLine.getBottom(); ++y)
            for (int x = l.adviceLine.getX(); x < l.adviceLine.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += c.getRed() > c.getBlue() + 60 && c.getRed() > c.getGreen() + 20 ? 1 : 0;
            }

        return n;
    };

    EXPECT_GT (amberPixels (painted.image), 5);

    // Feedback 0.5 at mix 0.5 gives a peak of 1.5 and a notch of about 0.17, roughly 19 dB apart.
    // The comb is no longer flat, so the line changes its text and loses the amber.
    face->feedback = 0.5;
    face->mix = 0.5;
    painted = facekit::paint (*face);
    EXPECT_EQ (facekit::count (painted.texts, "PEAKS ON 1/DELAY"), 1);
    EXPECT_EQ (amberPixels (painted.image), 0);

    face->feedback = 0.0;
    face->mix = 0.05;
    EXPECT_LT (face->readCurve (3.0).spanDb, 1.0);
    // With a span of about 0.9 dB no notch is reported. Its frequency is 0, and the cell turns
    // that into a dash.
    EXPECT_EQ (face->readCurve (3.0).firstNotchHz, 0.0);
    EXPECT_EQ (face->cellTexts (face->readCurve (3.0))[0], flaTestDash);
}

TEST_F (DawFaceModulationFlanger, FlatAdviceMatchesItsRule)
{
    // Two rows for each advice. At feedback 0 and mix 0.95, less mix gives about 8 dB, more mix 0
    // dB and more feedback 6.3 dB, so lowering the mix wins.
    const struct { double feedback, mix; juce::String text; } cases[] = {
        { 0.0, 0.1, "FLAT - RAISE MIX" },
        { -0.5, 0.3, "FLAT - RAISE MIX" },
        { 0.0, 0.95, "FLAT - LOWER MIX" },
        { -0.5, 0.5, "FLAT - LOWER MIX" },
        { -0.9, 0.7, "FLAT - MORE FEEDBACK" },
        { 0.3, 0.7, "FLAT - MORE FEEDBACK" },
    };

    for (const auto& c : cases)
    {
        // Checked twice on purpose: against the rule as the test computes it, and below against
        // the fixed text. A slip shared by both formulas would still show up in the second check.
        EXPECT_EQ (flaFlatAdvice (c.feedback, c.mix), flaTestAdvice (c.feedback, c.mix)) << c.feedback << " " << c.mix;
        EXPECT_EQ (flaFlatAdvice (c.feedback, c.mix), c.text) << c.feedback << " " << c.mix;
    }
}

TEST_F (DawFaceModulationFlanger, ReadoutTexts)
{
    // Zero and negative frequencies mean no value and give a dash. From the kHz range on, the
    // decimals shrink as the number grows: 2.50 but 12.5.
    const std::pair<double, juce::String> hz[] = { { 0.0, flaTestDash }, { -3.0, flaTestDash }, { 440.0, "440 Hz" },
                                                   { 2500.0, "2.50 kHz" }, { 12500.0, "12.5 kHz" } };

    for (const auto& [v, text] : hz)
        EXPECT_EQ (FlangerFaceGraph::hzText (v), text) << v;

    EXPECT_EQ (FlangerFaceGraph::feedbackText (0.5), "+0.50");
    EXPECT_EQ (FlangerFaceGraph::feedbackText (-0.3), flaTestMinus + "0.30");

    makeFace();
    face->rateHz = 0.5;
    // A tempo of 0 stands for unknown, so the tempo cell shows a dash and not 0 bpm.
    face->tempoBpm = 0.0;
    const auto texts = face->cellTexts (face->readCurve (3.0));
    // The period of the sweep is 1 / 0.5 Hz = 2 s.
    EXPECT_EQ (texts[2], "2.00 s");
    EXPECT_EQ (texts[3], flaTestDash);   // no live value yet
    EXPECT_EQ (texts[4], flaTestDash);
    face->tempoBpm = 127.6;
    face->setLive (0.2f, -12.34f);
    EXPECT_EQ (face->cellTexts (face->readCurve (3.0))[3], "-12.3 dB");
    EXPECT_EQ (face->cellTexts (face->readCurve (3.0))[4], "128 bpm");
    // Zero feedback also carries a plus sign on the dial. The test leaves the feedback at its
    // starting value of 0.
    EXPECT_EQ (facekit::count (facekit::paintedTexts (*face), "+0.00"), 1);
}

TEST_F (DawFaceModulationFlanger, DelayAndDepthDrags)
{
    makeFace();
    const auto p = plot();
    // 20 px inside the left edge, which leaves room to drag right by a third of the plot.
    const juce::Point<float> start (p.getX() + 20.0f, p.getCentreY());

    facekit::click (*face, start);
    // A move of 2 px across and 1 px down is too small to count as a drag. Neither it nor the
    // plain click may change the delay or log an edit.
    facekit::drag (*face, start, start + juce::Point<float> (2.0f, 1.0f), 2);
    EXPECT_TRUE (log.lines.empty());
    EXPECT_DOUBLE_EQ (face->delayMs, 3.0);

    // A third of the width to the right divides the delay by ten.
    face->delayMs = 10.0;
    facekit::drag (*face, start, start + juce::Point<float> (p.getWidth() / 3.0f, 0.0f), 4);
    EXPECT_NEAR (face->delayMs, 1.0, 1.0e-3);
    // Four drag steps give four live edits, and letting go adds the commit.
    EXPECT_EQ (log.count ("delay_ms"), 5);
    EXPECT_EQ (log.last(), "delay_ms " + juce::String (face->delayMs, 4) + " commit");
    // A sideways drag must not touch the depth.
    EXPECT_EQ (log.count ("depth"), 0);

    // Over the whole width it stops at 0.5 ms.
    facekit::drag (*face, start, start + juce::Point<float> (p.getWidth(), 0.0f), 4);
    // The full width would divide the delay by a thousand, from 1 ms to 0.001 ms, so the lower
    // limit takes over.
    EXPECT_DOUBLE_EQ (face->delayMs, 0.5);

    // A quarter of the height down lowers the depth by 0.4; with Shift by a fifth of that.
    log.clear();
    face->depth = 0.6;
    facekit::drag (*face, start, start + juce::Point<float> (0.0f, p.getHeight() / 4.0f), 4);
    EXPECT_NEAR (face->depth, 0.2, 1.0e-4);
    EXPECT_EQ (log.last(), "depth 0.2000 commit");

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    face->depth = 0.6;
    const auto end = start + juce::Point<float> (0.0f, p.getHeight() / 4.0f);
    // The events are sent one by one because the owner's write has to arrive between the drag and
    // the release. Shift turns the fall of 0.4 into 0.08, so 0.6 becomes 0.52.
    face->mouseDown (facekit::event (*face, start, start));
    face->mouseDrag (facekit::event (*face, end, start, 1, true, shift));

    // The owner's timer writes do not pull the dragged value back.
    face->setParams (0.5, 0.9, 7.0, 0.2, 0.5, 0.0, true);
    EXPECT_NEAR (face->depth, 0.52, 1.0e-4);
    // The delay is protected as well, although this drag moves only the depth. Feedback is not
    // part of the gesture and takes the owner's value straight away.
    EXPECT_DOUBLE_EQ (face->delayMs, 0.5);
    EXPECT_DOUBLE_EQ (face->feedback, 0.2);
    face->mouseUp (facekit::event (*face, end, start, 1, true, shift));
    EXPECT_EQ (log.last(), "depth 0.5200 commit");
    // The same write after the release goes through, so the protection ends with the gesture.
    face->setParams (0.5, 0.9, 7.0, 0.2, 0.5, 0.0, true);
    EXPECT_DOUBLE_EQ (face->depth, 0.9);

    // Not in hero form: no mouse, no tips.
    face->setHero (false);
    // Both flags start as true, so the check below can pass only if the call really reports false
    // for clicks.
    bool clicks = true, children = true;
    face->getInterceptsMouseClicks (clicks, children);
    EXPECT_FALSE (clicks);
    log.clear();
    facekit::drag (*face, start, start + juce::Point<float> (p.getWidth() / 3.0f, 0.0f), 4);
    EXPECT_TRUE (log.lines.empty());
    EXPECT_TRUE (face->tooltipAt (start.toInt()).isEmpty());
}

TEST_F (DawFaceModulationFlanger, DoubleClickSnapsTheRateToANote)
{
    makeFace();
    const auto at = plot().getCentre();
    // No tempo has been set yet, so there is no note to snap to. The double-click must leave the
    // rate alone and log nothing.
    face->rateHz = 0.55;
    facekit::doubleClick (*face, at);
    EXPECT_TRUE (log.lines.empty());
    EXPECT_DOUBLE_EQ (face->rateHz, 0.55);

    face->tempoBpm = 120.0;
    facekit::doubleClick (*face, at);
    // At 120 bpm a beat lasts 0.5 s. A rate of 0.5 Hz is one sweep every four beats, the nearest
    // note to 0.55 Hz.
    EXPECT_DOUBLE_EQ (face->rateHz, 0.5);
    EXPECT_EQ (log.last(), "rate_hz 0.5000 commit");

    face->rateHz = 3.0;   // a 1/8 note at 120 bpm is 4 Hz, a 1/4 triplet 3 Hz
    facekit::doubleClick (*face, at);
    // The rate is already on a note, so it stays. Straight notes alone would have pulled it to 2
    // or 4 Hz.
    EXPECT_DOUBLE_EQ (face->rateHz, 3.0);
}

TEST_F (DawFaceModulationFlanger, LiveInputDisabledSilentAndIdle)
{
    makeFace();
    face->setLive (0.25f, -20.0f);
    EXPECT_DOUBLE_EQ (face->lfoPhase, 0.25);

    // Disabled: the phase freezes, the wet cell shows a dash, the live layers dim.
    const auto enabledImage = facekit::paint (*face).image;
    face->setParams (0.5, 0.6, 3.0, 0.0, 0.5, 0.0, false);
    face->setLive (0.5f, -20.0f);
    // The new phase of 0.5 is dropped and the last one taken while enabled remains.
    EXPECT_DOUBLE_EQ (face->lfoPhase, 0.25);
    EXPECT_EQ (face->cellTexts (face->readCurve (3.0))[3], flaTestDash);
    const auto disabledImage = facekit::paint (*face).image;
    const auto p = plot();
    // Sums the green of every second pixel in both directions over the plot. A total is enough,
    // because the test asks only that the disabled picture is darker overall.
    long lit = 0, dim = 0;

    for (int x = (int) p.getX(); x < (int) p.getRight(); x += 2)
        for (int y = (int) p.getY(); y < (int) p.getBottom(); y += 2)
        {
            lit += enabledImage.getPixelAt (x, y).getGreen();
            dim += disabledImage.getPixelAt (x, y).getGreen();
        }

    EXPECT_LT (dim, lit);

    // Silent: the phase is taken for 14 ticks, frozen from the 15th; repaints stop 40 ticks later.
    face->setParams (0.5, 0.6, 3.0, 0.0, 0.5, 0.0, true);
    // A call with an audible level before the count starts, so the silence begins at tick 1 of the
    // loop.
    face->setLive (0.0f, -20.0f);
    const auto repaints = facekit::countRepaints (*face);

    for (int tick = 1; tick <= 70; ++tick)
    {
        const auto before = *repaints;
        const auto phase = 0.01f * tick;
        face->setLive (phase, -100.0f);
        // The stored phase is compared exactly, after the same conversion from float to double.
        // Once frozen it stays at the value of tick 14, and each later tick passes a different
        // phase, so the comparison turns false.
        EXPECT_EQ (face->lfoPhase == (double) phase, tick < 15) << tick;
        // Repaints go on through tick 54 and stop from tick 55, which leaves 40 ticks after the
        // freeze for the picture to settle.
        EXPECT_EQ (*repaints > before, tick < 15 + 40) << tick;
    }

    const auto before = *repaints;
    // One audible call is enough to wake the idle face again.
    face->setLive (0.9f, -10.0f);
    EXPECT_GT (*repaints, before);
    face->setCachedComponentImage (nullptr);
}

TEST_F (DawFaceModulationFlanger, SlotsTipsAndBackgroundKey)
{
    makeFace (900, 320, true);
    facekit::fillDeck (*face, { "rate_hz", "depth", "feedback", "delay_ms", "mix" }, { "RATE", "DEPTH", "FEEDBACK", "DELAY", "MIX" },
                       [] (const juce::String&) { return juce::String ("0.5"); });
    const auto l = face->layout();
    const auto slots = face->faceSlots();
    // Stops the test on a wrong count, since the lines below index into the slots.
    ASSERT_EQ (slots.size(), 5);
    // Feedback comes first although the deck was filled with the rate first. Its knob sits on the
    // dial and has no value area of its own; the rate follows in the normal deck.
    EXPECT_EQ (slots[0].key, "feedback");
    EXPECT_EQ (slots[0].knobArea, l.dialDisc);
    EXPECT_TRUE (slots[0].valueArea.isEmpty());
    EXPECT_EQ (slots[1].key, "rate_hz");
    EXPECT_TRUE (l.deckArea.contains (slots[1].knobArea));

    EXPECT_TRUE (face->tooltipAt (plot().getCentre().toInt()).startsWith ("The comb\n"));
    EXPECT_EQ (face->tooltipAt (l.teethCell.getCentre()),
               "Teeth\nHow deep the comb is: the loudest point of the response minus the quietest. This is the answer to \"is this doing anything\" - under about 3 dB it is not, whatever the other knobs read. Feedback 0 at mix 0.5 is total cancellation; negative feedback at mix 0.5 is nearly flat.");
    EXPECT_TRUE (face->tooltipAt (l.dialCentre.toInt()).startsWith ("Feedback\n"));
    // Cell 2 is the one whose text is the period in cellTexts, so tips and texts must keep the
    // same order.
    EXPECT_TRUE (face->zoneTipAt (l.cells[2].getCentre()).startsWith ("Period\n"));

    // The cached picture is made once per key.
    facekit::paint (*face);
    const auto key = face->backgroundKey;
    EXPECT_TRUE (key.contains ("|2E"));
    facekit::paint (*face);
    // Painting again without a change must leave the key as it was. Otherwise the cached picture
    // would be rebuilt on every paint.
    EXPECT_EQ (face->backgroundKey, key);
    face->setParams (0.5, 0.6, 3.0, 0.0, 0.5, 0.0, false);
    facekit::paint (*face);
    // Disabling the face must give a new key, or the picture made for the enabled state would be
    // shown again.
    EXPECT_NE (face->backgroundKey, key);
}
