// Runs of narrow audio clips, which the arrangement draws together (one fill, one envelope
// pass and one outline per run, one band per run of title bands): the picture is the one
// drawing each clip alone over the last gives, and each clip of a run keeps its own body
// colour and the side lines where it meets its neighbours.
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/timeline/ArrangePaintKeep.h"
#include "daw/timeline/ClipPaint.h"
#include "engine/io/SmartThumbnail.h"
#include "tests/support/X11.h"

#include <algorithm>
#include <cstdlib>

class AppArrangeClipRuns : public AppArrangeViewFixture
{
protected:
    void waitForThumbnails (ArrangeView& v)
    {
        ASSERT_TRUE (qtest::pumpUntil ([&v] { return thumbnailsLoaded (v); }, 20000));
    }
};

//==============================================================================
TEST_F (AppArrangeClipRuns, ARunPaintsWhatEachClipAloneOverTheLastPaints)
{
    // Clips of 1 to 12 px at 8.3 px a second: abutting, overlapping, 2 px apart and further,
    // from several places of the file, some quieter; a wide clip in the second lane.
    const auto first = addMixedClips (0, 70, 1.0);
    double t = 2.0;
    for (int i = 0; i < 40; ++i)
    {
        const double len = i == 20 ? 12.0 : 0.3 + 0.1 * (i % 4);
        auto* clip = addWave (1, t, t + len, 0.3 * (i % 3));
        if (i % 6 == 1)
            dynamic_cast<te::AudioClipBase*> (clip)->setGainDB (-9.0f);
        t += len + (i % 3 == 0 ? 0.0 : 0.2);
    }

    auto& v = makeView (1000, 420);
    waitForThumbnails (v);
    v.showSpanFrom (120.0, 0.0);
    const double length = std::max (v.viewLen, 1.0);
    const auto r = v.drawnClipRect (boxOf (v, first[10]), length);
    ASSERT_LT (r.getWidth(), ArrangeView::narrowClipWidth) << "the clips are drawn narrow";

    struct Case
    {
        const char* what;
        bool trackSelected, clipSelected, processing;
        int laneHeight;
    };

    for (const auto c : { Case { "nothing selected", false, false, true, 120 }, Case { "the track selected", true, false, true, 120 },
                          Case { "a clip of the run selected", true, true, true, 120 }, Case { "a track that does not process", false, false, false, 120 },
                          Case { "lanes too low for the band's line", false, false, true, 20 }, Case { "lanes of 40 px", false, false, true, 40 } })
    {
        SCOPED_TRACE (c.what);
        v.setSelectedTracks (c.trackSelected ? juce::StringArray { "Audio 1" } : juce::StringArray(), c.trackSelected ? "Audio 1" : "");
        v.selectClipBox (c.clipSelected ? &boxOf (v, first[30]) : nullptr);
        track (0).setProcessing (c.processing);
        layout.heights[0] = layout.heights[1] = c.laneHeight;
        v.paintKeep->runMasks.clear();

        const auto runs = renderWith (v, false);
        EXPECT_GE (v.paintKeep->runMasks.size(), 2u) << "each lane's narrow clips were drawn as a run";
        const auto alone = renderWith (v, true);
        const auto [far, any] = pixelsApart (runs, alone);
        EXPECT_EQ (far, 0) << "no channel differs by more than the renderer's rounding";
        EXPECT_LT (any, 200) << "the rounding touches a few pixels only";

        // A second paint draws the kept mask: the same picture.
        const auto again = renderWith (v, false);
        EXPECT_EQ (pixelsApart (again, runs).second, 0);
    }

    track (0).setProcessing (true);

    // What a run keeps of its clips between paints follows their edits: a clip silenced, one
    // playing from elsewhere in its file.
    {
        const auto before = renderWith (v, false);
        dynamic_cast<te::AudioClipBase*> (first[12])->setGainDB (-100.0f);
        first[13]->setOffset (te::TimeDuration::fromSeconds (2.5));
        const auto runs = renderWith (v, false);
        EXPECT_GT (pixelsApart (runs, before).second, 0) << "the edits show";
        EXPECT_EQ (pixelsApart (runs, renderWith (v, true)).first, 0);
    }

    EXPECT_TRUE (qtest::x11::saveScreenshotImage (renderWith (v, false), "arrangement-clip-runs.png"));
}

TEST_F (AppArrangeClipRuns, EachClipOfARunKeepsItsBodyColourAndItsSideLines)
{
    // Three narrow clips in a row: a, then b abutting it, then c 2 px and more after b.
    auto* a = addWave (0, 10.0, 10.72);
    auto* b = addWave (0, 10.72, 11.44);
    auto* c = addWave (0, 11.44 + 0.4, 12.16 + 0.4);
    auto* d = addWave (0, 12.6, 13.32);
    auto& v = makeView (1000, 420);
    waitForThumbnails (v);
    v.showSpanFrom (120.0, 0.0);
    const double length = std::max (v.viewLen, 1.0);
    const auto ra = v.drawnClipRect (boxOf (v, a), length), rb = v.drawnClipRect (boxOf (v, b), length);
    const auto rc = v.drawnClipRect (boxOf (v, c), length);
    ASSERT_LT (rb.getWidth(), ArrangeView::narrowClipWidth);
    ASSERT_GE (ra.getWidth(), 5);
    ASSERT_EQ (ra.getRight(), rb.getX()) << "a and b abut";
    ASSERT_GE (rc.getX() - rb.getRight(), 2) << "c lies 2 px or more after b";
    juce::ignoreUnused (d);

    const auto outline = v.clipLaneColour (0).darker (0.55f);
    const auto hsb = [] (juce::Colour col, float s, float br)
    {
        return col.withSaturation (col.getSaturation() * s).withBrightness (col.getBrightness() * br);
    };

    // Body pixels below the wave band, away from the side lines (a grid line may cross one).
    const auto bodyShown = [&] (const juce::Image& image, juce::Rectangle<int> r, juce::Colour expected)
    {
        int hits = 0;
        for (int x = r.getX() + 1; x < r.getRight() - 1; ++x)
            hits += near (image.getPixelAt (x, r.getBottom() - 2), expected, 2) ? 1 : 0;
        return hits * 2 >= r.getWidth() - 2;
    };

    {
        const auto image = render (v);
        ASSERT_GE (v.paintKeep->runMasks.size(), 1u) << "the clips were drawn as a run";
        const auto body = hsb (v.clipLaneColour (0), 0.78f, 0.84f);
        EXPECT_TRUE (bodyShown (image, ra, body));
        EXPECT_TRUE (bodyShown (image, rb, body));
        EXPECT_TRUE (bodyShown (image, rc, body));

        const int y = ra.getBottom() - 2;
        EXPECT_TRUE (near (image.getPixelAt (ra.getRight() - 1, y), outline, 2)) << "a's line where b begins";
        EXPECT_TRUE (near (image.getPixelAt (rb.getX(), y), outline, 2)) << "b's line where a ends";
        EXPECT_FALSE (near (image.getPixelAt (ra.getX(), y), outline, 2)) << "no line where nothing meets a";
        EXPECT_FALSE (near (image.getPixelAt (rb.getRight() - 1, y), outline, 2)) << "no line 2 px before c";
        EXPECT_FALSE (near (image.getPixelAt (rc.getX(), y), outline, 2)) << "no line 2 px after b";
        // The title band over the top rows is the lane colour brightened by 1.34.
        EXPECT_TRUE (near (image.getPixelAt (rb.getCentreX(), rb.getY() + 5), v.clipLaneColour (0).withMultipliedBrightness (1.34f), 2));
    }

    // On a selected track the selected clip is mixed toward white by 0.62, its neighbours by 0.5.
    v.setSelectedTracks ({ "Audio 1" }, "Audio 1");
    v.selectClipBox (&boxOf (v, b));
    const auto image = render (v);
    const auto lane = v.clipLaneColour (0);
    EXPECT_TRUE (bodyShown (image, ra, lane.interpolatedWith (juce::Colours::white, 0.5f)));
    EXPECT_TRUE (bodyShown (image, rb, lane.interpolatedWith (juce::Colours::white, 0.62f)));
    EXPECT_TRUE (bodyShown (image, rc, lane.interpolatedWith (juce::Colours::white, 0.5f)));
    const auto selectedOutline = lane.interpolatedWith (juce::Colours::white, 0.5f).darker (0.4f);
    EXPECT_TRUE (near (image.getPixelAt (ra.getRight() - 1, ra.getBottom() - 2), selectedOutline, 2));
}
