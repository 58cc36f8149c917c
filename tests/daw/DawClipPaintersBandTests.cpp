/*
 * Paints clip title bands and take bands into small off-screen images and checks the pixels. Where
 * the expected colour can be worked out, single pixels are sampled over an opaque grey ground.
 * Where text is the question, the same band is mostly painted twice, with and without the text,
 * and the test asks only whether the pictures differ, so no glyph shape is fixed. Band height
 * underlies the rest: an area 30 px high has a 14 px band, so marks and label ink are looked for
 * in rows 0 to 13.
 */
#include "daw/timeline/ClipPaint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace clip_painters_band
{
    // Opaque, so a half-transparent line over it blends to a colour the tests can compute with
    // overlaidWith.
    const juce::Colour background (0xFF808080);
    const juce::Colour clipColour (0xFF3060A0);

    juce::Image paintOn (int w, int h, const std::function<void (juce::Graphics&)>& body)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (background);
        body (g);
        return image;
    }

    // Alpha is not compared. The tolerance of 2 steps per channel absorbs rounding from brightness
    // scaling and blending.
    bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Exact, unlike sameColour: one faint edge pixel of a glyph makes the images differ. The loops
    // run over the size of a only, so callers pass images of equal size.
    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    juce::Image title (juce::Rectangle<int> area, const juce::String& name, const juce::String& detail,
                       bool selected = false, int edgeMarks = 0, int rightReserve = 0, int leftInset = 0)
    {
        return paintOn (area.getRight() + 10, area.getBottom() + 10, [&] (juce::Graphics& g)
        {
            clippaint::titleBand (g, area, clipColour, name, selected, 0.0f, rightReserve, edgeMarks, detail, leftInset);
        });
    }
}

using namespace clip_painters_band;

TEST (DawClipPaintersBand, TheBandHeightFollowsTheAreaAndOnlyTallAreasGetTheDividerLine)
{
    struct Case { int height; bool selected; int band; bool line; };
    // The heights sit on the steps of the rule: 9 is too low for a band, 10 and 20 are all band,
    // and from 21 the band stays at 14 px with a line below it.
    const std::vector<Case> cases {
        { 9, false, 0, false }, { 10, false, 10, false }, { 20, true, 20, false },
        { 21, false, 14, true }, { 60, true, 14, true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        EXPECT_EQ (clippaint::bandHeight (c.height), c.band);
        const auto img = title ({ 0, 0, 200, c.height }, {}, {}, c.selected);
        const auto bandColour = clipColour.withMultipliedBrightness (c.selected ? 1.5f : 1.34f);
        for (int y = 0; y < c.height; ++y)
        {
            const auto px = img.getPixelAt (100, y);
            // The band is tested before the line because at height 20 row 14 still belongs to the
            // band. At height 21 the same row is the first one below it.
            if (y < c.band)
                EXPECT_TRUE (sameColour (px, bandColour)) << "row " << y;
            else if (y == 14 && c.line)
                EXPECT_TRUE (sameColour (px, background.overlaidWith (juce::Colours::black.withAlpha (c.selected ? 0.6f : 0.42f))))
                    << "row " << y;
            else
                EXPECT_TRUE (sameColour (px, background)) << "row " << y;
        }

        // A take band follows the same heights but has a fixed colour instead of one derived from
        // the clip. At height 9 row 0 must still show the ground.
        const auto take = paintOn (200, c.height, [&] (juce::Graphics& g) { clippaint::takeBand (g, { 0, 0, 200, c.height }, {}, false); });
        EXPECT_TRUE (sameColour (take.getPixelAt (100, 0), c.band > 0 ? juce::Colour (clippaint::takeBandColour) : background));
        if (c.line)
            EXPECT_TRUE (sameColour (take.getPixelAt (100, 14), background.overlaidWith (juce::Colours::black.withAlpha (0.42f))));
    }
}

TEST (DawClipPaintersBand, EdgeMarksNeedSevenPixelsAndNarrowClipsShowNoText)
{
    const auto plain = clipColour.withMultipliedBrightness (1.34f);
    const auto marked = plain.overlaidWith (juce::Colours::black.withAlpha (0.6f));
    struct Case { int width, marks; bool left, right; };
    // The marks are bits: 1 is the left edge, 2 the right, 3 both. A width of 7 still gets both
    // marks, a width of 6 gets neither.
    const std::vector<Case> cases {
        { 40, 1, true, false }, { 40, 2, false, true }, { 40, 3, true, true }, { 7, 3, true, true }, { 6, 3, false, false },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " px, marks " + juce::String (c.marks));
        const auto img = title ({ 0, 0, c.width, 30 }, {}, {}, false, c.marks);
        EXPECT_TRUE (sameColour (img.getPixelAt (0, 5), c.left ? marked : plain));
        EXPECT_TRUE (sameColour (img.getPixelAt (c.width - 1, 5), c.right ? marked : plain));
    }

    // Under 27 px of text space only the band and the marks: the same picture as without texts.
    struct Narrow { int width, reserve, inset; bool text; };
    // Text space is width less reserve less inset: 60 - 30 - 4 = 26 shows nothing, 60 - 30 - 3 =
    // 27 shows text. A negative reserve counts as 0: 60 - 34 = 26 stays empty, where subtracting
    // -5 would have given 31.
    const std::vector<Narrow> narrow { { 26, 0, 0, false }, { 27, 0, 0, true }, { 60, 30, 4, false }, { 60, 30, 3, true }, { 60, -5, 34, false } };
    for (auto& n : narrow)
    {
        SCOPED_TRACE (juce::String (n.width) + " " + juce::String (n.reserve) + " " + juce::String (n.inset));
        const auto withText = title ({ 0, 0, n.width, 30 }, "Vox", {}, false, 3, n.reserve, n.inset);
        const auto without = title ({ 0, 0, n.width, 30 }, {}, {}, false, 3, n.reserve, n.inset);
        EXPECT_EQ (! sameImage (withText, without), n.text);
    }
}

TEST (DawClipPaintersBand, TheDetailIsShownExactlyWhenNameAndDetailFit)
{
    const int band = 14;
    const juce::String detail ("Swing 16");
    // Measured with the painter's own font, since text widths vary between machines. The 10 px is
    // the room the detail needs besides its glyphs.
    const int dw = (int) std::ceil (clippaint::detailFont (band).getStringWidthFloat (detail)) + 10;
    struct Case { const char* name; };
    for (auto& c : std::vector<Case> { { "" }, { "Kick" }, { "A very long clip name indeed" } })
    {
        const juce::String name (c.name);
        SCOPED_TRACE (name);
        // A name claims at most 38 px plus 10, however long it is, so a long name cannot push the
        // detail out once 48 + dw is available. An empty name claims nothing, not even the 10 px.
        const int nw = name.isEmpty() ? 0 : juce::jmin ((int) std::ceil (clippaint::nameFont (band).getStringWidthFloat (name)), 38) + 10;
        // One pixel too few, an exact fit and ample room.
        for (int avail : { nw + dw - 1, nw + dw, nw + dw + 40 })
        {
            if (avail < 27)
                continue;
            SCOPED_TRACE (avail);
            // avail is the width less the reserve and the inset.
            const auto area = juce::Rectangle<int> (0, 0, avail + 12 + 3, 30);
            // Both pictures share area, name, reserve and inset, so a difference can come only
            // from the detail.
            const auto shown = title (area, name, detail, false, 0, 12, 3);
            const auto nameOnly = title (area, name, {}, false, 0, 12, 3);
            EXPECT_EQ (! sameImage (shown, nameOnly), avail >= nw + dw);
        }
    }
}

TEST (DawClipPaintersBand, ATakeBandWithoutLabelShowsTheRedBandAndTheDarkDotOnly)
{
    const juce::Colour red (clippaint::takeBandColour), ink (clippaint::takeInkColour);
    const auto empty = paintOn (120, 30, [] (juce::Graphics& g) { clippaint::takeBand (g, { 0, 0, 120, 30 }, {}, false); });
    EXPECT_TRUE (sameColour (empty.getPixelAt (8, 7), ink));   // the dot's centre: (4.5 + 3.5, 14 / 2)
    // The dot ends at 4.5 + 7 = 11.5, so from column 13 on nothing but red may appear. ASSERT
    // stops at the first wrong pixel instead of reporting hundreds.
    for (int y = 0; y < 14; ++y)
        for (int x = 13; x < 120; ++x)
            ASSERT_TRUE (sameColour (empty.getPixelAt (x, y), red)) << x << "," << y;

    const auto labelled = paintOn (120, 30, [] (juce::Graphics& g) { clippaint::takeBand (g, { 0, 0, 120, 30 }, "Take 3", true); });
    int dark = 0, leftOfText = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 13; x < 120; ++x)
            if (labelled.getPixelAt (x, y).getBrightness() < 0.4f)
                (x < 16 ? leftOfText : dark)++;
    EXPECT_GT (dark, 10);
    EXPECT_EQ (leftOfText, 0);
    EXPECT_TRUE (sameColour (labelled.getPixelAt (0, 3), red.overlaidWith (juce::Colours::black.withAlpha (0.6f))));
}
