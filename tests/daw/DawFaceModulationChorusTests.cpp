// The chorus's face: its layout, the lines drawn from the engine's table, the DETUNE, RATE, CORR
// and LIFT readouts, the mode keys and controls, deck texts, tooltips, and its live input (the
// stereo hold, the histories, the quiet freeze and the disabled device).
#include "daw/devices/ChorusLaw.h"
#include "daw/devices/faces/ChorusFaceGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace devicegraphs;

    // U+2212, the true minus sign. The DETUNE readout uses it, so an ASCII hyphen in an expected
    // text would not match.
    const juce::String chorusTestMinus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    // The em dash that stands in a readout with no value to show, either before there is any
    // history or while the device is off.
    const juce::String chorusTestDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

    // Holds one chorus face and a log of its mode and zoom callbacks. makeFace has to run first;
    // until then the face pointer is null.
    class DawFaceModulationChorus : public qtest::TempHomeTest
    {
    protected:
        void makeFace (int w = 900, int h = 320, bool hero = true)
        {
            log.clear();
            face = std::make_unique<ChorusFaceGraph>();
            face->hero = hero;
            face->setSize (w, h);
            face->onMode = [this] (int m) { log.add ("mode " + juce::String (m)); };
            face->onZoom = [this] { log.add ("zoom"); };
        }

        void deck()
        {
            // MIX and STEREO get the same text, 0.5, which is why a painted deck shows "50%"
            // twice.
            facekit::fillDeck (*face, { "mix", "stereo", "output_db" }, { "MIX", "STEREO", "OUT" },
                               [] (const juce::String& key) { return key == "output_db" ? juce::String ("-1.5") : juce::String ("0.5"); });
        }

        /** The plot's x and y of a clock time and a delay, as the face places them. */
        juce::Point<float> plotPoint (double t, double delayMs) const
        {
            // Repeats the face's own plot geometry, margins included, so the pixel tests know
            // where to look. If the face's margins or axes change, these factors have to change
            // with them.
            const auto plot = face->layout().plot.toFloat();
            // F is a size that grows with the face and sets the margins. At a height of 320 it is
            // 0.024 × 320 = 7.68, inside its limits of 7.5 and 11.
            const auto F = juce::jlimit (7.5f, 11.0f, 0.024f * (float) face->getHeight());
            const auto left = plot.getX() + 3.2f * F, top = plot.getY() + 0.5f * F;
            const auto w = juce::jmax (plot.getRight() - left, 0.0f) - 0.6f * F;
            const auto h = juce::jmax (plot.getBottom() - top, 0.0f) - 0.3f * F;
            // The time axis covers 4 s, from 3.5 s before the clock to 0.5 s after it, so the
            // present lies at 3.5 / 4 = 87.5 % of the width. Delays run from 1 ms at the bottom to
            // 6 ms at the top; 3.5 ms is halfway up.
            return { left + (float) ((t - (face->clockSeconds - 3.5)) / 4.0) * w, top + h - (float) ((delayMs - 1.0) / 5.0) * h };
        }

        std::unique_ptr<ChorusFaceGraph> face;
        facekit::CallLog log;
    };
}

TEST_F (DawFaceModulationChorus, LayoutOfASmallFaceWithADeck)
{
    makeFace (300, 160, false);
    deck();
    const auto l = face->layout();
    using R = juce::Rectangle<int>;
    // A margin of 6 px goes round the face and 4 px lie between cards: the deck is 300 - 12 = 288
    // wide and ends at 154, and the cards end at 94, 4 px above it.
    EXPECT_EQ (l.deck, R (6, 98, 288, 56));
    EXPECT_EQ (l.deckKnob, 26);
    EXPECT_EQ (l.deckValueHeight, 16);
    EXPECT_EQ (l.deckCaptionHeight, 10);
    EXPECT_EQ (l.mainCard, R (6, 6, 214, 88));
    EXPECT_EQ (l.columnCard, R (224, 6, 70, 88));
    EXPECT_EQ (l.keys[0], R (11, 11, 30, 15));
    EXPECT_EQ (l.keys[1], R (44, 11, 30, 15));
    EXPECT_EQ (l.keys[2], R (77, 11, 30, 15));
    EXPECT_EQ (l.plot, R (11, 28, 204, 46));
    EXPECT_EQ (l.lane, R (11, 76, 204, 13));
    // The column has 88 - 10 = 78 px for four cells. That is 19 each with 2 left over, and the
    // last cell takes the remainder, so the column is filled without a gap.
    const R cells[] = { { 226, 11, 66, 19 }, { 226, 30, 66, 19 }, { 226, 49, 66, 19 }, { 226, 68, 66, 21 } };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (l.cells[(size_t) i], cells[i]) << i;

    // Three deck columns of 96 px; the deck takes the mouse only through the box's knobs.
    const auto slots = face->faceSlots();
    // Asserted rather than expected, because slots[1] is read next and a shorter list would make
    // that read meaningless.
    ASSERT_EQ (slots.size(), 3);
    EXPECT_EQ (slots[1].caption, "STEREO");
    EXPECT_FALSE (face->hitTest (100, 120));
    EXPECT_TRUE (face->hitTest (100, 50));

    // Turning the deck off drops both its slots and its rectangle.
    face->deckOn = false;
    EXPECT_TRUE (face->faceSlots().isEmpty());
    EXPECT_TRUE (face->layout().deck.isEmpty());
}

TEST_F (DawFaceModulationChorus, LinesComeFromTheEngineTable)
{
    // The ranges of the two lines' sweeps.
    const std::tuple<int, double, double> sweeps[] = { { 0, 1.3022, 5.2026 }, { 1, 1.4057, 5.5985 } };

    for (const auto& [line, lo, hi] : sweeps)
    {
        const auto* row = choruslaw::kLines[line];
        EXPECT_NEAR (row[choruslaw::kCentre] - row[choruslaw::kDepth], lo, 1.0e-9);
        EXPECT_NEAR (row[choruslaw::kCentre] + row[choruslaw::kDepth], hi, 1.0e-9);
        EXPECT_NEAR (ChorusFaceGraph::lineDelayMs (line, 0.0, false), line == 0 ? hi : lo, 1.0e-9);   // turning points
        EXPECT_NEAR (ChorusFaceGraph::lineDelayMs (line, 0.0, true), line == 0 ? lo : hi, 1.0e-9);    // half a cycle on
    }

    // A quarter cycle past the turning point the delay is back at the centre.
    EXPECT_NEAR (ChorusFaceGraph::lineDelayMs (0, 0.25 / 0.39986, false), 3.2524, 1.0e-9);
}

TEST_F (DawFaceModulationChorus, DetuneAndRateReadouts)
{
    makeFace();

    for (int m = 0; m < 3; ++m)
    {
        face->mode = m;
        // Time 0 is a turning point of both lines, where the delay is neither growing nor
        // shrinking, so the detune is 0. Mode 2 shows both lines and so gets two numbers.
        face->clockSeconds = 0.0;
        EXPECT_EQ (face->rowTexts()[0].value, m == 2 ? "0 / 0 ct" : "0 ct") << m;
    }

    // Line I turns every 1/(2 × 0.39986) s; line II every 1/(2 × 0.82982) s. Mid-slope after
    // the turning point at 0 line I falls (shrinks: sharp), line II rises (grows: flat).
    const struct { int mode; double t; juce::String detune; } cases[] = {
        { 0, 0.3, "+5 ct" },
        { 0, 0.3 + 1.0 / (2.0 * 0.39986), chorusTestMinus + "5 ct" },
        { 1, 0.15, chorusTestMinus + "12 ct" },
        { 1, 0.15 + 1.0 / (2.0 * 0.82982), "+12 ct" },
    };

    for (const auto& c : cases)
    {
        face->mode = c.mode;
        face->clockSeconds = c.t;
        EXPECT_EQ (face->rowTexts()[0].value, c.detune) << c.mode << " " << c.t;
    }

    face->mode = 2;
    face->clockSeconds = 0.15;
    EXPECT_EQ (face->rowTexts()[0].value, "+5 / " + chorusTestMinus + "12 ct");
    EXPECT_EQ (face->rowTexts()[1].value, "0.40 + 0.83 Hz");
    face->mode = 0;
    EXPECT_EQ (face->rowTexts()[1].value, "0.40 Hz");
    face->mode = 1;
    EXPECT_EQ (face->rowTexts()[1].value, "0.83 Hz");

    // With the device off the detune has no value, but the rate stays: it belongs to the mode and
    // not to the sound.
    face->enabled = false;
    EXPECT_EQ (face->rowTexts()[0].value, chorusTestDash);
    EXPECT_EQ (face->rowTexts()[1].value, "0.83 Hz");
}

TEST_F (DawFaceModulationChorus, LinesLitByModeInTheirColours)
{
    makeFace();
    const auto lineColourAt = [this] (int line)
    {
        // Sample a 5 × 5 patch around line's left path at a second before now, brightest pixel.
        const auto image = facekit::paint (*face).image;
        // One second back is well inside the 3.5 s of past on the plot and clear of the dots drawn
        // at the present, which could otherwise win the colour search.
        const auto t = face->clockSeconds - 1.0;
        const auto p = plotPoint (t, ChorusFaceGraph::lineDelayMs (line, t, false)).toInt();
        juce::Colour best;

        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
            {
                const auto c = image.getPixelAt (p.x + dx, p.y + dy);

                // Saturation times brightness is the score, so a white or grey pixel scores 0
                // however bright it is, and a coloured line wins over the grid or text beside it.
                // The default colour scores 0 too.
                if (c.getSaturation() * c.getBrightness() > best.getSaturation() * best.getBrightness())
                    best = c;
            }

        return best;
    };

    // With the clock at 2 the sample is taken at 1 s, between the turning points of both lines.
    face->clockSeconds = 2.0;
    face->mode = 2;
    const auto lineI = lineColourAt (0), lineII = lineColourAt (1);
    EXPECT_GT (lineI.getGreen(), lineI.getRed() + 60);       // the accent
    EXPECT_GT (lineII.getRed(), lineII.getBlue() + 80);      // amber
    EXPECT_GT (lineII.getRed(), lineII.getGreen());

    face->mode = 0;
    // Even the most colourful pixel of the patch must be nearly grey, so no trace of the amber may
    // remain on the unlit line.
    const auto dim = lineColourAt (1);
    EXPECT_LT (dim.getSaturation(), 0.3f);                   // line II unlit: the dim grey
}

TEST_F (DawFaceModulationChorus, LiftAndCorrelation)
{
    makeFace();
    EXPECT_EQ (face->rowTexts()[2].value, chorusTestDash);
    EXPECT_EQ (face->rowTexts()[3].value, chorusTestDash);

    // Input and output move together through seven levels, so their difference stays 0 on every
    // entry while the levels themselves change.
    for (int i = 0; i < 30; ++i)
        face->setLive (i / 30.0, -12.0, -20.0 + (i % 7), -20.0 + (i % 7), 0.62);

    EXPECT_EQ (face->rowTexts()[3].value, "0.0 dB");
    EXPECT_EQ (face->rowTexts()[2].value, "0.62");

    // An output 6 dB above the input on every entry.
    face->inputHistory.clearQuick();
    // Both histories are emptied so that the 30 entries with no lift do not pull the next average
    // down. They have to stay paired, so neither is cleared alone.
    face->outputHistory.clearQuick();

    // Output minus input is -14 - (-20) = 6 dB on every entry, whatever i % 5 adds to both. The
    // clock goes on from 2 s instead of jumping back.
    for (int i = 0; i < 30; ++i)
        face->setLive (2.0 + i / 30.0, -12.0, -20.0 + (i % 5), -14.0 + (i % 5), 0.5);

    EXPECT_EQ (face->rowTexts()[3].value, "+6.0 dB");
    EXPECT_NEAR (face->liftDb(), 6.0, 1.0e-4);
}

TEST_F (DawFaceModulationChorus, ModeKeysControlsAndZoom)
{
    makeFace();
    const auto l = face->layout();
    // A new face is in mode I, so this key is already selected and the click must not report a
    // change.
    facekit::click (*face, l.keys[0].getCentre().toFloat());
    EXPECT_TRUE (log.lines.empty());
    facekit::click (*face, l.keys[2].getCentre().toFloat());
    EXPECT_EQ (log.last(), "mode 2");
    EXPECT_EQ (face->mode, 2);
    facekit::click (*face, l.plot.getCentre().toFloat());
    // Still one entry, from the mode key: a single click on the plot does nothing.
    EXPECT_EQ (log.lines.size(), 1u);

    const auto controls = face->faceControls();
    ASSERT_EQ (controls.size(), 3u);
    EXPECT_EQ (controls[0].name, "Mode I");
    EXPECT_EQ (controls[1].name, "Mode II");
    // The name of the selected mode carries ", on", so the state can be read from the name alone.
    // Mode 2 was set by the click above.
    EXPECT_EQ (controls[2].name, "Mode I+II, on");
    EXPECT_EQ (controls[1].area, l.keys[1]);
    // Pressing the control takes the same path as clicking its key, callback included.
    controls[1].press();
    EXPECT_EQ (log.last(), "mode 1");

    // Two quick clicks on a mode key must not be taken as a zoom, or switching modes fast would
    // open the large view.
    for (int k = 0; k < 3; ++k)
        facekit::doubleClick (*face, l.keys[(size_t) k].getCentre().toFloat());

    EXPECT_EQ (log.count ("zoom"), 0);
    facekit::doubleClick (*face, l.plot.getCentre().toFloat());
    EXPECT_EQ (log.count ("zoom"), 1);

    // Without a callback a click still changes the mode.
    face->onMode = nullptr;
    // Calling an empty std::function throws, so the face has to test the callback first. The mode
    // must change even when nobody listens.
    facekit::click (*face, l.keys[0].getCentre().toFloat());
    EXPECT_EQ (face->mode, 0);
}

TEST_F (DawFaceModulationChorus, DeckTextsAndTooltips)
{
    makeFace (900, 320, true);
    deck();
    EXPECT_EQ (face->deckValueFor ("mix", "0.5"), "50%");
    // 0.004 is 0.4 percent and rounds to 0%; no decimals are shown.
    EXPECT_EQ (face->deckValueFor ("stereo", "0.004"), "0%");
    // The face replaces the caption it was given: the deck passes OUT and VOLUME is what gets
    // painted.
    EXPECT_EQ (face->deckCaptionFor ("output_db", "OUT"), "VOLUME");
    const auto texts = facekit::paintedTexts (*face);
    EXPECT_EQ (facekit::count (texts, "VOLUME"), 1);
    EXPECT_EQ (facekit::count (texts, "50%"), 2);

    const auto l = face->layout();
    EXPECT_EQ (face->tooltipAt (l.keys[0].getCentre()), "I\nOne line, slow (0.40 Hz) and wide - the gentle chorus.");
    EXPECT_TRUE (face->tooltipAt (l.cells[3].getCentre()).startsWith ("Lift\n"));
    EXPECT_TRUE (face->tooltipAt (l.lane.getCentre()).startsWith ("In and out\n"));
    EXPECT_TRUE (face->tooltipAt (l.plot.getCentre()).startsWith ("The lines\n"));

    face->hero = false;

    // A face that is not hero gives no tips at all, through either of the two calls, over keys,
    // cells, plot or lane.
    for (const auto p : { l.keys[0].getCentre(), l.cells[0].getCentre(), l.plot.getCentre(), l.lane.getCentre() })
    {
        EXPECT_TRUE (face->tooltipAt (p).isEmpty());
        EXPECT_TRUE (face->zoneTipAt (p).isEmpty());
    }
}

TEST_F (DawFaceModulationChorus, StereoHoldAndFaintRightChannel)
{
    makeFace();
    face->setParams (2, 1.0, true);
    // A live value starts a hold of 8 ticks, during which older values from the chain must not
    // pull the knob back.
    face->setLiveParam ("stereo", 0.3);
    face->setLiveParam ("mix", 0.9);   // not the face's
    EXPECT_EQ (face->stereoHoldTicks, 8);

    // Four updates still carry the old 1.0. They are fewer than the 8 ticks of the hold, so the
    // live 0.3 stands.
    for (int i = 0; i < 4; ++i)
        face->setParams (2, 1.0, true);

    EXPECT_DOUBLE_EQ (face->stereo, 0.3);
    // A value within a small tolerance of 0.3 shows that the chain has caught up. The hold ends at
    // once instead of running out, and the next value, 0.8, is taken directly.
    face->setParams (2, 0.30005, true);
    EXPECT_EQ (face->stereoHoldTicks, 0);
    face->setParams (2, 0.8, true);
    EXPECT_DOUBLE_EQ (face->stereo, 0.8);
    face->setParams (7, 0.8, true);
    // Mode 7 is outside 0 to 2. The mode was already 2, so this shows only that no invalid mode is
    // stored, not whether it was limited or ignored.
    EXPECT_EQ (face->mode, 2);

    // The right channel's ring at line I's dot: fainter when the stereo amount is nearly 0.
    const auto ringBrightness = [this] (double stereoAmount)
    {
        face->stereo = stereoAmount;
        face->mode = 0;
        face->clockSeconds = 0.0;   // line I's right channel at its low turning point
        const auto image = facekit::paint (*face).image;
        // At time 0 the right channel is at 1.3022 ms and the left at 5.2026 ms, so the left dot
        // is far away and cannot brighten the sample.
        const auto at = plotPoint (0.0, ChorusFaceGraph::lineDelayMs (0, 0.0, true));
        const auto r = juce::jlimit (2.5f, 6.0f, 0.012f * (float) face->getHeight());
        auto best = 0;

        // Reads the left edge of the ring, one radius from its centre: 0.012 × 320 = 3.84 px here.
        // Three rows are tried because rounding can put the edge a pixel off.
        for (int dy = -1; dy <= 1; ++dy)
            best = juce::jmax (best, (int) image.getPixelAt ((int) std::round (at.x - r), (int) std::round (at.y) + dy).getGreen());

        return best;
    };

    EXPECT_GT (ringBrightness (1.0), ringBrightness (0.005) + 30);
}

TEST_F (DawFaceModulationChorus, LiveInputHistoriesQuietFreezeAndDisabled)
{
    makeFace();

    for (int i = 0; i < 150; ++i)
        face->setLive (i / 30.0, -10.0, -20.0 - (float) (i % 3), -18.0, 0.7);

    EXPECT_EQ (face->outputHistory.size(), 120);
    EXPECT_EQ (face->inputHistory.size(), 120);
    EXPECT_FLOAT_EQ (face->inputHistory.getLast(), -20.0f - 149 % 3);
    // Of 150 entries the newest 120 are kept, i = 30 to 149. The first is -20 - 0 and the last -20
    // - 2 = -22.
    EXPECT_FLOAT_EQ (face->inputHistory.getFirst(), -20.0f - 30 % 3);

    const auto repaints = facekit::countRepaints (*face);

    for (int q = 1; q <= 20; ++q)
    {
        const auto before = *repaints;
        const auto clock = 5.0 + q / 30.0;
        face->setLive (clock, -95.0, -60.0 - q, -60.0, 0.9);
        // The first 14 quiet calls are still recorded. From the 15th on the clock, the histories
        // and the repaints all stop together, so the lines stand still on an idle face.
        const auto recorded = q < 15;
        EXPECT_EQ (face->clockSeconds == clock, recorded) << q;
        EXPECT_EQ (face->inputHistory.getLast() == (float) (-60 - q), recorded) << q;
        EXPECT_EQ (*repaints > before, recorded) << q;
    }

    // Sound returns: recording and repaints resume.
    auto before = *repaints;
    // A single loud call ends the freeze at once, with no ticks to wait.
    face->setLive (6.0, -30.0, -20.0, -20.0, 0.9);
    EXPECT_DOUBLE_EQ (face->clockSeconds, 6.0);
    EXPECT_GT (*repaints, before);

    face->setParams (0, 1.0, false);

    // Twenty calls go past the 15 at which a quiet face freezes, and this one must still repaint
    // every time. Off, the clock keeps running but nothing is recorded.
    for (int i = 0; i < 20; ++i)
    {
        before = *repaints;
        face->setLive (7.0 + i, -10.0, -20.0, -20.0, 0.3);
        EXPECT_TRUE (face->inputHistory.isEmpty());
        EXPECT_TRUE (face->outputHistory.isEmpty());
        EXPECT_GT (*repaints, before);
    }

    // The 0.3 passed in is not taken: off, the correlation rests at 1, and its readout shows the
    // dash rather than that number.
    EXPECT_FLOAT_EQ (face->correlation, 1.0f);
    face->setCachedComponentImage (nullptr);
    EXPECT_EQ (face->rowTexts()[2].value, chorusTestDash);
    EXPECT_EQ (face->rowTexts()[3].value, chorusTestDash);
}
