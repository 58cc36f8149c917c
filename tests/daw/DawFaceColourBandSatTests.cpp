// The three-band saturation face: the knee and crossover drags with their limits, resets and
// tags, the character words, its missing spectrum, its disabled strength, the deck's split by
// band, the band analysis against an independent evaluation, tooltips, the live holds with
// their quiet repaints, and the knee lines' colours.
#include "daw/devices/DeviceChainFilters.h"
#include "daw/devices/faces/FacePainters.h"
#include "daw/devices/faces/SatCurve.h"
#include "daw/devices/faces/SatFaceGraph.h"

#include "tests/daw/DawFaceColourSatReference.h"
#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
    using namespace devicegraphs;

    // Indexed by band: 0 is LOW, 1 is MID, 2 is HIGH. The pixel tests compare painted pixels with
    // these values, so a change of the face's band colours has to be made here as well.
    const juce::Colour bandSatColours[] = { juce::Colour (0xffc678dd), juce::Colour (0xff5b9be8),
                                            juce::Colour (0xff7be08f) };

    /** Records the rectangles a component asks to have repainted (and paints nothing). */
    struct BandSatRepaints : juce::CachedComponentImage
    {
        // Shared, because the component owns the recorder once it is set as its cached image. A
        // test copies this pointer first and can then read the list whatever happens to the
        // recorder.
        std::shared_ptr<std::vector<juce::Rectangle<int>>> rects = std::make_shared<std::vector<juce::Rectangle<int>>>();

        void paint (juce::Graphics&) override {}
        // A whole-component repaint is stored as a huge rectangle, which cannot equal the field
        // and meter card areas the live test expects. Returning false tells JUCE that the request
        // is fully handled here, so nothing is passed on to a window.
        bool invalidateAll() override { rects->push_back ({ 0, 0, 1 << 20, 1 << 20 }); return false; }
        bool invalidate (const juce::Rectangle<int>& r) override { rects->push_back (r); return false; }
        void releaseResources() override {}
    };

    class DawFaceColourBandSat : public qtest::TempHomeTest
    {
    protected:
        // Builds a fresh face at its default settings, with each callback writing one line to the
        // log. Calling it again in a test replaces the face, so layouts and positions taken from
        // the old one must be fetched again.
        void makeFace (int w = 900, int h = 320)
        {
            // Cleared with each new face, so tests that rebuild in a loop can expect exact call
            // counts.
            log.clear();
            face = std::make_unique<SatFaceGraph>();
            face->setSize (w, h);
            // A line reads like "drive 1 6.00 step" while the mouse moves and ends in "final" when
            // the value is committed. The two decimals are part of the strings the tests compare.
            face->onBandDrive = [this] (int b, double v, bool final)
            { log.add ("drive " + juce::String (b) + " " + juce::String (v, 2) + (final ? " final" : " step")); };
            face->onCrossover = [this] (int which, double v, bool final)
            { log.add ("crossover " + juce::String (which) + " " + juce::String (v, 2) + (final ? " final" : " step")); };
            face->onBandCurve = [this] (int b, int c) { log.add ("curve " + juce::String (b) + " " + juce::String (c)); };
            face->onZoom = [this] { log.add ("zoom"); };
        }

        // A point on the band's knee line, 30 % along its span. The height comes from kneeY, which
        // moves with the drive and the character, so the point must be asked for again after
        // either changes.
        juce::Point<float> onKnee (int band) const
        {
            const auto l = face->layout();
            const auto r = face->bandSpan (l, band);
            return { r.getStart() + 0.3f * r.getLength(), face->kneeY (l, band) };
        }

        // A point on the crossover's line, 60 % down the plot. It follows the current frequency,
        // so it too is stale after a drag or a reset.
        juce::Point<float> onCrossover (int which) const
        {
            const auto l = face->layout();
            return { face->crossoverX (l, which), (float) l.plot.getY() + 0.6f * (float) l.plot.getHeight() };
        }

        // The input offset in dB of the band's character, read from the shared curve table. The
        // knee sits at drive plus this offset, so the tests stay right if the table's numbers
        // change.
        float offsetOf (int band) const
        {
            return (float) satchar::kCurve[face->bands[(size_t) band].character].offsetDb;
        }

        std::unique_ptr<SatFaceGraph> face;
        facekit::CallLog log;
    };
}

// One face is carried through all the drags, each starting where the last one left the knee: MID
// goes from 0 to 6, to 24 and back to 0 dB.
TEST_F (DawFaceColourBandSat, KneeDragsStopAt24AndDoubleClickReturnsToNone)
{
    makeFace();
    // Chosen before any position is read, so the expected knee heights include this character's
    // offset and not just the drive.
    face->bands[1].character = 3;
    const auto l = face->layout();
    const auto plot = l.plot.toFloat();
    // The drags below are fractions of this height. A collapsed plot would turn them into moves of
    // a pixel or less, so the test stops here instead.
    ASSERT_GT (plot.getHeight(), 100.0f);

    // A tenth of the plot's height down is 6 dB more drive; the knee follows the mouse.
    auto from = onKnee (1);
    facekit::drag (*face, from, from + juce::Point<float> (0.0f, 0.1f * plot.getHeight()), 4);
    EXPECT_NEAR (face->bands[1].drive, 6.0f, 1e-3f);
    // Four moves and the release make five calls: each move reports a step and the release reports
    // the final value.
    EXPECT_EQ (log.count ("drive 1 "), 5);
    EXPECT_EQ (log.last(), "drive 1 6.00 final");
    EXPECT_NEAR (face->kneeY (l, 1), from.y + 0.1f * plot.getHeight(), 1e-3f);

    // Far down stops at 24 dB: the knee sits 24 dB plus HEAVY's input offset below the top.
    from = onKnee (1);
    // The mouse ends 300 pixels below the plot, a request far beyond the range, so the limit and
    // not the distance sets the result.
    facekit::drag (*face, from, { from.x, plot.getBottom() + 300.0f }, 3);
    EXPECT_FLOAT_EQ (face->bands[1].drive, 24.0f);
    // The plot spans 60 dB from top to bottom, so 24 dB alone is 40 % of the way down and the
    // offset adds its own share.
    EXPECT_NEAR (face->kneeY (l, 1), plot.getY() + plot.getHeight() * (24.0f + offsetOf (1)) / 60.0f, 1e-3f);

    // Up past the top stops at 0.
    from = onKnee (1);
    facekit::drag (*face, from, { from.x, plot.getY() - 300.0f }, 3);
    EXPECT_FLOAT_EQ (face->bands[1].drive, 0.0f);

    // Any drive other than 0 would do; it makes the reset visible. It is set before onKnee is
    // called, so the double-click lands on the moved line.
    face->bands[0].drive = 11.0f;
    facekit::doubleClick (*face, onKnee (0));
    EXPECT_EQ (face->bands[0].drive, 0.0f);
    EXPECT_EQ (log.last(), "drive 0 0.00 final");
    EXPECT_NEAR (face->kneeY (l, 0), plot.getY() + plot.getHeight() * offsetOf (0) / 60.0f, 1e-3f);

    // While a knee is dragged its tag reads the band and its drive.
    face->bands[2].drive = 4.0f;
    from = onKnee (2);
    // Pressed and moved by hand rather than with the drag helper, because the tag has to be
    // painted before the button is released.
    face->mouseDown (facekit::event (*face, from, from));
    // A twentieth of 60 dB is 3 dB, which on top of the starting 4 gives the 7.0 in the tag.
    face->mouseDrag (facekit::event (*face, from + juce::Point<float> (0.0f, 0.05f * plot.getHeight()), from, 1, true));
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "HIGH DRIVE 7.0 dB"), nullptr);
    face->mouseUp (facekit::event (*face, from, from, 1, true, {}));
    // -1 means that no knee is held; the tag has to vanish with it.
    EXPECT_EQ (face->kneeDragBand, -1);
    EXPECT_EQ (facekit::find (facekit::paintedTexts (*face), "HIGH DRIVE 7.0 dB"), nullptr);
}

TEST_F (DawFaceColourBandSat, CrossoversKeepTheirLimitsResetAndTag)
{
    struct Case
    {
        int which;
        // The crossovers before the drag, and the frequency the mouse is taken to.
        float lo, hi, toHz;   // toHz below 20: the mouse leaves the plot on the left
        double expected;
    };

    // The low crossover stays within 30 to 4000 Hz and at or below about three quarters of the
    // high one: 2000 gives 1500, while 8000 would give 6000 and so stops at 4000. The high one
    // keeps the same distance from below, 600 × 1.333 = 799.8, and ends at 16000.
    const Case cases[] = {
        { 0, 150.0f, 2000.0f, 10.0f, 30.0 },       { 0, 150.0f, 2000.0f, 5000.0f, 1500.0 },
        { 0, 150.0f, 8000.0f, 9000.0f, 4000.0 },   { 1, 150.0f, 2000.0f, 30.0f, 200.0 },
        { 1, 600.0f, 2000.0f, 300.0f, 799.8 },     { 1, 150.0f, 2000.0f, 20000.0f, 16000.0 },
    };

    for (const auto& c : cases)
    {
        // A new face per case, so neither crossover nor the log carries over from the case before.
        makeFace();
        face->loCrossoverHz = c.lo;
        face->hiCrossoverHz = c.hi;
        const auto plot = face->layout().plot.toFloat();
        const auto from = onCrossover (c.which);
        // Targets in Hz go through the plot's own frequency axis. Those below 20 become a point 30
        // pixels left of the plot, which tests that leaving it still ends at the lower limit.
        facekit::drag (*face, from, { c.toHz < 20.0f ? plot.getX() - 30.0f : freqAxisX (plot, c.toHz), from.y }, 4);
        // Half a hertz of tolerance absorbs the rounding of the ratio: 150 × 1.333 is 199.95,
        // against the 200 in the table.
        EXPECT_NEAR (c.which == 0 ? face->loCrossoverHz : face->hiCrossoverHz, c.expected, 0.5) << c.which << " " << c.toHz;
        EXPECT_EQ (log.count ("crossover " + juce::String (c.which)), 5);
        EXPECT_TRUE (log.last().endsWith (" final"));
        EXPECT_EQ (face->crossoverDrag, -1);
    }

    makeFace();
    // Both start away from their defaults of 150 and 2000 Hz, so a double-click that did nothing
    // would be noticed.
    face->loCrossoverHz = 300.0f;
    face->hiCrossoverHz = 6000.0f;
    facekit::doubleClick (*face, onCrossover (0));
    facekit::doubleClick (*face, onCrossover (1));
    // The whole log is compared, so each double-click must report its reset once, as final, and
    // add neither drag steps nor a zoom.
    EXPECT_EQ (log.lines, (std::vector<juce::String> { "crossover 0 150.00 final", "crossover 1 2000.00 final" }));

    // The drag tags read the pair of bands and the frequency.
    for (int which = 0; which < 2; ++which)
    {
        const auto from = onCrossover (which);
        face->mouseDown (facekit::event (*face, from, from));
        face->mouseDrag (facekit::event (*face, from + juce::Point<float> (25.0f, 0.0f), from, 1, true));
        // Read after the move, because the frequency reached by 25 pixels depends on the width of
        // the plot. The expected tag is built from it with the face's own formatter.
        const auto hz = which == 0 ? face->loCrossoverHz : face->hiCrossoverHz;
        const auto tag = juce::String (which == 0 ? "LOW / MID " : "MID / HIGH ") + SatFaceGraph::hzText (hz);
        EXPECT_NE (facekit::find (facekit::paintedTexts (*face), tag), nullptr) << tag;
        // Released before the next round, so the second crossover starts with no drag under way.
        face->mouseUp (facekit::event (*face, from, from, 1, true, {}));
    }

    // Away from every zone a double-click asks for the zoom only.
    const auto l = face->layout();
    const auto span = face->bandSpan (l, 1);
    const juce::Point<float> empty (span.getStart() + 0.5f * span.getLength(), (float) l.plot.getBottom() - 3.0f);
    // These two checks prove that the point is clear of each knee and crossover. Without them a
    // hit on a zone could pass for a fault in the zoom.
    ASSERT_EQ (face->kneeHit (l, empty), -1);
    ASSERT_EQ (face->crossoverAt (l, empty), -1);
    log.clear();
    facekit::doubleClick (*face, empty);
    EXPECT_EQ (log.lines, std::vector<juce::String> { "zoom" });
}

// Characters are numbered 0 to 3 and a click on a band's word moves to the next one, going back to
// 0 after 3.
TEST_F (DawFaceColourBandSat, CurveWordsStepOnAStillClickOnly)
{
    makeFace();
    const auto l = face->layout();

    for (int b = 0; b < 3; ++b)
    {
        const auto word = face->curveWord (l, b);
        EXPECT_EQ (face->wordAt (l, word.getCentre()), b);
        // The word starts exactly where the band's name ends. getRight is the first column past
        // the name, so the two areas touch without sharing a pixel.
        EXPECT_EQ (word.getX(), face->nameWord (l, b).getRight());

        // From the second band on, at least 4 pixels separate a name from the word of the band
        // before it, so neighbouring zones cannot overlap.
        if (b > 0)
            EXPECT_GE (face->nameWord (l, b).getX(), face->curveWord (l, b - 1).getRight() + 4);

        const auto at = word.getCentre().toFloat();
        face->mouseDown (facekit::event (*face, at, at));
        // A release one pixel away from the press is already a movement: it must neither step the
        // character nor call back.
        face->mouseUp (facekit::event (*face, at + juce::Point<float> (1.0f, 0.0f), at, 1, true, {}));
        EXPECT_EQ (face->bands[(size_t) b].character, 0);
        EXPECT_TRUE (log.lines.empty());

        // Four clicks visit 1, 2, 3 and 0, so the last one covers the wrap.
        for (int step = 1; step <= 4; ++step)
        {
            facekit::click (*face, at);
            EXPECT_EQ (face->bands[(size_t) b].character, step % 4);
            EXPECT_EQ (log.last(), "curve " + juce::String (b) + " " + juce::String (step % 4));
        }

        // The next band starts by checking for an empty log, so this band's clicks have to go.
        log.clear();
    }

    face->bands[0].character = 2;
    face->bands[2].character = 3;
    const auto texts = facekit::paintedTexts (*face);
    // The text must lie within the word's click area; the extra pixel on each side allows for
    // rounding. MID was left at 0 by the loop, which is why SOFT is expected next.
    EXPECT_TRUE (face->curveWord (l, 0).expanded (1).contains (facekit::find (texts, "TUBE")->area));
    EXPECT_NE (facekit::find (texts, "SOFT"), nullptr);
    EXPECT_NE (facekit::find (texts, "HEAVY"), nullptr);
    EXPECT_NE (facekit::find (texts, "LOW"), nullptr);
    EXPECT_NE (facekit::find (texts, "150 Hz"), nullptr);
    EXPECT_NE (facekit::find (texts, "2.0 kHz"), nullptr);
    EXPECT_NE (facekit::find (texts, "IN"), nullptr);
    // With no level received yet, the IN and OUT readings each show an en dash.
    EXPECT_EQ (facekit::count (texts, juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"))), 2);
}

// Recomputes the band's gain, harmonics and THD from a separate reference curve: one sine period
// is shaped, split into harmonics by direct Fourier sums, mixed with the dry signal and compared
// with what refreshBand stored.
TEST_F (DawFaceColourBandSat, BandAnalysisMatchesAnIndependentEvaluation)
{
    struct Case
    {
        int character;
        float drive, level, output, bandMix, globalMix;
    };

    // Between them the cases use the four characters, partial band and global mixes, positive and
    // negative output gain, and a level below the -90 dB floor.
    const Case cases[] = { { 0, 6.0f, -6.0f, 0.0f, 1.0f, 1.0f },   { 2, 12.0f, -3.0f, -4.0f, 0.7f, 1.0f },
                           { 3, 18.0f, 0.0f, 2.0f, 1.0f, 0.5f },   { 1, 3.0f, -40.0f, 0.0f, 0.4f, 0.8f },
                           { 2, 0.0f, -95.0f, 0.0f, 1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        makeFace();
        auto& band = face->bands[1];
        // Filled by position: drive, mix, output, character. Reordering the band's fields would
        // quietly swap values here.
        band = { c.drive, c.bandMix, c.output, c.character };
        face->mix = c.globalMix;
        face->held[1] = c.level;
        face->refreshBand (1);

        // The held level becomes a sine amplitude after clamping to -90..0 dB: -6 gives about
        // 0.501, and -95 is treated as -90, about 0.0000316.
        const double A = std::pow (10.0, juce::jlimit (-90.0, 0.0, (double) c.level) / 20.0);
        double re[8] {}, im[8] {};

        // 256 samples cover exactly one period, so the sums separate the harmonics without any
        // window. Index k is the harmonic number; entry 0 stays unused.
        for (int i = 0; i < 256; ++i)
        {
            const double t = juce::MathConstants<double>::twoPi * i / 256.0;
            const double y = facecolourtest::satReferenceCurve (c.character, c.drive, (float) (A * std::sin (t)));

            for (int k = 1; k < 8; ++k)
            {
                re[k] += y * std::cos (k * t);
                im[k] += y * std::sin (k * t);
            }
        }

        // The factor 2/256 turns a sum into an amplitude. The tiny floor keeps the divisions by
        // the fundamental finite.
        const double fund = std::max (2.0 * std::hypot (re[1], im[1]) / 256.0, 1e-12);
        // P is the gain of the wet path at the fundamental: the output gain times what the curve
        // does to the sine's amplitude.
        const double P = std::pow (10.0, c.output / 20.0) * fund / A;
        // U is the gain after both mixes. With P = 2, a full band mix and a global mix of 0.5 it
        // is 0.5 × 2 + 0.5 = 1.5.
        const double U = c.globalMix * (c.bandMix * P + 1.0 - c.bandMix) + 1.0 - c.globalMix;
        // W is the wet part of the mixed fundamental, 2 × 0.5 / 1.5 = 0.667 in the same example.
        // Harmonics exist in the wet path only, so they are scaled by it.
        const double W = P * c.bandMix * c.globalMix / std::max (U, 1e-9);
        double sum = 0.0;

        EXPECT_NEAR (face->bandGain[1], 20.0 * std::log10 (std::max (U, 1e-6)), 1e-3) << c.character << " " << c.level;

        for (int k = 2; k < 8; ++k)
        {
            const double h = W * (2.0 * std::hypot (re[k], im[k]) / 256.0) / fund;
            // The floor of 1e-7 is -140 dB and keeps the logarithm defined when a harmonic is
            // absent.
            const double db = 20.0 * std::log10 (std::max (h, 1e-7));
            sum += h * h;

            // Below -90 dB the values are mostly rounding noise, so the face only has to agree
            // that the harmonic is very low.
            if (db > -90.0)
                EXPECT_NEAR (face->harmonics[1][(size_t) k - 2], db, 0.01) << c.character << " H" << k;
            else
                EXPECT_LT (face->harmonics[1][(size_t) k - 2], -85.0f);
        }

        // THD is the root of the summed squares of harmonics 2 to 7. The tolerance has a fixed and
        // a relative part, to suit both tiny and large values.
        EXPECT_NEAR (face->thd[1], std::sqrt (sum), 1e-4 + 1e-3 * std::sqrt (sum)) << c.character;
    }

    // The THD row's text: one decimal below 10 %, whole above.
    EXPECT_EQ (SatFaceGraph::thdText (0.034f), "3.4 %");
    EXPECT_EQ (SatFaceGraph::thdText (0.124f), "12 %");
    EXPECT_EQ (SatFaceGraph::thdText (0.0f), "0.0 %");

    // Only a key change recomputes: a quarter dB of drive, a whole dB of level, the mixes.
    makeFace();
    face->bands[0].drive = 6.0f;
    face->held[0] = -10.0f;
    face->refreshBand (0);
    // The counter shows whether refreshBand did the work or returned early. The next changes, 0.2
    // dB of drive and 0.4 dB of level, must leave it alone.
    const auto runs = face->bandAnalyses;
    face->bands[0].drive = 6.2f;
    face->held[0] = -9.6f;
    face->refreshBand (0);
    EXPECT_EQ (face->bandAnalyses, runs);
    // Now 0.3 dB from the 6.0 that was last analysed, which is past the quarter dB.
    face->bands[0].drive = 6.3f;
    face->refreshBand (0);
    EXPECT_EQ (face->bandAnalyses, runs + 1);
    face->mix = 0.5f;
    face->refreshBand (0);
    EXPECT_EQ (face->bandAnalyses, runs + 2);
}

// The same face is painted with zero, one and two spectrum entries, then the first image is
// measured to find the height of a harmonic marker.
TEST_F (DawFaceColourBandSat, NoSpectrumDrawsNoPathsAndMarkersSitAtMinus24)
{
    makeFace();
    // Strong drive and output gain lift the second harmonic, so its marker is tall enough to
    // measure.
    face->bands[0] = { 20.0f, 1.0f, 12.0f, 2 };
    face->held[0] = -3.0f;
    face->loCrossoverHz = 1000.0f;   // LOW's H2 lands well clear of the crossover's tag
    face->hiCrossoverHz = 4000.0f;
    const auto none = facekit::paint (*face).image;
    face->spectrum.add (-20.0f);
    // One entry gives no line to draw, so the image must match the empty one pixel for pixel; the
    // second entry makes a path.
    const auto single = facekit::paint (*face).image;
    face->spectrum.add (-20.0f);
    const auto two = facekit::paint (*face).image;

    const auto differ = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;

        return false;
    };

    EXPECT_FALSE (differ (none, single));
    EXPECT_TRUE (differ (none, two));

    // LOW's H2 marker (at twice the band's centre) rises from the bottom to
    // -24 dB + the band gain + H2's level.
    const auto l = face->layout();
    const auto plot = l.plot.toFloat();
    // The band's centre is the geometric mean of 40 Hz and the crossover: the root of 40 × 1000 is
    // 200 Hz, so the marker stands at 400 Hz.
    const auto centre = std::sqrt (40.0 * 1000.0);
    const auto level = -24.0f + face->bandGain[0] + face->harmonics[0][0];
    // A marker below -50 dB would fill less than a sixth of the plot and make the measurement
    // weak.
    ASSERT_GT (level, -50.0f);
    const auto x = (int) std::floor (freqAxisX (plot, 2.0 * centre));
    int top = l.plot.getBottom() - 2;

    // Climbs the marker's column from just above the bottom while the pixel above is still close
    // to LOW's colour, and stops at the plot's top at the latest.
    while (top > l.plot.getY() && facekit::colourDistance (none.getPixelAt (x, top - 1), bandSatColours[0]) < 70)
        --top;

    // The plot runs from -60 dB at the bottom to 0 at the top, so -24 dB lies 60 % of the way up.
    const auto yOf = [&plot] (float db) { return plot.getBottom() - plot.getHeight() * (db + 60.0f) / 60.0f; };
    EXPECT_NEAR ((float) top, yOf (level), 1.5f);
}

TEST_F (DawFaceColourBandSat, DisabledDrawsFaintAndItsMetersFall)
{
    makeFace();
    const float loud[] = { -6.0f, -8.0f, -10.0f };

    for (int i = 0; i < 3; ++i)
        face->setLive (loud, -4.0f, -5.0f);

    const auto l = face->layout();
    const auto word = face->nameWord (l, 0);
    const auto bright = facekit::pixelsNear (facekit::paint (*face).image, word, bandSatColours[0], 40);
    // Shows that the name is drawn in the band's colour while enabled; otherwise the zero count
    // after disabling would prove nothing.
    EXPECT_GT (bright, 3);
    EXPECT_NE (facekit::find (facekit::paintedTexts (*face), "-4.0"), nullptr);

    face->enabled = false;
    EXPECT_EQ (facekit::pixelsNear (facekit::paint (*face).image, word, bandSatColours[0], 40), 0);

    // The holds drop 1.8 dB per update. From -4 to -120 is 116 dB, or 65 updates, so 80 are enough
    // for all five even though loud levels keep coming in.
    for (int i = 0; i < 80; ++i)
        face->setLive (loud, -4.0f, -5.0f);

    EXPECT_EQ (face->held, (std::array<float, 5> { -120.0f, -120.0f, -120.0f, -120.0f, -120.0f }));
    EXPECT_EQ (facekit::count (facekit::paintedTexts (*face), juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"))), 2);
}

TEST_F (DawFaceColourBandSat, DeckSplitsByBandAndCardsTakeTheHeightWithout)
{
    makeFace (900, 320);
    auto l = face->layout();
    // The face keeps a margin of 10 pixels at the top and bottom, leaving 300.
    const auto innerH = 320 - 2 * 10;
    EXPECT_TRUE (face->faceSlots().isEmpty());
    EXPECT_EQ (l.field.getHeight(), innerH);
    EXPECT_EQ (l.meterCard.getHeight(), innerH);

    facekit::fillDeck (*face, { "low_drive_db", "low_mix", "mid_output_db", "high_drive_db", "mix", "curve" },
                       { "DRV", "MIX", "OUT", "DRV", "MIX", "CURVE" }, [] (const juce::String&) { return juce::String ("1.0"); });
    l = face->layout();
    const auto slots = face->faceSlots();
    ASSERT_EQ (slots.size(), 6);
    EXPECT_LT (l.field.getHeight(), innerH);

    // Keys starting with low_, mid_ or high_ belong under their band; those without a band share
    // the remaining deck.
    const std::pair<const char*, juce::Rectangle<int>> homes[] = { { "low_drive_db", l.lowDeck }, { "low_mix", l.lowDeck },
                                                                    { "mid_output_db", l.midDeck }, { "high_drive_db", l.highDeck },
                                                                    { "mix", l.otherDeck }, { "curve", l.otherDeck } };

    for (const auto& [key, cell] : homes)
    {
        // The key is copied into the capture by name because C++17 does not allow a lambda to
        // capture a structured binding directly.
        const auto it = std::find_if (slots.begin(), slots.end(), [key = key] (const FaceSlot& s) { return s.key == key; });
        ASSERT_NE (it, slots.end()) << key;
        EXPECT_TRUE (cell.contains (it->knobArea)) << key;
    }

    EXPECT_EQ (slots[0].caption, "DRV");
    // The meter card ends at the same right edge as the deck for the unbanded controls, and that
    // deck lies to the right of HIGH's.
    EXPECT_EQ (l.meterCard.getRight(), l.otherDeck.getRight());
    EXPECT_LE (l.highDeck.getRight(), l.otherDeck.getX());
}

TEST_F (DawFaceColourBandSat, TooltipsAndHitTest)
{
    makeFace();
    const auto l = face->layout();
    EXPECT_EQ (face->tooltipAt (onKnee (1).toInt()),
               "MID knee\nThe level this band's curve starts to bend at. Drag down for more drive; double-click for none.");
    EXPECT_TRUE (face->tooltipAt (face->curveWord (l, 2).getCentre()).startsWith ("HIGH character\nSOFT rounds the peaks"));
    EXPECT_EQ (face->tooltipAt (onCrossover (1).toInt()),
               "High crossover\nWhere the bands split. Drag; double-click for 2 kHz.");
    EXPECT_TRUE (face->tooltipAt (face->thdZone (l, 0).getCentre()).startsWith ("LOW THD\n"));
    EXPECT_EQ (face->tooltipAt (l.inBar.getCentre()), "IN\nThe device's input peak.");
    EXPECT_TRUE (face->tooltipAt (l.outValue.getCentre()).startsWith ("OUT\n"));
    // The plot's bottom left corner is clear of knees, words and crossovers, so the plot's general
    // text answers.
    EXPECT_TRUE (face->tooltipAt ({ l.plot.getX() + 4, l.plot.getBottom() - 3 }).startsWith ("The spectrum in"));
    EXPECT_EQ (face->tooltipAt ({ 2, 2 }), juce::String());
    // A point in the outer margin has no tooltip and does not take the mouse either.
    EXPECT_FALSE (face->hitTest (2, 2));
    EXPECT_TRUE (face->hitTest (l.plot.getCentreX(), l.plot.getCentreY()));
}

TEST_F (DawFaceColourBandSat, LiveHoldsAndQuietRepaints)
{
    makeFace();

    // Enabled: each hold jumps up at once, falls 1.8 per update, and restarts below -110.
    struct Step
    {
        float level, expected;
    };

    // Each step builds on the last: -30 after -20 falls to -21.8, -10 is taken at once, and
    // silence then gives -11.8. Entry 3 is the input hold and follows the same rule.
    const Step steps[] = { { -20.0f, -20.0f }, { -30.0f, -21.8f }, { -10.0f, -10.0f }, { -120.0f, -11.8f } };

    for (const auto& s : steps)
    {
        const float levels[] = { s.level, -120.0f, -120.0f };
        face->setLive (levels, s.level, -120.0f);
        EXPECT_FLOAT_EQ (face->held[0], s.expected) << s.level;
        EXPECT_FLOAT_EQ (face->held[3], s.expected) << s.level;
    }

    face->held[2] = -115.0f;
    const float restart[] = { -120.0f, -120.0f, -70.0f };
    face->setLive (restart, -120.0f, -120.0f);
    EXPECT_FLOAT_EQ (face->held[2], -70.0f);

    // Disabled: the band holds fall 1.8 per update to -120, whatever comes in.
    face->enabled = false;
    // One fall from here would reach -120.8, so this checks that the hold stops at -120.
    face->held[1] = -119.0f;
    const float loud[] = { -3.0f, -3.0f, -3.0f };
    // Read here rather than written as a number, because the restart update above has already
    // lowered it once more.
    const auto lowBefore = face->held[0];
    face->setLive (loud, -120.0f, -120.0f);
    EXPECT_FLOAT_EQ (face->held[0], lowBefore - 1.8f);
    EXPECT_FLOAT_EQ (face->held[1], -120.0f);
    face->enabled = true;

    // Loud when a band or the input hold is above -59 dB; three quiet repaints follow the last.
    makeFace();
    // Allocated with plain new because setCachedComponentImage takes ownership. The list is copied
    // out before that.
    auto* recorder = new BandSatRepaints();
    const auto rects = recorder->rects;
    // JUCE ignores repaint requests on an invisible component, so without this the recorder would
    // receive nothing.
    face->setVisible (true);
    face->setCachedComponentImage (recorder);
    const auto l = face->layout();

    struct Tick
    {
        std::array<float, 3> bands;
        float in, out;
        bool repaints;
    };

    const std::array<float, 3> silent { -120.0f, -120.0f, -120.0f };
    // -58 is just loud enough: a single fall brings the hold to -59.8, so the very next silent
    // update already counts as the first of the three quiet ones.
    const Tick ticks[] = {
        { { -58.0f, -120.0f, -120.0f }, -120.0f, -120.0f, true },   // loud: LOW
        { silent, -120.0f, -120.0f, true },  { silent, -120.0f, -120.0f, true },
        { silent, -120.0f, -120.0f, true },  { silent, -120.0f, -120.0f, false },
        { silent, -120.0f, -3.0f, false },                              // the output alone is not loud
        { silent, -58.0f, -120.0f, true },                              // loud: the input
        { silent, -120.0f, -120.0f, true },  { silent, -120.0f, -120.0f, true },
        { silent, -120.0f, -120.0f, true },  { silent, -120.0f, -120.0f, false },
        { { -120.0f, -120.0f, -58.0f }, -120.0f, -120.0f, true },   // loud: HIGH
    };

    for (size_t i = 0; i < std::size (ticks); ++i)
    {
        // Each loud tick's hold must have fallen below -59 by the time the quiet ones count.
        if (ticks[i].repaints && i > 0 && ! ticks[i - 1].repaints)
            face->held = { -120.0f, -120.0f, -120.0f, -120.0f, -120.0f };

        // Emptied before each update, so the comparison sees only what this one asked for.
        rects->clear();
        face->setLive (ticks[i].bands.data(), ticks[i].in, ticks[i].out);

        // A repaint covers exactly the field and then the meter card, in that order, and never the
        // whole face.
        if (ticks[i].repaints)
            EXPECT_EQ (*rects, (std::vector<juce::Rectangle<int>> { l.field, l.meterCard })) << i;
        else
            EXPECT_TRUE (rects->empty()) << i;
    }

    // Removes and deletes the recorder while the face is still alive.
    face->setCachedComponentImage (nullptr);
}

TEST_F (DawFaceColourBandSat, KneeLinesAreDrawnInTheirBandColours)
{
    makeFace();
    const auto l = face->layout();
    const auto plot = l.plot.toFloat();
    const auto row = (float) (l.plot.getHeight() / 2);

    // Each knee halfway down the plot, its 1.2-pixel line covering one pixel row whole.
    for (int b = 0; b < 3; ++b)
    {
        // The depth in dB of the middle of that pixel row. With a plot 200 pixels high, row 100
        // gives 100.5 × 60 / 200 = 30.15 dB. The drive is written directly, so the limit of 24
        // that applies to drags plays no part.
        const auto depth = (row + 0.5f) * 60.0f / plot.getHeight();
        face->bands[(size_t) b].drive = depth - offsetOf (b);
    }

    const auto image = facekit::paint (*face).image;

    for (int b = 0; b < 3; ++b)
    {
        const auto span = face->bandSpan (l, b);
        const auto x = (int) (span.getStart() + 0.25f * span.getLength());
        const auto y = l.plot.getY() + (int) row;
        // Centred on the pixel row, a line reaching 0.6 pixels each way covers it completely. A
        // small shift would blend in the background and spoil the colour check.
        ASSERT_NEAR (face->kneeY (l, b), (float) y + 0.5f, 1e-3f);
        // Four pixels up is clear of the line and serves as the background that the 70 % opaque
        // line is blended over.
        const auto under = image.getPixelAt (x, y - 4);
        const auto expected = under.interpolatedWith (bandSatColours[b], 0.7f);
        EXPECT_LE (facekit::colourDistance (image.getPixelAt (x, y), expected), 10) << b;
        // The background must differ clearly from the band's colour, or the match above would hold
        // without a line.
        EXPECT_GT (facekit::colourDistance (under, bandSatColours[b]), 60) << b;
    }
}
