// Audio clip bodies on a view of the test's own: the wave band, the segments of looped and
// unlooped clips, the exact high-zoom waveform and its slice cache, the body colours, the
// side lines of abutting clips and the take rows with a comp's sections.
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/look/PelPalette.h"
#include "daw/timeline/ClipPaint.h"
#include "engine/io/SmartThumbnail.h"
#include "engine/model/clips/CompManager.h"

#include <algorithm>
#include <map>

namespace arrange_clip_body_tests
{
    /** The colour most pixels of a row segment have. */
    juce::Colour commonColour (const juce::Image& image, int y, int x0, int x1)
    {
        std::map<juce::uint32, int> counts;

        for (int x = x0; x < x1; ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

        return juce::Colour (std::max_element (counts.begin(), counts.end(),
                                               [] (const auto& a, const auto& b) { return a.second < b.second; })->first);
    }

    /** A reader that counts the reads it forwards. */
    struct CountingReader : juce::AudioFormatReader
    {
        CountingReader (juce::AudioFormatReader* inner, int& counter)
            : juce::AudioFormatReader (nullptr, "counting"), source (inner), reads (counter)
        {
            sampleRate = source->sampleRate;
            lengthInSamples = source->lengthInSamples;
            numChannels = source->numChannels;
            bitsPerSample = source->bitsPerSample;
            usesFloatingPointData = source->usesFloatingPointData;
        }

        bool readSamples (int* const* dest, int numDest, int startOffset, juce::int64 startSample, int numSamples) override
        {
            ++reads;
            return source->readSamples (dest, numDest, startOffset, startSample, numSamples);
        }

        std::unique_ptr<juce::AudioFormatReader> source;
        int& reads;
    };
}

class AppArrangeClipBody : public AppArrangeViewFixture
{
protected:
    /** Waits until every audio box of the view has its thumbnail read. */
    void waitForThumbnails (ArrangeView& v)
    {
        ASSERT_TRUE (qtest::pumpUntil ([&v]
        {
            for (auto* box : v.clipBoxes)
                if (box->thumbnail == nullptr || ! box->thumbnail->hasFinishedLoading())
                    return false;
            return true;
        }, 20000));
    }

    /** A file of a square wave: +0.5 for `half` samples, then -0.5, over the length. */
    juce::File squareWave (double seconds, int half)
    {
        const auto file = home().getChildFile ("square.wav");
        juce::AudioBuffer<float> b (1, (int) (seconds * 44100.0));

        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, (i / half) % 2 == 0 ? 0.5f : -0.5f);

        EXPECT_TRUE (qtest::audio::write (file, b, 44100.0));
        return file;
    }
};

using namespace arrange_clip_body_tests;

//==============================================================================
TEST_F (AppArrangeClipBody, TheWaveBandFollowsTheClipsHeight)
{
    struct Case
    {
        int height, top, bandHeight;
    };

    for (const auto c : { Case { 20, 3, 14 }, Case { 21, 15, 3 }, Case { 6, 3, 0 }, Case { 5, 3, 0 }, Case { 117, 15, 99 } })
    {
        const auto band = ArrangeView::waveBand ({ 100, 50, 300, c.height }, { 4, 996 });
        EXPECT_EQ (band.getY(), 50 + c.top) << c.height;
        EXPECT_EQ (band.getHeight(), c.bandHeight) << c.height;
    }

    // Across x the band is the clip's part inside the lane area.
    const auto cut = ArrangeView::waveBand ({ -50, 50, 300, 40 }, { 4, 996 });
    EXPECT_EQ (cut.getX(), 4);
    EXPECT_EQ (cut.getRight(), 250);

    // In the paint: a 37 px clip shows its waveform's ink in the band's rows only (read below the
    // title band and its dark bottom line, and right of the title's text); a 20 px clip is all
    // title band, which covers its wave band; a 5 px clip shows none.
    auto* clip = addWave (0, 2.0, 10.0);
    auto& v = makeView (1000, 600);
    waitForThumbnails (v);
    const double length = std::max (v.viewLen, 1.0);

    for (const int laneHeight : { 40, 23, 8 })
    {
        layout.heights[0] = laneHeight;
        const auto r = v.drawnClipRect (boxOf (v, clip), length);
        ASSERT_EQ (r.getHeight(), laneHeight - 3);
        const auto band = ArrangeView::waveBand (r, { 4, 996 });
        const auto image = render (v);
        const auto ink = clippaint::ink (v.clipLaneColour (0), false);
        int inkRows = 0;

        for (int y = r.getY() + 15; y < r.getBottom(); ++y)
        {
            bool any = false;
            for (int x = r.getCentreX(); x < r.getRight() - 20; ++x)
                any = any || near (image.getPixelAt (x, y), ink, 24);

            if (any)
            {
                ++inkRows;
                EXPECT_TRUE (y >= band.getY() && y < band.getBottom()) << "row " << y << " outside the band " << band.toString();
            }
        }

        EXPECT_EQ (inkRows > 0, laneHeight == 40) << laneHeight;
    }
}

TEST_F (AppArrangeClipBody, NoWaveformWithoutLengthAndAFlatOneWithoutGain)
{
    auto* loud = addWave (0, 2.0, 10.0);
    auto* silent = addWave (1, 2.0, 10.0);
    dynamic_cast<te::AudioClipBase*> (silent)->setGainDB (-100.0f);
    auto& v = makeView (1000, 600);
    waitForThumbnails (v);
    const double length = std::max (v.viewLen, 1.0);
    const auto image = render (v);

    // Rows of the band with a pixel unlike the body, in the columns where the row below the
    // band is the body (grid lines run down through the clips).
    const auto inkRowsIn = [&] (const juce::Image& picture, const te::Clip* clip, int lane)
    {
        const auto r = v.drawnClipRect (boxOf (v, clip), length);
        const auto band = ArrangeView::waveBand (r, { 4, 996 });
        const auto body = v.clipBodyColour (lane, false);
        int rows = 0;

        for (int y = band.getY(); y < band.getBottom(); ++y)
        {
            bool differs = false;
            for (int x = band.getX() + 30; x < band.getRight() - 30 && ! differs; x += 3)
                differs = near (picture.getPixelAt (x, r.getBottom() - 2), body, 2) && ! near (picture.getPixelAt (x, y), body, 6);
            rows += differs ? 1 : 0;
        }

        return rows;
    };
    const auto inkRows = [&] (const te::Clip* clip, int lane) { return inkRowsIn (image, clip, lane); };

    EXPECT_GT (inkRows (loud, 0), 40) << "a 0.5 sine fills most of the band";
    EXPECT_GE (inkRows (silent, 1), 1);
    EXPECT_LE (inkRows (silent, 1), 2) << "at -100 dB the envelope is a flat line";

    // A box whose thumbnail has no length draws no waveform at all.
    auto& box = boxOf (v, loud);
    box.thumbnail.reset();
    box.thumbnail = std::make_unique<te::SmartThumbnail> (edit().engine, te::AudioFile (home().getChildFile ("none.wav")),
                                                          v, &edit());
    ASSERT_EQ (box.thumbnail->getTotalLength(), 0.0);
    EXPECT_EQ (inkRowsIn (render (v), loud, 0), 0);
}

TEST_F (AppArrangeClipBody, LoopSegmentsRepeatAtTheLoopsLength)
{
    setBpm (120.0);
    auto* clip = dynamic_cast<te::AudioClipBase*> (addWave (0, 2.0, 14.0));
    auto& v = makeView (1000, 600);
    waitForThumbnails (v);
    const double length = std::max (v.viewLen, 1.0);
    auto& box = boxOf (v, clip);

    // Unlooped: one segment from the source offset at the clip's start.
    clip->setOffset (te::TimeDuration::fromSeconds (0.5));
    {
        const auto r = v.drawnClipRect (box, length);
        const auto band = ArrangeView::waveBand (r, { 4, 996 });
        const auto segments = v.waveSegments (box, band, length);
        ASSERT_EQ (segments.size(), 1u);
        EXPECT_NEAR (segments[0].t0, 0.5, v.visibleSeconds() / 992.0 * 1.01);
        EXPECT_NEAR (segments[0].t1 - segments[0].t0, 12.0, 0.1) << "one second of source a second at speed 1";
    }
    clip->setOffset ({});

    // Looped, not auto-tempo: every (loop source length / speed) seconds.
    auto info = clip->getLoopInfo();
    info.setNumBeats (8.0);     // the 4 s file: 120 BPM
    clip->setLoopInfo (info);
    clip->setSpeedRatio (2.0);
    clip->setLoopRange ({ te::TimePosition(), te::TimeDuration::fromSeconds (1.0) });     // 2 beats at 120 BPM
    ASSERT_FALSE (clip->autoTempo.get());
    ASSERT_TRUE (clip->isLooping());
    {
        const auto band = ArrangeView::waveBand (v.drawnClipRect (box, length), { 4, 996 });
        const auto segments = v.waveSegments (box, band, length);
        ASSERT_GE (segments.size(), 3u);
        // Loop source length 1 s (2 of 8 beats of 4 s), at speed 2: a repeat every 0.5 s.
        const double repeat = 1.0 / 2.0;
        const double perPixel = v.visibleSeconds() / 992.0;
        for (size_t i = 1; i + 1 < segments.size(); ++i)
        {
            EXPECT_NEAR ((segments[i].area.getX() - segments[i - 1].area.getX()) * perPixel, repeat, 2.0 * perPixel) << i;
            EXPECT_NEAR (segments[i].t0, 0.0, 0.02) << "a whole repeat starts at the loop start";
            EXPECT_NEAR (segments[i].t1, 1.0, 0.02);
        }
    }
    clip->setSpeedRatio (1.0);

    // Auto-tempo: at the loop's length in beats, also across a tempo change inside the clip.
    clip->setAutoTempo (true);
    clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });
    edit().tempoSequence.insertTempo (te::BeatPosition::fromBeats (12.0), 60.0, 0.0);   // 6 s: from 120 to 60 BPM
    {
        const auto band = ArrangeView::waveBand (v.drawnClipRect (box, length), { 4, 996 });
        const auto segments = v.waveSegments (box, band, length);
        ASSERT_GE (segments.size(), 3u);

        for (size_t i = 1; i < segments.size(); ++i)
        {
            const double beats = edit().tempoSequence.toBeats (te::TimePosition::fromSeconds (v.xToTime (segments[i].area.getX(), length))).inBeats()
                               - edit().tempoSequence.toBeats (te::TimePosition::fromSeconds (v.xToTime (segments[i - 1].area.getX(), length))).inBeats();
            if (i + 1 < segments.size())
                EXPECT_NEAR (beats, 2.0, 0.05) << i;
        }
    }

    // At most 513 repetitions, however many fit.
    clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (0.001) });
    {
        const auto segments = v.waveSegments (box, { 4, 100, 100000, 40 }, length);
        EXPECT_LE (segments.size(), 513u);
    }
}

TEST_F (AppArrangeClipBody, HighZoomDrawsExactSamplesAndReadsEachSliceOnce)
{
    const auto file = squareWave (4.0, 50);
    const te::ClipPosition where { { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (5.0) }, {} };
    auto* clip = track (0).insertWaveClip ("Square", file, where, te::DeleteExistingClips::no).get();
    auto& v = makeView (1000, 600);
    waitForThumbnails (v);
    const double length = std::max (v.viewLen, 1.0);
    auto& box = boxOf (v, clip);
    int reads = 0;
    box.reader = std::make_unique<CountingReader> (v.formatManager.createReaderFor (file), reads);

    // A 2 s span over 992 px: about 89 samples a pixel.
    v.zoom = length / 2.0;
    v.viewStart = 1.5;
    auto image = render (v);
    ASSERT_EQ (box.slices.size(), 1u) << "drawn from the exact samples";
    EXPECT_EQ (reads, 1);

    const auto& slice = box.slices[0];
    bool high = false, low = false;
    for (int j = 0; j < slice.width; ++j)
    {
        EXPECT_LE (slice.mins[(size_t) j], 0.0f) << j;
        EXPECT_GE (slice.maxs[(size_t) j], 0.0f) << j;
        high = high || slice.maxs[(size_t) j] > 0.49f;
        low = low || slice.mins[(size_t) j] < -0.49f;
    }
    EXPECT_TRUE (high && low);

    // Each column reaches the centre line.
    const auto r = v.drawnClipRect (box, length);
    const auto band = ArrangeView::waveBand (r, { 4, 996 });
    const int centre = band.getY() + band.getHeight() / 2;
    const auto ink = clippaint::ink (v.clipLaneColour (0), false);
    for (int x = band.getX() + 2; x < band.getRight() - 2; x += 7)
        EXPECT_TRUE (near (image.getPixelAt (x, centre), ink, 40)) << x << " " << image.getPixelAt (x, centre).toString();

    // Away and back at the same zoom: the second place is read, the first is not read again.
    v.viewStart = 2.5;
    render (v);
    v.viewStart = 1.5;
    render (v);
    EXPECT_EQ (reads, 2);
    EXPECT_EQ (box.slices.size(), 2u);

    // A 13th distinct slice takes the slot at the cursor.
    for (int i = 0; i < 10; ++i)
        ASSERT_NE (box.sliceFor (v.formatManager, 0.1 * i, 0.1 * i + 0.05, 100), nullptr);
    ASSERT_EQ (box.slices.size(), 12u);
    EXPECT_EQ (box.sliceCursor, 0);
    ASSERT_NE (box.sliceFor (v.formatManager, 3.0, 3.05, 100), nullptr);
    EXPECT_EQ (box.slices.size(), 12u);
    EXPECT_EQ (box.slices[0].startS, 3.0);
    EXPECT_EQ (box.sliceCursor, 1);

    // A missing file: the envelope instead, without an error.
    box.file = home().getChildFile ("gone.wav");
    box.slices.clear();
    juce::Graphics g (image);
    EXPECT_FALSE (v.drawHiZoomWave (g, box, band, 0.5, 1.0, ink, 1.0f));
    image = render (v);
    EXPECT_TRUE (box.slices.empty());
    int inked = 0;
    for (int x = band.getX() + 2; x < band.getRight() - 2; x += 7)
        inked += near (image.getPixelAt (x, centre), ink, 40) ? 1 : 0;
    EXPECT_GT (inked, 10) << "the thumbnail's envelope";
}

TEST_F (AppArrangeClipBody, BodyColoursEdgesAndOutlines)
{
    auto* a = addWave (0, 2.0, 4.0);
    auto* b = addWave (0, 4.0, 6.0);
    auto* c = addWave (1, 2.0, 4.0);
    auto& v = makeView (1000, 600);
    waitForThumbnails (v);
    const double length = std::max (v.viewLen, 1.0);

    const auto hsb = [] (juce::Colour col, float s, float br)
    {
        return col.withSaturation (col.getSaturation() * s).withBrightness (col.getBrightness() * br);
    };

    struct Case
    {
        const char* what;
        bool trackSelected, clipSelected, processing;
    };

    for (const auto k : { Case { "the selected clip", true, true, true }, Case { "another clip on a selected track", true, false, true },
                          Case { "an unselected track", false, false, true }, Case { "a track that does not process", false, false, false } })
    {
        v.setSelectedTracks (k.trackSelected ? juce::StringArray { "Audio 1" } : juce::StringArray(), k.trackSelected ? "Audio 1" : "");
        v.selectClipBox (k.clipSelected ? &boxOf (v, a) : nullptr);
        track (0).setProcessing (k.processing);
        auto lane = v.laneColourRaw (0);
        if (! k.processing)
            lane = hsb (lane, 0.1f, 0.42f);
        const auto expected = k.trackSelected ? lane.interpolatedWith (juce::Colours::white, k.clipSelected ? 0.62f : 0.5f)
                                              : hsb (lane, 0.78f, 0.84f);
        const auto image = render (v);
        const auto r = v.drawnClipRect (boxOf (v, a), length);
        const auto seen = commonColour (image, r.getBottom() - 2, r.getX() + 3, r.getRight() - 3);
        EXPECT_TRUE (near (seen, expected, 2)) << k.what << ": " << seen.toString() << " vs " << expected.toString();
    }

    track (0).setProcessing (true);
    v.setSelectedTracks ({}, "");
    v.dropSelectedBox();

    // Abutting clips each show a line on the shared edge; the outline colour is C darker by 0.55.
    const auto ra = v.drawnClipRect (boxOf (v, a), length), rb = v.drawnClipRect (boxOf (v, b), length);
    EXPECT_EQ (v.edgesMet (0, ra, length), 2);
    EXPECT_EQ (v.edgesMet (0, rb, length), 1);
    EXPECT_EQ (v.edgesMet (1, v.drawnClipRect (boxOf (v, c), length), length), 0);
    const auto image = render (v);
    const auto outline = v.clipLaneColour (0).darker (0.55f);
    const int y = ra.getBottom() - 2;
    EXPECT_TRUE (near (image.getPixelAt (ra.getRight() - 1, y), outline, 2)) << image.getPixelAt (ra.getRight() - 1, y).toString();
    EXPECT_TRUE (near (image.getPixelAt (rb.getX(), y), outline, 2));
    EXPECT_FALSE (near (image.getPixelAt (ra.getX(), y), outline, 2)) << "no line where nothing abuts";

    // A gap of 2 px: no side lines.
    const double perPixel = v.visibleSeconds() / 992.0;
    b->setStart (te::TimePosition::fromSeconds (4.0 + 2.0 * perPixel + perPixel * 0.2), false, true);
    v.rebuildClips();
    const auto ra2 = v.drawnClipRect (boxOf (v, a), length), rb2 = v.drawnClipRect (boxOf (v, b), length);
    ASSERT_GE (rb2.getX() - ra2.getRight(), 2);
    EXPECT_EQ (v.edgesMet (0, ra2, length), 0);
    EXPECT_EQ (v.edgesMet (0, rb2, length), 0);
}

TEST_F (AppArrangeClipBody, TakeRowsAndTheSectionsOfAComp)
{
    const te::ClipPosition where { { te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (6.0) }, {} };
    auto clip = track (0).insertWaveClip ("Take", wav, where, te::DeleteExistingClips::no);
    for (int i = 0; i < 3; ++i)
        clip->addTake (wav.getFullPathName());
    clip->setCurrentTake (1);
    clip->setShowingTakes (true);
    auto& v = makeView (1000, 600);
    waitForThumbnails (v);
    const double length = std::max (v.viewLen, 1.0);
    auto& box = boxOf (v, clip.get());
    const auto c = v.clipLaneColour (0);
    const int n = clip->getNumTakes (true);
    ASSERT_EQ (n, 3);

    const auto r = v.drawnClipRect (box, length);
    const int rowH = std::min (std::max ((r.getHeight() - 14) / n, 10), 16);
    const int areaH = std::min (n * rowH, r.getHeight() - 14);
    const int top = r.getBottom() - areaH, h = areaH / n;
    auto image = render (v);

    for (int i = 0; i < n; ++i)
    {
        const auto px = image.getPixelAt (r.getX() + 3, top + i * h + h / 2);
        EXPECT_TRUE (near (px, i == 1 ? c.brighter (0.5f) : c.darker (0.25f), 2)) << "row " << i << " " << px.toString();
    }

    EXPECT_EQ (ArrangeView::takeRowLabel ({}, 0), "Take 1");
    EXPECT_EQ (ArrangeView::takeRowLabel ({ "", "" }, 1), "Take 2");
    EXPECT_EQ (ArrangeView::takeRowLabel ({ "First" }, 0), "First");

    // A comp as the current take: no row is current, its sections marked on their rows.
    auto& comps = clip->getCompManager();
    const int comp = comps.addNewComp();
    ASSERT_GE (comp, 0);
    clip->setCurrentTake (comp);
    ASSERT_TRUE (clip->isCurrentTakeComp());
    ASSERT_TRUE (comps.splitSectionAtTime (te::TimePosition::fromSeconds (2.0)));
    comps.changeSectionIndexAtTime (te::TimePosition::fromSeconds (3.0), 2);
    const auto sections = comps.getCurrentCompState();
    const int m = clip->getNumTakes (true);
    const int rowH2 = std::min (std::max ((r.getHeight() - 14) / m, 10), 16);
    const int areaH2 = std::min (m * rowH2, r.getHeight() - 14);
    const int top2 = r.getBottom() - areaH2, h2 = areaH2 / m;
    image = render (v);

    for (int i = 0; i < m; ++i)
        EXPECT_FALSE (near (image.getPixelAt (r.getX() + 3, top2 + i * h2 + h2 / 2), c.brighter (0.5f), 2)) << "row " << i << " as current";

    // The comp began with the current take (1) over the whole clip; after the split at 2 s
    // into the clip the second section plays take 2.
    // Each row's common colour over a stretch of a section (grid lines cross the rows).
    const auto mark = c.brighter (0.55f);
    const auto marked = [&] (int row, double from, double to)
    {
        const auto px = commonColour (image, top2 + row * h2 + h2 / 2, v.timeToX (from, length), v.timeToX (to, length));
        return near (px, c.darker (0.25f).interpolatedWith (mark, 0.9f), 3);
    };
    EXPECT_TRUE (marked (1, 2.2, 3.8));
    EXPECT_FALSE (marked (0, 2.2, 3.8));
    EXPECT_TRUE (marked (2, 4.2, 5.8));
    EXPECT_FALSE (marked (1, 4.2, 5.8));
    EXPECT_FALSE (marked (3, 2.2, 3.8)) << "the comp's own row";
    EXPECT_EQ (sections.getNumChildren(), 2);
}

TEST_F (AppArrangeClipBody, TheExactWaveformReadsEveryWrittenFormat)
{
    auto* clip = addWave (0, 1.0, 3.0);
    auto& v = makeView (1000, 600);
    auto& box = boxOf (v, clip);
    juce::AudioBuffer<float> square (2, 44100);

    for (int i = 0; i < square.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            square.setSample (c, i, (i / 50) % 2 == 0 ? 0.5f : -0.5f);

    struct Case
    {
        const char* name;
        qtest::audio::Format format;
    };

    for (const auto c : { Case { "square.wav", qtest::audio::Format::wav }, Case { "square.aiff", qtest::audio::Format::aiff },
                          Case { "square.flac", qtest::audio::Format::flac } })
    {
        const auto file = home().getChildFile (c.name);
        ASSERT_TRUE (qtest::audio::write (file, square, 44100.0, 16, c.format)) << c.name;
        box.file = file;
        box.reader.reset();
        box.slices.clear();
        box.sliceCursor = 0;

        const auto* slice = box.sliceFor (v.formatManager, 0.1, 0.2, 40);
        ASSERT_NE (slice, nullptr) << c.name;
        EXPECT_NEAR (*std::max_element (slice->maxs.begin(), slice->maxs.end()), 0.5f, 0.01f) << c.name;
        EXPECT_NEAR (*std::min_element (slice->mins.begin(), slice->mins.end()), -0.5f, 0.01f) << c.name;
    }

    // A file no format reads: no slice (the paint then draws the envelope).
    const auto junk = home().getChildFile ("junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("not audio"));
    box.file = junk;
    box.reader.reset();
    EXPECT_EQ (box.sliceFor (v.formatManager, 0.1, 0.2, 40), nullptr);
}
