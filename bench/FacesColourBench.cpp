// Painting the colour faces into an image, against filling the same image with the display
// colour: the tilt face at 1200 x 480 and 300 x 160 (two shelf magnitudes every second pixel),
// the saturation dial with its harmonics cached, the band saturation face's background drawn
// afresh and its paint with the background and the three band analyses cached, and the
// overdrive at 1200 x 480 (201 voice points of ten sections and the echo taps, 141 transfer
// points, 121 focus points); and, as shares of one 60 Hz frame, one harmonic analysis of the
// saturation curve and one pointer move over the overdrive (its layout measures the character
// words). Each figure is printed in milliseconds and as a share of one frame.
#include "bench/Compare.h"
#include "bench/FaceBenchSupport.h"
#include "daw/devices/faces/OdFaceGraph.h"
#include "daw/devices/faces/SatCurve.h"
#include "daw/devices/faces/SatDialFaceGraph.h"
#include "daw/devices/faces/SatFaceGraph.h"
#include "daw/devices/faces/TiltGraph.h"
#include "daw/look/PelPalette.h"
#include "tests/support/FaceKit.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace faces_colour_bench
{
    // Divisor that turns a time in milliseconds into a share of one 60 Hz frame, about 16.67 ms.
    constexpr double frameMs = 1000.0 / 60.0;
    // Shared by the paint loop, the fill loop, printFigures and drawsPerRun. The loops and the
    // divisions must agree, or the times for one paint come out wrong.
    constexpr int paints = 40;

    // The context is made anew for each fill because the paint loop does the same; with one
    // context for all fills the two sides would not carry equal set-up cost.
    void fillWithLcd (juce::Image& image, int runs)
    {
        for (int i = 0; i < runs; ++i)
        {
            juce::Graphics g (image);
            g.setColour (PelPalette::lcd);
            g.fillRect (image.getBounds());
        }
    }

    // Takes totals and divides both by runs, which must not be zero. With 40 paints in 20 ms,
    // paint_ms is 0.5000 and frame_fraction is 0.03000.
    void printFigures (const std::string& name, double quorvelMs, double peerMs, int runs)
    {
        const double paint = quorvelMs / runs, fill = peerMs / runs;
        std::printf ("%s.paint_ms %.4f\n", name.c_str(), paint);
        std::printf ("%s.fill_ms %.4f\n", name.c_str(), fill);
        std::printf ("%s.frame_fraction %.5f\n", name.c_str(), paint / frameMs);
    }

    /** Both sides wrote the whole image: the painted one is not the plain fill. */
    benchcmp::SameResult paintedAndFilled (const juce::Image& painted, const juce::Image& filled)
    {
        auto r = benchcmp::SameResult::agree();
        // Any pixel of a flat fill would do; this one is first checked against the palette and
        // then used as the reference for the painted image.
        const auto corner = filled.getPixelAt (0, 0);

        if (corner != PelPalette::lcd)
            r.differ ("the filled image is not the display colour");

        bool drawn = false;

        // Samples a grid with a step of 7, at most 43 by 23 pixels in a 300 x 160 image, and
        // leaves both loops at the first pixel that differs.
        for (int y = 0; y < painted.getHeight() && ! drawn; y += 7)
            for (int x = 0; x < painted.getWidth() && ! drawn; x += 7)
                drawn = painted.getPixelAt (x, y) != corner;

        if (! drawn)
            r.differ ("the face painted nothing");

        return r;
    }

    struct PaintRun
    {
        // Held as the base class, so one run type serves the four kinds of face. Code that needs
        // members of a particular face must cast it back.
        std::unique_ptr<juce::Component> face;
        juce::Image painted, filled;
    };

    // The first use of a name creates an empty run with a null face, so set-up must have run under
    // the same name before the face is used. References into a std::map stay valid when other
    // entries are added, so callers may hold on to the result.
    PaintRun& paintRun (const std::string& name)
    {
        static std::map<std::string, PaintRun> runs;
        return runs[name];
    }

    // Builds a face with fixed settings and input, so that repeated set-ups paint the same
    // picture. It sets no size; the caller must do so before painting. A kind that matches none of
    // the tests gets the overdrive face, which is how "od" is reached.
    std::unique_ptr<juce::Component> makeFace (const std::string& kind)
    {
        if (kind == "tilt")
        {
            auto f = std::make_unique<devicegraphs::TiltGraph>();
            f->tiltDb = 4.0;
            f->pivotHz = 700.0;
            f->hero = true;

            // Falls from -30 to about -70 over 400 values, with a ripple of 6 either way.
            for (int i = 0; i < 400; ++i)
                f->spectrum.add (-30.0f - 0.1f * (float) i + 6.0f * std::sin ((float) i * 0.1f));

            return f;
        }

        if (kind == "bandsat")
        {
            auto f = std::make_unique<devicegraphs::SatFaceGraph>();
            // The three bands get different settings, so the face does not draw one curve three
            // times.
            f->bands[0] = { 9.0f, 1.0f, 0.0f, 2 };
            f->bands[1] = { 4.0f, 0.8f, -1.0f, 0 };
            f->bands[2] = { 14.0f, 1.0f, 0.0f, 3 };
            f->held = { -9.0f, -12.0f, -18.0f, -6.0f, -5.0f };

            // A shorter spectrum than the tilt face gets: 256 values from -24 to about -55, with a
            // ripple of 5.
            for (int i = 0; i < 256; ++i)
                f->spectrum.add (-24.0f - 0.12f * (float) i + 5.0f * std::sin ((float) i * 0.21f));

            return f;
        }

        if (kind == "sat")
        {
            auto f = std::make_unique<devicegraphs::SatDialFaceGraph>();
            f->character = 2;
            f->drive = 6.0f;
            f->inputLevel = -7.5f;
            return f;
        }

        auto f = std::make_unique<devicegraphs::OdFaceGraph>();
        f->character = 2;
        f->filterOn = true;
        f->freq = 1200.0;
        f->swingLevel = -4.0f;
        f->inPeak = f->outPeak = -6.0f;
        return f;
    }

    benchcmp::Comparison paintComparison (const std::string& kind, int w, int h)
    {
        // For example "tilt_1200x480". The key names the run as well as the printed figures, so
        // each kind and size has its own face and images.
        const auto key = kind + "_" + std::to_string (w) + "x" + std::to_string (h);
        benchcmp::Comparison c {
            "faces_colour_" + key + "_vs_lcd_fill",
            [key, kind, w, h]
            {
                auto& run = paintRun (key);
                run.face = makeFace (kind);
                run.face->setSize (w, h);
                // The images must exist before the first paint below, which already draws into one
                // of them.
                run.painted = juce::Image (juce::Image::ARGB, w, h, true);
                run.filled = juce::Image (juce::Image::ARGB, w, h, true);

                // One paint first, so that the runs measure the face with its caches valid.
                juce::Graphics g (run.painted);
                run.face->paintEntireComponent (g, true);
            },
            [key]
            {
                auto& run = paintRun (key);

                // Nothing on the face changes between paints, so what the first paint cached can
                // be used again in each of them.
                for (int i = 0; i < paints; ++i)
                {
                    juce::Graphics g (run.painted);
                    run.face->paintEntireComponent (g, true);
                }
            },
            [key] { fillWithLcd (paintRun (key).filled, paints); },
            5
        };
        // Needs only the images, which outlive the face that tear-down releases.
        c.sameResult = [key] { return paintedAndFilled (paintRun (key).painted, paintRun (key).filled); };
        c.figures = [key] (double q, double p) { printFigures ("faces_colour." + key, q, p, paints); };
        c.tearDown = [key] { paintRun (key).face.reset(); };
        return c;
    }

    // ---- the band saturation face's background, drawn afresh each time ----------------------

    benchcmp::Comparison bandSatBackgroundComparison (int w, int h)
    {
        // The extra word in the key keeps this run apart from the plain "bandsat" run of the same
        // size, so neither replaces the other's face.
        const auto key = "bandsat_background_" + std::to_string (w) + "x" + std::to_string (h);
        // The cast holds because set-up stores a "bandsat" face under this key. The face is looked
        // up on each call, since set-up may have replaced it. The return type must be written out:
        // without it the lambda would try to return the component by value, and components cannot
        // be copied.
        const auto face = [key]() -> devicegraphs::SatFaceGraph& { return static_cast<devicegraphs::SatFaceGraph&> (*paintRun (key).face); };
        facebench::RebuildCase rc;
        rc.name = "faces_colour_" + key + "_vs_lcd_fill";
        rc.figuresName = "faces_colour." + key;
        rc.width = w;
        rc.height = h;
        rc.drawsPerRun = paints;
        rc.setUp = [key, w, h]
        {
            auto& run = paintRun (key);
            run.face = makeFace ("bandsat");
            run.face->setSize (w, h);
        };
        // Calls the rebuild directly instead of painting, so the background is drawn each time and
        // not taken from the cache. The layout is worked out on each call and is part of the time.
        rc.rebuild = [face] { face().rebuildBackground (face().layout(), 1.0f); };
        // Returns a reference to the face's own image, which is valid only until tear-down drops
        // the face.
        rc.picture = [face]() -> const juce::Image& { return face().background; };
        rc.tearDown = [key] { paintRun (key).face.reset(); };
        return facebench::rebuildComparison (std::move (rc));
    }

    // ---- budget only: one harmonic analysis, one pointer move ---------------------------------

    constexpr int analyses = 200;
    // Collects a result from each analysis. As the variable outlives the loop, the compiler cannot
    // treat the results as unused and drop the work.
    float harmonicsSink = 0.0f;

    benchcmp::Comparison harmonicsComparison()
    {
        // The set-up is empty because the analysis is a plain function call that needs neither a
        // face nor an image.
        benchcmp::Comparison c { "faces_colour_sat_harmonics_vs_frame", {},
                                 []
                                 {
                                     float out[6] {};

                                     for (int i = 0; i < analyses; ++i)
                                     {
                                         // The first argument cycles through 0 to 3, so 200
                                         // analyses give each value 50 turns and the printed
                                         // figure is an average over the four.
                                         devicegraphs::satHarmonicsAt (i % 4, 6.0f, 0.5, out);
                                         harmonicsSink += out[1];
                                     }
                                 },
                                 [] {}, 5 };
        c.budgetOnly = "one analysis of 256 points and 7 bins is measured against one 60 Hz frame; nothing else computes it";
        c.figures = [] (double q, double)
        {
            std::printf ("faces_colour.sat_harmonics.ms %.5f\n", q / analyses);
            std::printf ("faces_colour.sat_harmonics.frame_fraction %.6f\n", q / analyses / frameMs);
        };
        return c;
    }

    // Both the loop and the figures use this count; 200 moves in 10 ms print as 0.05000 ms each.
    constexpr int moves = 200;

    benchcmp::Comparison moveComparison()
    {
        benchcmp::Comparison c {
            "faces_colour_od_mouse_move_vs_frame",
            []
            {
                // A run of its own, so the moves do not touch the face of the painted overdrive
                // comparison. Its images stay empty, as nothing is painted here.
                auto& run = paintRun ("od_move");
                run.face = makeFace ("od");
                run.face->setSize (1200, 480);
            },
            []
            {
                auto& face = *paintRun ("od_move").face;
                for (int i = 0; i < moves; ++i)
                {
                    // Keeps x within 20 to 1179 and y within 30 to 449, so each point lies inside
                    // the 1200 x 480 face. The first points are (20, 30) and (57, 43); at i = 33
                    // both have wrapped round, to (81, 39). Successive moves thus land in
                    // different places across the face.
                    const juce::Point<float> at ((float) (20 + (i * 37) % 1160), (float) (30 + (i * 13) % 420));
                    // Calls the handler directly, with no window and no paint in between, so the
                    // time covers making the event and handling it.
                    face.mouseMove (facekit::event (face, at, at, 0));
                }
            },
            [] {}, 5
        };
        // No sameResult is given for this comparison, as the empty peer produces nothing to
        // compare with.
        c.budgetOnly = "one pointer move over the overdrive face is measured against one 60 Hz frame; it has no peer";
        c.figures = [] (double q, double)
        {
            std::printf ("faces_colour.od_mouse_move.ms %.5f\n", q / moves);
            std::printf ("faces_colour.od_mouse_move.frame_fraction %.6f\n", q / moves / frameMs);
        };
        c.tearDown = [] { paintRun ("od_move").face.reset(); };
        return c;
    }

    // Registration happens as this constant is initialised. Each add runs only if the ones before
    // it returned true, so the order here also decides which comparisons are left out after a
    // refusal.
    const bool registered = benchcmp::add (paintComparison ("tilt", 1200, 480)) && benchcmp::add (paintComparison ("tilt", 300, 160))
                         && benchcmp::add (harmonicsComparison()) && benchcmp::add (paintComparison ("sat", 300, 160))
                         && benchcmp::add (paintComparison ("sat", 1200, 480)) && benchcmp::add (paintComparison ("od", 1200, 480))
                         && benchcmp::add (paintComparison ("od", 300, 160)) && benchcmp::add (moveComparison())
                         && benchcmp::add (bandSatBackgroundComparison (300, 160))
                         && benchcmp::add (bandSatBackgroundComparison (1200, 480))
                         && benchcmp::add (paintComparison ("bandsat", 300, 160))
                         && benchcmp::add (paintComparison ("bandsat", 1200, 480));
}
