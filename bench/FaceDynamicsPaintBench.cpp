// Painting the dynamics faces into an image, against filling the same image with the display
// colour: the dynamic EQ at 1200 x 480 with 6 and with 8 bands whose live gains move every
// tick (every paint designs each band's live curve and the sum through the filter law; the
// static curves are kept until an edit changes them), the three-band compressor face at 300 x 160 and 1200 x 480 and its live
// setter, and the transient face at 300 x 160 with a full hit history. Each figure is printed
// in milliseconds and as a share of one 60 Hz frame.
#include "bench/Compare.h"
#include "daw/devices/faces/DynEqGraph.h"
#include "daw/devices/faces/OttFaceGraph.h"
#include "daw/devices/faces/TransientGraph.h"
#include "daw/look/PelPalette.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace faces_dyneq_bench
{
    // One 60 Hz frame, about 16.67 ms. A time in milliseconds divided by this is its share of the
    // frame.
    constexpr double frameMs = 1000.0 / 60.0;

    // Makes a new Graphics for each fill, as the paint loops do for each paint, so both sides
    // carry the cost of setting up the context. The count must equal that of the paint loop, since
    // printFigures divides both totals by one number.
    void fillWithLcd (juce::Image& image, int runs)
    {
        for (int i = 0; i < runs; ++i)
        {
            juce::Graphics g (image);
            g.setColour (PelPalette::lcd);
            g.fillRect (image.getBounds());
        }
    }

    // Both times are totals over a whole loop, and runs must not be zero. With 20 paints in 40 ms,
    // paint_ms is 2.0000 and frame_fraction is 0.12000.
    void printFigures (const char* name, double quorvelMs, double peerMs, int runs)
    {
        const double paint = quorvelMs / runs, fill = peerMs / runs;
        std::printf ("%s.paint_ms %.4f\n", name, paint);
        std::printf ("%s.fill_ms %.4f\n", name, fill);
        std::printf ("%s.frame_fraction %.5f\n", name, paint / frameMs);
    }

    /** Both sides wrote the whole image: the painted one is not the plain fill. */
    benchcmp::SameResult paintedAndFilled (const juce::Image& painted, const juce::Image& filled)
    {
        auto r = benchcmp::SameResult::agree();
        // The fill is one flat colour, so this pixel stands for the whole filled image in the
        // checks below.
        const auto corner = filled.getPixelAt (0, 0);
        r.figure ("fill_argb", (double) corner.getARGB());

        if (corner != PelPalette::lcd)
            r.differ ("the filled image is not the display colour");

        bool drawn = false;

        // Reads every seventh pixel in both directions, at most 172 by 69 in a 1200 x 480 image.
        // Both loops end at the first pixel that differs from the fill.
        for (int y = 0; y < painted.getHeight() && ! drawn; y += 7)
            for (int x = 0; x < painted.getWidth() && ! drawn; x += 7)
                drawn = painted.getPixelAt (x, y) != corner;

        if (! drawn)
            r.differ ("the face painted nothing");

        return r;
    }

    // ---- dynamic EQ -------------------------------------------------------------------------

    struct DynEqRun
    {
        // Held by pointer so that set-up can build a new face and tear-down can drop it while the
        // images stay in the static run.
        std::unique_ptr<devicegraphs::DynEqGraph> face;
        juce::Image painted, filled;
        // dynSetUp does not reset this, so the gain movement carries on when a face is built
        // again.
        int tick = 0;
    };

    // Gives 6 its own run and any other count the second one, so a third band count would share
    // the face and images of 8. The lambdas in dynComparison keep only the count and look the run
    // up here when called.
    DynEqRun& dynRun (int bands)
    {
        static DynEqRun six, eight;
        return bands == 6 ? six : eight;
    }

    // The paint loop, the fill loop and the division in printFigures must all use this number, or
    // the times per paint and per fill would be wrong.
    constexpr int dynPaints = 20;

    void dynSetUp (int count)
    {
        auto& run = dynRun (count);
        // Replaces any earlier face, so the backdrop values below are not added on top of those of
        // a previous set-up.
        run.face = std::make_unique<devicegraphs::DynEqGraph>();
        run.face->setSize (1200, 480);
        run.face->onSolo = [] (int, double, double, bool) {};
        run.painted = juce::Image (juce::Image::ARGB, 1200, 480, true);
        run.filled = juce::Image (juce::Image::ARGB, 1200, 480, true);

        // The backdrop falls from -40 to about -60 over its 400 values, with a ripple of 6 either
        // way.
        for (int i = 0; i < 400; ++i)
            run.face->backdrop.add (-40.0f - 0.05f * (float) i + 6.0f * std::sin ((float) i * 0.1f));
    }

    /** One tick's bands: every live gain moves. */
    void dynFeed (int count)
    {
        auto& run = dynRun (count);
        juce::Array<devicegraphs::DynEqGraph::Band> bands;

        for (int i = 0; i < count; ++i)
        {
            devicegraphs::DynEqGraph::Band b;
            b.index = i;
            // Bands lie 1.2 octaves apart: band 0 at 40 Hz, band 5 at 2560 Hz and band 7 at about
            // 13.5 kHz, so even eight bands end below 20 kHz.
            b.freq = 40.0 * std::pow (2.0, 1.2 * i);
            b.q = 1.0 + 0.3 * (i % 3);
            // Bands 2 and 5 boost and the others cut, so curves in both directions are painted.
            b.gain = i % 3 == 2 ? 6.0 : -8.0;
            b.threshold = -30.0;
            // The factor stays between 0 and 1, so the live gain lies between zero and the band's
            // set gain. Band 0 gets 0.5 and a gain of -4 at tick 0, then about 0.65 and -5.2 at
            // tick 1. A full swing takes about 21 ticks, so 20 paints cover nearly all of it.
            // Adding i puts each band one tick ahead of the band before it.
            b.liveGain = (float) (b.gain * (0.5 + 0.5 * std::sin (0.3 * (run.tick + i))));
            b.liveLevel = -20.0f - (float) (i * 2);
            bands.add (b);
        }

        // The bands above have already used this tick. Without the step, later calls would send
        // the same gains again and the live curves would stand still.
        ++run.tick;
        run.face->setBands (bands, 0);
    }

    // The bands are fed inside the loop, so the figure includes building the list and calling
    // setBands as well as painting.
    void dynPaint (int count)
    {
        auto& run = dynRun (count);

        for (int i = 0; i < dynPaints; ++i)
        {
            dynFeed (count);
            juce::Graphics g (run.painted);
            // Draws the face and its children straight into the image, with no window needed; true
            // makes it ignore the component's own alpha.
            run.face->paintEntireComponent (g, true);
        }
    }

    benchcmp::Comparison dynComparison (int count)
    {
        const std::string name = "faces_dyneq_dynamic_eq_1200x480_" + std::to_string (count) + "_bands_vs_lcd_fill";
        // The lambdas capture count by value because the comparison keeps them after this function
        // has returned.
        benchcmp::Comparison c { name, [count] { dynSetUp (count); }, [count] { dynPaint (count); },
                                 [count] { fillWithLcd (dynRun (count).filled, dynPaints); }, 5 };
        // Reads only the two images, which tear-down leaves in place, so it does not depend on the
        // face.
        c.sameResult = [count] { return paintedAndFilled (dynRun (count).painted, dynRun (count).filled); };
        c.figures = [count] (double q, double p)
        {
            printFigures (count == 6 ? "faces_dyneq.dynamic_eq_6_bands" : "faces_dyneq.dynamic_eq_8_bands", q, p, dynPaints);
        };
        c.tearDown = [count] { dynRun (count).face.reset(); };
        return c;
    }

    // ---- three-band compressor ----------------------------------------------------------------

    struct OttRun
    {
        std::unique_ptr<devicegraphs::OttFaceGraph> face;
        juce::Image painted, filled;
    };

    // The width alone picks the run: 300, 1200, or any other value for the live setter. ottSetUp
    // (600, 300) and ottRun (0) therefore reach the same face, and a further painted width would
    // share it too.
    OttRun& ottRun (int width)
    {
        static OttRun small, large, live;
        return width == 300 ? small : (width == 1200 ? large : live);
    }

    constexpr int ottPaints = 100;
    constexpr int ottLiveCalls = 20000;

    void ottSetUp (int width, int height)
    {
        auto& run = ottRun (width);
        run.face = std::make_unique<devicegraphs::OttFaceGraph>();
        run.face->setSize (width, height);
        run.face->deckKeys = { "depth", "time", "in_gain_db", "out_gain_db" };
        run.face->deckOn = true;
        // Returns the same text for any key, so no device is needed to supply values.
        run.face->deckValueText = [] (const juce::String&) { return juce::String ("0.5"); };
        const float levels[3] = { -14.0f, -22.0f, -31.0f }, changes[3] = { -4.5f, 3.2f, 6.0f };
        // ottPaint never calls setLive, so these readings hold for all paints of a run.
        run.face->setLive (levels, changes);
        run.painted = juce::Image (juce::Image::ARGB, width, height, true);
        run.filled = juce::Image (juce::Image::ARGB, width, height, true);
    }

    void ottPaint (int width)
    {
        auto& run = ottRun (width);

        for (int i = 0; i < ottPaints; ++i)
        {
            juce::Graphics g (run.painted);
            run.face->paintEntireComponent (g, true);
        }
    }

    benchcmp::Comparison ottComparison (int width, int height)
    {
        const std::string size = std::to_string (width) + "x" + std::to_string (height);
        benchcmp::Comparison c { "faces_dyneq_ott_" + size + "_vs_lcd_fill", [width, height] { ottSetUp (width, height); },
                                 [width] { ottPaint (width); }, [width] { fillWithLcd (ottRun (width).filled, ottPaints); }, 5 };
        c.sameResult = [width] { return paintedAndFilled (ottRun (width).painted, ottRun (width).filled); };
        c.figures = [width] (double q, double p)
        {
            printFigures (width == 300 ? "faces_dyneq.ott_300x160" : "faces_dyneq.ott_1200x480", q, p, ottPaints);
        };
        c.tearDown = [width] { ottRun (width).face.reset(); };
        return c;
    }

    void ottLive()
    {
        auto& run = ottRun (0);
        // Starts from the same readings that ottSetUp has already set, so the first call below
        // differs from them by one step.
        float levels[3] = { -14.0f, -22.0f, -31.0f }, changes[3] = { -4.5f, 3.2f, 6.0f };

        for (int i = 0; i < ottLiveCalls; ++i)
        {
            // Each band's own steps alternate in sign: band 0 goes to -14.3 at i = 0 and back to
            // -14.0 at i = 3. Apart from rounding, the levels do not drift over the 20000 calls.
            levels[i % 3] += (i & 1) != 0 ? 0.3f : -0.3f;
            // Moves the band after the one whose level moved. The steps cancel over four visits:
            // band 1 goes 3.15, 3.2, 3.25, 3.2 at i = 0, 3, 6 and 9.
            changes[(i + 1) % 3] += (i & 2) != 0 ? 0.05f : -0.05f;
            run.face->setLive (levels, changes);
        }
    }

    benchcmp::Comparison ottLiveComparison()
    {
        // The peer is empty and its time is left out of the figures. The width 600 selects the run
        // that ottLive reaches with 0.
        benchcmp::Comparison c { "faces_dyneq_ott_set_live", [] { ottSetUp (600, 300); }, ottLive, [] {}, 5 };
        c.budgetOnly = "the live setter stores readings and asks for repaints; no peer makes the same";
        c.figures = [] (double q, double)
        {
            // A total of 20 ms over 20000 calls gives 0.001 ms a call, hence the extra decimals in
            // the output.
            const double call = q / ottLiveCalls;
            std::printf ("faces_dyneq.ott_set_live_ms %.6f\n", call);
            std::printf ("faces_dyneq.ott_set_live.frame_fraction %.7f\n", call / frameMs);
        };
        c.tearDown = [] { ottRun (0).face.reset(); };
        return c;
    }

    // ---- transient ------------------------------------------------------------------------------

    struct TransRun
    {
        std::unique_ptr<devicegraphs::TransientGraph> face;
        juce::Image painted, filled;
    };

    TransRun& transRun()
    {
        static TransRun run;
        return run;
    }

    constexpr int transPaints = 100;

    void transSetUp()
    {
        auto& run = transRun();
        run.face = std::make_unique<devicegraphs::TransientGraph>();
        run.face->setSize (300, 160);
        run.face->attack = 4.0;
        run.face->sustain = -2.0;

        // Adds exactly historyLength samples, so the whole history is written. Samples 0, 11, 22
        // and so on carry 0.9 and the rest 0.1, which spreads the high values evenly.
        for (int i = 0; i < devicegraphs::TransientGraph::historyLength; ++i)
            run.face->addSample (-20.0f, 0.0f, i % 11 == 0 ? 0.9f : 0.1f);

        run.painted = juce::Image (juce::Image::ARGB, 300, 160, true);
        run.filled = juce::Image (juce::Image::ARGB, 300, 160, true);
    }

    void transPaint()
    {
        for (int i = 0; i < transPaints; ++i)
        {
            juce::Graphics g (transRun().painted);
            transRun().face->paintEntireComponent (g, true);
        }
    }

    benchcmp::Comparison transComparison()
    {
        benchcmp::Comparison c { "faces_dyneq_transient_300x160_vs_lcd_fill", transSetUp, transPaint,
                                 [] { fillWithLcd (transRun().filled, transPaints); }, 5 };
        c.sameResult = [] { return paintedAndFilled (transRun().painted, transRun().filled); };
        c.figures = [] (double q, double p) { printFigures ("faces_dyneq.transient_300x160", q, p, transPaints); };
        c.tearDown = [] { transRun().face.reset(); };
        return c;
    }

    // The initialiser does the registering, during static initialisation. The && chain runs from
    // left to right and stops at the first false, so a comparison that add refuses keeps the later
    // ones from being added.
    const bool registered = benchcmp::add (dynComparison (6)) && benchcmp::add (dynComparison (8))
                         && benchcmp::add (ottComparison (300, 160)) && benchcmp::add (ottComparison (1200, 480))
                         && benchcmp::add (ottLiveComparison()) && benchcmp::add (transComparison());
}
