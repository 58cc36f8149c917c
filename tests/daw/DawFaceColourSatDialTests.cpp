// The saturation curve and its harmonic analysis, and the single-band saturation face: its
// silence, swing, drive drag, double-clicks, words, deck, live drive, drag tag, tooltips,
// recompute key and bar colours.
#include "daw/devices/DeviceChainFilters.h"
#include "daw/devices/faces/SatCurve.h"
#include "daw/devices/faces/SatDialFaceGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/daw/DawFaceColourSatReference.h"
#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    bool satDialNear (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        // The channels are bytes, but the subtraction is done in int, so a negative difference
        // does not wrap. Alpha is not compared.
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    class DawFaceColourSatDial : public qtest::TempHomeTest
    {
    protected:
        void makeFace (int w = 900, int h = 360, bool hero = true)
        {
            // Tests may call this several times, so the log is emptied along with the replacement
            // of the face, and lines from an earlier face cannot satisfy a later check.
            log.clear();
            face = std::make_unique<SatDialFaceGraph>();
            face->hero = hero;
            face->setSize (w, h);
            // Every callback becomes one line of text, with the drive at two decimals and the word
            // final or step telling a commit from a move in progress.
            face->onDrive = [this] (double v, bool final) { log.add ("drive " + juce::String (v, 2) + (final ? " final" : " step")); };
            face->onCharacter = [this] (int c) { log.add ("character " + juce::String (c)); };
        }

        std::unique_ptr<SatDialFaceGraph> face;
        facekit::CallLog log;
    };
}

TEST_F (DawFaceColourSatDial, CurveValuesFollowTheCharacterTables)
{
    struct Case { int character; float drive, x, expected; };
    const Case cases[] = { { 0, 3.0f, 1.0f, 0.681f }, { 0, 3.0f, 0.5f, 0.512f }, { 2, 1.0f, -1.0f, -0.905f },
                           { 2, 1.0f, 1.0f, 0.727f }, { 3, 12.0f, 0.1f, 0.119f }, { 3, 12.0f, 1.0f, 0.285f } };

    for (const auto& c : cases)
    {
        // The expected values are written to three decimals, so the bound is half a unit of the
        // last one. The rows for character 2 at -1 and 1 pin its lopsidedness: -0.905 against
        // 0.727.
        EXPECT_NEAR (satCurve (c.character, c.drive) (c.x), c.expected, 0.0005) << c.character << " " << c.x;
        // The second check uses a much tighter bound, because the reference is computed in double
        // precision from the same character rows.
        EXPECT_NEAR (satCurve (c.character, c.drive) (c.x), facecolourtest::satReferenceCurve (c.character, c.drive, c.x), 1e-5);
    }

    // SOFT and TAPE bend alike; only their makeup rows differ.
    for (float d : { 1.0f, 6.0f, 12.0f })
    {
        const auto soft = satCurve (0, d), tape = satCurve (1, d);
        const auto ratio = soft.makeup / tape.makeup;

        for (float x : { -1.0f, -0.3f, 0.2f, 0.9f })
        {
            EXPECT_FLOAT_EQ (soft.shape (x), tape.shape (x));
            // With equal shapes the quotient of the outputs must be the quotient of the makeups at
            // each input. Zero is left out of the inputs, since it would divide zero by zero.
            EXPECT_NEAR (soft (x) / tape (x), ratio, 1e-5);
        }
    }

    // Characters outside 0 to 3 are held to the nearer end.
    EXPECT_EQ (satCurve (9, 3.0f).character, 3);
    EXPECT_EQ (satCurve (-2, 3.0f).character, 0);
}

TEST_F (DawFaceColourSatDial, HarmonicsAgreeWithAnIndependentTransform)
{
    for (int c = 0; c < 4; ++c)
        for (double amplitude : { 1.0, 0.5, 0.03 })
        {
            // The result holds the second to seventh harmonics in dB relative to the fundamental,
            // so harmonic k sits at index k - 2.
            float out[6] {};
            satHarmonicsAt (c, 6.0f, amplitude, out);
            // These arrays are indexed by the harmonic number itself, which leaves index 0 unused.
            double re[8] {}, im[8] {};

            for (int i = 0; i < 256; ++i)
            {
                // The 256 points cover exactly one period without repeating its end, so the
                // harmonics do not leak into each other in the sums.
                const double t = juce::MathConstants<double>::twoPi * i / 256.0;
                const double w = facecolourtest::satReferenceCurve (c, 6.0, (float) (amplitude * std::sin (t)));

                for (int k = 1; k < 8; ++k)
                {
                    re[k] += w * std::cos (k * t);
                    im[k] += w * std::sin (k * t);
                }
            }

            for (int k = 2; k < 8; ++k)
            {
                // The magnitude drops the phase, and dividing by the fundamental cancels the sums'
                // common factor of 256. The lower bound of 1e-6 is the -120 dB floor.
                const double ref = 20.0 * std::log10 (std::max (std::hypot (re[k], im[k]) / std::hypot (re[1], im[1]), 1e-6));

                // Above -100 dB, a ratio of 1e-5, the values must agree closely. Below that only
                // the floor is checked.
                if (ref > -100.0)
                    EXPECT_NEAR (out[k - 2], ref, 1e-4) << c << " " << amplitude << " H" << k;
                else
                    EXPECT_GE (out[k - 2], -120.0f);
            }
        }

    // A symmetric curve adds no even harmonics: they sit on the floor.
    float soft[6] {};
    satHarmonicsAt (0, 6.0f, 0.5, soft);
    EXPECT_FLOAT_EQ (soft[0], -120.0f);
    EXPECT_GT (soft[1], -60.0f);
}

TEST_F (DawFaceColourSatDial, ThdTextAndPredictedOutput)
{
    // The THD is a fraction, and the decimals grow as the percentage shrinks: none at 12, one at
    // 3.4 and two at 0.56.
    EXPECT_EQ (SatDialFaceGraph::thdText (0.12f), "12 %");
    EXPECT_EQ (SatDialFaceGraph::thdText (0.034f), "3.4 %");
    EXPECT_EQ (SatDialFaceGraph::thdText (0.0056f), "0.56 %");

    makeFace();
    face->character = 2;
    face->drive = 6.0f;
    // The level is below the floor, so the prediction must use -120 dB, an amplitude of 1e-6, just
    // as the expected value does.
    face->inputLevel = -130.0f;
    face->output = 40.0f;
    const auto tiny = satCurve (2, 6.0f);
    // Both polarities are tried and the larger counts, because this character's curve is lopsided.
    // The factor of 100 is the 40 dB of output gain.
    const auto expected = 20.0f * std::log10 (std::max (std::abs (tiny (1e-6f)), std::abs (tiny (-1e-6f))) * 100.0f);
    EXPECT_NEAR (face->outDb(), expected, 1e-3);

    face->output = 0.0f;
    // With no wet signal and no output gain the curve drops out, so the predicted level must equal
    // the input level.
    face->mix = 0.0f;

    for (float level : { -100.0f, -60.0f, -12.5f, 0.0f })
    {
        face->inputLevel = level;
        EXPECT_NEAR (face->outDb(), level, 1e-3) << level;
    }
}

TEST_F (DawFaceColourSatDial, SilenceDrawsNothingLiveAndFullInputSwingsTheSquare)
{
    makeFace();
    // The even bars checked further down need a lopsided character; a symmetric one leaves them on
    // the floor.
    face->character = 2;
    face->drive = 6.0f;
    face->inputLevel = -120.0f;   // what the feed writes for a silent device
    auto painted = facekit::paint (*face);
    const auto dash = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"));
    EXPECT_EQ (facekit::count (painted.texts, dash), 3);   // THD, IN and OUT
    // At this level the swing must be under a hundredth of a pixel across the square, so nothing
    // visible is left of it.
    EXPECT_LT (face->swingAmplitude() * (float) face->layout().curveSquare.getWidth(), 0.01f);

    const auto l = face->layout();
    const auto warmIn = [&] (const juce::Image& image, juce::Rectangle<int> r)
    {
        // The scan stops at the first amber pixel. The same search has to fail on silence and
        // succeed at -6 dB, so neither result can come from the search colour alone.
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (satDialNear (image.getPixelAt (x, y), juce::Colour (0xfff0a24a), 12))
                    return true;
        return false;
    };

    EXPECT_FALSE (warmIn (painted.image, l.curveSquare));   // no grab dots

    // Sampling three pixels above the bottom edge also catches a very short bar, so the well
    // colour there means that no bar was drawn.
    for (const auto& bar : l.bars)
        EXPECT_TRUE (satDialNear (painted.image.getPixelAt (bar.getCentreX(), bar.getBottom() - 3), juce::Colour (0xff0a0d0c), 2));

    face->inputLevel = -6.0f;
    painted = facekit::paint (*face);
    EXPECT_TRUE (warmIn (painted.image, l.curveSquare));
    EXPECT_EQ (facekit::count (painted.texts, dash), 0);

    // Even bars warm, odd ones in the accent.
    for (int k = 0; k < 6; ++k)
    {
        // A harmonic under this level may have too little bar to sample, so the test stops here
        // instead of reporting a wrong colour.
        ASSERT_GT (face->harmonics[(size_t) k], -72.0f) << k;
        const auto& bar = l.bars[(size_t) k];
        // Index 0 is the second harmonic, so even indices are even harmonics. The expected colour
        // is the bar at 85 % over the well: for the warm red channel, 0.85 * 240 + 0.15 * 10,
        // about 205.
        const auto want = juce::Colour (0xff0a0d0c).overlaidWith ((k % 2 == 0 ? juce::Colour (0xfff0a24a) : PelPalette::accent).withAlpha (0.85f));
        EXPECT_TRUE (satDialNear (painted.image.getPixelAt (bar.getCentreX(), bar.getBottom() - 2), want)) << k;
    }

    // The swing reaches its full width at 0 dB, and a hotter input does not push it past the
    // square.
    for (float level : { 0.0f, 3.0f })
    {
        face->inputLevel = level;
        EXPECT_FLOAT_EQ (face->swingAmplitude(), 1.0f);
    }
}

TEST_F (DawFaceColourSatDial, DriveDragKeepsItsRangeAndTravel)
{
    for (auto size : { juce::Point<int> (900, 360), juce::Point<int> (260, 60) })
    {
        makeFace (size.x, size.y);
        const auto l = face->layout();
        const auto side = l.curveSquare.getWidth();
        // The whole drive range takes one and a half sides of the square, but at least 60 pixels.
        // The small face has a side under 40, so it is the case in which that minimum applies.
        const auto travel = (float) juce::jmax ((int) std::lround (1.5 * side), 60);

        if (size.y == 60)
            EXPECT_LT (side, 40);

        const auto at = l.curveCard.getCentre().toFloat();
        face->drive = 1.0f;
        // Half the travel covers half of the 11 dB between 1 and 12, so the drive goes from 1 to
        // 6.5. Screen y grows downward, hence the subtraction for an upward drag.
        facekit::drag (*face, at, at - juce::Point<float> (0.0f, travel / 2.0f));
        EXPECT_NEAR (face->drive, 6.5f, 1e-4);
        EXPECT_EQ (log.last(), "drive 6.50 final");

        // Five travels overshoot the range, so the drive stops at 12; the downward drag then
        // starts from 12 and stops at 1.
        facekit::drag (*face, at, at - juce::Point<float> (0.0f, 5.0f * travel));
        EXPECT_FLOAT_EQ (face->drive, 12.0f);
        facekit::drag (*face, at, at + juce::Point<float> (0.0f, 5.0f * travel));
        EXPECT_FLOAT_EQ (face->drive, 1.0f);
    }

    // A press without movement commits the unchanged drive; the tag names the drive.
    makeFace();
    face->drive = 4.4f;
    const auto at = face->layout().curveCard.getCentre().toFloat();
    // The press is left open on purpose: until the mouse goes up, a live value must not move the
    // drive under the user's hand. After the release the same call takes effect.
    face->mouseDown (facekit::event (*face, at, at));
    face->setLiveParam ("drive_db", 9.0);
    EXPECT_FLOAT_EQ (face->drive, 4.4f);
    const auto texts = facekit::paintedTexts (*face);
    EXPECT_NE (facekit::find (texts, "DRIVE 4.4 dB"), nullptr);
    face->mouseUp (facekit::event (*face, at, at));
    EXPECT_EQ (log.last(), "drive 4.40 final");
    face->setLiveParam ("drive_db", 9.0);
    EXPECT_FLOAT_EQ (face->drive, 9.0f);
    // A live mix value leaves the face's mix where it was, at 1.
    face->setLiveParam ("mix", 0.2);
    EXPECT_FLOAT_EQ (face->mix, 1.0f);
}

TEST_F (DawFaceColourSatDial, DoubleClicksWordsAndTooltips)
{
    makeFace();
    face->drive = 7.0f;
    const auto l = face->layout();
    const auto card = l.curveCard.getCentre().toFloat();
    face->onZoom = [this] { log.add ("zoom"); };
    facekit::doubleClick (*face, card);
    EXPECT_EQ (log.last(), "zoom");
    EXPECT_FLOAT_EQ (face->drive, 7.0f);

    // The zoom handler takes precedence over the reset. Once it is removed, the same double-click
    // sets the drive to 3 dB and commits it.
    face->onZoom = nullptr;
    facekit::doubleClick (*face, card);
    EXPECT_FLOAT_EQ (face->drive, 3.0f);
    EXPECT_EQ (log.last(), "drive 3.00 final");

    log.clear();
    facekit::click (*face, l.words[2].getCentre().toFloat());
    EXPECT_EQ (face->character, 2);
    // The whole log is compared, so a click on a word must not send a drive change as well.
    EXPECT_EQ (log.lines, std::vector<juce::String> { "character 2" });

    const auto font = satWordFont (l.wordFont);
    // A word's zone is its text width rounded up plus one font size on each side: a 12 pixel font
    // and a 30.2 pixel text would give 24 + 31 = 55.
    EXPECT_EQ (l.words[0].getWidth(), 2 * (int) std::lround (l.wordFont) + (int) std::ceil (font.getStringWidthFloat ("SOFT")));

    EXPECT_EQ (face->tooltipAt (l.words[2].getCentre()),
               juce::String (juce::CharPointer_UTF8 ("TUBE \xe2\x80\x94 a warm tube: one side bends before the other, even harmonics, a tube's tone.")));
    EXPECT_EQ (face->tooltipAt (l.curveCard.getCentre()),
               "Curve: what the sound is bent through at this drive; the shaded band is how far the input swings on it. "
               "Drag up or down for drive; double-click for 3 dB.");
    EXPECT_TRUE (face->tooltipAt (l.harmonicsCard.getCentre()).startsWith ("Harmonics: "));
    EXPECT_EQ (face->tooltipAt (l.inLadder.getCentre()), "The level going in and coming out.");
    EXPECT_EQ (face->zoneTipAt ({ 1, 1 }), "");
    // The corner belongs to no zone, so it has neither a tip nor a hit, and a click there is not
    // the face's. Unlike the tilt face, this holds on the hero face too.
    EXPECT_FALSE (face->hitTest (1, 1));
    EXPECT_TRUE (face->hitTest (l.outLadder.getCentreX(), l.outLadder.getCentreY()));
}

TEST_F (DawFaceColourSatDial, DeckAndCardHeights)
{
    makeFace (600, 300, false);
    const auto bare = face->layout();
    EXPECT_TRUE (face->faceSlots().isEmpty());
    EXPECT_TRUE (bare.deck.isEmpty());
    const auto T = bare.curveCard.getY();
    EXPECT_EQ (bare.curveCard.getBottom(), bare.inCaption.getBottom());   // the cards reach the full height
    EXPECT_EQ (bare.inValue.getY(), T);

    facekit::fillDeck (*face, { "mix", "extra", "drive_db" }, { "MIX", "EXTRA", "DRIVE" }, {});
    // The deck has its own order: drive comes first although it was passed last, then mix, and a
    // key without a place of its own goes to the end. Each caption stays with its key.
    const auto slots = face->faceSlots();
    ASSERT_EQ (slots.size(), 3);
    EXPECT_EQ (slots[0].key, "drive_db");
    EXPECT_EQ (slots[0].caption, "DRIVE");
    EXPECT_EQ (slots[1].key, "mix");
    EXPECT_EQ (slots[2].key, "extra");
    // The deck takes its room from the cards, which is why the layout without a deck was kept for
    // comparison.
    EXPECT_LT (face->layout().curveCard.getHeight(), bare.curveCard.getHeight());
}

TEST_F (DawFaceColourSatDial, OnlyTheKeyOrTheMixRecomputes)
{
    makeFace();
    face->drive = 6.0f;
    face->inputLevel = -12.0f;
    // The first call computes and the second, with nothing changed, must not. The THD kept
    // afterwards belongs to full mix and is the base for the last check.
    EXPECT_TRUE (face->refreshHarmonics());
    EXPECT_FALSE (face->refreshHarmonics());
    const auto thdAtFull = face->thd;

    struct Step { std::function<void (SatDialFaceGraph&)> change; bool recomputes; };
    // The steps build on each other, so their order matters. The move from 6.0 to 6.1 is too small
    // to count, while 6.25 counts. The last but one restores the starting drive, level and
    // character, so the final step differs from the start by its mix as far as THD is concerned.
    const Step steps[] = {
        { [] (SatDialFaceGraph& f) { f.drive = 6.1f; }, false },
        { [] (SatDialFaceGraph& f) { f.drive = 6.25f; }, true },
        { [] (SatDialFaceGraph& f) { f.inputLevel = -11.5f; }, false },
        { [] (SatDialFaceGraph& f) { f.inputLevel = -10.5f; }, true },
        { [] (SatDialFaceGraph& f) { f.character = 3; }, true },
        { [] (SatDialFaceGraph& f) { f.output = 6.0f; }, false },
        { [] (SatDialFaceGraph& f) { f.enabled = false; }, false },
        { [] (SatDialFaceGraph& f) { f.character = 0; f.drive = 6.0f; f.inputLevel = -12.0f; }, true },
        { [] (SatDialFaceGraph& f) { f.mix = 0.5f; }, true },
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        steps[i].change (*face);
        EXPECT_EQ (face->refreshHarmonics(), steps[i].recomputes) << i;
    }

    // A mix change alone moves THD by the mix.
    EXPECT_NEAR (face->thd, thdAtFull * 0.5f, 1e-5f);
}
