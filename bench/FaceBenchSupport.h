#pragma once

// What the device-face comparisons share: a face painted into an image against filling the
// same image with the display colour, and per-call lines against one 60 Hz frame. Every
// figure is printed in milliseconds and as a share of the frame (16.7 ms).
#include "bench/Compare.h"
#include "daw/devices/faces/FaceFramework.h"
#include "daw/look/PelPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

    /** A face's static picture drawn afresh, against filling an image of the face's size with
        the display colour. `setUp` makes the face; `rebuild` draws the picture once; `picture`
        hands back what it drew. The figures are printed under `figuresName`. */
    struct RebuildCase
    {
        std::string name, figuresName;
        int width = 0, height = 0, drawsPerRun = 40;
        std::function<void()> setUp;
        std::function<void()> rebuild;
        std::function<const juce::Image&()> picture;
        std::function<void()> tearDown {};
    };

    inline benchcmp::Comparison rebuildComparison (RebuildCase rc)
    {
        auto shared = std::make_shared<RebuildCase> (std::move (rc));
        auto filled = std::make_shared<juce::Image>();

        benchcmp::Comparison c;
        c.name = shared->name;
        c.repeats = 7;
        c.setUp = [shared, filled]
        {
            *filled = juce::Image (juce::Image::ARGB, shared->width, shared->height, true);
            shared->setUp();
        };
        c.quorvel = [shared]
        {
            for (int i = 0; i < shared->drawsPerRun; ++i)
                shared->rebuild();
        };
        c.peer = [shared, filled]
        {
            for (int i = 0; i < shared->drawsPerRun; ++i)
            {
                juce::Graphics g (*filled);
                g.setColour (PelPalette::lcd);
                g.fillRect (filled->getBounds());
            }
        };
        c.sameResult = [shared, filled]
        {
            // The fill is the display colour; the picture is more than a fill.
            auto r = benchcmp::SameResult::agree();
            const auto& picture = shared->picture();
            const auto colours = distinctColours (picture, picture.getBounds());
            r.figure ("picture_colours", colours);

            if (filled->getPixelAt (1, 1) != PelPalette::lcd)
                r.differ ("the fill is not the display colour");

            if (colours < 8)
                r.differ ("the picture shows nothing over its screen");

            return r;
        };
        c.figures = [shared] (double quorvelMs, double peerMs)
        {
            const auto name = shared->figuresName.c_str();
            const auto drawMs = quorvelMs / shared->drawsPerRun, fillMs = peerMs / shared->drawsPerRun;
            std::printf ("%s.paint_ms %.4f\n", name, drawMs);
            std::printf ("%s.fill_ms %.4f\n", name, fillMs);
            std::printf ("%s.frame_fraction %.5f\n", name, drawMs / frameMs);
        };
        c.tearDown = [shared, filled]
        {
            if (shared->tearDown)
                shared->tearDown();

            *filled = {};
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

    //==============================================================================
    // Faces compared case by case: each made plain (300 × 160 with a deck) and in hero form
    // (1200 × 480), fed live samples, and ticked silent.

    inline constexpr int casePaintsPerRun = 40, caseCallsPerRun = 2000, caseQuietTicks = 300;

    /** Counts what a face asks to repaint (installed as its cached image). */
    struct RepaintTally : juce::CachedComponentImage
    {
        int* requests;
        explicit RepaintTally (int* r) : requests (r) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++*requests; return false; }
        bool invalidate (const juce::Rectangle<int>&) override { ++*requests; return false; }
        void releaseResources() override {}
    };

    /** One face under test: how to make it, feed it one live sample and one silent tick. */
    struct FaceCase
    {
        const char* name;
        std::function<std::unique_ptr<juce::Component> (bool hero)> make;
        std::function<void (juce::Component&, int tick)> feed;
        std::function<void (juce::Component&)> silentTick;
    };

    /** A level that falls in steps and starts again, for feeding live inputs. */
    inline float caseLevel (int i) { return juce::jmax (-26.0f, -2.0f - 2.2f * (float) (i % 15)); }

    /** Shows a deck of the keys on a face, every value "-6.0". */
    inline void caseDeck (devicegraphs::KnobFace& face, const juce::StringArray& keys)
    {
        face.deckKeys = keys;
        face.deckCaptions = keys;
        face.deckValueText = [] (const juce::String&) { return juce::String ("-6.0"); };
        face.deckOn = true;
    }

    struct PaintRig
    {
        std::unique_ptr<juce::Component> face;
        juce::Image painted, filled;
    };

    /** Paint of one face at a size against filling the same image with the display colour. */
    inline benchcmp::Comparison casePaintComparison (const std::string& prefix, const FaceCase& fc, bool hero, int w, int h)
    {
        auto rig = std::make_shared<PaintRig>();
        const std::string name = prefix + fc.name + (hero ? "_paint_1200x480_hero" : "_paint_300x160_deck");

        benchcmp::Comparison c { name + "_vs_lcd_fill",
                                 [rig, fc, hero, w, h]
                                 {
                                     rig->face = fc.make (hero);
                                     rig->face->setSize (w, h);

                                     for (int i = 0; i < 240; ++i)
                                         fc.feed (*rig->face, i);

                                     rig->painted = juce::Image (juce::Image::ARGB, w, h, true);
                                     rig->filled = juce::Image (juce::Image::ARGB, w, h, true);
                                 },
                                 [rig]
                                 {
                                     for (int i = 0; i < casePaintsPerRun; ++i)
                                     {
                                         juce::Graphics g (rig->painted);
                                         rig->face->paintEntireComponent (g, true);
                                     }
                                 },
                                 [rig, w, h]
                                 {
                                     for (int i = 0; i < casePaintsPerRun; ++i)
                                     {
                                         juce::Graphics g (rig->filled);
                                         g.setColour (PelPalette::lcd);
                                         g.fillRect (0, 0, w, h);
                                     }
                                 },
                                 7 };
        c.sameResult = [rig, w, h]
        {
            // Both sides cover the whole image; the painted face is more than one colour.
            auto r = benchcmp::SameResult::agree();
            const auto corner = rig->filled.getPixelAt (w / 2, h / 2);
            r.figure ("filled_argb", (double) corner.getARGB());

            if (corner != PelPalette::lcd)
                r.differ ("the fill is not the display colour");

            int differing = 0;

            for (int y = 0; y < h; y += 7)
                for (int x = 0; x < w; x += 7)
                    differing += rig->painted.getPixelAt (x, y) != rig->painted.getPixelAt (w / 2, h / 2) ? 1 : 0;

            r.figure ("varied_pixels", differing);

            if (differing == 0)
                r.differ ("the painted face is a single colour");

            if (rig->painted.getPixelAt (1, 1).getAlpha() != 255)
                r.differ ("the painted face does not cover the image");

            return r;
        };
        c.figures = [name] (double quorvelMs, double peerMs)
        {
            const auto paintMs = quorvelMs / casePaintsPerRun, fillMs = peerMs / casePaintsPerRun;
            std::printf ("%s.paint_ms %.4f\n", name.c_str(), paintMs);
            std::printf ("%s.fill_ms %.4f\n", name.c_str(), fillMs);
            std::printf ("%s.frame_fraction %.5f\n", name.c_str(), paintMs / frameMs);
        };
        c.tearDown = [rig] { rig->face.reset(); };
        return c;
    }

    /** One live-input call with full histories, against the frame budget; and the silent
        ticks that still repaint. */
    inline benchcmp::Comparison caseLiveComparison (const std::string& prefix, const FaceCase& fc)
    {
        auto rig = std::make_shared<PaintRig>();
        auto quietRepaints = std::make_shared<int> (0);
        const std::string name = prefix + fc.name + "_live_input";

        benchcmp::Comparison c { name,
                                 [rig, fc, quietRepaints]
                                 {
                                     // The quiet count first, on a face of its own.
                                     auto quiet = fc.make (false);
                                     quiet->setSize (300, 160);
                                     quiet->setVisible (true);
                                     int requests = 0;
                                     quiet->setCachedComponentImage (new RepaintTally (&requests));
                                     *quietRepaints = 0;

                                     for (int i = 0; i < caseQuietTicks; ++i)
                                     {
                                         const auto before = requests;
                                         fc.silentTick (*quiet);
                                         *quietRepaints += requests > before ? 1 : 0;
                                     }

                                     quiet->setCachedComponentImage (nullptr);

                                     rig->face = fc.make (false);
                                     rig->face->setSize (300, 160);

                                     for (int i = 0; i < 240; ++i)
                                         fc.feed (*rig->face, i);
                                 },
                                 [rig, fc]
                                 {
                                     for (int i = 0; i < caseCallsPerRun; ++i)
                                         fc.feed (*rig->face, i);
                                 },
                                 [] {},
                                 7 };
        c.budgetOnly = "a live input against the 60 Hz frame: nothing else stores the face's histories";
        c.figures = [name, quietRepaints] (double quorvelMs, double)
        {
            const auto callMs = quorvelMs / caseCallsPerRun;
            std::printf ("%s.call_ms %.6f\n", name.c_str(), callMs);
            std::printf ("%s.frame_fraction %.6f\n", name.c_str(), callMs / frameMs);
            std::printf ("%s.quiet_ticks_repainting_of_300 %d\n", name.c_str(), *quietRepaints);
        };
        c.tearDown = [rig] { rig->face.reset(); };
        return c;
    }

    /** Registers each case's live-input comparison and its two paints, named from the prefix. */
    inline bool registerFaceCases (const std::string& prefix, const std::vector<FaceCase>& faces)
    {
        for (const auto& fc : faces)
        {
            benchcmp::add (caseLiveComparison (prefix, fc));
            benchcmp::add (casePaintComparison (prefix, fc, false, 300, 160));
            benchcmp::add (casePaintComparison (prefix, fc, true, 1200, 480));
        }

        return true;
    }
}
