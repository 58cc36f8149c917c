// The painters the device faces share and the biquad law they draw filter curves with.
#include "daw/devices/faces/FacePainters.h"
#include "daw/look/PelPalette.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
    using namespace devicegraphs;

    class DawFacePainters : public qtest::TempHomeTest {};

    /** Texts noted while a painter runs on a scratch image. */
    facekit::Texts facePaintersNoted (const std::function<void (juce::Graphics&)>& painter)
    {
        // The painter draws on an off-screen image of 400 by 200 pixels that is thrown away; what
        // survives is the recorder's list of texts and areas, so the drawn pixels play no part in
        // the result.
        juce::Image image (juce::Image::ARGB, 400, 200, true);
        juce::Graphics g (image);
        FaceTextRecorder recorder;
        // The recorder is a local reached through a shared current pointer. It must be set before
        // the painter runs and reset before the return, or later painting would write through a
        // pointer to a dead object.
        FaceTextRecorder::current() = &recorder;
        painter (g);
        FaceTextRecorder::current() = nullptr;
        return recorder.items;
    }

    /** |H| in dB of the biquad at f, evaluated here from the coefficients. */
    double facePaintersMagDb (const double (&c)[5], double sampleRate, double f)
    {
        // This is z to the power of minus one on the unit circle at angle 2 pi f / sampleRate: 1
        // at 0 Hz and -1 at half the rate.
        const auto z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f / sampleRate);
        // The order of the five values matters here: c[0] to c[2] are the numerator, c[3] and c[4]
        // the denominator, whose leading coefficient is taken as already divided down to 1.
        const auto h = (c[0] + c[1] * z1 + c[2] * z1 * z1) / (1.0 + c[3] * z1 + c[4] * z1 * z1);
        // A magnitude of exactly zero gives minus infinity here, so callers that measure a null
        // should test against a bound and not a tolerance.
        return 20.0 * std::log10 (std::abs (h));
    }

    // Designs one biquad through eqCoeffs and keeps its coefficients, so that tests can compare
    // two designs or measure one. The sample rate is not kept.
    struct FacePaintersBiquad
    {
        double c[5];

        FacePaintersBiquad (const char* shape, double sr, double f, double q, double gain)
        {
            // The five array elements are handed over as output arguments and have no value before
            // this call, in the order facePaintersMagDb reads them.
            eqCoeffs (shape, sr, f, q, gain, c[0], c[1], c[2], c[3], c[4]);
        }

        // The rate must be the one the filter was designed at; another rate would shift the whole
        // curve along the frequency axis.
        double db (double sr, double f) const { return facePaintersMagDb (c, sr, f); }
        bool finite() const
        {
            for (auto v : c)
                if (! std::isfinite (v))
                    return false;
            return true;
        }
        // Equal means within 1e-12 per coefficient. A NaN difference is not greater than the limit
        // and so does not count as unequal, which makes finite() a needed companion where a
        // division by zero is possible.
        bool operator== (const FacePaintersBiquad& o) const
        {
            for (int i = 0; i < 5; ++i)
                if (std::abs (c[i] - o.c[i]) > 1.0e-12)
                    return false;
            return true;
        }
    };
}

TEST_F (DawFacePainters, CellsCaptionsAndTagsFitTheirPlace)
{
    // At a height of 14 the first argument decides between 9.5 and 11. Further down, 18.6 is 0.62
    // of 30, while the same share of 50 would be 31 and is held to 24, and that of 21 would be
    // 13.02 but comes out as 13.5.
    EXPECT_FLOAT_EQ (faceCellFontHeight (40, 14), 9.5f);
    EXPECT_FLOAT_EQ (faceCellFontHeight (60, 14), 11.0f);
    EXPECT_FLOAT_EQ (faceCellFontHeight (60, 30), 18.6f);
    EXPECT_FLOAT_EQ (faceCellFontHeight (60, 21), 13.5f);
    EXPECT_FLOAT_EQ (faceCellFontHeight (60, 17), 11.0f);
    EXPECT_FLOAT_EQ (faceCellFontHeight (60, 50), 24.0f);

    // A caption that fits is kept whole, plain; one too wide loses its unit first.
    const auto caption = juce::String::fromUTF8 ("RELEASE · ms");
    const auto roomy = fitFaceCaption ({ 0, 0, 300, 12 }, caption);
    EXPECT_EQ (roomy.text, caption);
    EXPECT_FLOAT_EQ (roomy.height, 8.0f);

    // These two fonts rebuild the measuring side of the caption fit: plain with 0.1 extra kerning
    // for the whole caption, bold with the same kerning for the caption without its unit.
    juce::Font plain (8.0f, juce::Font::plain);
    plain.setExtraKerningFactor (0.1f);
    juce::Font bold (8.0f, juce::Font::bold);
    bold.setExtraKerningFactor (0.1f);
    const auto bare = "RELEASE";
    // Rounding up and adding a pixel makes the integer box surely wide enough for the bold word,
    // so that neither kerning nor height has to give way yet.
    const int justBare = (int) std::ceil (bold.getStringWidthFloat (bare)) + 1;
    // Guards the premise of the next check: if the whole caption fitted this box too, the unit
    // would rightly stay and the test would prove nothing.
    ASSERT_LT (justBare, plain.getStringWidthFloat (caption));
    const auto shortened = fitFaceCaption ({ 0, 0, justBare, 12 }, caption);
    EXPECT_EQ (shortened.text, bare);
    EXPECT_FLOAT_EQ (shortened.height, 8.0f);
    EXPECT_FLOAT_EQ (shortened.kerning, 0.1f);

    // Narrower still, it shrinks, but never below 70 % of its height.
    juce::Font tight (8.0f, juce::Font::bold);
    // The reference font has no extra kerning, because the kerning is given up before the height
    // is. The shrink factor is therefore measured against this narrower width.
    const auto tightWidth = tight.getStringWidthFloat (bare);
    // At 85 % of the unkerned width the word must shrink, yet it stays clear of the 70 % floor.
    // The cast cuts off the fraction, so the expected height below uses the integer width and not
    // 0.85.
    const int slightly = (int) (tightWidth * 0.85f);
    const auto squeezed = fitFaceCaption ({ 0, 0, slightly, 12 }, caption);
    EXPECT_EQ (squeezed.text, bare);
    EXPECT_FLOAT_EQ (squeezed.kerning, 0.0f);
    EXPECT_NEAR (squeezed.height, 8.0f * (float) slightly / tightWidth, 1.0e-4f);
    // Three pixels would ask for a far smaller font, so the floor of 8 x 0.7 = 5.6 answers. The
    // next two lines vary the box height alone: 20 gives 13 and 14 gives 9.5, where 12 gave 8.
    EXPECT_FLOAT_EQ (fitFaceCaption ({ 0, 0, 3, 12 }, caption).height, 8.0f * 0.7f);
    EXPECT_FLOAT_EQ (fitFaceCaption ({ 0, 0, 300, 20 }, "X").height, 13.0f);
    EXPECT_FLOAT_EQ (fitFaceCaption ({ 0, 0, 300, 14 }, "X").height, 9.5f);

    // A drag tag goes left of its anchor, or right of it when it would start left of x = 2.
    const juce::Font tagFont (10.5f, juce::Font::bold);
    // The tag is as wide as its bold text plus 14 pixels, and stands 12 pixels away from the
    // anchor on either side.
    const auto tagWidth = tagFont.getStringWidthFloat ("-18.0") + 14.0f;
    const auto left = dragTagArea ({ 200.0f, 50.0f }, "-18.0");
    EXPECT_FLOAT_EQ (left.getX(), 200.0f - tagWidth - 12.0f);
    // The tag is centred on the anchor's height: 50 less half of 18 is 41.
    EXPECT_FLOAT_EQ (left.getY(), 41.0f);
    EXPECT_FLOAT_EQ (left.getHeight(), 18.0f);
    // On the left this tag would start at 20 - 12 - tagWidth, which is below 2 since tagWidth
    // exceeds 14. It flips and starts at 20 + 12 = 32.
    const auto right = dragTagArea ({ 20.0f, 50.0f }, "-18.0");
    EXPECT_FLOAT_EQ (right.getX(), 32.0f);
    EXPECT_FLOAT_EQ (right.getWidth(), tagWidth);

    const auto noted = facePaintersNoted ([] (juce::Graphics& g) { paintDragTag (g, { 20.0f, 50.0f }, "-18.0"); });
    ASSERT_EQ (noted.size(), 1u);
    // The tag's area has fractions and the noted one is in whole pixels, hence the smallest
    // integer rectangle around it.
    EXPECT_EQ (noted[0].area, dragTagArea ({ 20.0f, 50.0f }, "-18.0").getSmallestIntegerContainer());
}

TEST_F (DawFacePainters, LaddersSpectraAndTheFrequencyGridKeepTheirGeometry)
{
    // A segment takes 5 pixels of height, and a remainder makes no segment: 7 pixels give 1, 50
    // give 10 and 100 give 20.
    EXPECT_EQ (ladderPicture ({ 0, 0, 6, 7 }, -10.0, -10.0, -60.0, 0.0, false, true).segments.size(), 1u);
    EXPECT_EQ (ladderPicture ({ 0, 0, 6, 50 }, -10.0, -10.0, -60.0, 0.0, false, true).segments.size(), 10u);

    // Level and peak both sit at the top of the range from -60 to 0, so the whole ladder is lit.
    // Segment 0 is the topmost, and segment 19 starts at 19 x 5 = 95.
    const auto full = ladderPicture ({ 0, 0, 6, 100 }, 0.0, 0.0, -60.0, 0.0, false, true);
    ASSERT_EQ (full.segments.size(), 20u);
    EXPECT_EQ (full.segments[0].colour, juce::Colour (0xffe5564e).withAlpha (0.92f));
    EXPECT_EQ (full.segments[0].area, juce::Rectangle<float> (0.0f, 0.0f, 6.0f, 3.0f));
    EXPECT_EQ (full.segments[19].area.getY(), 95.0f);

    for (const auto& segment : full.segments)
        EXPECT_GT (segment.colour.getFloatAlpha(), 0.9f);

    EXPECT_EQ (full.segments[19].colour, PelPalette::accent.withAlpha (0.92f));

    // A level of -70 lies under the range, so the top segment is unlit. With the last argument
    // false its faint alpha is cut further, to 0.084 x 0.35 = 0.0294, and no mark is left.
    const auto dim = ladderPicture ({ 0, 0, 6, 100 }, -70.0, -70.0, -60.0, 0.0, false, false);
    EXPECT_EQ (dim.segments[0].colour, juce::Colours::white.withAlpha (0.084f * 0.35f));
    EXPECT_TRUE (dim.mark.isEmpty());

    // With the reversed flag the ladder fills from the top: 12 of 24 dB lights half of the 20
    // segments, numbers 0 to 9. The mark for 6 dB stands a quarter of the way down, at y = 25.
    const auto reduction = ladderPicture ({ 0, 0, 6, 100 }, 12.0, 6.0, -24.0, 0.0, true, true);
    EXPECT_EQ (reduction.segments[9].colour, juce::Colour (0xffe5564e).withAlpha (0.92f));
    EXPECT_EQ (reduction.segments[10].colour, juce::Colour (0xffe5564e).withAlpha (0.1f));
    EXPECT_EQ (reduction.mark, juce::Rectangle<float> (0.0f, 25.0f, 6.0f, 2.0f));

    // Spectrum lines: every fifth level of 1000 in 200 pixels, and the last.
    juce::Array<float> one { -20.0f };
    // A single level cannot make a line, so no points come back.
    EXPECT_TRUE (fineSpectrumPoints ({ 0, 0, 200, 100 }, one, 0.0f, -84.0f).empty());

    juce::Array<float> levels;
    // The ramp runs from the bottom of the range to its top, so the first point must land on y =
    // 100 and the last on y = 0.
    for (int i = 0; i < 1000; ++i)
        levels.add (-84.0f + 84.0f * (float) i / 999.0f);

    const auto points = fineSpectrumPoints ({ 0, 0, 200, 100 }, levels, 0.0f, -84.0f);
    // A stride of 5 gives 200 points at the indices 0 to 995; the last level, 999, is not on the
    // stride and is added as point 201.
    ASSERT_EQ (points.size(), 201u);

    for (size_t i = 0; i < 200; ++i)
        EXPECT_EQ (points[i].index, (int) i * 5);

    EXPECT_EQ (points.back().index, 999);
    EXPECT_FLOAT_EQ (points.back().at.y, 0.0f);
    EXPECT_FLOAT_EQ (points.front().at.y, 100.0f);
    // A level is drawn at the middle of its share of the width: index 5 sits at 5.5 / 1000 x 200 =
    // 1.1 pixels.
    EXPECT_FLOAT_EQ (points[1].at.x, 5.5f / 1000.0f * 200.0f);

    // The grid's labels sit at 0.23299, 0.56632334 and 0.89965665 of the width.
    const auto labels = freqGridLabels ({ 0, 0, 1000, 100 }, false);
    ASSERT_EQ (labels.size(), 4u);
    EXPECT_EQ (labels[0].text, "100");
    EXPECT_NEAR (labels[0].box.getCentreX(), 232.99f, 0.01f);
    EXPECT_EQ (labels[1].text, "1k");
    EXPECT_NEAR (labels[1].box.getCentreX(), 566.32334f, 0.01f);
    EXPECT_EQ (labels[2].text, "10k");
    EXPECT_NEAR (labels[2].box.getCentreX(), 899.65665f, 0.01f);
    // The last label is not centred on its line at x = 1000. Its box ends at 996, so the text
    // stays inside the plot's width.
    EXPECT_EQ (labels[3].box, juce::Rectangle<float> (970.0f, 101.0f, 26.0f, 12.0f));
    // With the flag set the labels move from 1 pixel below the plot to 14 pixels above its bottom
    // edge.
    EXPECT_FLOAT_EQ (freqGridLabels ({ 0, 0, 1000, 100 }, true)[0].box.getY(), 86.0f);

    const auto noted = facePaintersNoted ([] (juce::Graphics& g) { paintFreqGrid (g, { 0, 0, 400, 100 }, true, true); });
    ASSERT_EQ (noted.size(), 4u);
    EXPECT_EQ (noted[3].text, "20k");
    EXPECT_TRUE (facePaintersNoted ([] (juce::Graphics& g) { paintFreqGrid (g, { 0, 0, 400, 100 }, false, true); }).empty());

    // The top segment is painted in its red.
    juce::Image image (juce::Image::ARGB, 40, 120, true);
    {
        // The drawing context lives in its own block, so it is gone and its drawing complete
        // before the pixel is read.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        paintLadderV (g, { 10, 10, 6, 100 }, 0.0, 0.0, -60.0, 0.0, false, true);
    }
    // The point (12, 11) lies in the top segment, which covers x 10 to 16 and y 10 to 13. Over
    // black, its red of 229 at alpha 0.92 gives about 211 and its green of 86 about 79.
    const auto pixel = image.getPixelAt (12, 11);
    EXPECT_GT (pixel.getRed(), 200);
    EXPECT_LT (pixel.getGreen(), 100);
}

TEST_F (DawFacePainters, TheBiquadLawHoldsItsLimitsAndShapes)
{
    // Half of this rate is 24000 Hz and 0.49 of it is 23520 Hz, so the 30000 Hz design below lies
    // beyond what the rate can carry and must match the one at 23520 Hz.
    const double sr = 48000.0;

    // A frequency above 0.49 of the rate is designed at 0.49 of it; q 0.01 as 0.1.
    EXPECT_TRUE (FacePaintersBiquad ("peak", sr, 30000.0, 1.0, 6.0) == FacePaintersBiquad ("peak", sr, 0.49 * sr, 1.0, 6.0));
    EXPECT_TRUE (FacePaintersBiquad ("peak", sr, 1000.0, 0.01, 6.0) == FacePaintersBiquad ("peak", sr, 1000.0, 0.1, 6.0));
    // A q of zero is raised to the same lower limit. The two finite() checks that follow rule out
    // NaN and infinity, which the comparison alone would not.
    EXPECT_TRUE (FacePaintersBiquad ("lpf2", sr, 1000.0, 0.0, 0.0) == FacePaintersBiquad ("lpf2", sr, 1000.0, 0.1, 0.0));
    EXPECT_TRUE (FacePaintersBiquad ("lpf2", sr, 1000.0, 0.0, 0.0).finite());
    EXPECT_TRUE (FacePaintersBiquad ("hpf2", sr, 1000.0, 0.0, 0.0).finite());
    // An unknown shape name is no error: it designs a peak.
    EXPECT_TRUE (FacePaintersBiquad ("no_such_shape", sr, 1000.0, 1.0, 6.0) == FacePaintersBiquad ("peak", sr, 1000.0, 1.0, 6.0));
    // Designs at 1 Hz and 2 Hz coincide, so the frequency has a lower limit too, no lower than 2
    // Hz.
    EXPECT_TRUE (FacePaintersBiquad ("peak", sr, 1.0, 1.0, 6.0) == FacePaintersBiquad ("peak", sr, 2.0, 1.0, 6.0));

    // With 0 dB of gain the numerator must equal the denominator, so the filter passes every
    // frequency unchanged.
    const FacePaintersBiquad flat ("peak", sr, 1000.0, 1.0, 0.0);
    EXPECT_NEAR (flat.c[0], 1.0, 1.0e-12);
    EXPECT_NEAR (flat.c[1], flat.c[3], 1.0e-12);
    EXPECT_NEAR (flat.c[2], flat.c[4], 1.0e-12);

    // Each shape's magnitude where its design fixes it (bilinear designs are exact at their
    // frequency; shelves reach their gain at one end of the band and 0 dB at the other).
    struct Row { const char* shape; double freq, q, gain, at, expectedDb, tolerance; };
    // At its own frequency a shelf stands at half its gain in dB, 3 of 6, and a second-order pass
    // filter has a magnitude of q, so 0.7071 gives -3.01 dB and 2 gives +6.02 dB. Tolerances are
    // tight there and wider at 20 Hz or 23990 Hz, near the ends of the band, where the curve
    // merely approaches its limit.
    const Row rows[] = {
        { "peak", 1000.0, 1.0, 6.0, 1000.0, 6.0, 1.0e-9 },
        { "peak", 1000.0, 2.0, -9.0, 1000.0, -9.0, 1.0e-9 },
        { "peak", 1000.0, 1.0, 6.0, 20.0, 0.0, 0.01 },
        { "low_shelf", 200.0, 0.7, 6.0, 2.0, 6.0, 0.01 },
        { "low_shelf", 200.0, 0.7, 6.0, 20000.0, 0.0, 0.01 },
        { "low_shelf", 200.0, 0.7, 6.0, 200.0, 3.0, 1.0e-9 },
        { "high_shelf", 5000.0, 0.7, -6.0, 23990.0, -6.0, 0.01 },
        { "high_shelf", 5000.0, 0.7, -6.0, 20.0, 0.0, 0.01 },
        { "high_shelf", 5000.0, 0.7, -6.0, 5000.0, -3.0, 1.0e-9 },
        { "lpf2", 1000.0, 0.7071, 0.0, 1000.0, 20.0 * std::log10 (0.7071), 1.0e-6 },
        { "lpf2", 1000.0, 2.0, 0.0, 1000.0, 20.0 * std::log10 (2.0), 1.0e-6 },
        { "lpf2", 1000.0, 0.7071, 0.0, 10.0, 0.0, 0.001 },
        { "hpf2", 1000.0, 0.7071, 0.0, 1000.0, 20.0 * std::log10 (0.7071), 1.0e-6 },
        { "hpf2", 1000.0, 0.7071, 0.0, 23990.0, 0.0, 0.001 },
        { "lpf", 1000.0, 1.0, 0.0, 1000.0, -3.0103, 1.0e-3 },
        { "hpf", 1000.0, 1.0, 0.0, 1000.0, -3.0103, 1.0e-3 },
        { "bandpass", 1000.0, 2.0, 0.0, 1000.0, 0.0, 1.0e-9 },
        { "bandpass", 1000.0, 2.0, 0.0, 100.0, -25.0, 5.0 },
        { "notch", 1000.0, 2.0, 0.0, 20.0, 0.0, 0.01 },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (FacePaintersBiquad (row.shape, sr, row.freq, row.q, row.gain).db (sr, row.at), row.expectedDb, row.tolerance)
            << row.shape << " at " << row.at;

    // The notch has a zero at its centre, so rounding decides how deep the result is, down to
    // minus infinity. An upper bound holds in either case.
    EXPECT_LT (FacePaintersBiquad ("notch", sr, 1000.0, 2.0, 0.0).db (sr, 1000.0), -100.0);
}

TEST_F (DawFacePainters, TheDeckPaintersAndReadoutCellsNoteWhatTheyDraw)
{
    /** A face with two slots, one without a caption, whose own texts are marked. */
    struct FacePaintersDeck : KnobFace
    {
        // The second slot still carries the caption text MIX but an empty last rectangle, so MIX
        // must be missing from the painted texts.
        juce::Array<FaceSlot> faceSlots() const override
        {
            return { FaceSlot { "ratio", "RATIO", { 0, 0, 30, 30 }, { 0, 32, 56, 16 }, { 0, 50, 60, 12 } },
                     FaceSlot { "mix", "MIX", { 70, 0, 30, 30 }, { 70, 32, 56, 16 }, {} } };
        }

        // The angle brackets show whether a painter asked the face for its own wording or printed
        // the deck's raw text.
        juce::String deckValueFor (const juce::String& key, const juce::String& text) const override
        {
            return "<" + KnobFace::deckValueFor (key, text) + ">";
        }
    };

    FacePaintersDeck face;
    // The deck supplies the raw strings 4 and 0.25, which the expectations below show either as
    // they are or reworded.
    facekit::fillDeck (face, { "ratio", "mix" }, { "RATIO", "MIX" }, [] (const juce::String& key)
                       { return key == "ratio" ? juce::String ("4") : juce::String ("0.25"); });
    const auto slots = face.faceSlots();

    // Joins the noted texts in painting order, so one comparison checks content and order
    // together. An empty result stands for a painter that noted no text.
    const auto texts = [&] (const std::function<void (juce::Graphics&)>& painter)
    {
        juce::StringArray out;

        for (const auto& item : facePaintersNoted (painter))
            out.add (item.text);

        return out.joinIntoString ("|");
    };

    // Slot by slot, the value comes before the caption. The two painters below split that work:
    // one notes the captions, the other the values.
    EXPECT_EQ (texts ([&] (juce::Graphics& g) { paintFaceSlots (g, face, slots, true); }), "4|RATIO|0.25");
    EXPECT_EQ (texts ([&] (juce::Graphics& g) { paintFaceSlotBoxes (g, face, slots); }), "RATIO");
    EXPECT_EQ (texts ([&] (juce::Graphics& g) { paintFaceSlotValues (g, face, slots, false); }), "4|0.25");

    face.ownDeckTexts = true;
    // With ownDeckTexts set, values pass through deckValueFor: the base class turns 4 into 4.0:1
    // and 0.25 into 25%, and the override adds the brackets.
    EXPECT_EQ (texts ([&] (juce::Graphics& g) { paintFaceSlots (g, face, slots, true); }), "<4.0:1>|RATIO|<25%>");

    face.deckOn = false;
    EXPECT_EQ (texts ([&] (juce::Graphics& g) { paintFaceSlots (g, face, slots, true); }), "");
    EXPECT_EQ (texts ([&] (juce::Graphics& g) { paintFaceSlotValues (g, face, slots, true); }), "");

    face.deckOn = true;
    // Without a function for the values the raw text is empty, but deckValueFor is still asked,
    // which leaves the bare brackets and no crash.
    face.deckValueText = nullptr;
    EXPECT_EQ (texts ([&] (juce::Graphics& g) { paintFaceSlotValues (g, face, slots, true); }), "<>|<>");

    // The two-line readout cell: caption over value, their fonts from the cell's height.
    EXPECT_NEAR (eqFaceCellFontHeights (40).first, 9.6f, 1.0e-5f);
    // The fonts are 0.24 and 0.4 of the cell's height, so 40 gives 9.6 and 16. The next lines show
    // the limits: a height of 20 is raised to 8 and 10, and 100 is held to 14 and 30.
    EXPECT_NEAR (eqFaceCellFontHeights (40).second, 16.0f, 1.0e-5f);
    EXPECT_EQ (eqFaceCellFontHeights (20), std::make_pair (8.0f, 10.0f));
    EXPECT_EQ (eqFaceCellFontHeights (100), std::make_pair (14.0f, 30.0f));
    const auto cell = facePaintersNoted ([] (juce::Graphics& g)
                                         { EqGraph::paintFaceCell (g, { 10, 10, 80, 40 }, "FREQ", "1 kHz", juce::Colours::cyan, true); });
    ASSERT_EQ (cell.size(), 2u);
    EXPECT_EQ (cell[0].text, "FREQ");
    EXPECT_EQ (cell[1].text, "1 kHz");
    EXPECT_LT (cell[0].area.getBottom(), cell[1].area.getBottom());
    // A cell without width notes nothing, not even empty texts.
    EXPECT_TRUE (facePaintersNoted ([] (juce::Graphics& g)
                                    { EqGraph::paintFaceCell (g, { 10, 10, 0, 40 }, "FREQ", "1 kHz", juce::Colours::cyan, true); }).empty());

    // Word chips: nothing at 5 pixels or less.
    EXPECT_TRUE (facePaintersNoted ([] (juce::Graphics& g) { paintCompWord (g, { 0, 0, 5, 20 }, "GLUE", true, false, 10.0f, true); }).empty());
    EXPECT_EQ (facePaintersNoted ([] (juce::Graphics& g) { paintCompWord (g, { 0, 0, 6, 20 }, "GLUE", true, false, 10.0f, true); }).size(), 1u);
}
