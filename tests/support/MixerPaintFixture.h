#pragma once

#include "tests/support/MixerStripFixture.h"

#include "daw/agent/AgentGlow.h"

#include <cmath>
#include <functional>

/** Strips of the mixer fixture painted into pictures, and what the checks read off them. */
namespace app_mixer_paint
{
    using namespace app_mixer_strip;

    /** The component painted as it shows, its own alpha left out. */
    inline juce::Image picture (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    }

    /** How far two colours lie apart: the largest difference of a component. */
    inline int distance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()));
    }

    /** How many pixels of the area (clipped to the picture) pass the test. */
    inline int count (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
    {
        int n = 0;
        const auto a = area.getIntersection (image.getBounds());

        for (int y = a.getY(); y < a.getBottom(); ++y)
            for (int x = a.getX(); x < a.getRight(); ++x)
                n += test (image.getPixelAt (x, y)) ? 1 : 0;

        return n;
    }

    /** Pixels of the area within `tolerance` of the colour. */
    inline int near (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
    {
        return count (image, area, [colour, tolerance] (juce::Colour c) { return distance (c, colour) <= tolerance; });
    }

    /** The amber of caution and gain reduction, at any alpha over the dark wells. */
    inline bool amberish (juce::Colour c)
    {
        return c.getRed() > 120 && c.getRed() > c.getGreen() + 30 && c.getGreen() > c.getBlue() + 25;
    }

    /** The strip fixture with a chain on "Lead Vox" (eq, comp, eq) and the glow registry
        emptied after each test. */
    class PaintTest : public StripTest
    {
    protected:
        void SetUp() override
        {
            StripTest::SetUp();
            leadChain->setChain (juce::JSON::parse (R"({"entries": [{"type": "eq"}, {"type": "comp"}, {"type": "eq"}]})"));
        }

        void TearDown() override
        {
            agentglow::Registry::global().forgetScope (nullptr);
            StripTest::TearDown();
        }

        /** The strip sized as the mixer gives it, in the width mode. */
        static ChannelStrip& place (ChannelStrip& s, int mode = 1, int height = 600)
        {
            s.widthMode = mode;
            s.setBounds (0, 0, ChannelStrip::stripWidth (mode, s.isVca), height);
            s.refreshChainChips (true);
            s.resized();
            return s;
        }
    };
}
