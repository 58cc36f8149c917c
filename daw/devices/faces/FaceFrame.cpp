/*
 * Keeps the parts of a face that seldom change as images, so that most paints only copy pixels.
 * Each paint gathers the area, the pixel scale and the caller's own values into a key, redraws
 * when that differs from the kept one, and then copies the image out. The frame does this in two
 * stages: the screen with its cards, then the still parts over a copy of it. The layer has one
 * stage and a transparent image.
 */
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
        // At exactly one pixel per point the copy needs no resampling. Otherwise the picture is
        // shrunk back to points: 300 pixels at scale 1.5 cover 200 points.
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
        // The counts keep the two lists apart: one rectangle as a card gives 1, r, 0 and as a
        // screen 0, 1, r, which would otherwise be equal keys.
        now.push_back ((int) list->size());

        for (const auto& r : *list)
            now.insert (now.end(), { r.getX(), r.getY(), r.getWidth(), r.getHeight() });
    }

    const bool screenStale = ! screen.isValid() || now != key;

    if (screenStale)
    {
        screen = juce::Image (juce::Image::RGB, juce::jmax (1, (int) std::lround (scale * (float) bounds.getWidth())),
                              juce::jmax (1, (int) std::lround (scale * (float) bounds.getHeight())), false);
        juce::Graphics sg (screen);
        // Moves the face's corner to the image's origin before scaling: with bounds at (10, 20)
        // and scale 2, the point (12, 20) lands on pixel (4, 0).
        sg.addTransform (juce::AffineTransform::translation ((float) -bounds.getX(), (float) -bounds.getY()).scaled (scale));
        const auto area = bounds.toFloat();
        hw::screenBg (sg, area);
        hw::screenEdges (sg, area);

        for (const auto& card : cards)
            paintGlassCard (sg, card);

        for (const auto& screenArea : screens)
        {
            hw::screenBg (sg, screenArea.toFloat());
            hw::screenEdges (sg, screenArea.toFloat());
        }

        key = std::move (now);
    }

    // Tests the saved flag, because `key` already holds the new values here. `still` runs only on
    // a miss, so all it shows must be reflected in `stillKey`.
    if (screenStale || stillKey != keptStillKey || ! image.isValid())
    {
        // The still parts go over a copy of the screen (kept apart so that a new still key
        // does not draw the screen again); without them the screen is the image.
        if (still)
        {
            // Images share their pixels when assigned. After a paint without still parts `image`
            // is the screen itself, and drawing into it would spoil the kept screen, so it gets
            // pixels of its own.
            if (image == screen || image.getBounds() != screen.getBounds())
                image = juce::Image (juce::Image::RGB, screen.getWidth(), screen.getHeight(), false);

            juce::Graphics ig (image);
            ig.drawImageAt (screen, 0, 0);
            ig.addTransform (juce::AffineTransform::translation ((float) -bounds.getX(), (float) -bounds.getY()).scaled (scale));
            still (ig);
        }
        else
        {
            image = screen;
        }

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

    // A NaN among the caller's values never equals itself and so forces a redraw at each paint. On
    // a hit `draw` is not called, so nothing else it does happens either.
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
