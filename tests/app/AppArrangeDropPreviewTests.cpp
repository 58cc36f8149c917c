// What a drag over the arrangement draws: the row below the lanes with and without ordinary
// lanes, the time marker, a move that changes nothing, and grooves that find no clip.
#include "tests/app/AppArrangeGestureFixture.h"

#include "daw/look/PelPalette.h"

#include "engine/model/clips/StepClip.h"

namespace app_arrange_drop_preview_tests
{
    /** How many pixels of the area are the accent colour (within a small tolerance). */
    int accentPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        area = area.getIntersection (image.getBounds());
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += std::abs (c.getRed() - PelPalette::accent.getRed()) + std::abs (c.getGreen() - PelPalette::accent.getGreen())
                             + std::abs (c.getBlue() - PelPalette::accent.getBlue()) < 24 ? 1 : 0;
            }
        return n;
    }
}

class AppArrangeDropPreview : public AppArrangeGestureFixture
{
};

TEST_F (AppArrangeDropPreview, TheRowBelowTheLanesFollowsTheLastOrdinaryLane)
{
    using namespace app_arrange_drop_preview_tests;
    buildEdit();
    auto& v = gestureView();
    const int lanes = v.laneTracks.size(), ordinary = v.ordinaryLaneCount();
    ASSERT_GT (ordinary, 0);
    ASSERT_EQ (lanes - ordinary, 1) << "one pinned return";

    v.setDropPreview (lanes, -1.0);
    const auto band = v.dropMarkerBand();
    EXPECT_EQ (band.getY(), v.laneTop (ordinary - 1) + v.laneH (ordinary - 1));
    EXPECT_EQ (band.getHeight(), std::min (v.laneH (ordinary - 1), layout.scrollBottom() - band.getY()) )
        << "as high as that lane, inside the scrolling region";

    // The row-only outline is drawn inside the band: its top line differs from the frame
    // without a preview along the band's width.
    const auto plain = render (v);
    v.dragHover = true;
    const auto image = render (v);
    int changed = 0;
    for (int px = band.getX() + 6; px < band.getRight() - 6; ++px)
        changed += plain.getPixelAt (px, band.getY() + 1) != image.getPixelAt (px, band.getY() + 1) ? 1 : 0;
    EXPECT_GT (changed, (band.getWidth() - 12) * 9 / 10);

    // A time marker: the bar and the triangle at the marker's x.
    v.setDropPreview (0, 5.0);
    const auto marker = v.dropMarkerBand();
    const int mx = v.dropPreviewX;
    EXPECT_EQ (mx, x (5.0));
    const auto withMarker = render (v);
    EXPECT_GT (accentPixels (withMarker, { mx - 1, marker.getY() + 10, 2, marker.getHeight() - 14 }), marker.getHeight() / 2);
    EXPECT_GT (accentPixels (withMarker, { mx - 3, marker.getY() + 1, 7, 4 }), 10) << "the triangle";

    // The same row and marker x change nothing, not even the stored time.
    const double nearby = v.xToTime (mx, 20.0) + 0.001;
    ASSERT_EQ (v.timeToX (nearby, 20.0), mx);
    v.setDropPreview (0, nearby);
    EXPECT_DOUBLE_EQ (v.dropPreviewTime, 5.0);
    v.resetDropState();
}

TEST_F (AppArrangeDropPreview, WithoutOrdinaryLanesTheRowSitsAtTheLanesTop)
{
    // Only a return: the row is 120 px at the lanes' top.
    setTrackCount (1);
    track (0).setName ("return:Verb");
    auto& v = gestureView();
    ASSERT_EQ (v.ordinaryLaneCount(), 0);
    ASSERT_EQ (v.laneTracks.size(), 1);
    v.setDropPreview (v.laneTracks.size(), -1.0);
    const auto band = v.dropMarkerBand();
    ASSERT_FALSE (band.isEmpty());
    EXPECT_EQ (band.getY(), layout.lanesTop);
    EXPECT_EQ (band.getHeight(), std::min (120, layout.scrollBottom() - layout.lanesTop));
}

TEST_F (AppArrangeDropPreview, WithoutLanesNothingIsDrawn)
{
    using namespace app_arrange_drop_preview_tests;
    setTrackCount (0);
    auto& v = gestureView();
    ASSERT_EQ (v.laneTracks.size(), 0);
    const auto before = render (v);
    v.itemDragEnter ({ "pelbrowser:device:eq", nullptr, { 300, 400 } });
    EXPECT_TRUE (v.dropMarkerBand().isEmpty());
    const auto during = render (v);
    // Only the hover outline of the whole view changes: the middle of the lane area is untouched.
    const juce::Rectangle<int> inner (40, v.laneArea().getY() + 20, 400, 200);
    EXPECT_EQ (accentPixels (during, inner), accentPixels (before, inner));
    v.itemDragExit ({ "pelbrowser:device:eq", nullptr, { 300, 400 } });
}

TEST_F (AppArrangeDropPreview, AGrooveOverAStepClipFindsNoClip)
{
    buildEdit();
    auto& v = gestureView();
    auto* steps = track (3).insertNewClip (te::TrackItem::Type::step, "Beat", { te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (6.0) });
    ASSERT_NE (steps, nullptr);
    auto* wave = addAudio (0, 8.0, 10.0);
    ASSERT_EQ (v.stepBoxes.size(), 1u);
    const auto overSteps = juce::Point<int> (x (4.0), mid (midiLane));
    const auto overWave = juce::Point<int> (x (9.0), mid (lane1));
    juce::StringArray grooves;
    v.onGrooveDropped = [&grooves] (const juce::String& g, const juce::String& t, int i) { grooves.add (g + " " + t + " " + juce::String (i)); };

    v.itemDragEnter ({ "pelbrowser:groove:Push", nullptr, overSteps });
    EXPECT_TRUE (v.grooveTargetRect.isEmpty());
    v.itemDropped ({ "pelbrowser:groove:Push", nullptr, overSteps });
    EXPECT_EQ (statuses.joinIntoString ("|"), "drop a groove onto a clip");

    v.itemDragEnter ({ "pelbrowser:groove:Push", nullptr, overWave });
    EXPECT_EQ (v.grooveTargetRect, v.midiClipRect (boxOf (v, wave), 20.0));
    v.itemDropped ({ "pelbrowser:groove:Push", nullptr, overWave });
    EXPECT_EQ (grooves.joinIntoString ("|"), "Push Audio 1 0");
}
