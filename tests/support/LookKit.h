#pragma once

// Small helpers of the look tests: painting into images and probing their pixels.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace lookkit
{
    /** An image of that size cleared to the colour (transparent by default), painted by the function. */
    inline juce::Image paintInto (int w, int h, const std::function<void (juce::Graphics&)>& paint,
                                  juce::Colour ground = juce::Colours::transparentBlack)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);

        if (! ground.isTransparent())
            g.fillAll (ground);

        paint (g);
        return image;
    }

    /** Whether every pixel of the area is the colour. */
    inline bool allOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) != colour)
                    return false;

        return true;
    }

    /** Whether the area holds more than one colour. */
    inline bool varied (const juce::Image& image, juce::Rectangle<int> area)
    {
        area = area.getIntersection (image.getBounds());
        return ! area.isEmpty() && ! allOf (image, area, image.getPixelAt (area.getX(), area.getY()));
    }

    /** The pixels of the area whose alpha is above zero. */
    inline int inked (const juce::Image& image, juce::Rectangle<int> area)
    {
        area = area.getIntersection (image.getBounds());
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return n;
    }

    /** The columns (x) of the image that hold an inked pixel: first and last, -1 for none. */
    inline juce::Range<int> inkedColumns (const juce::Image& image)
    {
        int first = -1, last = -1;

        for (int x = 0; x < image.getWidth(); ++x)
            if (inked (image, { x, 0, 1, image.getHeight() }) > 0)
            {
                if (first < 0)
                    first = x;

                last = x;
            }

        return { first, last };
    }

    /** The mean brightness of the area. */
    inline float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
    {
        area = area.getIntersection (image.getBounds());
        double sum = 0.0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();

        return area.isEmpty() ? 0.0f : (float) (sum / (double) (area.getWidth() * area.getHeight()));
    }
}
