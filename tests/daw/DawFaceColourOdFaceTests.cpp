// The overdrive's face: the focus card with the filter off, the drags and their ranges, the
// double-clicks, the words, the unlit face, the swing rules, the narrow layouts, the deck,
// the live feed and its quiet limit.
#include "daw/devices/faces/OdCurveLaws.h"
#include "daw/devices/faces/OdFaceGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    class DawFaceColourOdFace : public qtest::TempHomeTest
    {
    protected:
        // Builds a face at its default values with logging callbacks. onZoom is left unset, which
        // decides what a double-click does: without it the values are reset.
        void makeFace (int w = 1200, int h = 480)
        {
            log.clear();
            face = std::make_unique<OdFaceGraph>();
            face->hero = true;
            face->setSize (w, h);
            // Makes one callback per value, each with its own name in the log. The name is kept as
            // a bare pointer, which is fine for string literals because they last as long as the
            // program.
            const auto logger = [this] (const char* name)
            {
                return [this, name] (double v, bool final) { log.add (juce::String (name) + " " + juce::String (v, 2) + (final ? " final" : " step")); };
            };
            face->onDrive = logger ("drive");
            face->onFreq = logger ("freq");
            face->onQ = logger ("q");
            face->onTone = logger ("tone");
            face->onCharacter = [this] (int c) { log.add ("character " + juce::String (c)); };
        }

        std::unique_ptr<OdFaceGraph> face;
        facekit::CallLog log;
    };
}

// With the filter off, the focus card shows a flat line, and dragging or double-clicking it
// changes nothing.
TEST_F (DawFaceColourOdFace, FocusOffIsFlatFaintAndInert)
{
    makeFace();
    face->filterOn = false;
    const auto l = face->layout();
    const auto graph = l.focusGraph;
    const auto painted = facekit::paint (*face);

    // The flat line at 0 dB (one thirteenth down) in the faint text colour, no orange handle.
    const int y0 = graph.getY() + juce::roundToInt (graph.getHeight() / 13.0f);
    bool faint = false, orange = false;

    // Five rows are searched, so rounding or smoothing of the line by a pixel or two does not
    // matter. One pixel of the right colour is enough.
    for (int y = y0 - 2; y <= y0 + 2; ++y)
    {
        const auto c = painted.image.getPixelAt (graph.getCentreX(), y);
        faint = faint || (std::abs (c.getRed() - PelPalette::textFaint.getRed()) < 30 && std::abs (c.getBlue() - PelPalette::textFaint.getBlue()) < 30
                          && c.getBrightness() > 0.45f);
    }

    // Each pixel of the graph is checked, since a handle could be drawn at any frequency.
    for (int y = graph.getY(); y < graph.getBottom(); ++y)
        for (int x = graph.getX(); x < graph.getRight(); ++x)
        {
            const auto c = painted.image.getPixelAt (x, y);
            orange = orange || (c.getRed() > 200 && c.getGreen() > 130 && c.getGreen() < 190 && c.getBlue() < 110);
        }

    EXPECT_TRUE (faint);
    EXPECT_FALSE (orange);

    const auto at = graph.getCentre().toFloat();
    facekit::drag (*face, at, at + juce::Point<float> (50.0f, -30.0f));
    facekit::doubleClick (*face, at);
    // Still the defaults of 800 Hz and 0.7, although both a drag and a double-click were tried.
    EXPECT_DOUBLE_EQ (face->freq, 800.0);
    EXPECT_DOUBLE_EQ (face->q, 0.7);
    EXPECT_EQ (log.count ("freq"), 0);
    EXPECT_EQ (face->tooltipAt (graph.getCentre()), "Focus is off: the whole band is driven. The Filter switch turns it on.");
    EXPECT_EQ (face->filterSeat(), l.filterSeat);
    EXPECT_TRUE (l.title[0].contains (l.filterSeat));
}

TEST_F (DawFaceColourOdFace, DragsKeepTheirRanges)
{
    makeFace();
    face->filterOn = true;
    const auto l = face->layout();
    const auto g = l.focusGraph.toFloat();
    const auto at = g.getCentre();

    // Below the drag's own lower limit of 40, but written directly. The graph's full width
    // multiplies the frequency by 1000, so 11 becomes 11000, just short of the upper limit of
    // 12000.
    face->freq = 11.0;
    facekit::drag (*face, at, at + juce::Point<float> (g.getWidth(), 0.0f));
    EXPECT_NEAR (face->freq, 11000.0, 1e-6);
    EXPECT_NEAR (face->q, 0.7, 1e-9);
    // One focus drag sets two values, and the release commits both: the frequency first, then q.
    EXPECT_EQ (log.lines[log.lines.size() - 2], "freq 11000.00 final");
    EXPECT_EQ (log.last(), "q 0.70 final");

    struct Case { float dx, dy; double freq, q; };
    // Moves of 3000 pixels overshoot each limit: 40 and 12000 Hz sideways, 0.3 and 8 for q.
    // Upwards raises q, and the last case reaches two limits at once.
    const Case cases[] = { { 3000.0f, 0.0f, 12000.0, 0.7 }, { -3000.0f, 0.0f, 40.0, 0.7 }, { 0.0f, 3000.0f, 800.0, 0.3 },
                           { 0.0f, -3000.0f, 800.0, 8.0 }, { 3000.0f, -3000.0f, 12000.0, 8.0 } };

    for (const auto& c : cases)
    {
        // Drags count from the current values, so both are put back before each case.
        face->freq = 800.0;
        face->q = 0.7;
        facekit::drag (*face, at, at + juce::Point<float> (c.dx, c.dy));
        EXPECT_DOUBLE_EQ (face->freq, c.freq);
        EXPECT_DOUBLE_EQ (face->q, c.q);
    }

    // The drive: 1.5 × the square's height (at least 60 pixels) is the whole 0..36 dB range.
    for (auto size : { juce::Point<int> (1200, 480), juce::Point<int> (300, 160) })
    {
        makeFace (size.x, size.y);
        const auto sq = face->layout().shapeSquare;
        // The floor of 60 pixels matters once the square is less than 40 high, as 1.5 × 40 is 60.
        // It keeps a small face from becoming too sensitive.
        const auto travel = (float) juce::jmax (1.5 * sq.getHeight(), 60.0);
        face->drive = 0.0;
        facekit::drag (*face, sq.getCentre().toFloat(), sq.getCentre().toFloat() - juce::Point<float> (0.0f, travel));
        EXPECT_NEAR (face->drive, 36.0, 1e-6);
        // Half the travel down from 36 lands on 18, which shows that the scale is even and that a
        // drag starts from the present drive.
        facekit::drag (*face, sq.getCentre().toFloat(), sq.getCentre().toFloat() + juce::Point<float> (0.0f, travel / 2.0f));
        EXPECT_NEAR (face->drive, 18.0, 1e-6);
        facekit::drag (*face, sq.getCentre().toFloat(), sq.getCentre().toFloat() + juce::Point<float> (0.0f, 5.0f * travel));
        EXPECT_DOUBLE_EQ (face->drive, 0.0);
    }

    // A press without movement commits the unchanged drive once.
    log.clear();
    face->drive = 9.5;
    // The square's centre is asked for again because the face was rebuilt at another size in the
    // loop.
    facekit::click (*face, face->layout().shapeSquare.getCentre().toFloat());
    EXPECT_EQ (log.lines, std::vector<juce::String> { "drive 9.50 final" });
}

// A double-click goes to the zoom callback when there is one and resets the card's values when
// there is not. The later steps rely on the values those resets leave.
TEST_F (DawFaceColourOdFace, DoubleClicksWordsAndLiveParams)
{
    makeFace();
    face->filterOn = true;
    face->drive = 20.0;
    face->freq = 2000.0;
    face->q = 3.0;
    face->tone = 0.9;
    const auto l = face->layout();

    face->onZoom = [this] { log.add ("zoom"); };

    for (const auto& r : { l.shapeSquare, l.focusGraph, l.voiceGraph })
        facekit::doubleClick (*face, r.getCentre().toFloat());

    EXPECT_EQ (log.lines, (std::vector<juce::String> { "zoom", "zoom", "zoom" }));
    // With a zoom callback in place the drive keeps its 20; none of the cards may be reset as
    // well.
    EXPECT_DOUBLE_EQ (face->drive, 20.0);

    face->onZoom = nullptr;
    log.clear();

    for (const auto& r : { l.shapeSquare, l.focusGraph, l.voiceGraph })
        facekit::doubleClick (*face, r.getCentre().toFloat());

    // Three double-clicks give four lines, because the focus card resets both its frequency and q.
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "drive 12.00 final", "freq 800.00 final", "q 0.70 final", "tone 0.50 final" }));

    log.clear();
    facekit::click (*face, l.words[2].getCentre().toFloat());
    EXPECT_EQ (face->character, 2);
    // Choosing a word must not also start a drag on the card beneath it.
    EXPECT_EQ (face->drag, OdFaceGraph::noDrag);
    EXPECT_EQ (log.lines, std::vector<juce::String> { "character 2" });

    // A value being dragged is left alone by the feed and the deck.
    const auto tonePoint = l.voiceGraph.getCentre().toFloat();
    // The press is held while new values arrive from outside. Tone stays at the 0.5 of the reset
    // above, while the drive and frequency, which are not held, take theirs.
    face->mouseDown (facekit::event (*face, tonePoint, tonePoint));
    EXPECT_EQ (face->drag, OdFaceGraph::toneDrag);
    face->setLiveParam ("tone", 0.1);
    face->setLiveParam ("drive_db", 30.0);
    face->setParams (31.0, true, 900.0, 1.0, 0.2, 0.0, 1.0, true);
    EXPECT_DOUBLE_EQ (face->tone, 0.5);
    EXPECT_DOUBLE_EQ (face->drive, 31.0);
    EXPECT_DOUBLE_EQ (face->freq, 900.0);
    face->mouseUp (facekit::event (*face, tonePoint, tonePoint));
    // The release commits the value the user was holding, not the 0.1 or 0.2 offered meanwhile.
    // Only after it does the feed reach tone again.
    EXPECT_EQ (log.last(), "tone 0.50 final");
    face->setLiveParam ("tone", 0.1);
    EXPECT_DOUBLE_EQ (face->tone, 0.1);

    EXPECT_TRUE (face->tooltipAt (l.words[0].getCentre()).startsWith (juce::String (juce::CharPointer_UTF8 ("PEDAL \xe2\x80\x94 the drive pedal"))));
    EXPECT_FALSE (face->hitTest (1, 1));
    EXPECT_TRUE (face->hitTest (l.outArea.getCentreX(), l.outArea.getCentreY()));
}

TEST_F (DawFaceColourOdFace, UnlitFaceAndSwingRules)
{
    makeFace();
    face->swingLevel = -130.0f;
    // The level is limited before it becomes an amplitude: -130 counts as -120 dB, which is
    // 0.000001, and anything above 0 dB counts as 1.
    EXPECT_FLOAT_EQ (face->swingAmplitude(), 1.0e-6f);
    face->swingLevel = 10.0f;
    EXPECT_FLOAT_EQ (face->swingAmplitude(), 1.0f);
    const auto at10 = face->squashDb();
    face->swingLevel = 6.0f;
    EXPECT_FLOAT_EQ (face->squashDb(), at10);
    face->swingLevel = -6.0f;
    const auto v = std::pow (10.0f, -6.0f / 20.0f);
    // The curve may treat the two halves of the wave differently, so the larger output peak of the
    // two is used. The squash is how far this peak lies below the input, and never less than 0.
    const auto peak = std::max (std::abs (odShapeLinC (v, 12.0f, 0)), std::abs (odShapeLinC (-v, 12.0f, 0)));
    EXPECT_NEAR (face->squashDb(), std::max (20.0f * std::log10 (v / peak), 0.0f), 1e-4f);

    face->inPeak = face->outPeak = -3.0f;
    auto texts = facekit::paintedTexts (*face);
    // The face writes the squash with a true minus sign rather than a hyphen, while the -3.0 level
    // readings use the plain one.
    const auto squashText = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + juce::String (face->squashDb(), 1) + " dB";
    EXPECT_NE (facekit::find (texts, squashText), nullptr);
    EXPECT_EQ (facekit::count (texts, "-3.0"), 2);

    face->lit = false;
    texts = facekit::paintedTexts (*face);
    EXPECT_EQ (facekit::find (texts, squashText), nullptr);
    // Unlit, the two level readings become em dashes and the squash text disappears.
    EXPECT_EQ (facekit::count (texts, juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"))), 2);

    face->addSample (-3.0f, -3.0f, -3.0f);
    // The sample's -3 is ignored and the peak falls by one update's 1.8 dB.
    EXPECT_FLOAT_EQ (face->inPeak, -4.8f);   // unlit: the levels fall as if silent
}

TEST_F (DawFaceColourOdFace, NarrowLayoutsShrinkTheKnobsThenTheCards)
{
    // Starts above any knob size, so the first width passes. From there the size may only stay or
    // shrink as the face gets narrower.
    int previous = 1000;
    bool shrank = false;

    for (int w = 1400; w >= 200; w -= 20)
    {
        const auto l = odFaceLayout ({ 0, 0, w, 300 }, false, true);
        EXPECT_LE (l.knobSize, previous) << w;
        EXPECT_GE (l.knobSize, 18) << w;
        previous = l.knobSize;
        // The card's inner margin for a height of 300: 0.028 × 300 is 8.4, rounded to 8.
        const int o = juce::jlimit (4, 10, juce::roundToInt (0.028 * 300));
        const int K = l.knobSize;

        // Only sizes between the smallest, 18, and the full one, 0.14 × 300 = 42, show the
        // shrinking at work. There the cards must still hold their knobs: with K at 30 the first
        // needs 16 + 60 + 16 = 92 pixels and the second 54.
        if (K > 18 && K < juce::roundToInt (0.14 * 300))
        {
            shrank = true;
            EXPECT_GE (l.card[0].getWidth(), 2 * o + 2 * K + 16) << w;
            EXPECT_GE (l.card[1].getWidth(), 2 * o + K + 8) << w;
        }

        EXPECT_LE (l.words[3].getRight(), l.title[2].getRight()) << w;
        EXPECT_GE (l.words[0].getX(), l.title[2].getX());

        // The word size steps down by 0.25 and stops at 7 or just under.
        EXPECT_GT (l.wordSize, 6.75f);

        // A size above 7 means that the words fitted without reaching the limit, so their widths
        // and three gaps must not exceed the title. At size 10 a gap is 3 pixels.
        if (l.wordSize > 7.0f)
        {
            int sum = 0;

            for (const auto& word : odCharacterWords())
                sum += odWordWidth (word, l.wordSize);

            EXPECT_LE (sum + 3 * juce::jmax (juce::roundToInt (0.3 * l.wordSize), 2), l.title[2].getWidth()) << w;
        }
    }

    // Proves that the loop met at least one shrunken size; otherwise the card checks inside it
    // would never have run.
    EXPECT_TRUE (shrank);

    // At 160 pixels the words reach their smallest size, yet the last one must still end inside
    // the title.
    const auto tiny = odFaceLayout ({ 0, 0, 160, 300 }, false, false);
    EXPECT_LE (tiny.wordSize, 7.0f);
    EXPECT_GT (tiny.wordSize, 6.75f);
    EXPECT_LE (tiny.words[3].getRight(), tiny.title[2].getRight());
}

TEST_F (DawFaceColourOdFace, DeckCardsAndTheQuietLimit)
{
    makeFace (1200, 480);
    // Given in mixed order, with one key the face has no place for, to show that the slots are
    // sorted by card.
    facekit::fillDeck (*face, { "drive_db", "tone", "freq_hz", "extra", "q", "mix", "output_db" },
                       { "DRIVE", "TONE", "FREQ", "EXTRA", "Q", "MIX", "OUT" }, {});
    const auto l = face->layout();
    const auto slots = face->faceSlots();
    ASSERT_EQ (slots.size(), 7);
    const char* const order[] = { "freq_hz", "q", "drive_db", "tone", "output_db", "mix", "extra" };
    // The card for each slot: focus, drive, tone, and a last one that takes the output, the mix
    // and any key that is not known.
    const int cards[] = { 0, 0, 1, 2, 3, 3, 3 };

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (slots[i].key, order[i]);
        EXPECT_TRUE (l.deck[(size_t) cards[i]].contains (slots[i].knobArea)) << order[i];
    }

    EXPECT_FALSE (face->hitTest (l.deck[1].getCentreX(), l.deck[1].getCentreY()));

    // Installs a counter as the face's cached image; it is taken off again at the end of the test.
    const auto repaints = facekit::countRepaints (*face);
    int painted = 0;

    for (int i = 0; i < 60; ++i)
    {
        const auto before = *repaints;
        face->addSample (-50.0f, -100.0f, -100.0f);
        // Counts updates that repainted at all, since a single update may ask for several areas.
        painted += *repaints > before ? 1 : 0;
    }

    // Of 60 equal quiet updates the first 40 repaint and the other 20 do not.
    EXPECT_EQ (painted, 40);
    auto before = *repaints;
    // Only the second value changes, from -100 to -80. That is enough to repaint at once and start
    // the quiet count again from 0.
    face->addSample (-50.0f, -80.0f, -100.0f);
    EXPECT_GT (*repaints, before);
    EXPECT_EQ (face->quietCount, 0);
    face->setCachedComponentImage (nullptr);
}
