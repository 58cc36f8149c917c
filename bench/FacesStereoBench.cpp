// Painting the stereo faces into an image, against filling the same image with the display
// colour: the band width face at 700 x 300 and 1200 x 480 in hero form (the lens curve takes a
// tangent and two eighth powers every second pixel column), the width face at 440 x 220 and
// 1200 x 480 in each scope view with 256 output and 256 input points, the imager at 600 x 300
// and 1200 x 480 with its background valid (grains from the backdrop) and its background drawn
// afresh; and, as shares of one 60 Hz frame, each face's live setters for one tick. Each figure
// is printed in milliseconds and as a share of one frame.
#include "bench/FaceBenchSupport.h"
#include "daw/devices/faces/BandWidthGraph.h"
#include "daw/devices/faces/ImagerGraph.h"
#include "daw/devices/faces/WidthGraph.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace faces_stereo_bench
{
    using facebench::frameMs;

    /** A stereo pad: a chord with some noise, wider in its upper part, `n` samples. */
    struct StereoPad
    {
        std::vector<float> left, right;

        StereoPad (int n, int seed)
        {
            juce::Random random (seed);

            for (int i = 0; i < n; ++i)
            {
                const double t = i / 48000.0;
                const auto low = (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * t);
                const auto high = (float) std::sin (juce::MathConstants<double>::twoPi * 3100.0 * t);
                const float noise = 0.1f * (random.nextFloat() - 0.5f);
                left.push_back (0.4f * low + 0.2f * high + noise);
                right.push_back (0.38f * low - 0.15f * high - noise);
            }
        }
    };

    juce::Array<float> stereoBackdrop (int bins, float shift)
    {
        juce::Array<float> spectrum;

        for (int i = 0; i < bins; ++i)
        {
            const double frac = i / (double) (bins - 1);
            spectrum.add ((float) (-16.0 - 40.0 * frac + 8.0 * std::sin (frac * 21.0 + shift)));
        }

        return spectrum;
    }

    std::unique_ptr<devicegraphs::BandWidthGraph> makeBandWidth (bool hero)
    {
        auto face = std::make_unique<devicegraphs::BandWidthGraph>();
        face->hero = hero;
        face->width = 1.6;
        face->setBackdrop (stereoBackdrop (512, 0.0f));
        const StereoPad pad (256, 3);
        face->setGonio (pad.left.data(), pad.right.data(), 256, 0.4f);
        return face;
    }

    std::unique_ptr<devicegraphs::WidthGraph> makeWidth (bool hero, int mode)
    {
        auto face = std::make_unique<devicegraphs::WidthGraph>();
        face->hero = hero;
        face->scopeMode = mode;
        face->width = 1.35;
        face->stereoize = true;
        face->corr = 0.45f;
        const StereoPad out (256, 4), in (2048, 5);
        face->setGonio (out.left.data(), out.right.data(), 256);
        face->setInput (in.left.data(), in.right.data(), 2048, 48000.0);
        return face;
    }

    std::unique_ptr<devicegraphs::ImagerGraph> makeImager (bool hero)
    {
        auto face = std::make_unique<devicegraphs::ImagerGraph>();
        face->setHero (hero);
        face->setParams (0.3, 1.4, 1.9, true);
        face->setCrossovers (180.0, 2500.0);
        face->setBackdrop (stereoBackdrop (256, 0.0f));

        for (int tick = 0; tick < 400; ++tick)
        {
            const float c[] = { 0.95f, 0.35f + 0.2f * (float) std::sin (tick * 0.1), tick > 350 ? -0.3f : 0.15f };
            face->setCorr (c);
        }

        return face;
    }

    /** A paint case of one face made by `make`, painted once first so its caches are valid. */
    template <typename Face, typename Make>
    facebench::PaintCase stereoPaintCase (const std::string& name, int w, int h, Make make)
    {
        auto face = std::make_shared<std::unique_ptr<Face>>();
        facebench::PaintCase pc;
        pc.name = "faces_stereo_" + name + "_" + std::to_string (w) + "x" + std::to_string (h);
        pc.width = w;
        pc.height = h;
        pc.paintsPerRun = 40;
        pc.setUp = [face, make, w, h]
        {
            *face = make();
            (*face)->setSize (w, h);
            juce::Image warm (juce::Image::ARGB, w, h, true);
            juce::Graphics g (warm);
            (*face)->paint (g);
        };
        pc.face = [face]() -> juce::Component& { return **face; };
        pc.tearDown = [face] { face->reset(); };
        return pc;
    }

    // ---- the imager's background drawn afresh, against the same fill -------------------------

    benchcmp::Comparison imagerBackgroundComparison (int w, int h, bool hero)
    {
        struct BackRun
        {
            std::unique_ptr<devicegraphs::ImagerGraph> face;
            juce::Image painted;
        };

        auto run = std::make_shared<BackRun>();
        facebench::RebuildCase rc;
        rc.figuresName = "faces_stereo_imager_background_" + std::to_string (w) + "x" + std::to_string (h);
        rc.name = rc.figuresName + "_vs_lcd_fill";
        rc.width = w;
        rc.height = h;
        rc.setUp = [run, w, h, hero]
        {
            run->face = makeImager (hero);
            run->face->setSize (w, h);
        };
        rc.rebuild = [run, w, h]
        {
            // What the paint does when the key changed: a fresh image, the stage drawn into it.
            run->painted = juce::Image (juce::Image::ARGB, w, h, true);
            juce::Graphics g (run->painted);
            run->face->paintStageBack (g, run->face->layout(), 1.0f);
        };
        rc.picture = [run]() -> const juce::Image& { return run->painted; };
        rc.tearDown = [run] { run->face.reset(); };
        return facebench::rebuildComparison (std::move (rc));
    }

    // ---- each face's live setters for one tick ---------------------------------------------

    struct LiveRun
    {
        std::unique_ptr<devicegraphs::BandWidthGraph> bandWidth;
        std::unique_ptr<devicegraphs::WidthGraph> width;
        std::unique_ptr<devicegraphs::ImagerGraph> imager;
        std::vector<StereoPad> pads;
        std::vector<juce::Array<float>> backdrops;
        int tick = 0;
    };

    constexpr int liveTicks = 2000;

    std::shared_ptr<LiveRun> liveRun()
    {
        auto run = std::make_shared<LiveRun>();

        for (int i = 0; i < 8; ++i)
        {
            run->pads.emplace_back (2048, 10 + i);
            run->backdrops.push_back (stereoBackdrop (256, 0.3f * (float) i));
        }

        return run;
    }

    bool registerAll()
    {
        using devicegraphs::BandWidthGraph;
        using devicegraphs::ImagerGraph;
        using devicegraphs::WidthGraph;

        benchcmp::add (facebench::paintComparison (stereoPaintCase<BandWidthGraph> ("bandwidth", 700, 300, [] { return makeBandWidth (false); })));
        benchcmp::add (facebench::paintComparison (stereoPaintCase<BandWidthGraph> ("bandwidth_hero", 1200, 480, [] { return makeBandWidth (true); })));

        for (int mode = 0; mode < 3; ++mode)
        {
            const auto view = "width_view" + std::to_string (mode);
            benchcmp::add (facebench::paintComparison (stereoPaintCase<WidthGraph> (view, 440, 220, [mode] { return makeWidth (false, mode); })));
            benchcmp::add (facebench::paintComparison (stereoPaintCase<WidthGraph> (view + "_hero", 1200, 480, [mode] { return makeWidth (true, mode); })));
        }

        benchcmp::add (facebench::paintComparison (stereoPaintCase<ImagerGraph> ("imager", 600, 300, [] { return makeImager (false); })));
        benchcmp::add (facebench::paintComparison (stereoPaintCase<ImagerGraph> ("imager_hero", 1200, 480, [] { return makeImager (true); })));
        benchcmp::add (imagerBackgroundComparison (600, 300, false));
        benchcmp::add (imagerBackgroundComparison (1200, 480, true));

        auto run = liveRun();
        const auto setUp = [run]
        {
            run->bandWidth = makeBandWidth (false);
            run->bandWidth->setSize (700, 300);
            run->width = makeWidth (false, 0);
            run->width->setSize (440, 220);
            run->imager = makeImager (false);
            run->imager->setSize (600, 300);
            run->tick = 0;
        };
        const auto tearDown = [run]
        {
            run->bandWidth.reset();
            run->width.reset();
            run->imager.reset();
        };
        const auto why = "one tick of a face's live setters against the 60 Hz frame: nothing else stores what they keep";

        benchcmp::add (facebench::budgetComparison ("faces_stereo_bandwidth_setters_per_tick", liveTicks, setUp, [run]
        {
            const auto& pad = run->pads[(size_t) (run->tick % 8)];
            run->bandWidth->setGonio (pad.left.data(), pad.right.data(), 256, 0.3f);
            run->bandWidth->setBackdrop (run->backdrops[(size_t) (run->tick++ % 8)]);
        }, why, tearDown));

        benchcmp::add (facebench::budgetComparison ("faces_stereo_width_setters_per_tick", liveTicks, setUp, [run]
        {
            const auto& pad = run->pads[(size_t) (run->tick++ % 8)];
            run->width->setGonio (pad.left.data() + 1024, pad.right.data() + 1024, 256);
            run->width->setInput (pad.left.data(), pad.right.data(), 2048, 48000.0);
        }, why, tearDown));

        benchcmp::add (facebench::budgetComparison ("faces_stereo_imager_setters_per_tick", liveTicks, setUp, [run]
        {
            const auto t = run->tick;
            const float c[] = { 0.9f, 0.4f + 0.2f * (float) std::sin (t * 0.1), t % 40 < 5 ? -0.2f : 0.2f };
            run->imager->setCorr (c);
            run->imager->setBackdrop (run->backdrops[(size_t) (run->tick++ % 8)]);
        }, why, tearDown));

        return true;
    }

    const bool registered = registerAll();
}
