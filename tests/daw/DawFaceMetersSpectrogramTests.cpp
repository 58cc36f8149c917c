// The spectrogram face's column ring and its analysis: the ring and its image, the live
// slice, the per-column loudest bin, chroma and bass energy, the key estimate against Pearson
// scores the test computes itself, and the setters of the band rows, tilt and drawer.
#include "daw/devices/faces/SpectrogramGraph.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sgmodel
{
    using devicegraphs::SpectrogramGraph;
    using Bytes = std::vector<juce::uint8>;

    class DawFaceMetersSpectrogram : public qtest::TempHomeTest {};

    double binHz (int bin, int bins) { return 20.0 * std::pow (10.0, 3.0 * bin / (bins - 1)); }

    int binOfHz (double hz, int bins) { return (int) std::lround (std::log10 (hz / 20.0) / 3.0 * (bins - 1)); }

    /** The byte of a linear amplitude (1 is 0 dB) over the -84 dB floor. */
    juce::uint8 byteOfAmp (double amp)
    {
        return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (255.0 * (1.0 + 20.0 * std::log10 (amp) / 84.0)));
    }

    /** A column with one partial per pitch class in the octave from middle C (weights 0 to 1,
        0 for none), and optionally one bass partial of a class in the octave from 65 Hz. */
    Bytes chromaColumn (const double (&weights)[12], int bassClass = -1, double bassWeight = 0.0, int bins = 360)
    {
        Bytes column ((size_t) bins, 0);

        for (int k = 0; k < 12; ++k)
            if (weights[k] > 0.0)
                column[(size_t) binOfHz (261.6255599 * std::pow (2.0, k / 12.0), bins)] = byteOfAmp (weights[k]);

        if (bassClass >= 0)
            column[(size_t) binOfHz (65.40639 * std::pow (2.0, bassClass / 12.0), bins)] = byteOfAmp (bassWeight);

        return column;
    }

    void appendRepeated (SpectrogramGraph& face, const Bytes& column, int times)
    {
        for (int i = 0; i < times; ++i)
            face.appendColumns (column.data(), 1, nullptr, nullptr);
    }

    /** The sums of the chroma and bass rows of the newest `n` columns, read from the face. */
    void windowSums (const SpectrogramGraph& face, int n, double (&c)[12], double (&b)[12])
    {
        for (int k = 0; k < 12; ++k)
            c[k] = b[k] = 0.0;

        for (int back = 0; back < n; ++back)
        {
            const auto slot = (size_t) face.slotBack (back);

            for (int k = 0; k < 12; ++k)
            {
                c[k] += face.chroma[slot * 12 + (size_t) k];
                b[k] += face.bassEnergy[slot * 12 + (size_t) k];
            }
        }
    }

    double pearson (const double* a, const double* b, int n)
    {
        double ma = 0.0, mb = 0.0;

        for (int i = 0; i < n; ++i)
        {
            ma += a[i] / n;
            mb += b[i] / n;
        }

        double ab = 0.0, aa = 0.0, bb = 0.0;

        for (int i = 0; i < n; ++i)
        {
            ab += (a[i] - ma) * (b[i] - mb);
            aa += (a[i] - ma) * (a[i] - ma);
            bb += (b[i] - mb) * (b[i] - mb);
        }

        return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
    }

    /** The score of a key (tonic 0 = C) for chroma sums, by the published profiles. */
    double keyScore (const double (&c)[12], int tonic, bool minor)
    {
        static const double major[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
        static const double minorProfile[12] = { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };
        double rotated[12];

        for (int i = 0; i < 12; ++i)
            rotated[(tonic + i) % 12] = (minor ? minorProfile : major)[i];

        return pearson (c, rotated, 12);
    }

    struct BestKey
    {
        double score = -2.0;
        int tonic = 0;
        bool minor = false;
    };

    BestKey bestKey (const double (&c)[12])
    {
        BestKey best;

        for (int mode = 0; mode < 2; ++mode)
            for (int t = 0; t < 12; ++t)
                if (const auto s = keyScore (c, t, mode == 1); s > best.score)
                    best = { s, t, mode == 1 };

        return best;
    }

    /** One column of a C major scale over a tonic and dominant drone, with bass on C. */
    Bytes cMajorScaleColumn (int j)
    {
        static const int scale[7] = { 0, 2, 4, 5, 7, 9, 11 };
        double w[12] {};
        w[0] = 0.6;
        w[7] = 0.5;
        w[scale[(j / 6) % 7]] = 1.0;
        return chromaColumn (w, 0, 0.7);
    }
}

using namespace sgmodel;

TEST_F (DawFaceMetersSpectrogram, RingSizesImageAndSlotsOfAppendedColumns)
{
    // Columns and bins below 16 are raised to 16; with the meter's values, bin 30 is the first at 35 Hz.
    SpectrogramGraph tiny (4, 8, 0.06, -84.0f);
    EXPECT_EQ (tiny.columns, 16);
    EXPECT_EQ (tiny.bins, 16);
    EXPECT_EQ (tiny.image.getWidth(), 16);
    EXPECT_EQ (tiny.image.getHeight(), 16);
    EXPECT_EQ (tiny.history.size(), 256u);

    SpectrogramGraph face;
    EXPECT_EQ (face.columns, 1024);
    EXPECT_EQ (face.bins, 360);
    EXPECT_EQ (face.firstBin, 30);
    EXPECT_LT (binHz (29, 360), 35.0);
    EXPECT_GE (binHz (30, 360), 35.0);
    EXPECT_EQ (face.colourOfByte[0], 0xff141417u);
    EXPECT_EQ (face.image.getPixelAt (5, 5), SpectrogramGraph::kFloorCol);

    // Bin 0 is drawn in the bottom row of the slot's pixel column, in the byte's colour.
    Bytes column (360, 0);
    column[0] = 250;
    column[200] = 128;
    const int bar = 7;
    const float beat = 1.5f;
    face.appendColumns (column.data(), 1, &bar, &beat);
    EXPECT_EQ (face.image.getPixelAt (0, 359).getARGB(), face.colourOfByte[250]);
    EXPECT_EQ (face.image.getPixelAt (0, 359 - 200).getARGB(), face.colourOfByte[128]);
    EXPECT_EQ (face.image.getPixelAt (0, 0), SpectrogramGraph::kFloorCol);
    EXPECT_EQ (face.image.getPixelAt (1, 359), SpectrogramGraph::kFloorCol);
    EXPECT_EQ (face.barOf[0], 7);
    EXPECT_FLOAT_EQ (face.beatOf[0], 1.5f);

    // Null bars and beats give kNoBar and 0.
    face.appendColumns (column.data(), 1, nullptr, nullptr);
    EXPECT_EQ (face.barOf[1], SpectrogramGraph::kNoBar);
    EXPECT_EQ (face.beatOf[1], 0.0f);
    EXPECT_EQ (SpectrogramGraph::kNoBar, std::numeric_limits<int>::min());
}

TEST_F (DawFaceMetersSpectrogram, AppendsThatChangeNothingDoNotRepaint)
{
    SpectrogramGraph face (16, 32, 0.06, -84.0f);
    face.setSize (300, 200);
    const Bytes column (32, 200);
    const auto repaints = facekit::countRepaints (face);
    const int base = *repaints;

    struct Case { const char* name; const juce::uint8* bytes; int count; bool frozen; };
    const Case cases[] = { { "no columns", column.data(), 0, false },
                           { "null columns", nullptr, 3, false },
                           { "frozen", column.data(), 1, true } };

    for (const auto& c : cases)
    {
        face.frozen = c.frozen;
        face.appendColumns (c.bytes, c.count, nullptr, nullptr);
        EXPECT_EQ (face.columnsSeen, 0) << c.name;
        EXPECT_EQ (face.history[0], 0) << c.name;
        EXPECT_FALSE (face.hasSlice()) << c.name;
        EXPECT_EQ (*repaints, base) << c.name;
    }

    face.frozen = false;
    face.appendColumns (column.data(), 1, nullptr, nullptr);
    EXPECT_EQ (*repaints, base + 1);
    face.setCachedComponentImage (nullptr);
}

TEST_F (DawFaceMetersSpectrogram, ALongCallKeepsTheNewestColumnsAndTheSliceOfItsLast)
{
    constexpr int bins = 32, count = 21;
    SpectrogramGraph face (16, bins, 0.06, -84.0f);
    Bytes bytes ((size_t) (count * bins));
    std::vector<int> bars;

    for (int j = 0; j < count; ++j)
    {
        std::fill (bytes.begin() + j * bins, bytes.begin() + (j + 1) * bins, (juce::uint8) (10 * j));
        bars.push_back (100 + j);
    }

    face.appendColumns (bytes.data(), count, bars.data(), nullptr);
    EXPECT_EQ (face.columnsSeen, count);

    for (int j = count - 16; j < count; ++j)
    {
        const auto slot = (size_t) (j % 16);
        EXPECT_EQ (face.history[slot * bins], 10 * j) << j;
        EXPECT_EQ (face.barOf[slot], 100 + j) << j;
        EXPECT_EQ (face.image.getPixelAt ((int) slot, 3).getARGB(), face.colourOfByte[10 * j]) << j;
    }

    // The slice rose once, from zero, toward the last column alone: 70 % of 200 / 255.
    for (int j = 0; j < 44; ++j)
    {
        EXPECT_NEAR (face.slice[j], 0.7f * 200.0f / 255.0f, 1e-5f) << j;
        EXPECT_NEAR (face.sliceHold[j], face.slice[j], 1e-6f) << j;
    }
}

TEST_F (DawFaceMetersSpectrogram, SliceRisesDecaysAndHoldsAndItsPeak)
{
    SpectrogramGraph face;
    EXPECT_FALSE (face.hasSlice());
    EXPECT_DOUBLE_EQ (face.peakHz(), 20000.0);

    const Bytes loud (360, 255), silent (360, 0);
    face.appendColumns (loud.data(), 1, nullptr, nullptr);
    EXPECT_NEAR (face.slice[10], 0.7f, 1e-6f);
    face.appendColumns (loud.data(), 1, nullptr, nullptr);
    EXPECT_NEAR (face.slice[10], 0.91f, 1e-6f);

    struct Step { float slice, hold; };
    const Step steps[] = { { 0.819f, 0.91f * 0.985f }, { 0.7371f, 0.91f * 0.985f * 0.985f },
                           { 0.66339f, 0.91f * 0.985f * 0.985f * 0.985f } };

    for (const auto& s : steps)
    {
        face.appendColumns (silent.data(), 1, nullptr, nullptr);
        EXPECT_NEAR (face.slice[10], s.slice, 1e-5f);
        EXPECT_NEAR (face.sliceHold[10], s.hold, 1e-5f);
    }

    EXPECT_TRUE (face.hasSlice());

    // A partial at 1 kHz: the slice's loudest point is the slice bin nearest to it.
    SpectrogramGraph peak;
    Bytes tone (360, 0);
    tone[(size_t) binOfHz (1000.0, 360)] = 255;
    peak.appendColumns (tone.data(), 1, nullptr, nullptr);
    const int p = (int) std::lround ((1.0 - std::log10 (1000.0 / 20.0) / 3.0) * 43.0);
    EXPECT_NEAR (peak.peakHz(), 20.0 * std::pow (10.0, 3.0 * (1.0 - p / 43.0)), 1e-9);
}

TEST_F (DawFaceMetersSpectrogram, ColumnAnalysisLoudestBinChromaAndBass)
{
    SpectrogramGraph face;

    // All bytes equal: the loudest bin is the first at 35 Hz or more.
    const Bytes flat (360, 140);
    face.appendColumns (flat.data(), 1, nullptr, nullptr);
    EXPECT_EQ (face.peakBin[0], face.firstBin);

    // Bytes of 109 add nothing to chroma or bass; 110 does.
    struct Case { juce::uint8 byte; bool counts; };
    const Case cases[] = { { 0, false }, { 109, false }, { 110, true }, { 255, true } };

    for (const auto& c : cases)
    {
        SpectrogramGraph f;
        const Bytes column (360, c.byte);
        f.appendColumns (column.data(), 1, nullptr, nullptr);
        double chromaSum = 0.0, bassSum = 0.0;

        for (int k = 0; k < 12; ++k)
        {
            chromaSum += f.chroma[(size_t) k];
            bassSum += f.bassEnergy[(size_t) k];
        }

        EXPECT_EQ (chromaSum > 0.0, c.counts) << (int) c.byte;
        EXPECT_EQ (bassSum > 0.0, c.counts) << (int) c.byte;
    }

    // Loud bytes only outside the pitch-class range (below 55 Hz and above 5 kHz): no chroma.
    {
        SpectrogramGraph f;
        Bytes column (360, 100);

        for (int b = 0; b < 360; ++b)
            if (binHz (b, 360) < 55.0 || binHz (b, 360) > 5000.0)
                column[(size_t) b] = 250;

        f.appendColumns (column.data(), 1, nullptr, nullptr);

        for (int k = 0; k < 12; ++k)
            EXPECT_EQ (f.chroma[(size_t) k], 0.0f) << k;
    }

    // Strong bytes only at A between 55 Hz and 5 kHz: class 9 is 1, the rest 0.
    {
        SpectrogramGraph f;
        Bytes column (360, 0);

        for (int b = 0; b < 360; ++b)
        {
            const double hz = binHz (b, 360);
            const auto pc = (((int) std::lround (12.0 * std::log2 (hz / 261.6255599))) % 12 + 12) % 12;

            if (hz >= 55.0 && hz <= 5000.0 && pc == 9)
                column[(size_t) b] = 230;
        }

        f.appendColumns (column.data(), 1, nullptr, nullptr);

        for (int k = 0; k < 12; ++k)
            EXPECT_FLOAT_EQ (f.chroma[(size_t) k], k == 9 ? 1.0f : 0.0f) << k;

        EXPECT_GT (f.bassEnergy[9], 0.0f);
        EXPECT_EQ (f.bassEnergy[0], 0.0f);
    }
}

TEST_F (DawFaceMetersSpectrogram, KeyProfilesAreThePublishedOnes)
{
    const double major[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
    const double minor[12] = { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_DOUBLE_EQ (devicegraphs::keyprofiles::kMajor[(size_t) i], major[i]) << i;
        EXPECT_DOUBLE_EQ (devicegraphs::keyprofiles::kMinor[(size_t) i], minor[i]) << i;
    }
}

TEST_F (DawFaceMetersSpectrogram, KeyOfACMajorScaleAfterFortyColumnsOverTheNewestWindow)
{
    SpectrogramGraph face;

    for (int j = 0; j < 39; ++j)
        appendRepeated (face, cMajorScaleColumn (j), 1);

    EXPECT_TRUE (face.keyEstimate().isEmpty());   // 2.34 s
    appendRepeated (face, cMajorScaleColumn (39), 1);
    EXPECT_FALSE (face.keyEstimate().isEmpty());  // 2.4 s

    for (int j = 40; j < 333; ++j)
        appendRepeated (face, cMajorScaleColumn (j), 1);

    double c[12], b[12];
    windowSums (face, 333, c, b);
    const auto best = bestKey (c);
    ASSERT_EQ (best.tonic, 0);
    ASSERT_FALSE (best.minor);
    EXPECT_GT (c[0], c[2]);
    EXPECT_GT (c[7], c[4]);
    EXPECT_EQ (face.keyEstimate(), "C MAJOR  " + juce::String (best.score, 2));
    const auto cMajor = face.keyEstimate();

    // Older columns of another key do not count: the window is the newest 333 (20 s).
    SpectrogramGraph later;
    const double fSharp[12] = { 0, 0.8, 0, 0.7, 0, 0.6, 1.0, 0, 0.7, 0, 0.8, 0.6 };
    appendRepeated (later, chromaColumn (fSharp, 6, 0.8), 700);

    for (int j = 0; j < 300; ++j)
        appendRepeated (later, cMajorScaleColumn (j), 1);

    EXPECT_NE (later.keyEstimate(), cMajor);   // 33 F# columns still in the window

    for (int j = 300; j < 333; ++j)
        appendRepeated (later, cMajorScaleColumn (j), 1);

    EXPECT_EQ (later.keyEstimate(), cMajor);
}

TEST_F (DawFaceMetersSpectrogram, ThinEvidenceGivesNoKey)
{
    // Energy in one or two pitch classes.
    const double one[12] = { 1.0 };
    const double two[12] = { 1.0, 0, 0, 0, 0, 0, 0, 0.8 };

    for (const auto* w : { &one, &two })
    {
        SpectrogramGraph face;
        appendRepeated (face, chromaColumn (*w), 100);
        EXPECT_TRUE (face.keyEstimate().isEmpty());
    }

    // A profile mixed into a pattern of no key: the mix whose best score is 0.59.
    const double profile[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
    const double noise[12] = { 0.2, 1, 0.3, 0.2, 1, 0.3, 0.2, 1, 0.3, 0.2, 1, 0.3 };
    const auto mixColumn = [&] (double alpha)
    {
        double w[12];

        for (int k = 0; k < 12; ++k)
            w[k] = alpha * profile[k] / 6.35 + (1.0 - alpha) * noise[k];

        return chromaColumn (w);
    };
    const auto scoreOf = [&] (double alpha)
    {
        SpectrogramGraph probe;
        appendRepeated (probe, mixColumn (alpha), 1);
        double c[12], b[12];
        windowSums (probe, 1, c, b);
        return bestKey (c).score;
    };

    double lo = 0.4, hi = 0.75, alpha = 0.575;

    for (int i = 0; i < 40; ++i)
    {
        alpha = (lo + hi) / 2;
        const auto s = scoreOf (alpha);

        if (std::abs (s - 0.59) <= 0.002)
            break;

        (s < 0.59 ? lo : hi) = alpha;
    }

    ASSERT_NEAR (scoreOf (alpha), 0.59, 0.003);
    SpectrogramGraph face;
    appendRepeated (face, mixColumn (alpha), 100);
    EXPECT_TRUE (face.keyEstimate().isEmpty());

    // The same kind of mix a little further toward the profile names a key.
    SpectrogramGraph named;
    appendRepeated (named, mixColumn (alpha + 0.1), 100);
    EXPECT_FALSE (named.keyEstimate().isEmpty());
}

TEST_F (DawFaceMetersSpectrogram, TheBassTurnsAKeyIntoItsRelative)
{
    // C major's notes with A nearly as strong as C: C major scores best, A minor close behind.
    const double w[12] = { 1.0, 0, 0.6, 0, 0.8, 0.5, 0, 0.7, 0, 0.8, 0, 0.5 };

    struct Case { int bassClass; const char* expected; };
    const Case cases[] = { { 9, "A MINOR  " }, { 0, "C MAJOR  " }, { -1, "C MAJOR  " } };

    for (const auto& c : cases)
    {
        SpectrogramGraph face;
        appendRepeated (face, chromaColumn (w, c.bassClass, 0.02), 333);   // a quiet bass: it barely moves the chroma
        double chroma[12], bass[12];
        windowSums (face, 333, chroma, bass);
        const auto best = bestKey (chroma);
        ASSERT_EQ (best.tonic, 0) << c.bassClass;
        ASSERT_FALSE (best.minor) << c.bassClass;
        const auto relative = keyScore (chroma, 9, true);
        ASSERT_GE (relative, 0.6);
        ASSERT_LT (best.score - relative, 0.1);

        const auto score = c.bassClass == 9 ? relative : best.score;
        EXPECT_EQ (face.keyEstimate(), juce::String (c.expected) + juce::String (score, 2)) << c.bassClass;
    }
}

TEST_F (DawFaceMetersSpectrogram, TiltBandRowsDrawerAndResetSetters)
{
    SpectrogramGraph face;
    face.setSize (400, 240);
    const auto repaints = facekit::countRepaints (face);

    struct TiltCase { float value; bool valid; bool repaints; };
    const TiltCase tilts[] = { { 0.0f, false, false }, { 3.0f, false, false }, { -3.0f, true, true },
                               { -3.04f, true, false }, { -3.06f, true, true }, { -3.06f, false, true },
                               { 8.0f, false, false } };

    for (const auto& t : tilts)
    {
        const int before = *repaints;
        face.setBandTilt (t.value, t.valid);
        EXPECT_EQ (*repaints > before, t.repaints) << t.value << " " << t.valid;
    }

    face.setCachedComponentImage (nullptr);
    face.setBandTilt (-2.5f, true);

    std::vector<float> rows (8 * 30), lufs (30);

    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = -40.0f + (float) (i % 8);

    for (size_t i = 0; i < lufs.size(); ++i)
        lufs[i] = -14.0f - 0.1f * (float) i;

    face.setBandHistory (rows.data(), lufs.data(), 30);
    EXPECT_EQ (face.bandRows.size(), 240u);
    EXPECT_EQ (face.lufsRows.size(), 30u);

    // Frozen, null or no rows: ignored.
    face.frozen = true;
    face.setBandHistory (rows.data(), lufs.data(), 10);
    face.frozen = false;
    face.setBandHistory (nullptr, lufs.data(), 10);
    face.setBandHistory (rows.data(), lufs.data(), 0);
    EXPECT_EQ (face.lufsRows.size(), 30u);

    // reset leaves the band rows and the tilt.
    const Bytes column (360, 200);
    face.appendColumns (column.data(), 3, nullptr, nullptr);
    face.reset();
    EXPECT_EQ (face.columnsSeen, 0);
    EXPECT_FALSE (face.hasSlice());
    EXPECT_EQ (face.history[0], 0);
    EXPECT_EQ (face.image.getPixelAt (0, 10), SpectrogramGraph::kFloorCol);
    EXPECT_EQ (face.lufsRows.size(), 30u);
    EXPECT_FLOAT_EQ (face.bandTilt, -2.5f);
    EXPECT_TRUE (face.bandTiltValid);

    // setUnder(bands) keeps the rows; notes or off empty them.
    face.setUnder (SpectrogramGraph::Under::bands);
    EXPECT_EQ (face.lufsRows.size(), 30u);

    for (auto u : { SpectrogramGraph::Under::notes, SpectrogramGraph::Under::off })
    {
        face.setUnder (SpectrogramGraph::Under::bands);
        face.setBandHistory (rows.data(), lufs.data(), 30);
        face.setUnder (u);
        EXPECT_TRUE (face.bandRows.empty());
        EXPECT_TRUE (face.lufsRows.empty());
        EXPECT_EQ (face.under, u);
    }
}
