#pragma once

// What the device-face comparisons share: a face painted into an image against filling the
// same image with the display colour, and per-call lines against one 60 Hz frame. Every
// figure is printed in milliseconds and as a share of the frame (16.7 ms).
#include "bench/Compare.h"
#include "daw/look/PelPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace facebench
{
    inline constexpr double frameMs = 1000.0 / 60.0;

    /** The two images of one paint comparison: the face's and the plain fill's. */
    struct PaintImages
    {
        juce::Image painted, filled;
    };

    /** Distinct colours on a grid of every 4th pixel of the area. */
    inline int distinctColours (const juce::Image& image, juce::Rectangle<int> area)
    {
        std::set<juce::uint32> seen;

        for (int y = area.getY(); y < area.getBottom(); y += 4)
            for (int x = area.getX(); x < area.getRight(); x += 4)
                seen.insert (image.getPixelAt (x, y).getARGB());

        return (int) seen.size();
    }

    /** Whether every pixel of the grid is opaque. */
    inline bool opaqueEverywhere (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                if (image.getPixelAt (x, y).getAlpha() != 255)
                    return false;

        return true;
    }

    /** A face paint against the display fill of an image of the face's size. `setUp` makes
        and feeds the face; `beforePaint` runs before each paint (a drag step, say; may be
        empty); `check` adds the face's own checks to the shared ones (may be empty). */
    struct PaintCase
    {
        std::string name;
        int width = 0, height = 0, paintsPerRun = 20;
        std::function<void()> setUp;
        std::function<juce::Component&()> face;
        std::function<void (int)> beforePaint {};
        std::function<void (benchcmp::SameResult&)> check {};
        std::function<void()> tearDown {};
        int repeats = 7;
    };

    inline benchcmp::Comparison paintComparison (PaintCase pc)
    {
        auto images = std::make_shared<PaintImages>();
        auto shared = std::make_shared<PaintCase> (std::move (pc));

        benchcmp::Comparison c;
        c.name = shared->name;
        c.repeats = shared->repeats;
        c.setUp = [shared, images]
        {
            images->painted = juce::Image (juce::Image::ARGB, shared->width, shared->height, true);
            images->filled = juce::Image (juce::Image::ARGB, shared->width, shared->height, true);
            shared->setUp();
            shared->face().setSize (shared->width, shared->height);
        };
        c.quorvel = [shared, images]
        {
            auto& face = shared->face();

            for (int i = 0; i < shared->paintsPerRun; ++i)
            {
                if (shared->beforePaint)
                    shared->beforePaint (i);

                juce::Graphics g (images->painted);
                face.paint (g);
            }
        };
        c.peer = [shared, images]
        {
            for (int i = 0; i < shared->paintsPerRun; ++i)
            {
                juce::Graphics g (images->filled);
                g.setColour (PelPalette::lcd);
                g.fillRect (0, 0, shared->width, shared->height);
            }
        };
        c.sameResult = [shared, images]
        {
            // Both sides cover the whole image opaquely; the fill is the display colour
            // alone, and the face shows a picture over its screen, not a plain fill.
            auto r = benchcmp::SameResult::agree();
            const auto bounds = images->painted.getBounds();
            const auto paintedColours = distinctColours (images->painted, bounds);
            r.figure ("painted_colours", paintedColours);
            r.figure ("filled_colours", distinctColours (images->filled, bounds));

            if (! opaqueEverywhere (images->painted))
                r.differ ("the painted face leaves pixels uncovered");

            if (! opaqueEverywhere (images->filled) || images->filled.getPixelAt (shared->width / 2, shared->height / 2) != PelPalette::lcd)
                r.differ ("the fill is not the display colour");

            if (paintedColours < 16)
                r.differ ("the painted face shows no picture over its screen");

            if (shared->check)
                shared->check (r);

            return r;
        };
        c.figures = [shared] (double quorvelMs, double peerMs)
        {
            const auto paintMs = quorvelMs / shared->paintsPerRun, fillMs = peerMs / shared->paintsPerRun;
            std::printf ("%s.paint_ms %.4f\n", shared->name.c_str(), paintMs);
            std::printf ("%s.fill_ms %.4f\n", shared->name.c_str(), fillMs);
            std::printf ("%s.frame_fraction %.5f\n", shared->name.c_str(), paintMs / frameMs);
        };
        c.tearDown = [shared, images]
        {
            if (shared->tearDown)
                shared->tearDown();

            images->painted = {};
            images->filled = {};
        };
        return c;
    }

    /** Calls of one function against the 60 Hz frame: no peer result to check. */
    inline benchcmp::Comparison budgetComparison (const std::string& name, int callsPerRun, std::function<void()> setUp,
                                                  std::function<void()> call, std::string why,
                                                  std::function<void()> tearDown = {})
    {
        benchcmp::Comparison c;
        c.name = name;
        c.repeats = 7;
        c.setUp = std::move (setUp);
        c.quorvel = [callsPerRun, call = std::move (call)]
        {
            for (int i = 0; i < callsPerRun; ++i)
                call();
        };
        c.peerReportedMs = [callsPerRun] { return frameMs * callsPerRun; };
        c.budgetOnly = std::move (why);
        c.tearDown = std::move (tearDown);
        c.figures = [name, callsPerRun] (double quorvelMs, double)
        {
            const auto callMs = quorvelMs / callsPerRun;
            std::printf ("%s.call_ms %.6f\n", name.c_str(), callMs);
            std::printf ("%s.frame_fraction %.6f\n", name.c_str(), callMs / frameMs);
        };
        return c;
    }
}
