// A run of narrow clips that an earlier paint drew is drawn again from what it kept while
// nothing it was drawn from changed: the paint then reads neither its clips nor their
// thumbnails. Each change that shows in a run (a clip moved, silenced, selected, the lane
// recoloured or lower, another zoom or scroll, the theme, the peaks read anew) draws it
// afresh: the picture stays the one drawing each clip alone gives.
#include "tests/app/AppArrangeViewFixture.h"

#include "daw/look/PelPalette.h"
#include "daw/timeline/ArrangePaintKeep.h"
#include "engine/io/SmartThumbnail.h"
#include "engine/model/clips/AudioClipBase.h"
#include "tests/support/X11.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

class AppArrangeRunReplay : public AppArrangeViewFixture
{
protected:
    std::vector<te::Clip*> lane0, lane1;

    void SetUp() override
    {
        AppArrangeViewFixture::SetUp();

        // Two lanes of clips of 1 to 12 px at 8.3 px a second, abutting, overlapping and apart.
        lane0 = addMixedClips (0, 60, 1.0);
        double t = 2.0;
        for (int i = 0; i < 40; ++i)
        {
            const double len = 0.3 + 0.1 * (i % 4);
            lane1.push_back (addWave (1, t, t + len, 0.3 * (i % 3)));
            t += len + (i % 3 == 0 ? 0.0 : 0.2);
        }
    }

    void TearDown() override
    {
        PelPalette::setTheme (PelPalette::jade);
        AppArrangeViewFixture::TearDown();
    }
};

//==============================================================================
TEST_F (AppArrangeRunReplay, AnUnchangedRunIsDrawnAgainAndEachChangeDrawsItAfresh)
{
    auto& v = makeView (1000, 420);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return thumbnailsLoaded (v); }, 20000));
    v.showSpanFrom (120.0, 0.0);
    layout.heights[0] = layout.heights[1] = 120;
    const double length = std::max (v.viewLen, 1.0);
    ASSERT_LT (v.drawnClipRect (boxOf (v, lane0[10]), length).getWidth(), ArrangeView::narrowClipWidth) << "the clips are drawn narrow";

    auto* clip0 = dynamic_cast<te::AudioClipBase*> (lane0[20]);
    auto* clip1 = dynamic_cast<te::AudioClipBase*> (lane1[8]);
    ASSERT_NE (clip0, nullptr);
    ASSERT_NE (clip1, nullptr);

    // The peaks of the first lane's clips read anew: emptied, then loaded again.
    const auto reloadLane0 = [&] (bool clearOnly)
    {
        const auto counted = v.paintKeep->thumbnailChanges;

        for (auto* box : v.clipBoxes)
            if (box->lane == 0)
            {
                if (clearOnly)
                    box->thumbnail->clear();
                else
                    box->thumbnail->setNewFile (te::AudioFile (box->file));
            }

        // The thumbnails count their changes as the message loop tells them.
        ASSERT_TRUE (qtest::pumpUntil ([&]
        {
            if (v.paintKeep->thumbnailChanges == counted)
                return false;

            for (auto* box : v.clipBoxes)
                if (box->lane == 0 && (clearOnly ? box->thumbnail->getTotalLength() > 0.0 : ! box->thumbnail->hasFinishedLoading()))
                    return false;

            return true;
        }, 20000));
    };

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool shows;
        /** The runs that may still be drawn from what they kept: those the change leaves as they were. */
        std::size_t keptRunsLeft;
    };

    const Case cases[] = {
        { "a clip moved", [&] { clip0->setStart (clip0->getPosition().getStart() + te::TimeDuration::fromSeconds (0.4), false, true); }, true, 1 },
        { "a clip silenced", [&] { clip1->setGainDB (-100.0f); }, true, 1 },
        { "a clip playing from elsewhere in its file", [&] { lane1[12]->setOffset (te::TimeDuration::fromSeconds (2.7)); }, true, 1 },
        { "a clip muted", [&] { clip0->setMuted (true); }, false, 1 },
        { "the lane recoloured", [&] { track (0).setColour (juce::Colours::orange); }, true, 1 },
        { "the track selected", [&] { v.setSelectedTracks ({ "Audio 1" }, "Audio 1"); }, true, 1 },
        { "a clip of the run selected", [&] { v.selectClipBox (&boxOf (v, lane0[30])); }, true, 0 },
        { "nothing selected", [&] { v.setSelectedTracks ({}, ""); v.dropSelectedBox(); }, true, 0 },
        { "the track no longer processing", [&] { track (1).setProcessing (false); }, true, 1 },
        { "the lane lower", [&] { layout.heights[0] = 40; }, true, 1 },
        { "the zoom changed", [&] { v.showSpanFrom (50.0, 0.0); }, true, 0 },
        { "the view scrolled", [&] { v.showSpanFrom (50.0, 4.0); }, true, 0 },
        { "the whole length shown again", [&] { v.showSpanFrom (120.0, 0.0); }, true, 0 },
        { "the theme changed", [] { PelPalette::setTheme (PelPalette::crimson); }, true, 2 },
        { "the thumbnails emptied", [&] { reloadLane0 (true); }, true, 0 },
        { "the thumbnails finished loading", [&] { reloadLane0 (false); }, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Two paints with nothing changed: the second draws the runs again, as the first did.
        const auto first = renderWith (v, false);
        const auto again0 = v.paintKeep->runsDrawnAgain;
        const auto before = renderWith (v, false);
        EXPECT_GE (v.paintKeep->runsDrawnAgain - again0, 2u) << "each lane's run was drawn again";
        EXPECT_EQ (pixelsApart (before, first).second, 0) << "drawn again, the runs look the same";

        c.change();
        const auto again1 = v.paintKeep->runsDrawnAgain;
        const auto runs = renderWith (v, false);
        const auto alone = renderWith (v, true);
        const auto [far, any] = pixelsApart (runs, alone);
        EXPECT_EQ (far, 0) << "the run shows the change as each clip drawn alone does";
        EXPECT_LT (any, 200) << "the renderer's rounding touches a few pixels only";

        if (c.shows)
            EXPECT_GT (pixelsApart (runs, before).second, 0) << "the change shows";

        // A run the change touched is drawn afresh; the theme's colours are none of a run's.
        EXPECT_LE (v.paintKeep->runsDrawnAgain - again1, c.keptRunsLeft) << "a changed run is not drawn from what it kept";
    }

    EXPECT_TRUE (qtest::x11::saveScreenshotImage (renderWith (v, false), "arrangement-run-replay.png"));
}

TEST_F (AppArrangeRunReplay, AnUnchangedRunReadsNoThumbnail)
{
    auto& v = makeView (1000, 420);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return thumbnailsLoaded (v); }, 20000));
    v.showSpanFrom (120.0, 0.0);
    const auto first = renderWith (v, false);

    // Without their thumbnails' change counts the boxes' peaks could change unseen; with
    // them, taking the thumbnails from the boxes counts as a change.
    const auto counted = v.paintKeep->thumbnailChanges;
    std::vector<std::unique_ptr<te::SmartThumbnail>> held;

    for (auto* box : v.clipBoxes)
        if (box->lane == 0)
            held.push_back (std::move (box->thumbnail));

    // With the thumbnails out of the boxes the kept runs would draw them; the paint must not
    // read them, so it draws the same as before.
    const auto again = v.paintKeep->runsDrawnAgain;
    const auto replayed = renderWith (v, false);
    EXPECT_GE (v.paintKeep->runsDrawnAgain - again, 2u);
    EXPECT_EQ (pixelsApart (replayed, first).second, 0);
    EXPECT_EQ (v.paintKeep->thumbnailChanges, counted);

    // Back in their boxes, and the edit released: what was drawn from them is drawn afresh.
    size_t k = 0;
    for (auto* box : v.clipBoxes)
        if (box->lane == 0)
            box->thumbnail = std::move (held[k++]);

    v.releaseEdit();
    EXPECT_NE (v.paintKeep->thumbnailChanges, counted);
    const auto released = renderWith (v, false);
    EXPECT_EQ (pixelsApart (released, renderWith (v, true)).first, 0);
    EXPECT_GT (pixelsApart (released, first).second, 0) << "without thumbnails no envelope shows";
}

TEST_F (AppArrangeRunReplay, ARepaintOfPartOfTheViewAndThenTheWholeShowTheSame)
{
    auto& v = makeView (1000, 420);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return thumbnailsLoaded (v); }, 20000));
    v.showSpanFrom (120.0, 0.0);
    const auto whole = renderWith (v, false);
    EXPECT_EQ (pixelsApart (renderWith (v, false), whole).second, 0);

    // A repaint of a stretch, over the last picture, as the screen does it: its runs begin
    // at other boxes, and the lanes' lists of boxes in view serve its narrower reach.
    for (const auto part : { juce::Rectangle<int> (300, 0, 200, 420), juce::Rectangle<int> (60, 150, 500, 120) })
    {
        SCOPED_TRACE (part.toString().toStdString());
        auto image = whole.createCopy();
        {
            juce::Graphics g (image);
            g.reduceClipRegion (part);
            v.paintEntireComponent (g, true);
        }
        // Drawn clip by clip over the same picture, the part is the same (the overview's
        // outline is smoothed apart at the part's edge in both).
        auto alone = whole.createCopy();
        v.paintClipsOneByOne = true;
        {
            juce::Graphics g (alone);
            g.reduceClipRegion (part);
            v.paintEntireComponent (g, true);
        }
        v.paintClipsOneByOne = false;
        EXPECT_EQ (pixelsApart (image, alone).first, 0) << "the part shows its runs as each clip drawn alone does";

        const auto again = v.paintKeep->runsDrawnAgain;
        const auto after = renderWith (v, false);
        EXPECT_EQ (pixelsApart (after, whole).first, 0);
        EXPECT_EQ (pixelsApart (after, renderWith (v, true)).first, 0);
        EXPECT_GE (v.paintKeep->runsDrawnAgain - again, 2u) << "the whole view's runs were kept beside the part's";
    }
}
