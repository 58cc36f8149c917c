#include "FaceFrame.h"

#include "FacePainters.h"

#include "daw/look/HardwareLook.h"

#include <cmath>

namespace devicegraphs
{

namespace
{
    /** Draws a kept picture of `scale` pixels per point with its top left at `at`. */
    void faceDrawKept (juce::Graphics& g, const juce::Image& image, juce::Point<int> at, float scale)
    {
        if (scale == 1.0f)
            g.drawImageAt (image, at.x, at.y);
        else
            g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated ((float) at.x, (float) at.y));
    }
}

void FaceFrame::paint (juce::Graphics& g, juce::Rectangle<int> bounds, const std::vector<juce::Rectangle<int>>& cards,
                       const std::vector<juce::Rectangle<int>>& screens)
{
    paint (g, bounds, cards, screens, {}, {});
}

void FaceFrame::paint (juce::Graphics& g, juce::Rectangle<int> bounds, const std::vector<juce::Rectangle<int>>& cards,
                       const std::vector<juce::Rectangle<int>>& screens, const juce::String& stillKey,
                       const std::function<void (juce::Graphics&)>& still)
{
    if (bounds.isEmpty())
        return;

    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    std::vector<int> now { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                           (int) std::lround (scale * 1000.0f) };

    for (const auto* list : { &cards, &screens })
    {
        now.push_back ((int) list->size());

        for (const auto& r : *list)
            now.insert (now.end(), { r.getX(), r.getY(), r.getWidth(), r.getHeight() });
    }

    if (! image.isValid() || now != key || stillKey != keptStillKey)
    {
        image = juce::Image (juce::Image::RGB, juce::jmax (1, (int) std::lround (scale * (float) bounds.getWidth())),
                             juce::jmax (1, (int) std::lround (scale * (float) bounds.getHeight())), false);
        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::translation ((float) -bounds.getX(), (float) -bounds.getY()).scaled (scale));
        const auto area = bounds.toFloat();
        hw::screenBg (ig, area);
        hw::screenEdges (ig, area);

        for (const auto& card : cards)
            paintGlassCard (ig, card);

        for (const auto& screen : screens)
        {
            hw::screenBg (ig, screen.toFloat());
            hw::screenEdges (ig, screen.toFloat());
        }

        if (still)
            still (ig);

        key = std::move (now);
        keptStillKey = stillKey;
        ++builds;
    }

    faceDrawKept (g, image, bounds.getPosition(), scale);
}

void FaceLayer::paint (juce::Graphics& g, juce::Rectangle<int> area, std::vector<double> now,
                       const std::function<void (juce::Graphics&)>& draw)
{
    if (area.isEmpty())
        return;

    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    now.insert (now.end(), { (double) area.getX(), (double) area.getY(), (double) area.getWidth(),
                             (double) area.getHeight(), (double) scale });

    if (! image.isValid() || now != key)
    {
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) std::lround (scale * (float) area.getWidth())),
                             juce::jmax (1, (int) std::lround (scale * (float) area.getHeight())), true);
        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
        draw (ig);
        key = std::move (now);
        ++builds;
    }

    faceDrawKept (g, image, area.getPosition(), scale);
}

}
