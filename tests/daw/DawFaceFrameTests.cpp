// The faces' frame kept in an image: it draws the pixels painting the screen, the cards and the
// plot screens directly draws, at the face's place and at a pixel scale of 2, and it draws
// itself afresh only when the size, the cards, the screens or the scale changed; and a still
// layer kept over its area draws what drawing it directly draws over the picture under it.
#include "daw/devices/faces/FaceFrame.h"
#include "daw/devices/faces/FacePainters.h"
#include "daw/look/HardwareLook.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using namespace devicegraphs;

    class DawFaceFrame : public qtest::TempHomeTest {};

    /** The largest channel difference between two images of one size (alpha included). */
    int faceFrameLargestDifference (const juce::Image& a, const juce::Image& b)
    {
        int worst = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                worst = juce::jmax (worst, facekit::colourDistance (p, q), std::abs ((int) p.getAlpha() - (int) q.getAlpha()));
            }

        return worst;
    }

    /** Paints the frame the direct way: what every face did before the frame was kept. */
    void faceFrameDirect (juce::Graphics& g, juce::Rectangle<int> bounds, const std::vector<juce::Rectangle<int>>& cards,
                          const std::vector<juce::Rectangle<int>>& screens)
    {
        hw::screenBg (g, bounds.toFloat());
        hw::screenEdges (g, bounds.toFloat());

        for (const auto& card : cards)
            paintGlassCard (g, card);

        for (const auto& screen : screens)
        {
            hw::screenBg (g, screen.toFloat());
            hw::screenEdges (g, screen.toFloat());
        }
    }
}

TEST_F (DawFaceFrame, DrawsWhatPaintingDirectlyDraws)
{
    struct Case
    {
        juce::Rectangle<int> bounds;
        std::vector<juce::Rectangle<int>> cards, screens;
        float scale;
    };

    const Case cases[] = {
        { { 0, 0, 300, 160 }, { { 10, 10, 180, 120 }, { 204, 10, 86, 140 } }, { { 20, 30, 150, 80 } }, 1.0f },
        { { 0, 0, 1200, 480 }, { { 12, 12, 700, 440 } }, {}, 1.0f },
        { { 7, 5, 240, 130 }, { { 15, 12, 100, 60 } }, { { 20, 20, 80, 40 } }, 1.0f },   // not at the origin
        { { 0, 0, 300, 160 }, { { 10, 10, 180, 120 } }, { { 20, 30, 150, 80 } }, 2.0f },
    };

    for (const auto& c : cases)
    {
        const auto w = c.bounds.getRight() + 3, h = c.bounds.getBottom() + 3;
        const auto pw = juce::roundToInt (c.scale * (float) w), ph = juce::roundToInt (c.scale * (float) h);
        juce::Image kept (juce::Image::ARGB, pw, ph, true), direct (juce::Image::ARGB, pw, ph, true);
        FaceFrame frame;

        for (int pass = 0; pass < 2; ++pass)   // the second pass draws from the kept image
        {
            juce::Graphics g (kept);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            frame.paint (g, c.bounds, c.cards, c.screens);
        }

        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            faceFrameDirect (g, c.bounds, c.cards, c.screens);
        }

        EXPECT_EQ (frame.builds, 1) << c.bounds.toString();
        EXPECT_LE (faceFrameLargestDifference (kept, direct), 1) << c.bounds.toString() << " at " << c.scale;
        EXPECT_EQ (kept.getPixelAt (0, 0).getAlpha(), c.bounds.getX() > 0 ? 0 : 255);
    }
}

TEST_F (DawFaceFrame, DrawsAfreshOnlyWhenWhatItShowsChanged)
{
    FaceFrame frame;
    juce::Image image (juce::Image::ARGB, 400, 200, true);
    const auto paint = [&] (juce::Rectangle<int> bounds, std::vector<juce::Rectangle<int>> cards,
                            std::vector<juce::Rectangle<int>> screens)
    {
        juce::Graphics g (image);
        frame.paint (g, bounds, cards, screens);
    };

    paint ({ 0, 0, 300, 160 }, { { 10, 10, 100, 100 } }, {});
    paint ({ 0, 0, 300, 160 }, { { 10, 10, 100, 100 } }, {});
    EXPECT_EQ (frame.builds, 1);
    paint ({ 0, 0, 300, 161 }, { { 10, 10, 100, 100 } }, {});
    EXPECT_EQ (frame.builds, 2);
    paint ({ 0, 0, 300, 161 }, { { 10, 10, 100, 101 } }, {});
    EXPECT_EQ (frame.builds, 3);
    // The same rectangle as a plot screen instead of a card is another picture.
    paint ({ 0, 0, 300, 161 }, {}, { { 10, 10, 100, 101 } });
    EXPECT_EQ (frame.builds, 4);
    paint ({ 0, 0, 300, 161 }, {}, { { 10, 10, 100, 101 } });
    EXPECT_EQ (frame.builds, 4);

    // Nothing at all for an empty face.
    paint ({ 0, 0, 0, 160 }, {}, {});
    EXPECT_EQ (frame.builds, 4);
}

TEST_F (DawFaceFrame, ALayerDrawsWhatDrawingDirectlyDrawsOverThePictureUnderIt)
{
    // A dial's still parts: a filled disc, its outline, faint spokes and ticks past its edge.
    const auto still = [] (juce::Graphics& g)
    {
        g.setColour (juce::Colour (0xff1a1e21));
        g.fillEllipse (60.3f, 40.6f, 80.0f, 80.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (60.3f, 40.6f, 80.0f, 80.0f, 1.0f);

        for (int i = 0; i < 24; ++i)
        {
            const auto angle = 0.26f * (float) i;
            g.setColour (juce::Colours::white.withAlpha (i % 5 == 0 ? 0.6f : 0.05f));
            g.drawLine (100.3f + 30.0f * std::sin (angle), 80.6f - 30.0f * std::cos (angle), 100.3f + 47.0f * std::sin (angle),
                        80.6f - 47.0f * std::cos (angle), 1.1f);
        }
    };

    const juce::Rectangle<int> area (50, 30, 101, 101);
    juce::Image kept (juce::Image::ARGB, 220, 160, true), direct (juce::Image::ARGB, 220, 160, true);
    FaceFrame frame;
    FaceLayer layer;

    for (int pass = 0; pass < 2; ++pass)
    {
        juce::Graphics g (kept);
        frame.paint (g, kept.getBounds(), { { 20, 20, 180, 120 } });
        layer.paint (g, area, { 1.0, 0.5 }, still);
    }

    {
        juce::Graphics g (direct);
        faceFrameDirect (g, direct.getBounds(), { { 20, 20, 180, 120 } }, {});
        still (g);
    }

    // Translucent strokes composited through the layer round once more than drawn directly:
    // within 2 of 255 per channel, nothing an eye can tell.
    EXPECT_EQ (layer.builds, 1);
    EXPECT_LE (faceFrameLargestDifference (kept, direct), 2);

    // Another key draws it afresh.
    juce::Graphics g (kept);
    layer.paint (g, area, { 1.0, 0.4 }, still);
    EXPECT_EQ (layer.builds, 2);
}

TEST_F (DawFaceFrame, StillPartsKeptWithTheFrameDrawWhatDrawingThemOverItDraws)
{
    // A face's still parts: a translucent disc, a faint outline and a label's bar.
    const auto still = [] (juce::Graphics& g)
    {
        g.setColour (juce::Colour (0x80204060));
        g.fillEllipse (40.3f, 30.6f, 90.0f, 70.0f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawEllipse (40.3f, 30.6f, 90.0f, 70.0f, 1.3f);
        g.setColour (juce::Colour (0xff2a3034));
        g.fillRect (150.5f, 40.25f, 40.0f, 12.0f);
    };

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto pw = juce::roundToInt (scale * 220.0f), ph = juce::roundToInt (scale * 140.0f);
        juce::Image kept (juce::Image::ARGB, pw, ph, true), direct (juce::Image::ARGB, pw, ph, true);
        const std::vector<juce::Rectangle<int>> cards { { 14, 12, 190, 116 } };
        FaceFrame frame;

        const auto paint = [&] (const juce::String& key)
        {
            juce::Graphics g (kept);
            g.addTransform (juce::AffineTransform::scale (scale));
            frame.paint (g, { 0, 0, 220, 140 }, cards, {}, key, still);
        };

        paint ("a");
        paint ("a");   // from the kept image

        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale (scale));
            faceFrameDirect (g, { 0, 0, 220, 140 }, cards, {});
            still (g);
        }

        EXPECT_EQ (frame.builds, 1) << scale;
        EXPECT_LE (faceFrameLargestDifference (kept, direct), 1) << scale;

        // Another still key draws it afresh; the plain frame of the same size is another picture.
        paint ("b");
        EXPECT_EQ (frame.builds, 2) << scale;
        juce::Graphics g (kept);
        frame.paint (g, { 0, 0, 220, 140 }, cards);
        EXPECT_EQ (frame.builds, 3) << scale;
    }
}
