// The return delay's face: the repeat count and its read-outs (with the hold on feedback that
// setParams keeps), the nearest note and the grid, the dry and echo bars, the first echo's
// drags and snap, the hold of live values, the too-small ladder, onsets lighting their
// repeats, and the tips.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/faces/DelayFaceGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using namespace devicegraphs;

    // Expected texts need the minus sign U+2212 here; an ASCII hyphen would not compare equal.
    const juce::String dlyTestMinus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

    class DawFaceReturnsDelay : public qtest::TempHomeTest
    {
    protected:
        // Replaces the face and empties the log, so holds, onsets and edits from an earlier case
        // cannot leak into the next one. The tempo is left for the test to set.
        void makeFace (int w = 1200, int h = 480, bool hero = true)
        {
            log.clear();
            face = std::make_unique<DelayFaceGraph>();
            face->setSize (w, h);
            face->hero = hero;
            // Records an edit as key, value with four decimals, and commit or live, so that tests
            // can check the value and whether the gesture was finished.
            face->onParamEdit = [this] (const juce::String& key, double v, bool commit)
            {
                log.add (key + " " + juce::String (v, 4) + (commit ? " commit" : " live"));
            };
        }

        // The handle sits on top of the first echo, so it moves with time, feedback and size. Read
        // it again after a change, since an older point may miss it.
        juce::Point<float> handle() const { return face->echoTop (face->layout(), 1); }

        /** Runs of lit pixels (green or grey above the card's dark) along a row of the track. */
        int litRuns (const juce::Image& image, int y) const
        {
            const auto l = face->layout();
            const auto n = face->lanes (l);
            int runs = 0;
            bool inRun = false;

            // Scans the track alone, from its margin n.m over its width n.T, so nothing beside it
            // is counted.
            for (int x = l.ladder.getX() + n.m; x < l.ladder.getX() + n.m + n.T; ++x)
            {
                const auto lit = image.getPixelAt (x, y).getGreen() > 60;
                // A run counts at its first lit pixel. Bars that touch would count as one, so the
                // result equals the number of bars while there is a dark gap between them.
                runs += lit && ! inRun ? 1 : 0;
                inRun = lit;
            }

            return runs;
        }

        /** Pixels of the orange of an off-grid note inside an area. */
        static int orangePixels (const juce::Image& image, juce::Rectangle<int> area)
        {
            int n = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    // The window asks for strong red, middling green and little blue, which keeps
                    // out grey and green pixels as well as the dark card.
                    n += c.getRed() > 170 && c.getGreen() > 100 && c.getGreen() < 170 && c.getBlue() < 90 ? 1 : 0;
                }

            return n;
        }

        std::unique_ptr<DelayFaceGraph> face;
        facekit::CallLog log;
    };
}

TEST_F (DawFaceReturnsDelay, RepeatsBarsAndTheCountLabel)
{
    // The count is the first n at which feedback to the power n has fallen to 0.001, which is 60
    // dB down: 0.5^10 = 0.00098 and 0.85^43 = 0.00092. At most 16 bars are drawn and a label gives
    // the rest, 43 - 16 = 27.
    const struct { double feedback; int repeats, bars; bool label; } cases[] = {
        { 0.0, 1, 1, false }, { 0.1, 3, 3, false }, { 0.25, 5, 5, false }, { 0.5, 10, 10, false }, { 0.85, 43, 16, true },
    };

    for (const auto& c : cases)
    {
        makeFace();
        // Mix is 1 here, which leaves out the dry bar; at a lower mix the number of lit runs would
        // include it.
        face->setParams (250.0, c.feedback, 0.5, 1.0, true, false);
        EXPECT_EQ (face->repeats(), c.repeats) << c.feedback;
        EXPECT_EQ (face->rowTexts()[0].second, juce::String (c.repeats)) << c.feedback;

        const auto painted = facekit::paint (*face);
        const auto base = face->lanes (face->layout()).baseline();
        // Two pixels above the baseline the row crosses short bars too, so late, quiet repeats are
        // counted.
        EXPECT_EQ (litRuns (painted.image, base - 2), c.bars) << c.feedback;
        EXPECT_EQ (facekit::count (painted.texts, "+27"), c.label ? 1 : 0) << c.feedback;
    }
}

TEST_F (DawFaceReturnsDelay, TailAndTopReadOuts)
{
    // The tail is the delay times the repeat count: 300 ms x 5 = 1.5 s and 950 ms x 10 = 9.5 s.
    // The case of 300 ms x 43 = 12.9 s reads 13 s, without a decimal.
    const struct { double delay, feedback; const char* tail; } tails[] = {
        { 300.0, 0.25, "1.5 s" }, { 100.0, 0.25, "500 ms" }, { 950.0, 0.5, "9.5 s" }, { 300.0, 0.85, "13 s" }, { 20.0, 0.0, "20 ms" },
    };

    for (const auto& t : tails)
    {
        makeFace();
        face->setParams (t.delay, t.feedback, 0.5, 0.3, true, false);
        EXPECT_EQ (face->rowTexts()[1].second, t.tail) << t.delay << " " << t.feedback;
    }

    for (const auto tone : { 0.0, 0.2, 0.5, 0.8, 1.0 })
    {
        makeFace();
        face->setParams (250.0, 0.25, tone, 0.3, true, false);
        // The expected loss at 8 kHz comes from the device chain's own function, so the read-out
        // is held to the filter that is heard and not to a copied table.
        const auto p = (float) DeviceChain::delayPassDb (8000.0, tone, 48000.0);
        // A loss under 0.05 dB would round to a minus sign in front of 0.0, so it reads 0 dB. From
        // 10 dB of loss on, the text drops its decimal.
        const auto expected = p > -0.05f ? juce::String ("0 dB")
                                         : dlyTestMinus + (p > -10.0f ? juce::String (-p, 1) : juce::String (juce::roundToInt (-p))) + " dB";
        EXPECT_EQ (face->rowTexts()[3].second, expected) << tone;
    }
}

TEST_F (DawFaceReturnsDelay, StoredValuesAreHeldToTheFacesRanges)
{
    // Feedback is held to 0 to 0.85 on the way in. The comparison is exact, as a value in range
    // must pass through unchanged.
    const struct { double in, kept; } feedbacks[] = { { 1.2, 0.85 }, { 1.0, 0.85 }, { -0.3, 0.0 }, { 0.3, 0.3 }, { 0.85, 0.85 } };

    for (const auto& f : feedbacks)
    {
        makeFace();
        face->setParams (250.0, f.in, 0.5, 0.3, true, false);
        EXPECT_EQ (face->feedback, f.kept) << f.in;
    }

    makeFace();
    face->setParams (250.0, 1.2, 0.5, 0.3, true, false);
    // The count follows the held value of 0.85; the raw 1.2 would give echoes that grow and never
    // die away.
    EXPECT_EQ (face->repeats(), 43);

    makeFace();
    // Delay is held to 20 to 2000 ms, tone and mix to 0 to 1.
    face->setParams (5.0, 0.5, 1.7, -2.0, true, false);
    EXPECT_EQ (face->delayMs, 20.0);
    EXPECT_EQ (face->tone, 1.0);
    EXPECT_EQ (face->mix, 0.0);
    face->setParams (9000.0, 0.5, 0.25, 0.75, true, false);
    EXPECT_EQ (face->delayMs, 2000.0);
    EXPECT_EQ (face->tone, 0.25);
    EXPECT_EQ (face->mix, 0.75);

    // A value that is not a number is not taken; the count stays bounded either way.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    face->setParams (nan, nan, nan, nan, true, false);
    // These are the values from the calls before: a NaN argument leaves its field alone, so the
    // count still follows a feedback of 0.5.
    EXPECT_EQ (face->delayMs, 2000.0);
    EXPECT_EQ (face->feedback, 0.5);
    EXPECT_EQ (face->repeats(), 10);

    for (const auto raw : { 1.0, 1.5, nan, std::numeric_limits<double>::infinity() })
    {
        // Writing the field directly goes round the limits in setParams. From 1 upwards the powers
        // of feedback do not shrink, so the count needs its own bound, and painting has to finish
        // as well.
        face->feedback = raw;
        const auto n = face->repeats();
        EXPECT_GE (n, 1) << raw;
        EXPECT_LE (n, 100000) << raw;
        EXPECT_FALSE (facekit::paintedTexts (*face).empty());
    }
}

TEST_F (DawFaceReturnsDelay, DeckValues)
{
    makeFace();
    facekit::fillDeck (*face, { "delay_ms", "feedback", "tone", "mix" }, { "TIME", "FEEDBACK", "TONE", "MIX" },
                       [] (const juce::String&) { return juce::String ("0.5"); });
    const struct { const char* key; double tone, feedback; const char* text; } cases[] = {
        { "tone", 0.5, 0.25, "5.0 kHz" }, { "tone", 1.0, 0.25, "20 kHz" }, { "tone", 0.25, 0.25, "2.5 kHz" }, { "feedback", 0.5, 0.25, "25%" },
        { "feedback", 0.5, 0.85, "85%" },
    };

    for (const auto& c : cases)
    {
        face->setLiveParam ("tone", c.tone);
        face->setLiveParam ("feedback", c.feedback);
        // The text passed in is 0.5 throughout, yet the answers differ: these two keys are worded
        // from the face's own live values and not from the deck's text.
        EXPECT_EQ (face->deckValueFor (c.key, "0.5"), c.text) << c.key << " " << c.tone;
    }

    const auto slots = face->faceSlots();
    ASSERT_EQ (slots.size(), 4);
    EXPECT_EQ (slots[0].caption, "TIME");
    // The last slot is the one furthest along the deck, so it is the one most likely to run over
    // the strip's edge.
    EXPECT_TRUE (face->layout().deckStrip.contains (slots[3].knobArea));
}

TEST_F (DawFaceReturnsDelay, NearestNoteAndGrid)
{
    // At 120 bpm a quarter note lasts 500 ms and a dotted eighth 375 ms. A delay of 376.875 ms is
    // 0.5 % off and still on the grid; 386.25 ms is 3 % off and gets its deviation written out.
    const struct { double bpm, delay; const char* text; bool onGrid; } cases[] = {
        { 120.0, 375.0, "1/8D", true },     { 120.0, 376.875, "1/8D", true },  { 120.0, 386.25, "1/8D +3%", false },
        { 120.0, 363.75, "1/8D \xe2\x88\x92" "3%", false }, { 120.0, 1200.0, "1/2 +20%", false }, { 120.0, 250.0, "1/8", true },
        { 60.0, 1000.0, "1/4", true },
    };

    for (const auto& c : cases)
    {
        makeFace();
        face->tempoBpm = c.bpm;
        face->setParams (c.delay, 0.25, 0.5, 0.3, true, false);
        EXPECT_EQ (face->noteText(), juce::String (juce::CharPointer_UTF8 (c.text))) << c.delay;
        EXPECT_EQ (face->onGrid(), c.onGrid) << c.delay;

        const auto painted = facekit::paint (*face);
        // Row 2 holds the note read-out. Its text turns orange off the grid, so some orange pixels
        // there, or none, tell the two states apart.
        const auto orange = orangePixels (painted.image, face->layout().rows[2]);

        if (c.onGrid)
            EXPECT_EQ (orange, 0) << c.delay;
        else
            EXPECT_GT (orange, 10) << c.delay;

        EXPECT_GE (facekit::count (painted.texts, "1"), 1) << c.delay;     // the first bar's number
    }

    // With no session tempo: no grid, a dash in ink, a span of at least a second, no snap.
    makeFace();
    face->setParams (100.0, 0.25, 0.5, 0.3, true, false);
    EXPECT_EQ (face->noteText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")));
    EXPECT_FALSE (face->onGrid());
    // The tail is 100 ms x 5 = 500 ms, so this span comes from the lower limit of one second.
    EXPECT_GE (face->spanMs(), 1000.0);
    const auto painted = facekit::paint (*face);
    EXPECT_EQ (orangePixels (painted.image, face->layout().rows[2]), 0);
    EXPECT_EQ (facekit::count (painted.texts, "1"), 0);
    // Without a tempo there is no note to snap to, so a double-click on the handle neither edits
    // nor changes the delay.
    facekit::doubleClick (*face, handle());
    EXPECT_TRUE (log.lines.empty());
    EXPECT_EQ (face->delayMs, 100.0);
}

TEST_F (DawFaceReturnsDelay, DryAndEchoBarsByMix)
{
    // At a mix of 0.999 the dry share is too small to show and counts as none; at 0 the echoes
    // vanish in turn.
    const struct { double mix; bool dry, echoes; } cases[] = {
        { 1.0, false, true }, { 0.999, false, true }, { 0.5, true, true }, { 0.0, true, false },
    };

    for (const auto& c : cases)
    {
        makeFace();
        face->setParams (250.0, 0.25, 0.5, c.mix, true, false);
        const auto image = facekit::paint (*face).image;
        const auto l = face->layout();
        const auto n = face->lanes (l);
        const auto base = n.baseline();
        const auto lit = [&image] (float x, int y) { return image.getPixelAt ((int) x, y).getGreen() > 60; };
        EXPECT_EQ (lit (face->tX (l, 0.0), base - 2), c.dry) << c.mix;
        // Repeat 2 is due at 2 x 250 = 500 ms. Probing repeat 1 could hit its handle and look lit
        // without a bar.
        EXPECT_EQ (lit (face->tX (l, 500.0), base - 2), c.echoes) << c.mix;     // repeat 2 (repeat 1 carries the handle)

        if (c.mix == 0.0)
            EXPECT_TRUE (lit (face->tX (l, 0.0), base - (int) (0.95 * n.avail))) << "the dry bar stands full height";
    }
}

TEST_F (DawFaceReturnsDelay, TimeAndFeedbackDrags)
{
    makeFace();
    face->setParams (250.0, 0.25, 0.5, 0.3, true, false);
    const auto h = handle();
    // The target lies far outside the face, so the time runs into its lower limit of 20 ms, and
    // the closing commit carries the held value.
    facekit::drag (*face, h, { -3000.0f, h.y });
    EXPECT_EQ (face->delayMs, 20.0);
    EXPECT_EQ (log.last(), "delay_ms 20.0000 commit");
    EXPECT_EQ (log.count ("delay_ms"), 5);
    // A sideways drag edits time alone; not a single feedback edit may slip in.
    EXPECT_EQ (log.count ("feedback"), 0);

    makeFace();
    face->setParams (250.0, 0.25, 0.5, 0.3, true, false);
    facekit::drag (*face, handle(), { 5000.0f, handle().y });
    EXPECT_EQ (face->delayMs, 2000.0);
    EXPECT_EQ (log.last(), "delay_ms 2000.0000 commit");

    makeFace();
    face->setParams (250.0, 0.25, 0.5, 0.3, true, false);
    // Moving up raises feedback to its limit of 0.85. The x stays at the handle's, so the drag is
    // taken as a vertical one.
    facekit::drag (*face, handle(), { handle().x, -400.0f });
    EXPECT_EQ (face->feedback, 0.85);
    EXPECT_EQ (log.last(), "feedback 0.8500 commit");

    makeFace();
    face->setParams (250.0, 0.25, 0.5, 0.3, true, false);
    facekit::drag (*face, handle(), { handle().x, 1000.0f });
    EXPECT_EQ (face->feedback, 0.0);
    EXPECT_EQ (log.last(), "feedback 0.0000 commit");
    EXPECT_EQ (log.count ("feedback"), 5);

    // A press without a drag sends nothing.
    makeFace();
    facekit::click (*face, handle());
    EXPECT_TRUE (log.lines.empty());
    // The drag mode must be back at 0 after the release, or the next setParams would still be
    // treated as coming during a drag.
    EXPECT_EQ (face->dragMode, 0);
}

TEST_F (DawFaceReturnsDelay, TheSpanStaysDuringATimeDrag)
{
    makeFace();
    face->setParams (250.0, 0.5, 0.5, 0.3, true, false);
    // Feedback of 0.5 gives ten repeats, so a longer delay lengthens the tail and, without the
    // freeze checked below, the span as well.
    const auto span = face->spanMs();
    const auto h = handle();
    face->mouseDown (facekit::event (*face, h, h));
    face->mouseDrag (facekit::event (*face, { h.x + 200.0f, h.y }, h, 1, true));
    // Mode 2 is the sideways drag for time, chosen from the movement of 200 pixels in x and none
    // in y.
    EXPECT_EQ (face->dragMode, 2);
    EXPECT_GT (face->delayMs, 300.0);
    // The span sets how many milliseconds a pixel is worth. If it grew with the delay, the scale
    // would change under the pointer and the handle would run away from it.
    EXPECT_EQ (face->spanMs(), span);

    // The owner's ticks do not overwrite the dragged value.
    face->setParams (250.0, 0.5, 0.5, 0.3, true, false);
    EXPECT_GT (face->delayMs, 300.0);
    face->mouseUp (facekit::event (*face, { h.x + 200.0f, h.y }, h, 1, true));
    // Once the button is up, the span is worked out afresh from the longer delay.
    EXPECT_GT (face->spanMs(), span);
}

TEST_F (DawFaceReturnsDelay, DoubleClickSnapsToTheNearestNote)
{
    makeFace();
    face->tempoBpm = 120.0;
    // At 120 bpm the eighth note of 250 ms is the closest to 240 ms. The snap is a single
    // committed edit with no live ones before it.
    face->setParams (240.0, 0.25, 0.5, 0.3, true, false);
    facekit::doubleClick (*face, handle());
    EXPECT_EQ (face->delayMs, 250.0);
    ASSERT_EQ (log.lines.size(), 1u);
    EXPECT_EQ (log.last(), "delay_ms 250.0000 commit");

    // Away from the handle the double-click asks for the zoom.
    int zooms = 0;
    face->onZoom = [&zooms] { ++zooms; };
    facekit::doubleClick (*face, face->layout().rows[0].getCentre().toFloat());
    EXPECT_EQ (zooms, 1);
    // The count of edits is still one, so a double-click that zooms changes no value.
    EXPECT_EQ (log.lines.size(), 1u);
}

TEST_F (DawFaceReturnsDelay, LiveValuesAreHeldAgainstTheChain)
{
    makeFace();
    // A live value starts a hold against setParams: 30 calls with the old 0.25 are ignored, and
    // the 31st takes it. That gives the chain time to catch up without the face jumping back.
    face->setLiveParam ("feedback", 0.5);

    for (int i = 0; i < 30; ++i)
        face->setParams (250.0, 0.25, 0.5, 0.3, true, false);

    EXPECT_EQ (face->feedback, 0.5);
    face->setParams (250.0, 0.25, 0.5, 0.3, true, false);
    EXPECT_EQ (face->feedback, 0.25);

    // A matching value ends the hold at once.
    face->setLiveParam ("delay_ms", 400.0);
    face->setParams (250.0, 0.25, 0.5, 0.3, true, false);
    EXPECT_EQ (face->delayMs, 400.0);
    face->setParams (400.0, 0.25, 0.5, 0.3, true, false);
    // Entry 0 is the hold of the delay. It is cleared as soon as setParams brings the same 400, so
    // the different value of 300 is taken by the very next call.
    EXPECT_EQ (face->holdTicks[0], 0);
    face->setParams (300.0, 0.25, 0.5, 0.3, true, false);
    EXPECT_EQ (face->delayMs, 300.0);

    // Live values pass the same limits as stored ones, and a key that is not a live value, such as
    // ping_pong, changes nothing.
    face->setLiveParam ("feedback", 3.0);
    EXPECT_EQ (face->feedback, 0.85);
    face->setLiveParam ("ping_pong", 1.0);
    EXPECT_FALSE (face->pingPong);
}

TEST_F (DawFaceReturnsDelay, ATooSmallLadderShowsNoLadder)
{
    makeFace (300, 100, false);
    facekit::fillDeck (*face, { "delay_ms", "feedback", "tone", "mix" }, {}, [] (const juce::String&) { return juce::String ("1"); });
    face->tempoBpm = 120.0;
    // At a feedback of 0.85 a visible ladder would show the +27 label, so its absence below says
    // something about the ladder and not about the count.
    face->setParams (250.0, 0.85, 0.5, 0.3, true, false);
    const auto l = face->layout();
    EXPECT_FALSE (face->ladderShown (l));
    const auto painted = facekit::paint (*face);
    EXPECT_EQ (facekit::count (painted.texts, "+27"), 0);
    EXPECT_EQ (facekit::count (painted.texts, "1"), 0);
    // The read-out column is still painted, and the deck keeps its four slots; it is the ladder
    // alone that gives way.
    EXPECT_EQ (facekit::count (painted.texts, "REPEATS"), 1);
    EXPECT_EQ (face->faceSlots().size(), 4);

    // Looks at every pixel of the ladder's area, and the assertion stops at the first lit one
    // instead of reporting thousands.
    for (int y = l.ladder.getY(); y < l.ladder.getBottom(); ++y)
        for (int x = l.ladder.getX(); x < l.ladder.getRight(); ++x)
            ASSERT_LT (painted.image.getPixelAt (x, y).getGreen(), 60) << x << "," << y;

    // A hidden ladder must not leave an invisible handle behind that could still be grabbed.
    EXPECT_FALSE (face->onHandle (l, face->echoTop (l, 1)));

    // A roomy face of the same kind has its ladder.
    makeFace (300, 160, false);
    facekit::fillDeck (*face, { "delay_ms", "feedback", "tone", "mix" }, {}, [] (const juce::String&) { return juce::String ("1"); });
    EXPECT_TRUE (face->ladderShown (face->layout()));
}

TEST_F (DawFaceReturnsDelay, OnsetsLightTheirRepeats)
{
    makeFace();
    face->setParams (250.0, 0.25, 0.5, 0.3, true, false);
    const auto repaints = facekit::countRepaints (*face);
    // Asking for repaints is measured against this count, so whatever the set-up asked for is left
    // out.
    const auto shown = *repaints;

    for (int i = 0; i < 10; ++i)
        face->setLive (-80.0f, -80.0f);

    EXPECT_EQ (*repaints, shown);
    EXPECT_EQ (face->onsetCount, 0);
    // The step from -80 to -10 is both loud and steep enough to be an onset, and it is recorded
    // with the face's own clock.
    face->setLive (-10.0f, -20.0f);
    ASSERT_EQ (face->onsetCount, 1);
    const auto onset = face->clockSec;

    // Repeat 1 is due 250 ms later, for 110 ms.
    int litTicks = 0, askedWhileLit = 0;

    // A tick advances the clock by 1/30 s, so 30 ticks cover one second and with it the whole time
    // that repeat 1 is lit.
    for (int i = 0; i < 30; ++i)
    {
        const auto before = *repaints;
        face->setLive (-80.0f, -80.0f);
        // Time since repeat 1 was due, negative before that: the onset plus one delay of 0.25 s.
        const auto d = face->clockSec - onset - 0.25;
        const auto lit = face->glowOf (1) > 0.0;
        EXPECT_EQ (lit, d >= 0.0 && d < 0.11) << i;
        litTicks += lit ? 1 : 0;
        askedWhileLit += lit && *repaints > before ? 1 : 0;
    }

    // The lit time of 110 ms spans a little over three ticks of 33 ms. Each of them has to ask for
    // a repaint, as the glow would otherwise stand still.
    EXPECT_GE (litTicks, 3);
    EXPECT_EQ (askedWhileLit, litTicks);

    // Once all five repeats are past, the ticks ask for nothing.
    for (int i = 0; i < 20; ++i)
        face->setLive (-80.0f, -80.0f);

    // By now 50 ticks, about 1.67 s, have passed, and the fifth repeat went dark at 5 x 0.25 +
    // 0.11 = 1.36 s.
    const auto quiet = *repaints;

    for (int i = 0; i < 20; ++i)
        face->setLive (-80.0f, -80.0f);

    EXPECT_EQ (*repaints, quiet);
    face->setCachedComponentImage (nullptr);

    // What is not an onset: too quiet, too little rise, too soon after the last.
    const struct { float held, input; bool onset; } cases[] = {
        { -80.0f, -55.0f, false }, { -20.0f, -15.0f, false }, { -80.0f, -30.0f, true }, { -120.0f, -49.0f, true },
    };

    for (const auto& c : cases)
    {
        makeFace();
        face->setLive (c.held, -120.0f);
        face->setLive (c.held + 1.8f, -120.0f);
        // The count is read after the two settling calls, so an onset that they cause themselves
        // is not charged to the input under test.
        const auto before = face->onsetCount;
        face->setLive (c.input, -120.0f);
        EXPECT_EQ (face->onsetCount - before, c.onset ? 1 : 0) << c.held << " " << c.input;
    }

    makeFace();
    face->setLive (-80.0f, -80.0f);
    face->setLive (-10.0f, -80.0f);
    // A rise of 30 dB is ignored because it follows one tick after the last onset; two ticks after
    // it, a rise of 20 dB counts.
    face->setLive (20.0f, -80.0f);     // 1/30 s after the last onset
    EXPECT_EQ (face->onsetCount, 1);
    face->setLive (40.0f, -80.0f);     // 2/30 s after it
    EXPECT_EQ (face->onsetCount, 2);

    // Disabling empties the ring and records no more onsets.
    face->setParams (250.0, 0.25, 0.5, 0.3, false, false);
    EXPECT_EQ (face->onsetCount, 0);
    face->setLive (-80.0f, -80.0f);
    face->setLive (0.0f, -80.0f);
    // The step from -80 to 0 would be an onset on an enabled face.
    EXPECT_EQ (face->onsetCount, 0);
}

TEST_F (DawFaceReturnsDelay, PingPongLanes)
{
    makeFace();
    face->setParams (250.0, 0.5, 0.5, 0.3, true, true);
    const auto l = face->layout();
    const auto n = face->lanes (l);
    // Odd and even echoes take different lanes. With y growing downwards, echo 1 ends above the
    // upper baseline and echo 2 below the top of the lower lane; the 0.01 allows for float
    // rounding.
    EXPECT_LT (face->echoTop (l, 1).y, (float) n.baseline() + 0.01f);
    EXPECT_GT (face->echoTop (l, 2).y, (float) n.loTop - 0.01f);
    const auto texts = facekit::paintedTexts (*face);
    EXPECT_EQ (facekit::count (texts, "L"), 1);
    EXPECT_EQ (facekit::count (texts, "R"), 1);
    // The seat of the ping-pong switch lies flush with the ladder's right edge.
    EXPECT_EQ (face->pingSeat(), l.seat);
    EXPECT_EQ (l.seat.getRight(), l.ladder.getRight());
}

TEST_F (DawFaceReturnsDelay, TipsOnlyInHeroForm)
{
    makeFace (1200, 480, false);
    // Outside the hero form both the handle and the read-out rows stay silent, though the same
    // points answer below.
    EXPECT_TRUE (face->tooltipAt (handle().toInt()).isEmpty());
    EXPECT_TRUE (face->tooltipAt (face->layout().rows[0].getCentre()).isEmpty());

    makeFace();
    EXPECT_EQ (face->tooltipAt (handle().toInt()),
               "First echo\nDrag sideways for Time, up or down for Feedback; double-click to snap the time to the nearest note.");
    EXPECT_TRUE (face->tooltipAt (face->layout().rows[1].getCentre()).startsWith ("Tail\n"));
    // The point lies 30 by 40 pixels inside the card's corner, away from the handle, so the
    // ladder's general tip answers.
    EXPECT_TRUE (face->zoneTipAt (face->layout().card.getTopLeft() + juce::Point<int> (30, 40)).startsWith ("Echo ladder\n"));
    EXPECT_TRUE (face->tooltipAt ({ 1, 1 }).isEmpty());
}

TEST_F (DawFaceReturnsDelay, HitZones)
{
    makeFace (600, 300, false);
    facekit::fillDeck (*face, { "delay_ms", "feedback", "tone", "mix" }, {}, [] (const juce::String&) { return juce::String ("1"); });
    const auto l = face->layout();
    const auto h = handle().toInt();
    // The face claims the pointer on its handle, card and column. On the deck strip and in the
    // gaps hitTest must say no, so that JUCE offers the click to whatever lies behind the face; 2
    // pixels right of the column is already a gap.
    const struct { juce::Point<int> p; bool hit; } cases[] = {
        { h, true },                                { l.card.getCentre(), true },         { l.column.getCentre(), true },
        { l.deckStrip.getCentre(), false },         { { 1, 1 }, false },                  { { l.column.getRight() + 2, 10 }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (face->hitTest (c.p.x, c.p.y), c.hit) << c.p.toString();
}
