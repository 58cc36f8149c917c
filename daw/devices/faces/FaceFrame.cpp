#include "FaceFrame.h"

#include "FacePainters.h"

#include "daw/look/HardwareLook.h"

#include <cmath>

namespace devicegraphs
{

void FaceFrame::paint (juce::Graphics& g, juce::Rectangle<int> bounds, const std::vector<juce::Rectangle<int>>& cards,
                       const std::vector<juce::Rectangle<int>>& screens)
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

    if (! image.isValid() || now != key)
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

        key = std::move (now);
        ++builds;
    }

    if (scale == 1.0f)
        g.drawImageAt (image, bounds.getX(), bounds.getY());
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale)
                                           .translated ((float) bounds.getX(), (float) bounds.getY()));
}

}
