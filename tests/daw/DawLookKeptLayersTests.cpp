// The knobs' still parts (track, ticks, shadow and body) are drawn from pictures kept per
// skin, size, enabled state and pixel scale: a knob drawn from them looks as one drawn
// directly, equal knobs share a picture, and a new skin, size, scale or accent draws it again.
#include "daw/look/HardwareLook.h"
#include "daw/look/KeptLayers.h"
#include "daw/look/LookPainters.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PelvaronLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace
{
    // Compares knobs, buttons, wells and texts painted through keptlayer with the same things
    // painted directly, and counts picture builds to see when a kept picture is used again. The
    // fixture's paint helpers render into off-screen images, and the two free functions below
    // reduce those images to a largest channel difference or an inked pixel count. The on/off
    // switch, the kept pictures and the palette theme are shared by the whole process, so each
    // test starts and ends with them reset. The build counter is compared before and after a
    // paint, so its absolute value does not matter.
    class DawLookKeptLayers : public ::testing::Test
    {
    protected:
        // The theme is set before the look and feel is made, so whatever its constructor reads
        // from the palette is jade. Clearing here lets a test count on its first eligible paint
        // having to build its parts.
        void SetUp() override
        {
            PelPalette::setTheme (PelPalette::jade);
            keptlayer::setEnabled (true);
            keptlayer::clear();
            laf = std::make_unique<PelvaronLookAndFeel>();
        }

        // Runs after a failed assertion too, so a test that stopped with keeping switched off or
        // another theme set does not change the outcome of the next one.
        void TearDown() override
        {
            keptlayer::setEnabled (true);
            keptlayer::clear();
            PelPalette::setTheme (PelPalette::jade);
            laf.reset();
        }

        /** The knob of `size` drawn at (x, y) of an image of 120 × 120 points at `scale`, over
            `ground`. */
        juce::Image paintKnob (juce::Slider& s, int x, int y, int size, float pos, float scale,
                               juce::Colour ground = juce::Colour (0xff202428))
        {
            // The image is sized in pixels while x, y and size stay in points: at scale 2 it is
            // 240 × 240 and the transform below maps point 10 to pixel 20. The last argument
            // clears it, so with a transparent ground only the knob leaves ink.
            juce::Image image (juce::Image::ARGB, juce::roundToInt (120 * scale), juce::roundToInt (120 * scale), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));

            if (! ground.isTransparent())
                g.fillAll (ground);

            // Calls the look and feel directly, without a window or a parent component. The angles
            // 0 and 1 are the ends of the sweep, and pos is the share of the way between them.
            laf->drawRotarySlider (g, x, y, size, size, pos, 0.0f, 1.0f, s);
            return image;
        }

        /** The hardware knob's painter itself, hovered or not, at scale 2. */
        juce::Image paintHardwareKnob (bool hover)
        {
            juce::Image image (juce::Image::ARGB, 240, 240, true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            // This rectangle is what a 56 point knob at (10, 10) comes to with 3 points off each
            // side: 10 + 3 = 13 and 56 - 6 = 50. The unhovered call can therefore find the picture
            // which paintKnob left at the same scale.
            hw::knob (g, { 13.0f, 13.0f, 50.0f, 50.0f }, 0.3f, PelPalette::accent, true, 0.0f, hover);
            return image;
        }

        std::unique_ptr<PelvaronLookAndFeel> laf;
    };

    // The framework blends in 8 bits and rounds down at each blend: a picture blended once can
    // differ from its translucent parts blended one by one by up to 3 levels where they overlap.
    constexpr int keptLayersTolerance = 3;

    /** The largest difference of one channel between two images of one size. */
    int keptLayersLargestDifference (const juce::Image& a, const juce::Image& b)
    {
        // Stays 0 for equal images, and also when the first image has no pixels.
        int most = 0;

        // The first image's size sets the loop, so callers pass two images made with the same
        // dimensions.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                // Premultiplied, as the image holds them: a faint pixel's colour is not magnified.
                const auto p = a.getPixelAt (x, y).getPixelARGB(), q = b.getPixelAt (x, y).getPixelARGB();
                // Takes the worst single channel, not a sum or a mean, so one wrong pixel is
                // enough to exceed the tolerance. Alpha counts as a channel of its own, which
                // matters where the ground is transparent.
                most = std::max ({ most, std::abs ((int) p.getAlpha() - (int) q.getAlpha()), std::abs ((int) p.getRed() - (int) q.getRed()),
                                   std::abs ((int) p.getGreen() - (int) q.getGreen()), std::abs ((int) p.getBlue() - (int) q.getBlue()) });
            }

        return most;
    }

    // Counts pixels with any alpha at all. On an image first filled with an opaque colour that is
    // every pixel, so the count tells something about the drawing only where the image began
    // transparent.
    int keptLayersInked (const juce::Image& image)
    {
        int n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return n;
    }

    // One row of the comparison below. Place and size are in points, pos runs from 0 to 1, and
    // what names the row in failure messages.
    struct KeptKnob
    {
        const char* what;
        // Zero is not the same as -1: it still sets the property, which selects the reverb skin
        // with no ticks.
        int revTicks;   // -1: the hardware knob
        bool enabled, tinted, bipolar;
        int x, y, size;
        float pos, scale;
    };
}

// Paints each row three times per ground: directly, then with keeping on and nothing kept, then
// once more from what the second paint kept. Both kept paints are compared with the direct one, so
// an error in building and an error in reuse each show up.
TEST_F (DawLookKeptLayers, AKnobFromItsKeptPartsLooksAsOneDrawnDirectly)
{
    const KeptKnob knobs[] = {
        { "hardware knob", -1, true, false, false, 7, 13, 56, 0.3f, 1.0f },
        { "hardware knob at scale 2", -1, true, false, false, 7, 13, 56, 0.7f, 2.0f },
        { "tinted hardware knob at scale 3", -1, true, true, false, 20, 4, 40, 0.5f, 3.0f },
        { "disabled hardware knob", -1, false, false, false, 0, 0, 100, 0.9f, 2.0f },
        { "small hardware knob", -1, true, false, false, 3, 5, 22, 0.2f, 2.0f },
        { "bipolar hardware knob", -1, true, false, true, 11, 11, 61, 0.1f, 1.0f },
        { "reverb knob with ticks", 11, true, false, false, 7, 13, 56, 0.3f, 1.0f },
        { "reverb knob with ticks at scale 2", 11, true, false, false, 7, 13, 56, 0.8f, 2.0f },
        { "reverb knob without ticks", 0, true, false, false, 9, 2, 45, 0.6f, 2.0f },
        { "disabled reverb knob", 7, false, false, false, 1, 1, 90, 0.4f, 2.0f },
        { "bipolar reverb knob at scale 3", 11, true, false, true, 30, 30, 37, 0.25f, 3.0f },
    };

    for (const auto& k : knobs)
    {
        // A new slider per row, so properties set for one row cannot leak into the next.
        juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setEnabled (k.enabled);

        if (k.revTicks >= 0)
            s.getProperties().set ("revKnob", k.revTicks);

        if (k.bipolar)
            s.getProperties().set ("bipolar", true);

        if (k.tinted)
            s.getProperties().set ("tint", (juce::int64) 0xffe0912f);

        // The opaque ground checks the blended result; the transparent one also checks the alpha
        // of soft edges and shadow, which an opaque fill would hide.
        for (const auto ground : { juce::Colour (0xff202428), juce::Colours::transparentBlack })
        {
            // Without this the second ground would find the pictures built for the first, and the
            // check that the first kept paint builds something would fail.
            keptlayer::clear();
            keptlayer::setEnabled (false);
            // Read after the clear, so the comparisons hold whether or not clearing touches the
            // counter.
            const auto builds = keptlayer::builds();
            const auto direct = paintKnob (s, k.x, k.y, k.size, k.pos, k.scale, ground);
            EXPECT_EQ (keptlayer::builds(), builds) << k.what;

            keptlayer::setEnabled (true);
            const auto first = paintKnob (s, k.x, k.y, k.size, k.pos, k.scale, ground);
            const auto drawn = keptlayer::builds();
            const auto again = paintKnob (s, k.x, k.y, k.size, k.pos, k.scale, ground);

            // A knob under 12 points of radius is drawn directly.
            if ((float) (k.size - 6) / 2.0f >= 12.0f)
                EXPECT_GT (drawn, builds) << k.what;
            else
                EXPECT_EQ (drawn, builds) << k.what;

            EXPECT_EQ (keptlayer::builds(), drawn) << k.what << ": the second paint draws from the kept parts";
            EXPECT_GT (keptLayersInked (first), 200) << k.what;
            EXPECT_LE (keptLayersLargestDifference (first, direct), keptLayersTolerance) << k.what << " over " << ground.toDisplayString (true);
            EXPECT_LE (keptLayersLargestDifference (again, direct), keptLayersTolerance) << k.what << " over " << ground.toDisplayString (true);
        }
    }
}

// The steps form one sequence over a single slider and theme, so their order matters: a property,
// theme or enabled state set by one step stays for those after it.
TEST_F (DawLookKeptLayers, ANewSkinSizeScaleOrAccentDrawsThePartsAgainAndEqualKnobsShareThem)
{
    juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // Builds the pictures which the first steps expect to find.
    paintKnob (s, 10, 10, 56, 0.3f, 2.0f);

    struct Step
    {
        const char* what;
        // Called twice per step, once kept and once direct, so any change it makes to the slider
        // or theme must give the same state when repeated.
        std::function<juce::Image()> paint;
        bool draws;
    };

    // The unhovered painter comes after another size and another scale have been built, yet must
    // build nothing: the first knob's picture has to remain kept beside the newer ones.
    const Step steps[] = {
        { "the same knob", [&] { return paintKnob (s, 10, 10, 56, 0.3f, 2.0f); }, false },
        { "another value", [&] { return paintKnob (s, 10, 10, 56, 0.9f, 2.0f); }, false },
        { "another place", [&] { return paintKnob (s, 40, 3, 56, 0.3f, 2.0f); }, false },
        { "another size", [&] { return paintKnob (s, 10, 10, 50, 0.3f, 2.0f); }, true },
        { "another scale", [&] { return paintKnob (s, 10, 10, 56, 0.3f, 1.0f); }, true },
        { "the painter unhovered", [&] { return paintHardwareKnob (false); }, false },
        { "the painter hovered", [&] { return paintHardwareKnob (true); }, true },
        { "the reverb skin", [&] { s.getProperties().set ("revKnob", 11); return paintKnob (s, 10, 10, 56, 0.3f, 2.0f); }, true },
        { "the reverb skin again", [&] { return paintKnob (s, 10, 10, 56, 0.6f, 2.0f); }, false },
        { "fewer ticks", [&] { s.getProperties().set ("revKnob", 5); return paintKnob (s, 10, 10, 56, 0.3f, 2.0f); }, true },
        { "another accent", [&] { PelPalette::setTheme (PelPalette::crimson); return paintKnob (s, 10, 10, 56, 0.3f, 2.0f); }, true },
        { "disabled", [&] { s.setEnabled (false); return paintKnob (s, 10, 10, 56, 0.3f, 2.0f); }, true },
    };

    for (const auto& step : steps)
    {
        // Taken anew for each step, so only that step's own builds are counted.
        const auto before = keptlayer::builds();
        const auto kept = step.paint();

        if (step.draws)
            EXPECT_GT (keptlayer::builds(), before) << step.what;
        else
            EXPECT_EQ (keptlayer::builds(), before) << step.what;

        // Switching keeping off and on again must not drop the pictures, as later steps such as
        // another value still expect no build. The direct paint comes after the count was checked
        // and so cannot disturb it.
        keptlayer::setEnabled (false);
        const auto direct = step.paint();
        keptlayer::setEnabled (true);
        EXPECT_LE (keptLayersLargestDifference (kept, direct), keptLayersTolerance) << step.what;
    }
}

// At scale 1.5 nothing may be built or kept. Both paints then take the same direct path, which is
// why the difference must be exactly 0 and not merely within the tolerance.
TEST_F (DawLookKeptLayers, AtAScaleOfNoWholeNumberTheKnobIsDrawnDirectly)
{
    juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s.getProperties().set ("revKnob", 11);

    const auto before = keptlayer::builds();
    const auto kept = paintKnob (s, 10, 10, 56, 0.4f, 1.5f);
    EXPECT_EQ (keptlayer::builds(), before);
    EXPECT_EQ (keptlayer::kept(), 0);

    keptlayer::setEnabled (false);
    EXPECT_EQ (keptLayersLargestDifference (kept, paintKnob (s, 10, 10, 56, 0.4f, 1.5f)), 0);
}

TEST_F (DawLookKeptLayers, ButtonsAndWellsFromTheirKeptPicturesLookAsDrawnDirectly)
{
    struct Painter
    {
        const char* what;
        std::function<void (juce::Graphics&, juce::Rectangle<float>)> paint;
    };

    const Painter painters[] = {
        { "raised button", [] (juce::Graphics& g, juce::Rectangle<float> r) { hw::raisedButton (g, r, false, false, false, 3.0f); } },
        { "raised button hovered", [] (juce::Graphics& g, juce::Rectangle<float> r) { hw::raisedButton (g, r, true, false, false, 3.0f); } },
        { "raised button on", [] (juce::Graphics& g, juce::Rectangle<float> r) { hw::raisedButton (g, r, false, false, true, 3.0f); } },
        { "glass key", [] (juce::Graphics& g, juce::Rectangle<float> r) { hw::glassKey (g, r, false, false, false, PelPalette::accent, 2.5f); } },
        { "glass key lit", [] (juce::Graphics& g, juce::Rectangle<float> r) { hw::glassKey (g, r, true, false, true, juce::Colour (0xffe0524c), 4.0f); } },
        { "LCD well", [] (juce::Graphics& g, juce::Rectangle<float> r) { hw::lcdWell (g, r, 3.0f, 1.0f); } },
    };

    // Origins on half points and on whole points. A half point lands inside a pixel at scale 1 but
    // on a pixel edge at scale 2, as 0.5 × 2 = 1, so both alignments are covered.
    const juce::Rectangle<float> places[] = { { 0.5f, 0.5f, 75.0f, 23.0f }, { 10.5f, 7.5f, 40.0f, 19.0f }, { 3.0f, 2.0f, 60.0f, 30.0f } };

    for (const auto& p : painters)
        for (const auto& r : places)
            for (const float scale : { 1.0f, 2.0f })
            {
                // The same code paints the direct and the kept image; only the switch set before
                // the call decides which way is taken.
                const auto paint = [&]
                {
                    juce::Image image (juce::Image::ARGB, juce::roundToInt (100 * scale), juce::roundToInt (50 * scale), true);
                    juce::Graphics g (image);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.fillAll (juce::Colour (0xff2a2e31));
                    p.paint (g, r);
                    return image;
                };

                keptlayer::setEnabled (false);
                const auto direct = paint();
                keptlayer::setEnabled (true);
                const auto first = paint();
                // Nothing is cleared between cases, so the first kept paint may build or may find
                // an earlier picture. Only the repeat is held to an exact count.
                const auto drawn = keptlayer::builds();
                const auto again = paint();

                EXPECT_EQ (keptlayer::builds(), drawn) << p.what;
                EXPECT_LE (keptLayersLargestDifference (first, direct), keptLayersTolerance) << p.what << " at scale " << scale;
                EXPECT_LE (keptLayersLargestDifference (again, direct), keptLayersTolerance) << p.what << " at scale " << scale;
            }

    // The same well at another place draws from the same picture.
    const auto before = keptlayer::builds();
    // No transform here, so the scale is 1, and the loop has already drawn this 75 × 23 well at
    // that scale. Both places lie on the same half point, so neither call may build.
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);
    hw::lcdWell (g, { 0.5f, 0.5f, 75.0f, 23.0f }, 3.0f, 1.0f);
    hw::lcdWell (g, { 100.5f, 60.5f, 75.0f, 23.0f }, 3.0f, 1.0f);
    EXPECT_EQ (keptlayer::builds(), before);
}

TEST_F (DawLookKeptLayers, TextsFromKeptLayoutsLookAsTheFrameworkDrawsThem)
{
    const juce::String texts[] = { "Key 17", "GAIN", "12.4 dB", "A" };
    const juce::Justification justifications[] = { juce::Justification::centred, juce::Justification::centredLeft,
                                                   juce::Justification::centredRight };

    for (const auto& text : texts)
        for (const auto j : justifications)
            for (const float scale : { 1.0f, 2.0f })
            {
                const auto paint = [&] (bool kept)
                {
                    juce::Image image (juce::Image::ARGB, juce::roundToInt (200 * scale), juce::roundToInt (60 * scale), true);
                    juce::Graphics g (image);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.setFont (juce::Font (13.0f, juce::Font::bold));
                    g.setColour (juce::Colours::white);

                    // Two areas of equal size at different places, so a layout kept for the first
                    // must be movable to the second.
                    for (const auto area : { juce::Rectangle<int> (4, 4, 76, 24), juce::Rectangle<int> (101, 30, 76, 24) })
                    {
                        // The false in the framework call turns off its ellipsis.
                        if (kept)
                            keptlayer::drawText (g, text, area, j);
                        else
                            g.drawText (text, area, j, false);
                    }

                    return image;
                };

                const auto framework = paint (false);
                // Counted before the kept paint. The check is an upper bound, since the layout may
                // already be there from an earlier pass, such as the same text at the other scale.
                const auto texts = keptlayer::keptTexts();
                const auto kept = paint (true);
                EXPECT_LE (keptlayer::keptTexts(), texts + 1) << text << ": the two places share one layout";
                EXPECT_GT (keptLayersInked (kept), 20) << text;
                EXPECT_LE (keptLayersLargestDifference (kept, framework), 2) << text << " at scale " << scale;
            }
}
