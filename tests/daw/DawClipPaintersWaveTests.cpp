#include "daw/timeline/WavePaint.h"
#include "engine/io/SmartThumbnail.h"
#include "engine/model/Engine.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <functional>

namespace te = tracktion::engine;

namespace clip_painters_wave
{
    /** A thumbnail whose band is a function of time and channel; counts its queries. */
    struct FakeThumb : public juce::AudioThumbnailBase
    {
        int channels = 1;
        juce::int64 finished = 44100 * 60;
        double length = 60.0;
        std::function<void (double, double, int, float&, float&)> band
            = [] (double, double, int, float& lo, float& hi) { lo = 0.0f; hi = 0.0f; };
        mutable int queries = 0;
        mutable double firstFrom = -1.0, firstTo = -1.0;

        void clear() override {}
        bool setSource (juce::InputSource*) override { return false; }
        void setReader (juce::AudioFormatReader*, juce::int64) override {}
        bool loadFrom (juce::InputStream&) override { return false; }
        void saveTo (juce::OutputStream&) const override {}
        int getNumChannels() const noexcept override { return channels; }
        double getTotalLength() const noexcept override { return length; }
        void drawChannel (juce::Graphics&, const juce::Rectangle<int>&, double, double, int, float) override {}
        void drawChannels (juce::Graphics&, const juce::Rectangle<int>&, double, double, float) override {}
        bool isFullyLoaded() const noexcept override { return true; }
        juce::int64 getNumSamplesFinished() const noexcept override { return finished; }
        float getApproximatePeak() const override { return 1.0f; }
        void getApproximateMinMax (double from, double to, int channel, float& lo, float& hi) const noexcept override
        {
            if (queries++ == 0)
            {
                firstFrom = from;
                firstTo = to;
            }
            band (from, to, channel, lo, hi);
        }
        juce::int64 getHashCode() const override { return 1; }
        void reset (int, double, juce::int64) override {}
        void addBlock (juce::int64, const juce::AudioBuffer<float>&, int, int) override {}
    };

    /** Every query answers lo .. hi on every channel. */
    void setConstant (FakeThumb& t, float lo, float hi, int channels = 1)
    {
        t.channels = channels;
        t.band = [lo, hi] (double, double, int, float& l, float& h) { l = lo; h = hi; };
    }

    /** Paints into a transparent image of the given size (times scale) in white. */
    juce::Image paint (int w, int h, float scale, const std::function<void (juce::Graphics&)>& body)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale),
                           juce::roundToInt ((float) h * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setColour (juce::Colours::white);
        body (g);
        return image;
    }

    int alphaAt (const juce::Image& image, int x, int y)  { return image.getPixelAt (x, y).getAlpha(); }

    /** Rows of column x whose alpha is at least half. */
    std::pair<int, int> inkedRows (const juce::Image& image, int x)
    {
        int first = -1, last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            if (alphaAt (image, x, y) >= 128)
            {
                if (first < 0) first = y;
                last = y;
            }
        return { first, last };
    }

    bool anyInk (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (alphaAt (image, x, y) > 0)
                    return true;
        return false;
    }

    /** Seconds that give a device pixel 48 bins of length b over width device columns. */
    double spanFor (int deviceColumns, double b, double binsPerPixel = 48.0)
    {
        return deviceColumns * b * binsPerPixel;
    }
}

using namespace clip_painters_wave;

TEST (DawClipPaintersWave, NothingIsDrawnForNoChannelsAnEmptyRangeOrAreaOrANonPositiveBinLength)
{
    FakeThumb thumb;
    setConstant (thumb, -1.0f, 1.0f);
    struct Case { const char* name; int channels; juce::Rectangle<int> area; double start, end, bin; bool direct; };
    const std::vector<Case> cases {
        { "no channels", 0, { 0, 0, 100, 50 }, 0.0, 1.0, 0.0, false },
        { "end before start", 1, { 0, 0, 100, 50 }, 1.0, 0.5, 0.0, false },
        { "end at start", 1, { 0, 0, 100, 50 }, 1.0, 1.0, 0.0, false },
        { "no width", 1, { 0, 0, 0, 50 }, 0.0, 1.0, 0.0, false },
        { "no height", 1, { 0, 0, 100, 0 }, 0.0, 1.0, 0.0, false },
        { "outside the clip", 1, { 200, 0, 100, 50 }, 0.0, 1.0, 0.0, false },
        { "worker with a bin length of 0", 1, { 0, 0, 100, 50 }, 0.0, 1.0, 0.0, true },
        { "worker with a negative bin length", 1, { 0, 0, 100, 50 }, 0.0, 1.0, -0.01, true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        thumb.channels = c.channels;
        thumb.queries = 0;
        wavepaint::BinCache cache;
        auto image = paint (100, 50, 1.0f, [&] (juce::Graphics& g)
        {
            if (c.direct)
                wavepaint::drawEnvelope (g, c.area, c.start, c.end, 1.0f, c.bin, &cache,
                                         [] (double, double, float& lo, float& hi) { lo = -1.0f; hi = 1.0f; });
            else
                wavepaint::drawMonoEnvelope (g, thumb, c.area, c.start, c.end, 1.0f, &cache, c.bin);
        });
        EXPECT_FALSE (anyInk (image));
        EXPECT_EQ (thumb.queries, 0);
        EXPECT_EQ (cache.binsComputed, 0);
    }

    // The envelope's own entry takes a bin length of 0 as 256 samples at 44.1 kHz: 48 bins a pixel.
    thumb.channels = 1;
    wavepaint::BinCache cache;
    paint (100, 50, 1.0f, [&] (juce::Graphics& g)
    {
        wavepaint::drawMonoEnvelope (g, thumb, { 0, 0, 100, 50 }, 0.0, spanFor (100, wavepaint::defaultBinSeconds),
                                     1.0f, &cache, 0.0);
    });
    EXPECT_NEAR (cache.binsComputed, 4800, 1);
    ASSERT_EQ (cache.levels.size(), 1u);
    EXPECT_EQ (cache.levels.begin()->first, 0);
}

TEST (DawClipPaintersWave, BandsReachFortySixPercentPerUnitAreClippedAndSilenceIsOnePixel)
{
    // The area sits at y 10 .. 110 of a 120 px image, centre 60: 46 px per unit.
    struct Case { const char* name; float lo, hi, zoom; int channels; bool halfChannel; int first, last; };
    const std::vector<Case> cases {
        { "silence: one pixel at the centre", 0.0f, 0.0f, 1.0f, 1, false, 60, 60 },
        { "full scale", -1.0f, 1.0f, 1.0f, 1, false, 14, 106 },
        { "half scale by zoom", -1.0f, 1.0f, 0.5f, 1, false, 37, 83 },
        { "beyond full scale is clipped to the area", -2.0f, 2.0f, 1.0f, 1, false, 10, 109 },
        { "a channel without data counts as zero", -1.0f, 1.0f, 1.0f, 2, true, 37, 83 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeThumb thumb;
        setConstant (thumb, c.lo, c.hi, c.channels);
        if (c.halfChannel)
            thumb.band = [c] (double, double, int ch, float& l, float& h)
            {
                l = ch == 0 ? c.lo : 1.0f;
                h = ch == 0 ? c.hi : -1.0f;   // lo above hi: no data
            };
        wavepaint::BinCache cache;
        auto image = paint (100, 120, 1.0f, [&] (juce::Graphics& g)
        {
            wavepaint::drawMonoEnvelope (g, thumb, { 0, 10, 100, 100 }, 0.0, 1.0, c.zoom, &cache, 0.0);
        });
        for (int x : { 0, 50, 99 })
        {
            const auto rows = inkedRows (image, x);
            EXPECT_EQ (rows.first, c.first) << "column " << x;
            EXPECT_EQ (rows.second, c.last) << "column " << x;
        }
        EXPECT_GE (alphaAt (image, 50, c.first), 250);
        EXPECT_EQ (alphaAt (image, 50, c.first - 1), 0);
        EXPECT_EQ (alphaAt (image, 50, c.last + 1), 0);
    }
}

TEST (DawClipPaintersWave, ThreeZoomLevelsAreCachedAndAGrowingThumbnailEmptiesTheCache)
{
    FakeThumb thumb;
    setConstant (thumb, -0.5f, 0.5f);
    wavepaint::BinCache cache;
    const double base = spanFor (100, wavepaint::defaultBinSeconds);   // level 0
    const auto draw = [&] (double span)
    {
        paint (100, 40, 1.0f, [&] (juce::Graphics& g)
        {
            wavepaint::drawMonoEnvelope (g, thumb, { 0, 0, 100, 40 }, 0.0, span, 1.0f, &cache, 0.0);
        });
    };

    draw (base);
    const int firstLevelBins = cache.binsComputed;
    EXPECT_NEAR (firstLevelBins, 4800, 1);
    draw (base);   // a repaint of the same view reads the cache only
    EXPECT_EQ (cache.binsComputed, firstLevelBins);

    for (int level = 1; level <= 3; ++level)
        draw (base * (1 << level));
    EXPECT_EQ (cache.levels.size(), 3u);
    EXPECT_EQ (cache.levels.count (0), 0u);   // the level farthest from 3 went
    EXPECT_EQ (cache.levels.count (3), 1u);

    const int beforeReturn = cache.binsComputed;
    thumb.queries = 0;
    draw (base);
    EXPECT_EQ (cache.binsComputed, beforeReturn + firstLevelBins);
    EXPECT_EQ (thumb.queries, firstLevelBins);
    EXPECT_EQ (cache.levels.count (3), 0u);

    // More samples read: every level is stale.
    thumb.finished += 256;
    const int beforeGrowth = cache.binsComputed;
    draw (base * 2);
    EXPECT_EQ (cache.levels.size(), 1u);
    EXPECT_NEAR (cache.binsComputed, beforeGrowth + 4800, 1);   // level 1: bins twice as long

    // Without a cache, bins are 8 times coarser: 6 per device pixel at this zoom.
    thumb.queries = 0;
    paint (100, 40, 1.0f, [&] (juce::Graphics& g)
    {
        wavepaint::drawMonoEnvelope (g, thumb, { 0, 0, 100, 40 }, 0.0, base, 1.0f, nullptr, 0.0);
    });
    EXPECT_NEAR (thumb.queries, 600, 1);
}

TEST (DawClipPaintersWave, APositiveBinLengthAlignsQueriesToStoredPoints)
{
    FakeThumb thumb;
    setConstant (thumb, -0.5f, 0.5f);
    const double point = 256.0 / 48000.0;
    paint (100, 40, 1.0f, [&] (juce::Graphics& g)
    {
        // 48 points a pixel with a cache: level 0, bin k covers one point.
        wavepaint::drawMonoEnvelope (g, thumb, { 0, 0, 100, 40 }, 10 * point, 10 * point + spanFor (100, point),
                                     1.0f, nullptr, point);
    });
    // Without a cache level 3 (8 points a bin); the first bin is 1 (10 points in): 8 .. 16.
    EXPECT_NEAR (thumb.firstFrom, point * 8.5, 1e-12);
    EXPECT_NEAR (thumb.firstTo, point * 15.002, 1e-12);
}

TEST (DawClipPaintersWave, AHighDensityDisplayIsDrawnAtDevicePixelsUpToThreeTimes)
{
    // A band top 10.5 output pixels above the centre lies on a whole device row at 2x.
    const float v = 10.5f / 46.0f;
    FakeThumb thumb;
    setConstant (thumb, -v, v);
    const double span = spanFor (100, wavepaint::defaultBinSeconds, 96.0);   // level 1 at 1x, 0 at 2x

    wavepaint::BinCache one, two;
    auto single = paint (100, 100, 1.0f, [&] (juce::Graphics& g)
    {
        wavepaint::drawMonoEnvelope (g, thumb, { 0, 0, 100, 100 }, 0.0, span, 1.0f, &one, 0.0);
    });
    auto twice = paint (100, 100, 2.0f, [&] (juce::Graphics& g)
    {
        wavepaint::drawMonoEnvelope (g, thumb, { 0, 0, 100, 100 }, 0.0, span, 1.0f, &two, 0.0);
    });
    // At 1x the top row is half covered; at 2x it is a whole device row, nothing above.
    EXPECT_NEAR (alphaAt (single, 50, 39), 128, 8);
    EXPECT_LE (alphaAt (twice, 100, 78), 8);
    EXPECT_GE (alphaAt (twice, 100, 79), 247);
    EXPECT_EQ (two.levels.begin()->first, one.levels.begin()->first - 1);   // twice the pixels, half the bin
    EXPECT_NEAR (two.binsComputed, 2 * one.binsComputed, 2);

    // Scale 4 is drawn as scale 3: the same bins (at 3x this span sits 6.1 octaves above the
    // finest bin per pixel, at a true 4x it would fall a level lower).
    const double span3 = 300.0 * wavepaint::defaultBinSeconds * std::pow (2.0, 6.1);
    wavepaint::BinCache three, four;
    paint (100, 20, 3.0f, [&] (juce::Graphics& g)
    {
        wavepaint::drawMonoEnvelope (g, thumb, { 0, 0, 100, 20 }, 0.0, span3, 1.0f, &three, 0.0);
    });
    auto atFour = paint (100, 20, 4.0f, [&] (juce::Graphics& g)
    {
        wavepaint::drawMonoEnvelope (g, thumb, { 0, 0, 100, 20 }, 0.0, span3, 1.0f, &four, 0.0);
    });
    EXPECT_EQ (three.levels.begin()->first, 1);
    EXPECT_EQ (four.levels.begin()->first, 1);
    EXPECT_EQ (four.binsComputed, three.binsComputed);
    EXPECT_GE (alphaAt (atFour, 200, 40), 250);   // the centre of the band is drawn where it belongs
}

TEST (DawClipPaintersWave, ARepaintOfTheSameViewDrawsTheKeptMaskWithTheNewBrush)
{
    FakeThumb thumb;
    thumb.band = [] (double from, double, int, float& lo, float& hi)
    {
        hi = 0.2f + 0.6f * (float) std::abs (std::sin (from * 40.0));
        lo = -hi * 0.7f;
    };
    const double span = spanFor (120, wavepaint::defaultBinSeconds);
    wavepaint::BinCache cache;
    const auto draw = [&] (wavepaint::BinCache* c, juce::Colour colour, double start, juce::Rectangle<int> area)
    {
        juce::Image image (juce::Image::ARGB, 160, 60, true);
        juce::Graphics g (image);
        g.setColour (colour);
        wavepaint::drawMonoEnvelope (g, thumb, area, start, start + span, 1.0f, c, 0.0);
        return image;
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    const juce::Rectangle<int> area { 10, 5, 120, 50 };

    const auto first = draw (&cache, juce::Colours::white, 0.0, area);
    ASSERT_TRUE (anyInk (first));

    // Without its bins the cache still draws the same view, in the brush of this paint.
    cache.levels.clear();
    thumb.queries = 0;
    const auto again = draw (&cache, juce::Colours::red, 0.0, area);
    EXPECT_EQ (thumb.queries, 0);
    wavepaint::BinCache fresh;
    EXPECT_TRUE (same (again, draw (&fresh, juce::Colours::red, 0.0, area)));
    EXPECT_EQ (again.getPixelAt (70, 30).getRed(), 255);
    EXPECT_EQ (again.getPixelAt (70, 30).getGreen(), 0);

    // Another start, another area or a grown thumbnail draws from the bins again.
    struct Case { const char* name; double start; juce::Rectangle<int> area; int moreSamples; };
    const Case cases[] { { "scrolled", 0.01, area, 0 }, { "moved", 0.0, area.translated (3, 0), 0 }, { "grown", 0.0, area, 256 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        draw (&cache, juce::Colours::white, 0.0, area);   // the kept view
        thumb.finished += c.moreSamples;
        cache.levels.clear();
        thumb.queries = 0;
        draw (&cache, juce::Colours::white, c.start, c.area);
        EXPECT_GT (thumb.queries, 0);
    }

    // A copy of a cache keeps the bins but draws its first view itself.
    draw (&cache, juce::Colours::white, 0.0, area);
    auto copy = cache;
    copy.levels.clear();
    thumb.queries = 0;
    draw (&copy, juce::Colours::white, 0.0, area);
    EXPECT_GT (thumb.queries, 0);
}

class DawClipPaintersWaveFile : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelAppTests");
    }
    void TearDown() override
    {
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }
    std::unique_ptr<te::Engine> engine;
};

TEST_F (DawClipPaintersWaveFile, TheEngineThumbnailOfAWavFileDrawsItsEnvelope)
{
    auto file = home().getChildFile ("half.wav");
    ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (441.0, 0.5f, 2.0, 44100.0), 44100.0, 16));

    juce::Component view;
    te::SmartThumbnail thumb (*engine, te::AudioFile (file), view, nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return thumb.hasFinishedLoading(); }, 10000));

    wavepaint::BinCache cache;
    auto image = paint (200, 100, 1.0f, [&] (juce::Graphics& g)
    {
        wavepaint::drawMonoEnvelope (g, thumb, { 0, 0, 200, 100 }, 0.0, 2.0, 1.0f, &cache, 256.0 / 44100.0);
    });
    // Half scale: 23 px either side of the centre (50), within a thumbnail level step.
    for (int x : { 10, 100, 190 })
    {
        const auto rows = inkedRows (image, x);
        EXPECT_NEAR (rows.first, 27, 1) << "column " << x;
        EXPECT_NEAR (rows.second, 73, 1) << "column " << x;
    }
    EXPECT_GT (cache.binsComputed, 0);
}
