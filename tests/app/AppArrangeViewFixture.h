#pragma once

// An arrangement view of the test's own (with its own lane layout) over the edit of a
// session window on a project in a temporary home.
#include "tests/app/AppClipFixture.h"

#include "engine/io/SmartThumbnail.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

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

    /** count clips on a track from t on, 0.12 to 1.32 s long, abutting, overlapping, a
        little and further apart, playing from several places of the file. */
    std::vector<te::Clip*> addMixedClips (int trackIndex, int count, double t)
    {
        std::vector<te::Clip*> clips;

        for (int i = 0; i < count; ++i)
        {
            const double len = 0.12 + 0.2 * (i % 7);
            clips.push_back (addWave (trackIndex, t, t + len, 0.4 * (i % 5)));
            const double gaps[] = { 0.0, 0.05, 0.25, -0.06, 0.5, 0.0, 0.12 };
            t += len + gaps[i % 7];
        }

        return clips;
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

    /** The view painted with each audio clip drawn alone (oneByOne) or with runs of narrow clips. */
    static juce::Image renderWith (ArrangeView& v, bool oneByOne)
    {
        v.paintClipsOneByOne = oneByOne;
        auto image = render (v);
        v.paintClipsOneByOne = false;
        return image;
    }

    /** Whether every box's thumbnail has read its whole file. */
    static bool thumbnailsLoaded (ArrangeView& v)
    {
        for (auto* box : v.clipBoxes)
            if (box->thumbnail == nullptr || ! box->thumbnail->hasFinishedLoading() || box->thumbnail->getTotalLength() <= 0.0)
                return false;

        return true;
    }

    /** Pixels of two images of one size whose channels differ by more than 1, and pixels
        that differ at all. */
    static std::pair<int, int> pixelsApart (const juce::Image& a, const juce::Image& b)
    {
        int far = 0, any = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
                far += d > 1 ? 1 : 0;
                any += d > 0 ? 1 : 0;
            }

        return { far, any };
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
