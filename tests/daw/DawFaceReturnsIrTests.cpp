// The return convolution's face: the model of the impulse (space scale, true RT60, time span,
// the tone's cutoff), its texts, modes that name files, the hash noise, the cached images,
// size classes and the PRINT view, the pads and the chip, the handle drags and their commits,
// the live levels (disabled, quiet ticks) and the tips.
#include "daw/devices/faces/IrFaceGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    // The face writes negative levels with this UTF-8 minus sign and not with the ASCII hyphen, so
    // an expected text typed with a plain "-" would not match.
    const juce::String irTestMinus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

    // Each test builds as many faces as it needs through makeFace, then drives the face directly
    // and reads two things: the face's own fields and the log of what it told its owner.
    class DawFaceReturnsIr : public qtest::TempHomeTest
    {
    protected:
        // Replaces the face and empties the log, so no edit, cache or drag state carries over from
        // an earlier case. Without arguments the size is large enough for the chip, the handles
        // and the tips. Layouts and handle points taken from one default face are reused on later
        // ones, which works while size, view and settings are the same.
        void makeFace (int w = 1200, int h = 480, bool hero = true)
        {
            log.clear();
            face = std::make_unique<IrFaceGraph>();
            face->setSize (w, h);
            face->hero = hero;
            // An edit becomes one line such as "decay_s 0.2000 commit". The value has four
            // decimals, and the last word tells a live edit during a drag from the final one.
            face->onParamEdit = [this] (const juce::String& key, double v, bool commit)
            {
                log.add (key + " " + juce::String (v, 4) + (commit ? " commit" : " live"));
            };
            face->onModePick = [this] (int i) { log.add ("mode " + juce::String (i)); };
            face->onViewToggle = [this] (bool print) { log.add (print ? "view print" : "view field"); };
        }

        // Calls paint directly on a throwaway image. The pixels are dropped; what counts is the
        // effect on the face's cached pictures and their build counters.
        void paintPlain()
        {
            juce::Image image (juce::Image::ARGB, face->getWidth(), face->getHeight(), true);
            juce::Graphics g (image);
            face->paint (g);
        }

        // Leaves out a 2 px rim so that a pad's border does not weigh on the mean of its fill. An
        // area of 4 px or less in either direction has no pixels left and gives 0.
        static double irTestMeanGreen (const juce::Image& image, juce::Rectangle<int> area)
        {
            double sum = 0.0;
            int n = 0;

            for (int y = area.getY() + 2; y < area.getBottom() - 2; ++y)
                for (int x = area.getX() + 2; x < area.getRight() - 2; ++x, ++n)
                    sum += image.getPixelAt (x, y).getGreen();

            return n > 0 ? sum / n : 0.0;
        }

        std::unique_ptr<IrFaceGraph> face;
        facekit::CallLog log;
    };
}

TEST_F (DawFaceReturnsIr, TheModelBySpace)
{
    // The knob's decay is scaled by the space: 2.0 s becomes 1.1 s in the room and 1.5 s on the
    // plate, while the hall keeps 2.0 s. The room at 0.2 s would come to 0.11 s but stops at 0.2
    // s. A number as the mode picks the pad of that index without scaling the decay, so "0" lights
    // pad 0 yet keeps 2.0 s. The number 5 has no pad and falls back to pad 1, as a file name does.
    const struct { const char* mode; double decay, pre; double rt60, span; int pad; } cases[] = {
        { "hall", 2.0, 10.0, 2.0, 3.0, 1 },  { "room", 2.0, 10.0, 1.1, 1.5, 0 }, { "plate", 2.0, 10.0, 1.5, 2.0, 2 },
        { "room", 0.2, 10.0, 0.2, 0.5, 0 },  { "hall", 8.0, 250.0, 8.0, 10.0, 1 }, { "impulses/cathedral.wav", 2.0, 10.0, 2.0, 3.0, 1 },
        { "0", 2.0, 10.0, 2.0, 3.0, 0 },     { "2", 2.0, 10.0, 2.0, 3.0, 2 }, { "5", 2.0, 10.0, 2.0, 3.0, 1 },
    };

    for (const auto& c : cases)
    {
        makeFace();
        face->setMode (c.mode);
        face->decayS = c.decay;
        face->preDelayMs = c.pre;
        EXPECT_NEAR (face->trueRt60(), c.rt60, 1.0e-12) << c.mode << " " << c.decay;
        // The span is compared exactly because it comes out as one of a set of round axis lengths,
        // unlike the RT60, which is a product and needs a tolerance.
        EXPECT_EQ (face->spanS(), c.span) << c.mode << " " << c.decay;
        EXPECT_EQ (IrFaceGraph::spaceIndexOf (c.mode), c.pad) << c.mode;
    }

    // The hall alone has the 20 ms onset; a file is a hall without it.
    makeFace();
    // A new face is a hall with a 2.0 s decay. At 10 ms the tail has fallen by 60 * 0.01 / 2 = 0.3
    // dB, and the onset is halfway up, which takes off another 6.02 dB, so the level is about
    // -6.32 dB.
    EXPECT_NEAR (face->modelLevelDb (0.01), -60.0 * 0.01 / 2.0 + 20.0 * std::log10 (0.5), 1.0e-9);
    // At 0.5 s the onset is long over and the plain decay is left: 60 * 0.5 / 2 = 15 dB down.
    EXPECT_NEAR (face->modelLevelDb (0.5), -15.0, 1.0e-9);
    face->setMode ("impulses/cathedral.wav");
    EXPECT_EQ (face->spaceScale(), 1.0);
    EXPECT_NEAR (face->modelLevelDb (0.01), -0.3, 1.0e-9);
}

TEST_F (DawFaceReturnsIr, TheToneCutoffAndItsText)
{
    // A high bound of 0 marks the case in which the filter has no cutoff at all. The 96 kHz case
    // differs: its cutoff is a real frequency above 20 kHz, and the text still reads "OPEN". The
    // last case shows that a tone below 0 counts as 0 and that a sample rate of 0 gives the same
    // result as 48 kHz.
    const struct { double tone, rate; double low, high; const char* text; } cases[] = {
        { 0.5, 48000.0, 11000.0, 12000.0, "11 kHz" }, { 0.0, 48000.0, 1200.0, 1300.0, "1.2 kHz" },
        { 0.75, 48000.0, 0.0, 0.0, "OPEN" },         { 1.0, 96000.0, 20000.0, 48000.0, "OPEN" },
        { -1.0, 0.0, 1200.0, 1300.0, "1.2 kHz" },
    };

    for (const auto& c : cases)
    {
        makeFace();
        face->tone = c.tone;
        face->sampleRate = c.rate;
        const auto hz = face->cutoffHz();

        if (c.high == 0.0)
        {
            EXPECT_TRUE (face->cutoffOpen()) << c.tone;
            // With no cutoff to show, the handle still needs a place, and it gets the top of the
            // axis.
            EXPECT_EQ (face->cutoffPlaceHz(), 20000.0);
        }
        else
        {
            EXPECT_GT (hz, c.low) << c.tone;
            EXPECT_LT (hz, c.high) << c.tone;

            // The 3 dB point of the one-pole law.
            EXPECT_NEAR (face->responseDb (hz), 10.0 * std::log10 (0.5), 1.0e-6) << c.tone;
        }

        EXPECT_EQ (face->cutoffText(), c.text) << c.tone << " " << c.rate;
        // Holds for the 96 kHz case too, where cutoffHz lies above the axis and the place is
        // capped.
        EXPECT_LE (face->cutoffPlaceHz(), 20000.0);
    }

    // Below one second the text is in milliseconds without a unit, from one second on in seconds
    // with it. The choice is made after rounding: 0.9996 s rounds to 1000 ms and must read "1 s",
    // not "1000".
    const struct { double t; const char* text; } secs[] = { { 0.25, "250" }, { 1.0, "1 s" }, { 1.5, "1.5 s" }, { 0.9996, "1 s" }, { 0.0, "0" }, { 10.0, "10 s" } };

    for (const auto& s : secs)
        EXPECT_EQ (IrFaceGraph::secText (s.t), s.text) << s.t;

    // The floor is written without a decimal, and lower levels share its text, so -75 reads like
    // -60. Above the floor there is one decimal, and a positive level gets no plus sign.
    EXPECT_EQ (IrFaceGraph::levelText (-60.0f), irTestMinus + "60");
    EXPECT_EQ (IrFaceGraph::levelText (-75.0f), irTestMinus + "60");
    EXPECT_EQ (IrFaceGraph::levelText (-12.34f), irTestMinus + "12.3");
    EXPECT_EQ (IrFaceGraph::levelText (3.0f), "3.0");
}

TEST_F (DawFaceReturnsIr, HashNoiseIsTheFixedLaw)
{
    // The seeds include both ends of the 32-bit range. The product is meant to wrap, which is
    // defined for unsigned integers, so the law must stay in juce::uint32 to give the same noise
    // everywhere.
    for (const juce::uint32 seed : { 0u, 1u, 12345u, 0x9e3779b1u, 0xffffffffu, 4133701011u })
    {
        const juce::uint32 h = (seed ^ (seed >> 13)) * 1274126177u;
        // Folding the two 16-bit halves together gives 0 to 65535, so the quotient runs from 0 to
        // 1 with both ends possible. The same integer steps and one division on both sides allow
        // an exact comparison.
        const auto expected = (double) ((h >> 16) ^ (h & 0xffffu)) / 65535.0;
        EXPECT_EQ (IrFaceGraph::hashNoise (seed), expected) << seed;
        EXPECT_GE (expected, 0.0);
        EXPECT_LE (expected, 1.0);
    }

    EXPECT_EQ (IrFaceGraph::hashNoise (0u), 0.0);
    EXPECT_NE (IrFaceGraph::hashNoise (1u), IrFaceGraph::hashNoise (2u));
}

TEST_F (DawFaceReturnsIr, CachedImagesFollowTheirKeys)
{
    makeFace();
    // The first paint has to build both pictures; the second finds the keys unchanged and must
    // reuse them, so each counter stays at 1.
    paintPlain();
    paintPlain();
    EXPECT_EQ (face->backgroundBuilds, 1);
    EXPECT_EQ (face->waterfallBuilds, 1);
    const auto ax = face->axes (face->layout());
    // The waterfall is drawn at half the size of the plot area in both directions, with a floor of
    // 8 px so that a tiny plot never asks for an empty image.
    EXPECT_EQ (face->waterfall.getWidth(), juce::jmax ((int) ax.Wt / 2, 8));
    EXPECT_EQ (face->waterfall.getHeight(), juce::jmax ((int) ax.Hf / 2, 8));

    face->setLive (-10.0f, -10.0f);     // live levels touch neither picture
    paintPlain();
    EXPECT_EQ (face->backgroundBuilds, 1);

    face->enabled = false;               // the background alone
    paintPlain();
    EXPECT_EQ (face->backgroundBuilds, 2);
    EXPECT_EQ (face->waterfallBuilds, 1);

    face->tone = 0.2;                    // both
    paintPlain();
    EXPECT_EQ (face->backgroundBuilds, 3);
    EXPECT_EQ (face->waterfallBuilds, 2);

    // The same settings give the same waterfall on every build.
    const auto first = face->waterfall.createCopy();
    // The settings are unchanged here, so it is the empty image that has to force the rebuild. The
    // copy above was made with createCopy because a plain juce::Image copy shares its pixels with
    // the source.
    face->waterfall = {};
    face->background = {};
    paintPlain();
    // Stops here if nothing was rebuilt, since the pixel comparison below would then prove nothing
    // about repeatability.
    ASSERT_EQ (face->waterfallBuilds, 3);
    int differing = 0;

    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            differing += first.getPixelAt (x, y) != face->waterfall.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);

    // Columns before the pre-delay are the dark well.
    face->preDelayMs = 250.0;
    paintPlain();
    // Column 0 stands for time 0, well before the 250 ms pre-delay, so even at half height it must
    // hold the well's flat colour.
    EXPECT_EQ (face->waterfall.getPixelAt (0, face->waterfall.getHeight() / 2), juce::Colour (0xff07090b));
}

TEST_F (DawFaceReturnsIr, SizeClassesChipAndPrint)
{
    // The cases sit on both sides of the limits. A hero of 560 x 220 reaches class 2; one pixel
    // less in width gives class 1, while one pixel less in height gives class 0, however wide the
    // face is. A face that is not the hero stays at class 1 even at 900 x 300, and at 439 px wide
    // it drops to 0.
    const struct { int w, h; bool hero; int sizeClass; bool chip; } cases[] = {
        { 1200, 480, true, 2, true }, { 560, 220, true, 2, true }, { 559, 300, true, 1, false }, { 900, 219, true, 0, false },
        { 900, 300, false, 1, false }, { 439, 300, false, 0, false }, { 300, 160, false, 0, false },
    };

    for (const auto& c : cases)
    {
        makeFace (c.w, c.h, c.hero);
        // PRINT is asked for at every size, but the layout grants it only where the chip is shown.
        // Otherwise a small face would be stuck in a view it has no control to leave.
        face->printView = true;
        const auto l = face->layout();
        EXPECT_EQ (l.sizeClass, c.sizeClass) << c.w << " x " << c.h;
        EXPECT_EQ (! l.chip.isEmpty(), c.chip) << c.w;
        EXPECT_EQ (l.print, c.chip) << c.w;
        EXPECT_EQ (l.printBox.isEmpty(), ! c.chip) << c.w;
        // The print box takes the place of the plot, so exactly one of the two is empty.
        EXPECT_EQ (l.plot.isEmpty(), c.chip) << c.w;
        EXPECT_EQ (l.head.isEmpty(), c.sizeClass == 0) << c.w;
        EXPECT_GT (l.pads[0].getWidth(), 0) << c.w;

        const auto texts = facekit::paintedTexts (*face);
        EXPECT_EQ (facekit::count (texts, "THE SPACE"), 1) << c.w;
        EXPECT_EQ (facekit::count (texts, "PRINT"), c.chip ? 1 : 0) << c.w;
        EXPECT_EQ (facekit::count (texts, "20 MS RISE"), c.chip ? 1 : 0) << c.w;
        EXPECT_EQ (facekit::count (texts, "HALL"), 1) << c.w;
    }

    // A file's print says it is dense from the start; the room shows its reflections.
    makeFace();
    face->printView = true;
    face->setMode ("impulses/cathedral.wav");
    auto texts = facekit::paintedTexts (*face);
    EXPECT_EQ (facekit::count (texts, "DENSE FROM 0"), 1);
    // The mode changes on the same face while PRINT is on, so the texts must follow the new space
    // and drop those of the file.
    face->setMode ("room");
    texts = facekit::paintedTexts (*face);
    EXPECT_EQ (facekit::count (texts, "11"), 1);
    EXPECT_EQ (facekit::count (texts, "19"), 1);
    EXPECT_EQ (facekit::count (texts, "DENSE FROM 0"), 0);
}

TEST_F (DawFaceReturnsIr, PadsAndTheChip)
{
    makeFace (300, 160, false);
    auto l = face->layout();
    // On a small face the pads take the mouse and the rest of the screen lets it through to
    // whatever lies behind. Tips are off here as well.
    EXPECT_TRUE (face->hitTest (l.pads[2].getCentreX(), l.pads[2].getCentreY()));
    EXPECT_FALSE (face->hitTest (l.screen.getCentreX(), l.screen.getCentreY()));
    EXPECT_TRUE (face->tooltipAt (l.pads[0].getCentre()).isEmpty());
    // A click changes the face's own mode at once and reports the pad's index, without waiting for
    // the owner to send the mode back.
    facekit::click (*face, l.pads[2].getCentre().toFloat());
    EXPECT_EQ (face->mode, "plate");
    EXPECT_EQ (log.last(), "mode 2");
    facekit::click (*face, l.pads[0].getCentre().toFloat());
    EXPECT_EQ (face->mode, "room");
    EXPECT_EQ (log.last(), "mode 0");

    makeFace();
    l = face->layout();
    // With handles and a chip to serve, the large face takes the mouse over its whole screen.
    EXPECT_TRUE (face->hitTest (l.screen.getCentreX(), l.screen.getCentreY()));
    facekit::click (*face, l.chip.getCentre().toFloat());
    EXPECT_TRUE (face->printView);
    EXPECT_EQ (log.last(), "view print");
    // The layout is a snapshot, so it has to be asked for again to show the print box. The chip
    // keeps its place in both views, which is why the old rectangle still works for the second
    // click.
    EXPECT_FALSE (face->layout().printBox.isEmpty());
    facekit::click (*face, l.chip.getCentre().toFloat());
    EXPECT_FALSE (face->printView);
    EXPECT_EQ (log.last(), "view field");

    // A callback the owner has not set is skipped; the face changes all the same.
    face->onModePick = nullptr;
    facekit::click (*face, l.pads[1].getCentre().toFloat());
    EXPECT_EQ (face->mode, "hall");

    // The selected pad is filled with the accent, the others are not.
    face->setMode ("plate");
    const auto image = facekit::paint (*face).image;
    const auto chosen = irTestMeanGreen (image, l.pads[2]);
    // A margin of 8 out of 255 keeps small differences in text and edges from passing for a fill.
    EXPECT_GT (chosen, irTestMeanGreen (image, l.pads[0]) + 8.0);
    EXPECT_GT (chosen, irTestMeanGreen (image, l.pads[1]) + 8.0);
}

TEST_F (DawFaceReturnsIr, HandleDrags)
{
    makeFace();
    auto l = face->layout();
    const auto decay = face->decayHandle (l);
    // The pointer ends far left of the face, so the value must stop at the lower limit of 0.2 s
    // rather than follow it.
    facekit::drag (*face, decay, { -500.0f, decay.y });
    EXPECT_EQ (face->decayS, 0.2);
    EXPECT_EQ (log.last(), "decay_s 0.2000 commit");
    // The helper's drag produces five edits, the last of them the commit. A dropped live edit or a
    // second commit would change the count.
    EXPECT_EQ (log.count ("decay_s"), 5);

    makeFace();
    facekit::drag (*face, face->decayHandle (l), { 5000.0f, decay.y });
    EXPECT_EQ (face->decayS, 8.0);

    makeFace();
    const auto pre = face->preHandle (l);
    facekit::drag (*face, pre, { -500.0f, pre.y });
    EXPECT_EQ (face->preDelayMs, 0.0);
    EXPECT_EQ (log.last(), "pre_delay_ms 0.0000 commit");

    makeFace();
    facekit::drag (*face, face->preHandle (l), { 5000.0f, pre.y });
    EXPECT_EQ (face->preDelayMs, 250.0);

    makeFace();
    const auto tone = face->toneHandle (l);
    facekit::drag (*face, tone, { tone.x, -300.0f });
    EXPECT_EQ (face->tone, 1.0);
    EXPECT_EQ (log.last(), "tone 1.0000 commit");

    // A tone drag lands where the cutoff meets the pointer's frequency.
    makeFace();
    const auto ax = face->axes (l);
    // The axis is logarithmic from 60 Hz at the bottom to 20 kHz at the top, the constant below
    // being ln (20000 / 60). A fifth of the way down leaves 0.8 of the range: 60 * exp (0.8 *
    // 5.809), about 6.26 kHz.
    const auto y = ax.y0 + ax.Hf * 0.2f;
    facekit::drag (*face, tone, { tone.x, y });
    const auto target = 60.0 * std::exp ((1.0 - (y - ax.y0) / ax.Hf) * 5.809142990314028);
    EXPECT_NEAR (face->cutoffHz() / target, 1.0, 1.0e-3);

    // The drag's span stays frozen; the owner's ticks are the owner's to hold back.
    makeFace();
    // The events are sent by hand because the state has to be read while the button is still down.
    face->mouseDown (facekit::event (*face, decay, decay));
    face->mouseDrag (facekit::event (*face, { decay.x + 300.0f, decay.y }, decay, 1, true));
    // The longer decay would need a wider span. If the axis followed it, the same pointer position
    // would mean another time on the next move and the value would run away from the hand.
    EXPECT_EQ (face->dragSpanS, 3.0);
    EXPECT_EQ (face->dragHandle, 2);
    face->mouseUp (facekit::event (*face, { decay.x + 300.0f, decay.y }, decay, 1, true));
    EXPECT_EQ (face->dragHandle, 0);

    // A press and release without moving commits the unchanged value once.
    makeFace();
    facekit::click (*face, face->decayHandle (l));
    // A single line means the press itself sent no live edit.
    ASSERT_EQ (log.lines.size(), 1u);
    EXPECT_EQ (log.last(), "decay_s 2.0000 commit");

    // A double-click on the tone handle sets the middle and commits it.
    makeFace();
    face->tone = 0.2;
    facekit::doubleClick (*face, face->toneHandle (face->layout()));
    EXPECT_EQ (face->tone, 0.5);
    EXPECT_EQ (log.last(), "tone 0.5000 commit");

    // The PRINT view has no handles.
    makeFace();
    face->printView = true;
    // The point is where the decay handle sits in the other view, so a hit test that forgot the
    // view would log an edit here.
    facekit::click (*face, decay);
    EXPECT_TRUE (log.lines.empty());
}

TEST_F (DawFaceReturnsIr, LiveLevelsAndQuietTicks)
{
    makeFace();
    face->setLive (-12.0f, -18.5f);
    EXPECT_EQ (face->sendHeldDb, -12.0f);
    // A rise is taken at once, but a fall is limited to 1.8 dB a tick: -12.0 goes to -13.8 and
    // -18.5 to -20.3, although both inputs dropped to -40.
    face->setLive (-40.0f, -40.0f);
    EXPECT_FLOAT_EQ (face->sendHeldDb, -13.8f);
    EXPECT_FLOAT_EQ (face->wetHeldDb, -20.3f);
    auto texts = facekit::paintedTexts (*face);
    EXPECT_EQ (facekit::count (texts, irTestMinus + "13.8"), 1);
    EXPECT_EQ (facekit::count (texts, irTestMinus + "20.3"), 1);
    EXPECT_EQ (facekit::count (texts, "2.0 s"), 1);
    EXPECT_EQ (facekit::count (texts, "11 kHz"), 1);

    // Disabled: both levels read -60, the read-outs at 40 %.
    const auto brightest = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int best = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());

        return best;
    };

    const auto cell = face->layout().cellValues[0];
    const auto lit = brightest (facekit::paint (*face).image, cell);
    face->enabled = false;

    // The loud input must be ignored while disabled. Even at 1.8 dB a tick, the way from -13.8 to
    // -60 takes 26 ticks, so 40 are enough.
    for (int i = 0; i < 40; ++i)
        face->setLive (-10.0f, -10.0f);

    const auto painted = facekit::paint (*face);
    EXPECT_EQ (facekit::count (painted.texts, irTestMinus + "60"), 2);
    EXPECT_LT (brightest (painted.image, cell), lit - 60);

    // After 40 quiet ticks the face stops asking for repaints until a level rises.
    makeFace();
    const auto repaints = facekit::countRepaints (*face);

    for (int i = 0; i < 40; ++i)
        face->setLive (-120.0f, -120.0f);

    const auto after40 = *repaints;
    // Shows that repaints are being counted at all; without it the equality below would also hold
    // for a dead counter.
    EXPECT_GT (after40, 0);

    for (int i = 0; i < 30; ++i)
        face->setLive (-120.0f, -120.0f);

    EXPECT_EQ (*repaints, after40);
    // One rising level is enough to wake the face. The wet level stays silent here, and the count
    // of quiet ticks must still return to 0.
    face->setLive (-30.0f, -120.0f);
    EXPECT_GT (*repaints, after40);
    EXPECT_EQ (face->silentTicks, 0);
    face->setCachedComponentImage (nullptr);
}

TEST_F (DawFaceReturnsIr, DeckAndTips)
{
    makeFace (300, 160, false);
    facekit::fillDeck (*face, { "decay_s", "pre_delay_ms", "tone", "mix" }, {}, [] (const juce::String&) { return juce::String ("0.5"); });
    const auto l = face->layout();
    EXPECT_FALSE (l.deckStrip.isEmpty());
    const auto slots = face->faceSlots();
    EXPECT_EQ (slots.size(), 4);

    // The knobs are placed by the layout, so no slot may reach out of the deck area on this small
    // face.
    for (const auto& s : slots)
        EXPECT_TRUE (l.deckArea.contains (s.knobArea)) << s.key;

    makeFace();
    const auto h = face->layout();
    // The text repeats figures of the model: the reflection times that PRINT shows and the 0.55
    // that turns 2.0 s into 1.1 s. A change to the room has to be made here too.
    EXPECT_EQ (face->tooltipAt (h.pads[0].getCentre()),
               "Room\nThree early reflections at 7, 11 and 19 ms, then the tail. Decay runs at 0.55 x the knob.");
    EXPECT_TRUE (face->tooltipAt (h.chip.getCentre()).startsWith ("View\nFIELD: the impulse"));
    EXPECT_TRUE (face->tooltipAt (face->decayHandle (h).toInt()).startsWith ("Decay\n"));
    EXPECT_TRUE (face->tooltipAt (face->toneHandle (h).toInt()).startsWith ("Tone\n"));
    EXPECT_TRUE (face->tooltipAt (h.wetBox.getCentre()).startsWith ("Wet\n"));
    EXPECT_TRUE (face->tooltipAt (h.cellValues[3].getCentre()).startsWith ("Wet out\n"));
    // The waterfall's tip answers where nothing more specific does, so the probe must avoid the
    // handles; 60 px below the centre is such a place.
    EXPECT_TRUE (face->tooltipAt (h.plot.getCentre() + juce::Point<int> (0, 60)).startsWith ("Tail waterfall\n"));
}
