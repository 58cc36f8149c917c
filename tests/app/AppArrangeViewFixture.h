#pragma once

// An arrangement view of the test's own (with its own lane layout) over the edit of a
// session window on a project in a temporary home.
#include "tests/app/AppClipFixture.h"

class AppArrangeViewFixture : public AppClipFixture
{
protected:
    LaneLayout layout;
    std::unique_ptr<ArrangeView> own;
    int lanesChanged = 0;

    /** A view of its own over the window's edit, sized w × h. */
    ArrangeView& makeView (int width, int height)
    {
        own = std::make_unique<ArrangeView> (edit(), juce::StringArray(), layout);
        own->onLanesChanged = [this] { ++lanesChanged; };
        own->setBounds (0, 0, width, height);
        return *own;
    }

    /** The view painted into an image of its size, as the screen shows it. */
    static juce::Image render (ArrangeView& v)
    {
        juce::Image image (juce::Image::ARGB, v.getWidth(), v.getHeight(), true);
        juce::Graphics g (image);
        v.paintEntireComponent (g, true);
        return image;
    }

    /** The view's audio box of a clip (a failure and the first box when there is none). */
    static ArrangeView::ClipBox& boxOf (ArrangeView& v, const te::Clip* clip)
    {
        for (auto* box : v.clipBoxes)
            if (box->clip == clip)
                return *box;

        ADD_FAILURE() << "no box";
        return *v.clipBoxes[0];
    }

    /** Whether two colours differ by at most `tolerance` in each of red, green and blue. */
    static bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    void TearDown() override
    {
        own.reset();
        AppClipFixture::TearDown();
    }
};
