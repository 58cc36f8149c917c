// The hardware-look painters drawn into images: what they leave alone, the knob's arcs and
// pointer, the tint caps of the bars and lips, the LCD text colour, the scanline rows and
// their tile cache, and the glyph buttons.
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // The background that untouched() compares against, so it only judges images painted on this
    // colour.
    const juce::Colour ground { 0xff405060 };

    // Paints on an opaque background, so the pixels read back are final blended colours. Returning
    // the image by value is cheap and keeps the drawing, since juce::Image is a shared handle to
    // its pixels.
    juce::Image paintOn (juce::Colour background, int w, int h, const std::function<void (juce::Graphics&)>& paint)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (background);
        paint (g);
        return image;
    }

    // Walks the size of the first image only, so both must have the same size for the answer to
    // mean equality.
    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    bool untouched (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != ground)
                    return false;
        return true;
    }

    // Matches the knob colour 0xffff2020 (255, 32, 32) at nearly full coverage. A half-covered
    // edge pixel over black has a red of about 128 and is not counted.
    bool reddish (juce::Colour c)  { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90; }

    int countWhere (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += test (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }

    /** A point at radius `radius` and arc angle `angle` (0 at 12 o'clock, clockwise) around the
        centre of a 100 × 100 knob. */
    juce::Point<int> onKnob (float angle, float radius)
    {
        // The y term is subtracted because image rows grow downwards. For example, angle 1.5 pi at
        // radius 47 gives (3, 50), the leftmost point of the track.
        return { juce::roundToInt (50.0f + radius * std::sin (angle)), juce::roundToInt (50.0f - radius * std::cos (angle)) };
    }

    constexpr float pi = juce::MathConstants<float>::pi;
    // A 100-px knob: R 50, track 4 px thick at radius 47, body radius 35.
    constexpr float arcRadius = 47.0f, bodyRadius = 35.0f;

    juce::Image knobImage (float value, float origin, bool enabled)
    {
        return paintOn (juce::Colours::black, 100, 100, [&] (juce::Graphics& g)
        {
            hw::knob (g, { 0.0f, 0.0f, 100.0f, 100.0f }, value, juce::Colour (0xffff2020), enabled, origin, false);
        });
    }

    // Compares each channel on its own and ignores alpha. The channels are bytes, but the
    // subtraction is done in int, so a negative difference does not wrap before abs.
    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
}

TEST (DawHardwareLook, EmptyRectanglesLeaveTheImageUntouched)
{
    // minW and minH are the smallest size at which the painter must draw; anything below that must
    // leave every pixel alone.
    struct Case { const char* name; std::function<void (juce::Graphics&, juce::Rectangle<float>)> paint; float minW, minH; };
    const Case cases[] = {
        { "glassCard", [] (auto& g, auto r) { hw::glassCard (g, r, 3.0f, 0.2f); }, 1.0f, 1.0f },
        { "glassLip", [] (auto& g, auto r) { hw::glassLip (g, r, juce::Colours::orange, 3.0f, 2.0f, 1.0f); }, 1.0f, 1.0f },
        { "glassBar", [] (auto& g, auto r) { hw::glassBar (g, r, 3.0f, juce::Colours::orange, 0.2f); }, 1.0f, 1.0f },
        { "glassBar plain", [] (auto& g, auto r) { hw::glassBar (g, r, 3.0f, juce::Colours::transparentBlack, 0.3f); }, 1.0f, 1.0f },
        { "glassKey on", [] (auto& g, auto r) { hw::glassKey (g, r, true, false, true, juce::Colours::orange, 2.0f); }, 1.0f, 1.0f },
        { "glassKey off", [] (auto& g, auto r) { hw::glassKey (g, r, false, true, false, juce::Colours::orange, 2.0f); }, 1.0f, 1.0f },
        { "screenBg", [] (auto& g, auto r) { hw::screenBg (g, r); }, 1.0f, 1.0f },
        { "deviceTitleBar", [] (auto& g, auto r) { hw::deviceTitleBar (g, r.toNearestInt(), "Comp", true, 4, 4); }, 1.0f, 1.0f },
        { "screenEdges", [] (auto& g, auto r) { hw::screenEdges (g, r); }, 6.0f, 6.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The last two rectangles sit one pixel under the minimum. With a minimum of 1 they are
        // zero-sized like the first two; for screenEdges they are 5 px wide or high, which is not
        // empty yet must still draw nothing.
        const juce::Rectangle<float> empties[] = { { 4.0f, 4.0f, 0.0f, 20.0f }, { 4.0f, 4.0f, 20.0f, 0.0f },
                                                   { 4.0f, 4.0f, c.minW - 1.0f, 20.0f }, { 4.0f, 4.0f, 20.0f, c.minH - 1.0f } };
        for (auto r : empties)
            EXPECT_TRUE (untouched (paintOn (ground, 32, 32, [&] (juce::Graphics& g) { c.paint (g, r); }))) << r.toString();

        // The counterpart that keeps the checks above from passing with a painter that never
        // draws. The size is 20 × 20, or 25 × 25 for screenEdges, and both fit in the 32 px image
        // from (4, 4).
        EXPECT_FALSE (untouched (paintOn (ground, 32, 32, [&] (juce::Graphics& g) { c.paint (g, { 4.0f, 4.0f, c.minW + 19.0f, c.minH + 19.0f }); })))
            << "the smallest drawn size draws";
    }
}

TEST (DawHardwareLook, TheKnobsValueArcRunsFromItsOrigin)
{
    // Value -1, origin 0: no arc, the pointer at the start of the travel (down-left).
    {
        // -1 lies below the travel, so the knob must treat it as 0. That equals the origin and
        // leaves the arc no length, while the pointer is held at 1.25 pi. The pointer is probed at
        // 0.7 of the body radius, 24.5 px from the centre.
        const auto image = knobImage (-1.0f, 0.0f, true);
        EXPECT_EQ (countWhere (image, reddish), 0);
        EXPECT_TRUE (near (image.getPixelAt (onKnob (1.25f * pi, 0.7f * bodyRadius).x, onKnob (1.25f * pi, 0.7f * bodyRadius).y),
                           PelPalette::text, 40));
        const auto up = onKnob (2.0f * pi, 0.7f * bodyRadius);
        EXPECT_LT (image.getPixelAt (up.x, up.y).getBrightness(), 0.4f) << "no pointer at the top";
    }

    // Origin 0.5, value 0.5: no arc.
    EXPECT_EQ (countWhere (knobImage (0.5f, 0.5f, true), reddish), 0);

    // Origin 0.5, value 0.25: the arc lies between 1.625 pi and 2 pi, the track everywhere.
    const auto image = knobImage (0.25f, 0.5f, true);
    // The travel starts at 1.25 pi and spans 1.5 pi, so value 0.25 sits at 1.25 + 0.375 = 1.625 pi
    // and origin 0.5 at 2 pi. The value is below the origin, so the arc runs backwards from it.
    // The lit probes stay about 0.04 pi inside the ends, away from blended edge pixels.
    struct Probe { float angle; bool lit; };
    const Probe probes[] = { { 1.66f * pi, true }, { 1.8125f * pi, true }, { 1.96f * pi, true },
                             { 1.45f * pi, false }, { 1.3f * pi, false }, { 2.15f * pi, false }, { 2.6f * pi, false } };

    for (auto& p : probes)
    {
        const auto at = onKnob (p.angle, arcRadius);
        const auto pixel = image.getPixelAt (at.x, at.y);
        EXPECT_EQ (reddish (pixel), p.lit) << p.angle / pi << " pi: " << pixel.toString();

        if (! p.lit)
            EXPECT_GT (pixel.getBrightness(), 0.06f) << "the track runs the whole travel at " << p.angle / pi << " pi";
    }

    // Beyond the travel (at the bottom) nothing is drawn.
    const auto bottom = onKnob (pi, arcRadius);
    // Angle pi falls in the gap between the end of the travel, 2.75 pi or 0.75 pi after a full
    // turn, and its start at 1.25 pi.
    EXPECT_EQ (image.getPixelAt (bottom.x, bottom.y), juce::Colours::black);
}

TEST (DawHardwareLook, ADisabledKnobHasNoArcAndAFaintPointer)
{
    const auto image = knobImage (0.75f, 0.0f, false);
    EXPECT_EQ (countWhere (image, reddish), 0);
    // Gives 1.25 pi + 0.75 × 1.5 pi = 2.375 pi, up and to the right. An enabled knob would show an
    // arc here, since the value is well away from the origin.
    const auto angle = hw::knobStartAngle + 0.75f * hw::knobTravel;
    const auto at = onKnob (angle, 0.7f * bodyRadius);
    EXPECT_TRUE (near (image.getPixelAt (at.x, at.y), PelPalette::textFaint, 24)) << image.getPixelAt (at.x, at.y).toString();
    // Uses the same tolerance as the line above, which proves that the tolerance is tight enough
    // to tell the faint colour from the normal text colour.
    EXPECT_FALSE (near (image.getPixelAt (at.x, at.y), PelPalette::text, 24));

    const auto track = onKnob (1.5f * pi, arcRadius);
    EXPECT_NEAR (image.getPixelAt (track.x, track.y).getFloatRed(), 0.13f, 0.03f) << "the track at alpha 0.13 over black";
}

TEST (DawHardwareLook, BrightTintsAreTonedDown)
{
    const auto white = juce::Colours::white;
    // cap is the highest brightness the painter lets a tint keep.
    struct Case { const char* name; float cap; std::function<void (juce::Graphics&, juce::Colour)> paint; };
    const Case cases[] = {
        { "glassBar", 0.8f, [] (auto& g, auto c) { hw::glassBar (g, { 2.0f, 2.0f, 40.0f, 20.0f }, 3.0f, c, 0.2f); } },
        { "glassLip", 0.72f, [] (auto& g, auto c) { hw::glassLip (g, { 2.0f, 2.0f, 40.0f, 20.0f }, c, 3.0f, 4.0f, 1.0f); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto draw = [&] (juce::Colour colour) { return paintOn (juce::Colours::black, 44, 24, [&] (juce::Graphics& g) { c.paint (g, colour); }); };
        // The cap is checked from both sides. White must match a colour already at the cap, and
        // must differ from one 0.1 below it, which shows that dimmer tints still pass through
        // instead of all being drawn at one brightness.
        EXPECT_TRUE (sameImages (draw (white), draw (white.withBrightness (c.cap)))) << "white is drawn as brightness " << c.cap;
        EXPECT_FALSE (sameImages (draw (white), draw (white.withBrightness (c.cap - 0.1f)))) << "a dimmer colour is drawn as it is";
    }

    const auto lip = paintOn (juce::Colours::black, 44, 24, [&] (juce::Graphics& g) { hw::glassLip (g, { 2.0f, 2.0f, 40.0f, 20.0f }, white, 3.0f, 4.0f, 1.0f); });
    // The lip starts at y 2 and is 4 px high, so row 4 is inside it and row 8 is below. Column 20
    // is far from the rounded corners, so the colour can be compared exactly.
    EXPECT_EQ (lip.getPixelAt (20, 4), white.withBrightness (0.72f));
    EXPECT_EQ (lip.getPixelAt (20, 8), juce::Colours::black) << "the lip is only the lip height";
}

TEST (DawHardwareLook, UnlitLcdTextIsAlwaysTheSameColour)
{
    auto draw = [] (juce::Colour colour, bool lit)
    {
        return paintOn (juce::Colours::black, 80, 30, [&] (juce::Graphics& g)
        {
            hw::lcdValue (g, "88", { 10, 0, 60, 30 }, 24.0f, lit, juce::Justification::centred, colour);
        });
    };

    const auto red = draw (juce::Colours::red, false);
    // Unlit text ignores the colour passed in, even a fully transparent one, so all these images
    // must be identical.
    EXPECT_TRUE (sameImages (red, draw (juce::Colours::blue, false)));
    EXPECT_TRUE (sameImages (red, draw (juce::Colours::transparentBlack, false)));
    // Only fully covered glyph pixels have the exact colour, as the edges blend with black; a
    // count above 20 shows that the digits were really drawn.
    EXPECT_GT (countWhere (red, [] (juce::Colour c) { return c == juce::Colour (0xffe8ecef); }), 20);

    const auto lit = draw (juce::Colours::red, true);
    EXPECT_EQ (countWhere (lit, [] (juce::Colour c) { return c == juce::Colour (0xffe8ecef); }), 0);
    // Lit text is the given colour moved 28% towards white, so red becomes about (255, 71, 71).
    // The tolerance of 2 absorbs rounding.
    const auto blended = juce::Colours::red.interpolatedWith (juce::Colours::white, 0.28f);
    EXPECT_GT (countWhere (lit, [&] (juce::Colour c) { return near (c, blended, 2); }), 20);
}

TEST (DawHardwareLook, ScanlinesLightEveryThirdRowFromOneTilePerAlpha)
{
    // The cache lives as long as the process: each run of this test takes alphas of its own.
    static int run = 0;
    // Each run steps down by 0.002 and the second alpha sits 0.001 below the first: 0.9 and 0.899,
    // then 0.898 and 0.897. Repeated runs in one process therefore never ask for an alpha that an
    // earlier run has cached.
    const float alpha = 0.9f - 0.002f * (float) run, other = alpha - 0.001f;
    ++run;
    // Counts are compared with this starting value because the cache may already hold tiles from
    // other drawing in the process.
    const int before = hw::scanlineTileCount();
    const auto image = paintOn (juce::Colours::white, 30, 30, [&] (juce::Graphics& g) { hw::scanlines (g, { 3.0f, 3.0f, 24.0f, 24.0f }, alpha); });
    // Same alpha but another rectangle size: the tile must be reused, so size must not be part of
    // the cache key.
    paintOn (juce::Colours::white, 4, 4, [&] (juce::Graphics& g) { hw::scanlines (g, { 0.0f, 0.0f, 4.0f, 4.0f }, alpha); });
    EXPECT_EQ (hw::scanlineTileCount(), before + 1) << "one tile for one alpha";
    paintOn (juce::Colours::white, 8, 8, [&] (juce::Graphics& g) { hw::scanlines (g, { 0.0f, 0.0f, 8.0f, 8.0f }, other); });
    EXPECT_EQ (hw::scanlineTileCount(), before + 2);

    // In a rectangle that starts at y 3, the dark rows in this range are 6, 9, 12 and so on up to
    // 24. Rows 5 to 25 stay inside the rectangle, which ends at 27.
    for (int y = 5; y < 26; ++y)
    {
        const bool line = (y - 3) % 3 == 0;
        const auto pixel = image.getPixelAt (15, y);
        EXPECT_EQ (pixel.getBrightness() < 0.2f, line) << "row " << y << ": " << pixel.toString();
    }
}

TEST (DawHardwareLook, GlyphButtons)
{
    juce::TextButton power, close;
    hw::powerGlyph (power, "Device on / off");
    hw::closeGlyph (close, "Remove");
    EXPECT_EQ (power.getButtonText(), juce::String::fromUTF8 ("\xe2\x8f\xbb"));
    // The power button holds an on or off state, which is why its text has an on colour. The close
    // button is a plain click and must not toggle.
    EXPECT_TRUE (power.getClickingTogglesState());
    // A property that was never set reads as a void var, which converts to false, so this fails if
    // the glyph helper does not set it.
    EXPECT_TRUE ((bool) power.getProperties()["noBorder"]);
    EXPECT_EQ (power.getTooltip(), "Device on / off");
    EXPECT_EQ (power.findColour (juce::TextButton::textColourOnId), PelPalette::accent);
    EXPECT_EQ (close.getButtonText(), juce::String::fromUTF8 ("\xc3\x97"));
    EXPECT_FALSE (close.getClickingTogglesState());
    EXPECT_TRUE ((bool) close.getProperties()["noBorder"]);
    EXPECT_EQ (close.findColour (juce::TextButton::buttonColourId), juce::Colours::transparentBlack);
}
