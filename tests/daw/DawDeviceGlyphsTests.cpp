// The device glyphs: centring in the design box, shared and default glyphs, the faint part's
// alpha and every key drawing inside its rectangle only.
#include "daw/content/DeviceGlyphs.h"
#include "tests/support/GtestFixtures.h"

#include <cmath>

namespace
{
    class DawDeviceGlyphs : public ::testing::Test
    {
    protected:
        // The image starts cleared, so a pixel the glyph does not reach keeps alpha 0; touched()
        // relies on this. The rectangle is separate from the image size, so a test can leave a
        // margin round the glyph or shift it by part of a pixel.
        static juce::Image glyphImage (const juce::String& key, int w, int h, juce::Rectangle<float> r,
                                       juce::Colour colour = juce::Colours::white)
        {
            juce::Image img (juce::Image::ARGB, w, h, true);
            juce::Graphics g (img);
            deviceglyphs::draw (g, r, key, colour);
            return img;
        }

        // Compares exact colours over the size of a, so both images must have the same size: a
        // larger b would have its extra pixels ignored.
        static bool sameImage (const juce::Image& a, const juce::Image& b)
        {
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                        return false;
            return true;
        }

        // The right and bottom edges are exclusive, so { 14, 0, 1, 14 } reads column 14 alone.
        // Even a faint antialiased edge counts as touched.
        static bool touched (const juce::Image& img, juce::Rectangle<int> r)
        {
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    if (img.getPixelAt (x, y).getAlpha() != 0)
                        return true;
            return false;
        }
    };
}

TEST_F (DawDeviceGlyphs, DefaultGlyphIsCentredAndSymmetric)
{
    const auto img = glyphImage ("", 15, 14, { 0, 0, 15, 14 });
    EXPECT_FALSE (touched (img, { 0, 0, 1, 14 }));
    EXPECT_FALSE (touched (img, { 14, 0, 1, 14 }));
    EXPECT_TRUE (touched (img, { 1, 0, 13, 14 }));

    // In a width of 15 the centre line runs through the middle of column 7, so column x mirrors
    // column 14 - x: 0 with 14, 6 with 8. Column 7 is its own mirror and is left out. The
    // tolerance of 2 alpha steps allows for rounding at antialiased edges.
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_NEAR (img.getPixelAt (x, y).getAlpha(), img.getPixelAt (14 - x, y).getAlpha(), 2) << x << "," << y;
}

TEST_F (DawDeviceGlyphs, SharedAndDefaultKeys)
{
    const juce::Rectangle<float> r (0, 0, 16, 16);
    EXPECT_TRUE (sameImage (glyphImage ("mb_sat", 16, 16, r), glyphImage ("saturation", 16, 16, r)));
    EXPECT_FALSE (sameImage (glyphImage ("overdrive", 16, 16, r), glyphImage ("saturation", 16, 16, r)));

    const auto fallback = glyphImage ("", 16, 16, r);
    // Real device names share the default glyph with an unknown key here. Giving one of them a
    // drawing of its own means taking it off this list.
    for (auto* key : { "no_such_device", "arp", "chorus", "flanger", "auto_filter" })
        EXPECT_TRUE (sameImage (glyphImage (key, 16, 16, r), fallback)) << key;
    EXPECT_FALSE (sameImage (glyphImage ("eq", 16, 16, r), fallback));
}

TEST_F (DawDeviceGlyphs, FaintPartOfEqIsDrawnAtItsShareOfTheAlpha)
{
    // The half pixel of offset moves the faint line from 11.25..12.75 to 11.75..13.25, so it
    // covers row 12 whole and the alpha read there is not reduced by partial coverage: 0.5 * 0.28
    // = 0.14.
    const auto img = glyphImage ("eq", 16, 17, { 0, 0.5f, 16, 16 }, juce::Colours::white.withAlpha (0.5f));

    // Row 12 between x = 6 and 12 holds only the faint flat line (from y 11.25 to 12.75).
    for (int x = 6; x <= 12; ++x)
        EXPECT_NEAR (img.getPixelAt (x, 12).getFloatAlpha(), 0.5f * 0.28f, 0.01f) << x;
    // The main curve's crest (8, 4.5), stroked 1.5 wide, covers pixel row 4 whole in a 16 x 16 box.
    const auto square = glyphImage ("eq", 16, 16, { 0, 0, 16, 16 }, juce::Colours::white.withAlpha (0.5f));
    EXPECT_NEAR (square.getPixelAt (8, 4).getFloatAlpha(), 0.5f, 0.01f) << "the main curve at the colour's own alpha";
}

TEST_F (DawDeviceGlyphs, EveryKeyDrawsInsideItsRectangleOnly)
{
    const char* const keys[] = { "eq", "dynamic_eq", "tilt", "comp", "mb_comp", "ott", "limiter", "gate", "deess", "duck",
                                 "transient", "clip", "saturation", "mb_sat", "overdrive", "return_reverb", "return_convolution",
                                 "return_delay", "width", "band_width", "imager", "utility", "spectrogram", "sampler", "synth",
                                 "edit", "drums", "" };
    const juce::Rectangle<int> inside (4, 4, 16, 16);

    for (auto* key : keys)
    {
        const auto img = glyphImage (key, 24, 24, inside.toFloat());
        EXPECT_TRUE (touched (img, inside)) << key;
        // Subtracting the inner square leaves the margin as separate rectangles, four pixels deep
        // on each side. One stray pixel in any of them fails the key.
        juce::RectangleList<int> outside (juce::Rectangle<int> (0, 0, 24, 24));
        outside.subtract (inside);
        for (auto& part : outside)
            EXPECT_FALSE (touched (img, part)) << key;
    }
}
