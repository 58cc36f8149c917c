// The auto filter's face: the response law against the device's Q, the travel band, the key
// rows and their reports, the node drag, the deck rows and texts, the trigger row, tips, and the
// live input (silence, the history ring, idle repaints, the disabled device).
#include "daw/devices/DeviceChain.h"
#include "daw/devices/faces/AutoFilterFaceGraph.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
    using namespace devicegraphs;

    // The UTF-8 bytes of U+2212, the true minus sign. The face writes negative amounts with it, so
    // an expected text typed with an ASCII hyphen would not match.
    const juce::String afTestMinus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

    /** The test's own section at s = jΩ for the device's Q. */
    std::complex<double> afTestSection (int type, double omega, double q)
    {
        // On the frequency axis s is purely imaginary, so the magnitude is that of num over one
        // shared denominator. At omega = 1 the s² + 1 part cancels and s / q is left: band-pass
        // gives exactly 1, notch 0 and low-pass a magnitude of q. Types 1, 2 and 3 are high-pass,
        // band-pass and notch; the rest fall to low-pass.
        const std::complex<double> s (0.0, omega);
        const std::complex<double> num = type == 1 ? s * s : (type == 2 ? s / q : (type == 3 ? s * s + 1.0 : std::complex<double> (1.0)));
        return num / (s * s + s / q + 1.0);
    }

    // Frequency relative to the cutoff after the tan warping of the bilinear transform, so hz ==
    // cutoff gives exactly 1 for a cutoff below half the sample rate.
    double afTestOmega (double hz, double cutoff, double fs)
    {
        const auto pi = juce::MathConstants<double>::pi;
        // The limit of 0.499 fs keeps tan off its pole at fs / 2. At 48 kHz it acts above 23952
        // Hz, out of reach of the frequencies tested here. Only hz is limited; the cutoff is used
        // as passed.
        return std::tan (pi * std::min (hz, 0.499 * fs) / fs) / std::tan (pi * cutoff / fs);
    }

    // Holds one face and a log of its callbacks. The face is null until a test calls makeFace, so
    // that call has to come before any use of it.
    class DawFaceModulationAutoFilter : public qtest::TempHomeTest
    {
    protected:
        void makeFace (int w = 1200, int h = 400, bool hero = true)
        {
            // A test may call makeFace twice; clearing here keeps the first face's reports out of
            // checks on the second.
            log.clear();
            face = std::make_unique<AutoFilterFaceGraph>();
            face->hero = hero;
            face->setSize (w, h);
            face->onParamEdit = [this] (const juce::String& key, double v, bool commit)
            {
                // The tests compare these lines as text: key, value with three decimals, then
                // commit or live, as in "filter_type 2.000 commit". Changing the format breaks
                // every expectation on log.last().
                log.add (key + " " + juce::String (v, 3) + (commit ? " commit" : " live"));
            };
            face->onSlotsChanged = [this] { log.add ("slots"); };
            face->onZoom = [this] { log.add ("zoom"); };
        }

        // Centre of one key in a row of equally wide keys. Index 2 of 4 in a row 200 px wide lies
        // 2.5 × 50 = 125 px from its left edge. The width stays a float, so a row that does not
        // divide evenly causes no drift towards the last key.
        juce::Point<float> keyCentre (juce::Rectangle<int> row, int index, int count) const
        {
            const auto w = (float) row.getWidth() / (float) count;
            return { row.getX() + (index + 0.5f) * w, (float) row.getCentreY() };
        }

        std::unique_ptr<AutoFilterFaceGraph> face;
        facekit::CallLog log;
    };
}

TEST_F (DawFaceModulationAutoFilter, ResponseFollowsTheDeviceLaw)
{
    const double fs = 48000.0;

    // Band-pass peaks at 0 dB at the cutoff, at both slopes and any resonance.
    for (const auto slope : { 12, 24 })
        for (const auto res : { 0.0, 0.3, 0.9 })
            EXPECT_NEAR (afMagDb (1000.0, 1000.0, 2, slope, res, 1.0, fs), 0.0, 1.0e-9) << slope << " " << res;

    // Every type and slope against the test's own product of sections.
    for (int type = 0; type < 4; ++type)
        for (const auto slope : { 12, 24 })
            for (const auto hz : { 80.0, 700.0, 1000.0, 3000.0, 15000.0 })
            {
                const auto omega = afTestOmega (hz, 1000.0, fs);
                // The last argument picks the section. At 24 dB the second section has its own Q,
                // so squaring the first one would not give the device's curve.
                auto h = afTestSection (type, omega, DeviceChain::autoFilterQ (type, slope, 0.4, 0));

                if (slope == 24)
                    h *= afTestSection (type, omega, DeviceChain::autoFilterQ (type, slope, 0.4, 1));

                // Dry and wet are added as complex numbers before the magnitude is taken, so the
                // filter's phase counts. At 1000 Hz the notch's h is 0 and only the dry 0.25
                // remains: about -12.04 dB. The 1e-6 floor, -120 dB, keeps log10 finite.
                const auto expected = 20.0 * std::log10 (std::max (std::abs (0.25 + 0.75 * h), 1.0e-6));
                EXPECT_NEAR (afMagDb (hz, 1000.0, type, slope, 0.4, 0.75, fs), expected, 1.0e-9) << type << " " << slope << " " << hz;
            }

    // A notch at 24 is deeper than at 12 beside the cutoff: two sections multiply.
    EXPECT_LT (afMagDb (900.0, 1000.0, 3, 24, 0.3, 1.0, fs), afMagDb (900.0, 1000.0, 3, 12, 0.3, 1.0, fs) - 1.0);

    // Cutoffs below 20 Hz are taken as 20.
    EXPECT_DOUBLE_EQ (afMagDb (500.0, 5.0, 1, 12, 0.2, 1.0, fs), afMagDb (500.0, 20.0, 1, 12, 0.2, 1.0, fs));
}

TEST_F (DawFaceModulationAutoFilter, TravelBand)
{
    makeFace();
    // The LFO widens the band both ways, the envelope only in the direction of its sign. In the
    // first row the low end is 1000 × 2^(-1 - 2) = 125 and the high end 1000 × 2^1 = 2000. The
    // last two rows hit the limits: 80000 is held at 20000 and 15 at 20.
    const struct { double cutoff, lfo, env, lo, hi; } cases[] = {
        { 1000.0, 1.0, -2.0, 125.0, 2000.0 },
        { 1000.0, 1.0, 2.0, 500.0, 8000.0 },
        { 10000.0, 2.0, 1.0, 2500.0, 20000.0 },
        { 30.0, 1.0, 0.0, 20.0, 60.0 },
    };

    for (const auto& c : cases)
    {
        face->cutoffHz = c.cutoff;
        face->lfoAmountOct = c.lfo;
        face->envAmountOct = c.env;
        const auto [lo, hi] = face->travelBand();
        EXPECT_NEAR (lo, c.lo, 1.0e-9) << c.cutoff;
        EXPECT_NEAR (hi, c.hi, 1.0e-9) << c.cutoff;
    }
}

TEST_F (DawFaceModulationAutoFilter, KeysReportAndTheSelectedTypeIsLit)
{
    // The word depends on the width of the whole key row: up to and including 175 px the notch is
    // a single letter, from 176 px it is written out.
    EXPECT_STREQ (AutoFilterFaceGraph::typeWord (3, 175), "N");
    EXPECT_STREQ (AutoFilterFaceGraph::typeWord (3, 176), "NOTCH");
    EXPECT_STREQ (AutoFilterFaceGraph::typeWord (0, 100), "LP");

    makeFace (1200, 400, false);
    auto l = face->layout();
    ASSERT_GT (l.typeKeys.getWidth(), 175);
    EXPECT_EQ (facekit::count (facekit::paintedTexts (*face), "NOTCH"), 1);

    // Type and shape keys report their index, but the slope key reports the slope itself, 24 and
    // not 1. A click goes out as a commit, with no live edit needed first.
    facekit::click (*face, keyCentre (l.typeKeys, 2, 4));
    EXPECT_EQ (log.last(), "filter_type 2.000 commit");
    facekit::click (*face, keyCentre (l.slopeKeys, 1, 2));
    EXPECT_EQ (log.last(), "slope_db_oct 24.000 commit");
    facekit::click (*face, keyCentre (l.shapeKeys, 4, 6));
    EXPECT_EQ (log.last(), "lfo_shape 4.000 commit");
    // The face stores the new values itself at the click; no setParams call has come back from a
    // chain here.
    EXPECT_EQ (face->filterType, 2);
    EXPECT_EQ (face->slopeDbOct, 24);
    EXPECT_EQ (face->lfoShape, 4);

    // The selected type key is filled with the accent, the others are not.
    const auto image = facekit::paint (*face).image;
    // Samples 3 px in from the key's top left corner, away from the word in its middle, so the
    // colour read is the fill and not the text.
    const auto corner = [&] (int k)
    {
        const auto w = l.typeKeys.getWidth() / 4;
        return image.getPixelAt (l.typeKeys.getX() + k * w + 3, l.typeKeys.getY() + 3);
    };

    // Key 2 was selected by the click above. The accent shows as green well above red; the
    // unselected key's fill is nearly neutral.
    EXPECT_GT ((int) corner (2).getGreen() - (int) corner (2).getRed(), 20);
    EXPECT_LT ((int) corner (0).getGreen() - (int) corner (0).getRed(), 15);

    // A narrow face shortens the notch key.
    makeFace (300, 160, false);
    // The layout has to be read again: l still holds the rectangles of the wide face that makeFace
    // has just replaced.
    l = face->layout();
    ASSERT_LE (l.typeKeys.getWidth(), 175);
    const auto texts = facekit::paintedTexts (*face);
    EXPECT_EQ (facekit::count (texts, "NOTCH"), 0);
    EXPECT_EQ (facekit::count (texts, "N"), 1);
}

TEST_F (DawFaceModulationAutoFilter, SyncKeysChangeTheLfoRow)
{
    makeFace (1200, 400, false);
    // Eleven parameters go in, but the two rate keys share one place, so ten slots come out
    // whichever way sync is set.
    facekit::fillDeck (*face, { "cutoff_hz", "resonance", "mix", "lfo_amount_oct", "lfo_rate_hz", "lfo_rate_note", "lfo_phase_deg",
                                "lfo_stereo_deg", "env_amount_oct", "env_attack_ms", "env_release_ms" }, {},
                       [] (const juce::String&) { return juce::String ("1"); });
    // Asks the face anew on each call, since the slot list changes with the sync state.
    const auto keysOf = [this]
    {
        juce::StringArray keys;

        for (const auto& s : face->faceSlots())
            keys.add (s.key);

        return keys;
    };

    EXPECT_TRUE (keysOf().contains ("lfo_rate_hz"));
    EXPECT_FALSE (keysOf().contains ("lfo_rate_note"));
    EXPECT_EQ (keysOf().size(), 10);

    const auto l = face->layout();
    facekit::click (*face, keyCentre (l.syncKeys, 1, 2));
    EXPECT_EQ (log.lines.size(), 2u);
    // The order matters: the parameter edit is reported before the slot change, so a listener that
    // rebuilds the deck on "slots" has already been told of the new sync value.
    EXPECT_EQ (log.lines[0], "lfo_sync 1.000 commit");
    EXPECT_EQ (log.lines[1], "slots");
    EXPECT_TRUE (face->lfoSync);
    EXPECT_TRUE (keysOf().contains ("lfo_rate_note"));
    EXPECT_FALSE (keysOf().contains ("lfo_rate_hz"));

    // Every LFO slot sits in the LFO row, in group order after the filter's three.
    const auto slots = face->faceSlots();
    EXPECT_EQ (slots[0].key, "cutoff_hz");
    EXPECT_EQ (slots[3].key, "lfo_amount_oct");

    // Slots 3 to 6 are amount, rate, phase and stereo; the three envelope slots follow at 7 to 9.
    for (int i = 3; i < 7; ++i)
        EXPECT_TRUE (l.lfoDeck.contains (slots[i].knobArea.getCentre())) << slots[i].key;

    // The same key again reports but does not lay out again; the chain's flip does.
    log.clear();
    // Sync is still on from the first click, so the slot list stays as it was. The setParams call
    // after it carries sync off and flips it; the second, identical call finds nothing changed.
    facekit::click (*face, keyCentre (l.syncKeys, 1, 2));
    EXPECT_EQ (log.count ("slots"), 0);
    face->setParams (0, 12, 1000, 0.3, 1, 0, false, 0.5, 8, 0, 0, 0, 1, false, true);
    EXPECT_EQ (log.count ("slots"), 1);
    face->setParams (0, 12, 1000, 0.3, 1, 0, false, 0.5, 8, 0, 0, 0, 1, false, true);
    EXPECT_EQ (log.count ("slots"), 1);
}

TEST_F (DawFaceModulationAutoFilter, NodeDrag)
{
    makeFace (1200, 400, false);   // not hero: clicks on keys and node still work
    const auto l = face->layout();
    const auto node = face->nodePoint (l);
    ASSERT_TRUE (face->nodeHit (l, node));
    // The node can be grabbed on a face that is not hero, but such a face gives no tooltip for it.
    EXPECT_TRUE (face->tooltipAt (node.toInt()).isEmpty());

    // A press and release without movement is not an edit: no live report and no commit.
    facekit::click (*face, node);
    EXPECT_TRUE (log.lines.empty());

    // A third of the plot width right multiplies the cutoff by ten; a tenth of the height up
    // raises the resonance by 0.14.
    const auto to = node + juce::Point<float> (l.filterPlot.getWidth() / 3.0f, -l.filterPlot.getHeight() / 10.0f);
    // Starting from 1000 Hz and 0.3, the drag ends at 10000 Hz and 0.44. Y grows downwards, hence
    // the negative offset for more resonance. Five reports per parameter fit one for each of the
    // four steps plus the commit on release.
    facekit::drag (*face, node, to, 4);
    EXPECT_NEAR (face->cutoffHz, 10000.0, 1.0);
    EXPECT_NEAR (face->resonance, 0.44, 1.0e-3);
    EXPECT_EQ (log.count ("cutoff_hz"), 5);
    EXPECT_EQ (log.count ("resonance"), 5);
    // On release both parameters are committed, the cutoff first and the resonance last.
    EXPECT_TRUE (log.lines[log.lines.size() - 2].startsWith ("cutoff_hz") && log.lines[log.lines.size() - 2].endsWith ("commit"));
    EXPECT_TRUE (log.last().startsWith ("resonance") && log.last().endsWith ("commit"));

    // A sideways drag commits only the cutoff; the chain's cutoff is ignored while dragging.
    log.clear();
    face->cutoffHz = 1000.0;
    // The cutoff was set back by hand, so the node has moved and its position must be taken again
    // before it can be grabbed.
    const auto at = face->nodePoint (l);
    // The mouse events are sent one by one because the setParams call has to arrive between the
    // drag and the release.
    face->mouseDown (facekit::event (*face, at, at));
    face->mouseDrag (facekit::event (*face, at + juce::Point<float> (-30.0f, 0.0f), at, 1, true));
    face->setParams (0, 12, 5000, 0.9, 1, 0, false, 0.5, 8, 0, 0, 0, 1, false, true);
    // The chain sent 5000 Hz and 0.9 in mid-drag and neither was taken: the cutoff stays below
    // 1000, where the drag put it, and the resonance keeps 0.44.
    EXPECT_LT (face->cutoffHz, 1000.0);
    EXPECT_NEAR (face->resonance, 0.44, 1.0e-3);
    face->mouseUp (facekit::event (*face, at + juce::Point<float> (-30.0f, 0.0f), at, 1, true));
    EXPECT_EQ (log.count ("resonance"), 0);
    // One live report from the drag and one commit from the release. The resonance, which did not
    // move, gets neither.
    EXPECT_EQ (log.count ("cutoff_hz"), 2);
    EXPECT_TRUE (log.last().endsWith ("commit"));

    // Double-clicks zoom only off the node and the key rows.
    facekit::doubleClick (*face, face->nodePoint (l));
    facekit::doubleClick (*face, l.typeKeys.getCentre().toFloat());
    EXPECT_EQ (log.count ("zoom"), 0);
    facekit::doubleClick (*face, l.envPlot.getCentre().toFloat());
    EXPECT_EQ (log.count ("zoom"), 1);
    // In JUCE a false hitTest lets the mouse through to what lies behind, so the corner of a face
    // that is not hero does not catch clicks.
    EXPECT_FALSE (face->hitTest (1, 1));
}

TEST_F (DawFaceModulationAutoFilter, DeckTextsTriggerRowAndTips)
{
    makeFace();
    face->resonance = 0.3;
    face->envAmountOct = -2.0;
    // The passed text is ignored: the face answers from its own resonance of 0.3, so "0.9" still
    // reads 30%.
    EXPECT_EQ (face->deckValueFor ("resonance", "0.9"), "30%");
    EXPECT_EQ (face->deckValueFor ("env_amount_oct", "x"), afTestMinus + "2.0 oct");
    face->envAmountOct = 0.0;
    EXPECT_EQ (face->deckValueFor ("env_amount_oct", "x"), "0.0 oct");
    // Trailing zeros are dropped, so 2.0 reads "2 Hz", and small rates keep up to two decimals.
    // 12.3 is shown as a whole number.
    const std::pair<double, juce::String> rates[] = { { 0.5, "0.5 Hz" }, { 12.3, "12 Hz" }, { 2.0, "2 Hz" }, { 1.25, "1.25 Hz" } };

    for (const auto& [rate, text] : rates)
    {
        face->lfoRateHz = rate;
        EXPECT_EQ (face->deckValueFor ("lfo_rate_hz", ""), text) << rate;
    }

    face->lfoStereoDeg = 89.6;
    EXPECT_EQ (face->deckValueFor ("lfo_stereo_deg", ""), "90" + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")));
    // Three figures are kept from 1 kHz up: two decimals at 1 kHz, one at 12 kHz. Below that the
    // value is rounded to whole hertz.
    EXPECT_EQ (AutoFilterFaceGraph::hzText (1000.0), "1.00 kHz");
    EXPECT_EQ (AutoFilterFaceGraph::hzText (12000.0), "12.0 kHz");
    EXPECT_EQ (AutoFilterFaceGraph::hzText (440.4), "440 Hz");

    EXPECT_EQ (facekit::count (facekit::paintedTexts (*face), "TRIGGER: OWN INPUT"), 1);
    face->hasKey = true;
    EXPECT_EQ (facekit::count (facekit::paintedTexts (*face), "TRIGGER: ANOTHER TRACK"), 1);
    // With the deck on, the trigger row becomes the seat of a combo box, so the face must stop
    // painting its own text there or the two would overlap.
    face->deckOn = true;
    EXPECT_EQ (facekit::count (facekit::paintedTexts (*face), "TRIGGER: ANOTHER TRACK"), 0);
    EXPECT_EQ (face->comboSeat(), face->layout().triggerRow);
    face->deckOn = false;

    const auto l = face->layout();
    // A tip is a heading, a line break and a body. Only the heading is checked, so the body can be
    // reworded freely. The trigger row answers through zoneTipAt instead.
    EXPECT_TRUE (face->tooltipAt (l.typeKeys.getCentre()).startsWith ("Type\n"));
    EXPECT_TRUE (face->tooltipAt (face->nodePoint (l).toInt()).startsWith ("Cutoff and resonance\n"));
    EXPECT_TRUE (face->tooltipAt (l.envPlot.getCentre()).startsWith ("The envelope\n"));
    EXPECT_TRUE (face->zoneTipAt (l.triggerRow.getCentre()).startsWith ("Trigger\n"));
}

TEST_F (DawFaceModulationAutoFilter, EnvelopeAreaOnlyForTheOwnInput)
{
    makeFace();

    // 120 calls fill the whole history, so the level's area spans the plot. On a scale from -60 to
    // 0 dB, -6 dB stands at 90 % of the height.
    for (int i = 0; i < 120; ++i)
        face->setLive (1000.0f, 1000.0f, 0.0f, 0.2f, -6.0f);   // loud level, low follower

    const auto l = face->layout();
    const auto levelPixels = [&]
    {
        // Between the follower line (20 %) and the level's top (90 %), far from both.
        const auto image = facekit::paint (*face).image;
        const auto plot = l.envPlot;
        // 60 % of the height up: inside the level's area but well above the follower's line, so
        // that line adds nothing to the sum.
        const auto y = plot.getBottom() - (int) (0.6f * plot.getHeight());
        int sum = 0;

        for (int x = plot.getX() + plot.getWidth() / 4; x < plot.getRight() - 20; x += 3)
            sum += image.getPixelAt (x, y).getGreen();

        // The divisor is close to the number of samples and the same for both paintings, which is
        // enough for a comparison. jmax keeps it from being 0 on a very narrow plot.
        return sum / juce::jmax (1, (plot.getWidth() * 3 / 4 - 20) / 3);
    };

    const auto own = levelPixels();
    // Only hasKey changes between the two paintings; the history stays the same. The drop in green
    // is therefore the area no longer being drawn.
    face->hasKey = true;
    const auto keyed = levelPixels();
    EXPECT_GT (own, keyed + 20);
}

TEST_F (DawFaceModulationAutoFilter, LiveInputSilenceRingAndDisabled)
{
    makeFace();
    face->setLive (900.0f, 1100.0f, 0.1f, 0.5f, -12.0f);
    EXPECT_FLOAT_EQ (face->liveCutoffL, 900.0f);
    EXPECT_EQ (face->ringCount, 1);

    // With the call above this makes 131 entries, more than the ring holds, so the oldest are
    // overwritten. The last one carries -75 dB to test the floor.
    for (int i = 0; i < 130; ++i)
        face->setLive (900.0f, 1100.0f, 0.1f, 0.5f, i == 129 ? -75.0f : -12.0f);

    EXPECT_EQ (face->ringCount, 120);
    // ringWrite is the next slot to be written, so the newest entry is one before it. Adding 119
    // modulo 120 steps back by one without going below 0 when ringWrite is 0.
    EXPECT_FLOAT_EQ (face->levelRing[(size_t) ((face->ringWrite + 119) % 120)], -60.0f);   // floored

    const auto repaints = facekit::countRepaints (*face);

    // Silence has two stages. For ticks 1 to 14 values and history still advance; from tick 15
    // they are frozen. Repaints go on through tick 54 and then stop, so an idle face costs no
    // painting.
    for (int tick = 1; tick <= 70; ++tick)
    {
        const auto before = *repaints;
        const auto write = face->ringWrite;
        // The left cutoff differs on every tick, so comparing it shows whether this very call was
        // taken. Whole numbers of this size are exact in a float.
        face->setLive (500.0f + tick, 500.0f, 0.2f, 0.1f, -100.0f);
        const auto advancing = tick < 15;
        EXPECT_EQ (face->ringWrite != write, advancing) << tick;
        EXPECT_EQ (face->liveCutoffL == 500.0f + tick, advancing) << tick;
        EXPECT_EQ (*repaints > before, tick < 15 + 40) << tick;
    }

    // Disabled: both cutoffs at the set cutoff, the follower at 0, the history frozen.
    face->setParams (0, 12, 2500.0, 0.3, 1, 0, false, 0.5, 8, 0, 0, 0, 1, false, false);
    const auto write = face->ringWrite;
    // The level is loud at -6 dB, so it is the disabled state and not silence that holds the
    // values here.
    face->setLive (700.0f, 800.0f, 0.3f, 0.9f, -6.0f);
    EXPECT_FLOAT_EQ (face->liveCutoffL, 2500.0f);
    EXPECT_FLOAT_EQ (face->liveCutoffR, 2500.0f);
    EXPECT_FLOAT_EQ (face->envValue, 0.0f);
    EXPECT_EQ (face->ringWrite, write);
    // Takes the repaint counter off the face before makeFace replaces that face.
    face->setCachedComponentImage (nullptr);

    // A fresh face takes its first values even while silent.
    makeFace();
    // A new face counts as silent from the start: the first call sets the cutoffs but records no
    // history, and the second is already ignored, without the 14 ticks of grace a sounding face
    // gets.
    face->setLive (300.0f, 300.0f, 0.4f, 0.0f, -120.0f);
    EXPECT_FLOAT_EQ (face->liveCutoffL, 300.0f);
    EXPECT_EQ (face->ringCount, 0);
    face->setLive (301.0f, 300.0f, 0.4f, 0.0f, -120.0f);
    EXPECT_FLOAT_EQ (face->liveCutoffL, 300.0f);

    // Live deck values are the face's own.
    face->setLiveParam ("cutoff_hz", 4321.0);
    face->setLiveParam ("env_attack_ms", 99.0);
    EXPECT_DOUBLE_EQ (face->cutoffHz, 4321.0);
}
