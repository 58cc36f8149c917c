// The return reverb's face: the tone law read from the chain engine's own table, the colour
// with the output voicing, the texts, the curve cache, the decay and tone drags (the
// bisection), double-click resets, the WASH share and its colours, the small plots and tips.
#include "daw/devices/EqLaw.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainReturns.h"
#include "daw/devices/faces/ReturnFaceParts.h"
#include "daw/devices/faces/RevFaceGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    // Negative tone texts start with this sign, not with an ASCII hyphen.
    const juce::String revTestMinus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

    /** Records the areas a component asks to repaint (installed as its cached image). */
    struct RevTestAreas : juce::CachedComponentImage
    {
        std::vector<juce::Rectangle<int>> areas;
        void paint (juce::Graphics&) override {}
        // A repaint of the whole component carries no rectangle, so it is recorded as a huge one
        // that cannot be mistaken for a card or a column. Returning false tells JUCE to stop there
        // and not pass the request on to a parent or window.
        bool invalidateAll() override { areas.push_back ({ 0, 0, 1 << 20, 1 << 20 }); return false; }
        bool invalidate (const juce::Rectangle<int>& r) override { areas.push_back (r); return false; }
        void releaseResources() override {}
    };

    // The tests compare the face with the law functions and tables used by the chain, and not with
    // copied numbers, so a retuned engine table moves both sides together.
    class DawFaceReturnsReverb : public qtest::TempHomeTest
    {
    protected:
        // Gives each case a new face and an empty log. A new face starts with a decay of 1.8 s and
        // the tone at 0.5, values on which several tests rely without setting them.
        void makeFace (int w = 1200, int h = 480, bool hero = true)
        {
            log.clear();
            face = std::make_unique<RevFaceGraph>();
            face->setSize (w, h);
            face->hero = hero;
            face->onParamEdit = [this] (const juce::String& key, double v, bool commit)
            {
                log.add (key + " " + juce::String (v, 4) + (commit ? " commit" : " live"));
            };
        }

        /** The tone pair of one table row, by the filter law. */
        static double revTestRowDb (const reverblaw::ToneRow& row, double f)
        {
            // The two shelves run in series, so their levels in dB add up. The row supplies the
            // whole high shelf but only the gain of the low one, whose 400 Hz and Q of 0.7 are
            // fixed.
            return eqLawMagDb ("high_shelf", row.shelfHz, row.shelfDb, row.shelfQ, 12, 48000.0, f)
                 + eqLawMagDb ("low_shelf", 400.0, row.lowDb, 0.7, 12, 48000.0, f);
        }

        /** The mean colour of an area. */
        static juce::Colour revTestMean (const juce::Image& image, juce::Rectangle<int> area, bool (*keep) (juce::Colour))
        {
            double r = 0, g = 0, b = 0;
            int n = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (const auto c = image.getPixelAt (x, y); keep (c))
                    {
                        r += c.getRed();
                        g += c.getGreen();
                        b += c.getBlue();
                        ++n;
                    }

            return n == 0 ? juce::Colour() : juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
        }

        std::unique_ptr<RevFaceGraph> face;
        facekit::CallLog log;
    };
}

TEST_F (DawFaceReturnsReverb, TheToneLawReadsTheEnginesTable)
{
    // The middle row is flat; the ends are the first and last rows; beyond them the nearest end.
    for (const auto f : { 100.0, 1000.0, 5000.0, 10000.0, 16000.0 })
    {
        EXPECT_NEAR (revToneDb (f, 0.5, 48000.0), 0.0, 1.0e-6) << f;
        EXPECT_NEAR (revToneDb (f, 0.0, 48000.0), revTestRowDb (reverblaw::kTone[0], f), 1.0e-4) << f;
        EXPECT_NEAR (revToneDb (f, 1.0, 48000.0), revTestRowDb (reverblaw::kTone[8], f), 1.0e-4) << f;
        // Out-of-range tones are clamped before the law is applied, so the results are equal to
        // the last bit and need no tolerance.
        EXPECT_EQ (revToneDb (f, -0.4, 48000.0), revToneDb (f, 0.0, 48000.0)) << f;
        EXPECT_EQ (revToneDb (f, 1.7, 48000.0), revToneDb (f, 1.0, 48000.0)) << f;
        // A sample rate of 0, as before a device has started, must give the 48 kHz curve and not a
        // division by zero.
        EXPECT_EQ (revToneDb (f, 0.375, 0.0), revToneDb (f, 0.375, 48000.0)) << f;

        // Between rows each column is interpolated: a quarter of the way from row 2 to row 3.
        const auto& a = reverblaw::kTone[2];
        const auto& b = reverblaw::kTone[3];
        const reverblaw::ToneRow mid { 0.28125, a.shelfHz + 0.25 * (b.shelfHz - a.shelfHz), a.shelfDb + 0.25 * (b.shelfDb - a.shelfDb),
                                       a.shelfQ + 0.25 * (b.shelfQ - a.shelfQ), a.lowDb + 0.25 * (b.lowDb - a.lowDb) };
        EXPECT_NEAR (revToneDb (f, 0.28125, 48000.0), revTestRowDb (mid, f), 1.0e-4) << f;
    }

    EXPECT_EQ (revToneText (0.5, 48000.0), "FLAT");
    const auto bright = juce::roundToInt (revToneDb (10000.0, 1.0, 48000.0));
    const auto dark = juce::roundToInt (revToneDb (10000.0, 0.0, 48000.0));
    // The expected texts below add the sign themselves, so they are valid only if the bright end
    // is above 0 dB and the dark end below it after rounding.
    ASSERT_GT (bright, 0);
    ASSERT_LT (dark, 0);
    EXPECT_EQ (revToneText (1.0, 48000.0), "+" + juce::String (bright) + " dB");
    EXPECT_EQ (revToneText (0.0, 48000.0), revTestMinus + juce::String (-dark) + " dB");
}

TEST_F (DawFaceReturnsReverb, TheColourAddsTheOutputVoicing)
{
    // The engine's shape number is the index into this list, so the order must match that
    // numbering, and a new shape in the output voicing needs an entry here.
    static const char* names[5] = { "", "low_shelf", "high_shelf", "lpf", "hpf" };

    for (const auto tone : { 0.0, 0.3, 0.5, 0.9 })
        for (const auto f : { 25.0, 200.0, 1200.0, 6500.0, 15000.0 })
        {
            auto expected = revToneDb (f, tone, 48000.0);

            // Each output filter adds its level on top of the tone, whatever the tone is, so the
            // voicing also shows at 0.5, where the tone itself is flat.
            for (const auto& s : reverblaw::kOutEq)
                expected += eqLawMagDb (names[s.shape], s.freqHz, s.gainDb, s.q, s.slope, 48000.0, f);

            EXPECT_NEAR (revColourDb (f, tone, 48000.0), expected, 1.0e-4) << tone << " " << f;
        }
}

TEST_F (DawFaceReturnsReverb, ReadOutsAndSeconds)
{
    // Below 10 s there is one decimal, from 10 s on there is none. The choice looks at the value
    // before rounding: 9.96 is still below 10 and reads "10.0 s", while 10.4 reads "10 s".
    const struct { double s; const char* text; } seconds[] = { { 9.96, "10.0 s" }, { 10.4, "10 s" }, { 0.84, "0.8 s" }, { 12.0, "12 s" } };

    for (const auto& s : seconds)
        EXPECT_EQ (returnSecondsText (s.s), s.text) << s.s;

    for (const auto decay : { 0.4, 1.8, 7.5, 12.0 })
    {
        makeFace();
        face->setParams (decay, 20.0, 0.7, 0.4, true);
        const auto rows = face->rowTexts();
        const double at[3] = { 125.0, 1000.0, 10000.0 };

        // The first three rows give the decay at 125 Hz, 1 kHz and 10 kHz. They come from the
        // chain's own function, so the face cannot promise a tail that the engine does not
        // produce.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (rows[(size_t) i].second, returnSecondsText (DeviceChain::reverbT60At (decay, 0.7, at[i], 48000.0))) << decay;

        EXPECT_EQ (rows[0].first, "LOWS");
        EXPECT_EQ (rows[3].first, "WASH");
        // No live level has arrived yet, and an empty history must read as 0 %.
        EXPECT_EQ (rows[3].second, "0 %");
    }
}

TEST_F (DawFaceReturnsReverb, TheCurveCacheFollowsItsKey)
{
    makeFace();
    juce::Image image (juce::Image::ARGB, 1200, 480, true);
    const auto paintOnce = [&]
    {
        juce::Graphics g (image);
        face->paint (g);
    };

    paintOnce();
    paintOnce();
    EXPECT_EQ (face->curveBuilds, 1);
    // Decay and tone keep their starting values here. Pre-delay and mix do not shape either curve,
    // so they must stay out of the cache's key.
    face->setParams (1.8, 60.0, 0.5, 0.5, true);     // pre-delay and mix alone
    paintOnce();
    EXPECT_EQ (face->curveBuilds, 1);
    face->setParams (2.4, 60.0, 0.5, 0.5, true);
    paintOnce();
    paintOnce();
    EXPECT_EQ (face->curveBuilds, 2);
    // A rate of 0 and a return to 48 kHz both leave the curves as they are, so a device that stops
    // and restarts costs no rebuild.
    face->setSampleRate (0.0);
    face->setSampleRate (48000.0);
    paintOnce();
    EXPECT_EQ (face->curveBuilds, 2);
    face->setSampleRate (96000.0);
    paintOnce();
    EXPECT_EQ (face->curveBuilds, 3);

    for (int j = 0; j < RevFaceGraph::curvePoints; ++j)
    {
        // The points are spread evenly over three decades: j = 0 is 20 Hz, j = 40 about 632 Hz and
        // j = 80 is 20 kHz.
        const auto f = 20.0 * std::pow (1000.0, j / 80.0);
        EXPECT_EQ (face->t60Curve[(size_t) j], DeviceChain::reverbT60At (2.4, 0.5, f, 96000.0));
        // The colour is stored as float, so the double from the law has to be narrowed before an
        // exact comparison can hold.
        EXPECT_EQ (face->colourCurve[(size_t) j], (float) revColourDb (f, 0.5, 96000.0));
    }
}

TEST_F (DawFaceReturnsReverb, DecayAndToneDrags)
{
    makeFace();
    auto l = face->layout();
    const auto decayAt = face->decayHandle (l);
    // Up means longer. The pointer leaves the face by far, and the decay must stop at its upper
    // limit of 12 s.
    facekit::drag (*face, decayAt, { decayAt.x, -2000.0f });
    EXPECT_EQ (face->decayS, 12.0);
    EXPECT_EQ (log.last(), "decay_s 12.0000 commit");

    makeFace();
    facekit::drag (*face, face->decayHandle (l), { decayAt.x, 3000.0f });
    EXPECT_EQ (face->decayS, 0.2);

    makeFace();
    facekit::drag (*face, face->toneHandle (l), { face->toneHandle (l).x, -3000.0f });
    // The tone is found by bisection on the level at 10 kHz, so it may stop a hair short of the
    // end; the logged text still rounds to 1.0000.
    EXPECT_NEAR (face->tone, 1.0, 1.0e-9);
    EXPECT_TRUE (log.last().startsWith ("tone 1.0000 commit"));

    makeFace();
    facekit::drag (*face, face->toneHandle (l), { face->toneHandle (l).x, 4000.0f });
    EXPECT_NEAR (face->tone, 0.0, 1.0e-9);

    // A quarter of the tone plot moves the wanted level at 10 kHz by 12 dB.
    for (const auto start : { 0.2, 0.3, 0.4 })
    {
        makeFace();
        face->setParams (1.8, 20.0, start, 1.0, true);
        l = face->layout();
        const auto from = face->toneHandle (l);
        // A quarter of the height stands for 12 dB, so the whole plot covers 48 dB. On a plot 200
        // px high, 50 px up would ask for 12 dB more.
        const auto quarter = (float) l.tonePlot.getHeight() / 4.0f;
        facekit::drag (*face, from, { from.x, from.y - quarter });
        // The check is made on the level and not on the tone, because equal steps in dB are
        // unequal steps of the knob. The bisection must land within 0.01 dB from each start.
        EXPECT_NEAR (revToneDb (10000.0, face->tone, 48000.0), revToneDb (10000.0, start, 48000.0) + 12.0, 0.01) << start;
        EXPECT_EQ (log.count ("tone"), 5) << start;
    }

    // Less than 3 px of vertical movement commits nothing.
    makeFace();
    const auto at = face->decayHandle (face->layout());
    // The 40 px sideways do not count, since both handles work vertically. The 2 px upwards stay
    // under the threshold, so an unsteady click changes nothing.
    facekit::drag (*face, at, { at.x + 40.0f, at.y - 2.0f });
    EXPECT_TRUE (log.lines.empty());
    EXPECT_EQ (face->decayS, 1.8);
    // Even a drag that never started must clear the held handle and the frozen axis top on
    // release, or the next tick would still find the face held.
    EXPECT_EQ (face->dragNode, 0);
    EXPECT_EQ (face->dragTopS, 0.0);
}

TEST_F (DawFaceReturnsReverb, TheTimeAxisIsFrozenWhileAHandleIsHeld)
{
    makeFace();
    const auto at = face->decayHandle (face->layout());
    const auto top = face->timeTop();
    // The drag is sent event by event so that the axis can be read before the button is released.
    face->mouseDown (facekit::event (*face, at, at));
    face->mouseDrag (facekit::event (*face, { at.x, at.y - 150.0f }, at, 1, true));
    EXPECT_GT (face->decayS, 1.8);
    // The decay has grown, yet the top of the axis is exactly as before. If it grew too, the
    // handle would slip away under a resting pointer.
    EXPECT_EQ (face->timeTop(), top);

    // The owner's ticks do not overwrite the held value.
    const auto held = face->decayS;
    // The owner still reports the old 1.8 s, as it does until the edit has come back round. Taking
    // it would make the handle jump back in mid-drag.
    face->setParams (1.8, 20.0, 0.5, 1.0, true);
    EXPECT_EQ (face->decayS, held);
    face->mouseUp (facekit::event (*face, { at.x, at.y - 150.0f }, at, 1, true));
    // After release the axis may follow the longer decay.
    EXPECT_GT (face->timeTop(), top);
}

TEST_F (DawFaceReturnsReverb, DoubleClicksResetAndCommit)
{
    makeFace();
    const auto l = face->layout();
    facekit::doubleClick (*face, face->decayHandle (l));
    facekit::doubleClick (*face, face->toneHandle (l));
    // A reset commits even when the value is already the default, and the clicks that make up the
    // double-click add no edits of their own.
    ASSERT_EQ (log.lines.size(), 2u);
    EXPECT_EQ (log.lines[0], "decay_s 1.8000 commit");
    EXPECT_EQ (log.lines[1], "tone 0.5000 commit");

    face->setParams (6.0, 20.0, 0.9, 1.0, true);
    // The handles have moved with the new values, so their places are asked for again before each
    // double-click.
    facekit::doubleClick (*face, face->toneHandle (face->layout()));
    EXPECT_EQ (face->tone, 0.5);
    facekit::doubleClick (*face, face->decayHandle (face->layout()));
    EXPECT_EQ (face->decayS, 1.8);

    int zooms = 0;
    face->onZoom = [&zooms] { ++zooms; };
    // Away from the handles a double-click is the zoom request. The log stays at four lines, so it
    // edits nothing.
    facekit::doubleClick (*face, face->layout().rows[0].getCentre().toFloat());
    EXPECT_EQ (zooms, 1);
    EXPECT_EQ (log.lines.size(), 4u);
}

TEST_F (DawFaceReturnsReverb, WashCountsTicksLouderThanTheSource)
{
    // At full mix a wet level 1 dB above the input is enough, and 0.999 already counts as full. At
    // 0.5 that 1 dB is not enough, while 7 dB is. There is also a floor: with a silent source, -46
    // dB does not count and -44 dB does.
    const struct { double mix; float in, wet; bool counts; } cases[] = {
        { 1.0, -20.0f, -19.0f, true },    { 0.999, -20.0f, -19.0f, true }, { 0.5, -20.0f, -19.0f, false },
        { 0.5, -20.0f, -13.0f, true },    { 1.0, -120.0f, -46.0f, false }, { 0.0, -120.0f, -44.0f, true },
        { 0.0, -40.0f, -44.0f, false },
    };

    for (const auto& c : cases)
    {
        makeFace();
        face->setParams (1.8, 20.0, 0.5, c.mix, true);
        face->setLive (c.in, c.wet);
        // The first tick of a new face goes to slot 0, so each case needs its own face.
        EXPECT_EQ (face->washRing[0], c.counts) << c.mix << " " << c.in << " " << c.wet;
    }
}

TEST_F (DawFaceReturnsReverb, WashShareAndItsColours)
{
    // The texts fit a history of 90 ticks: 9 / 90 is 10 %, 27 / 90 is 30 % and 40 / 90 is 44.4 %,
    // shown as 44 %. The three shares fall into three colour bands; a colour of 0 here stands for
    // the palette's accent.
    const struct { int louder; const char* text; juce::uint32 colour; } cases[] = {
        { 9, "10 %", 0 }, { 27, "30 %", 0xffe8913a }, { 40, "44 %", 0xffff6b6b },
    };

    for (const auto& c : cases)
    {
        makeFace();

        // Fills the whole history once, quiet ticks first and the louder ones last, so the share
        // is taken over a full ring.
        for (int i = 0; i < RevFaceGraph::washTicks; ++i)
            face->setLive (-30.0f, i >= RevFaceGraph::washTicks - c.louder ? -20.0f : -120.0f);

        EXPECT_EQ (face->rowTexts()[3].second, c.text);
        const auto want = c.colour == 0 ? PelPalette::accent : juce::Colour (c.colour);
        const auto image = facekit::paint (*face).image;
        // Only strong, bright pixels are kept, which leaves the text and drops the background and
        // most of the soft glyph edges. Hue runs from 0 to 1, so 0.04 is a narrow tolerance.
        const auto mean = revTestMean (image, face->layout().rows[3], [] (juce::Colour p) { return p.getSaturation() > 0.45f && p.getBrightness() > 0.55f; });
        EXPECT_NEAR (mean.getHue(), want.getHue(), 0.04f) << c.text;

        // The other rows are in ink.
        const auto other = revTestMean (image, face->layout().rows[0], [] (juce::Colour p) { return p.getSaturation() > 0.45f && p.getBrightness() > 0.55f; });
        EXPECT_EQ (other, juce::Colour()) << c.text;
    }

    // Disabling clears the history.
    makeFace();

    for (int i = 0; i < 30; ++i)
        face->setLive (-30.0f, -20.0f);

    EXPECT_GT (face->washShare(), 0.3);
    // The last argument switches the device off. The ring and its write position must both start
    // again, or old ticks would count once it is back on.
    face->setParams (1.8, 20.0, 0.5, 1.0, false);
    EXPECT_EQ (face->washShare(), 0.0);
    EXPECT_EQ (face->washNext, 0);
}

TEST_F (DawFaceReturnsReverb, SmallPlotsDrawNoCurve)
{
    makeFace (300, 100, false);
    facekit::fillDeck (*face, { "decay_s", "pre_delay_ms", "tone", "mix" }, {}, [] (const juce::String&) { return juce::String ("1"); });
    const auto l = face->layout();
    // Makes sure that the case is the intended one: the card is there, but its plot is under 12 px
    // high, too low for a readable curve.
    ASSERT_LT (l.curvePlot.getHeight(), 12);
    ASSERT_GT (l.curveCard.getHeight(), 0);
    const auto painted = facekit::paint (*face);
    // Accepts pixels whose green is clearly above their red, which matches the curve and not the
    // grey parts of the card.
    const auto accentish = [] (juce::Colour p) { return p.getGreen() > 90 && p.getGreen() > p.getRed() + 40; };
    EXPECT_EQ (revTestMean (painted.image, l.curveCard, accentish), juce::Colour());
    EXPECT_EQ (revTestMean (painted.image, l.toneCard, accentish), juce::Colour());
    EXPECT_EQ (facekit::count (painted.texts, "10k"), 0);

    makeFace (300, 160, false);
    facekit::fillDeck (*face, { "decay_s", "pre_delay_ms", "tone", "mix" }, {}, [] (const juce::String&) { return juce::String ("1"); });
    // The same filter finds the curve at 160 px, so the empty results above mean a missing curve
    // and not a filter that never matches.
    EXPECT_NE (revTestMean (facekit::paint (*face).image, face->layout().curveCard, accentish), juce::Colour());
}

TEST_F (DawFaceReturnsReverb, DeckHoldsAndTips)
{
    makeFace();
    facekit::fillDeck (*face, { "decay_s", "pre_delay_ms", "tone", "mix" }, {}, [] (const juce::String&) { return juce::String ("0.7"); });
    // A knob move arrives here before the owner reports it back. The deck then shows the tone in
    // dB instead of the raw "1" it is given.
    face->setLiveParam ("tone", 1.0);
    EXPECT_EQ (face->deckValueFor ("tone", "1"), revToneText (1.0, 48000.0));
    // Live values are clamped like dragged ones, so 40 becomes 12.
    face->setLiveParam ("decay_s", 40.0);
    EXPECT_EQ (face->decayS, 12.0);

    // After a live change the face ignores the owner's older value for 30 updates, so the knob
    // does not flicker back; the next update is accepted.
    for (int i = 0; i < 30; ++i)
        face->setParams (3.0, 20.0, 0.5, 1.0, true);

    EXPECT_EQ (face->decayS, 12.0);
    face->setParams (3.0, 20.0, 0.5, 1.0, true);
    EXPECT_EQ (face->decayS, 3.0);

    const auto l = face->layout();
    EXPECT_TRUE (face->tooltipAt (face->decayHandle (l).toInt()).startsWith ("Decay 3.0 s - how long the tail rings around 1 kHz."));
    EXPECT_TRUE (face->tooltipAt (face->toneHandle (l).toInt()).startsWith ("Tone " + revToneText (face->tone, 48000.0) + " at 10 kHz"));
    EXPECT_EQ (face->tooltipAt (l.rows[0].getCentre()), "Lows: how long the tail rings at 125 Hz.");

    // The layout of the large face is kept on purpose: the same points that gave tips a moment ago
    // must give none once the face is not the hero.
    face->hero = false;
    EXPECT_TRUE (face->tooltipAt (face->decayHandle (l).toInt()).isEmpty());
    EXPECT_TRUE (face->zoneTipAt (l.rows[0].getCentre()).isEmpty());
}

TEST_F (DawFaceReturnsReverb, LiveInputRepaintsOnlyWhatChanged)
{
    makeFace();
    // The face takes ownership of the recorder when it is installed. The raw pointer stays usable
    // until the last line of the test, which removes and deletes it.
    auto* areas = new RevTestAreas();
    // JUCE passes repaint requests to the cached image only for a visible component, so without
    // this the list would stay empty and the checks for silence would prove nothing.
    face->setVisible (true);
    face->setCachedComponentImage (areas);
    areas->areas.clear();
    const auto l = face->layout();

    juce::Array<float> spectrum;

    for (int i = 0; i < 64; ++i)
        spectrum.add (-30.0f - (float) i);

    face->setBackdrop (spectrum);
    // The same spectrum a second time must ask for nothing, so one area is recorded for the two
    // calls, and it is the card behind which the spectrum is drawn.
    face->setBackdrop (spectrum);
    ASSERT_EQ (areas->areas.size(), 1u);
    EXPECT_EQ (areas->areas[0], l.toneCard);

    // A tick that leaves the wash share as it was asks for nothing; one that moves it, the column.
    areas->areas.clear();
    // The wet level is 40 dB below the input, so the share stays at 0 and the text does not
    // change. The next tick is 10 dB above it and moves the share.
    face->setLive (-20.0f, -60.0f);
    EXPECT_TRUE (areas->areas.empty());
    face->setLive (-20.0f, -10.0f);
    ASSERT_EQ (areas->areas.size(), 1u);
    EXPECT_EQ (areas->areas[0], l.column);

    // Pre-delay and mix alone do not repaint; decay does.
    areas->areas.clear();
    // Decay and tone repeat their starting values, so nothing that is drawn has changed.
    face->setParams (1.8, 80.0, 0.5, 0.6, true);
    EXPECT_TRUE (areas->areas.empty());
    face->setParams (2.2, 80.0, 0.5, 0.6, true);
    EXPECT_FALSE (areas->areas.empty());
    face->setCachedComponentImage (nullptr);
}
