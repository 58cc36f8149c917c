// The dynamics faces in the chain view's 60 Hz frame: for the multiband compressor, the
// limiter, the clipper, the gate and the de-esser, one live-input call with full histories, one paint at 300 × 160 with a deck
// and one at 1200 × 480 in hero form with full histories, each paint against filling the same
// image with the display colour; and how many of 300 silent ticks still ask for a repaint. The
// multiband compressor's face also, with its cached background: a paint that draws the cached
// picture against rebuilding that picture.
#include "bench/Compare.h"
#include "daw/devices/faces/ClipFaceGraph.h"
#include "daw/devices/faces/DeessGraph.h"
#include "daw/devices/faces/GateGraph.h"
#include "daw/devices/faces/LimiterGraph.h"
#include "daw/devices/faces/MbFaceGraph.h"
#include "daw/look/PelPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace faces_dynamics_bench
{
    using namespace devicegraphs;

    constexpr double frameMs = 1000.0 / 60.0;
    constexpr int paintsPerRun = 40, callsPerRun = 2000, quietTicks = 300;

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

    float benchLevel (int i) { return juce::jmax (-26.0f, -2.0f - 2.2f * (float) (i % 15)); }

    void benchDeck (KnobFace& face, const juce::StringArray& keys)
    {
        face.deckKeys = keys;
        face.deckCaptions = keys;
        face.deckValueText = [] (const juce::String&) { return juce::String ("-6.0"); };
        face.deckOn = true;
    }

    /** A multiband face lifting the mids over a pink-ish spectrum of 256 bins. */
    std::unique_ptr<MbFaceGraph> benchMbFace (bool hero)
    {
        auto f = std::make_unique<MbFaceGraph>();
        f->setHero (hero);
        f->bands[1].up = true;

        for (int i = 0; i < 256; ++i)
            f->spectrum.add (-18.0f - 30.0f * (float) i / 255.0f + 3.0f * std::sin ((float) i * 0.3f));

        if (! hero)
            benchDeck (*f, { "low_threshold_db", "low_ratio", "mid_threshold_db", "mid_ratio", "high_threshold_db",
                             "high_ratio", "attack_ms", "release_ms" });

        return f;
    }

    void benchMbFeed (MbFaceGraph& f, int i)
    {
        const auto level = benchLevel (i);
        f.addSample ({ level, level - 6.0f, level - 12.0f }, { -0.2f * (level + 26.0f), 4.0f, -1.5f });
    }

    std::vector<FaceCase> cases()
    {
        return {
            { "mb_comp",
              [] (bool hero) -> std::unique_ptr<juce::Component> { return benchMbFace (hero); },
              [] (juce::Component& c, int i) { benchMbFeed (static_cast<MbFaceGraph&> (c), i); },
              [] (juce::Component& c) { static_cast<MbFaceGraph&> (c).addSample ({ -120.0f, -120.0f, -120.0f }, { 0.0f, 0.0f, 0.0f }); } },
            { "limiter",
              [] (bool hero) -> std::unique_ptr<juce::Component>
              {
                  auto f = std::make_unique<LimiterGraph>();
                  f->hero = hero;
                  f->heroState.showTarget = true;

                  if (! hero)
                      benchDeck (*f, { "gain_db", "ceiling_dbtp", "release_ms", "lookahead_ms" });

                  return f;
              },
              [] (juce::Component& c, int i) { auto& f = static_cast<LimiterGraph&> (c); f.addSample (benchLevel (i) + 6.0f, -3.0f, -2.0f); },
              [] (juce::Component& c) { static_cast<LimiterGraph&> (c).addSample (-120.0f, 0.0f, 0.0f); } },
            { "clip",
              [] (bool hero) -> std::unique_ptr<juce::Component>
              {
                  auto f = std::make_unique<ClipFaceGraph>();
                  f->hero = hero;
                  f->clipDb = -3.0;
                  f->softness = 0.35;

                  if (! hero)
                      benchDeck (*f, { "gain_db", "clip_pct", "softness", "mix" });

                  return f;
              },
              [] (juce::Component& c, int i) { auto& f = static_cast<ClipFaceGraph&> (c); f.addSample (benchLevel (i) + 3.0f, -2.0f, -12.0f, -13.0f); },
              [] (juce::Component& c) { static_cast<ClipFaceGraph&> (c).addSample (-120.0f, 0.0f, -120.0f, -120.0f); } },
            { "gate",
              [] (bool hero) -> std::unique_ptr<juce::Component>
              {
                  auto f = std::make_unique<GateGraph>();
                  f->hero = hero;
                  f->thresholdDb = -30.0;
                  f->tempoBpm = 120.0;
                  f->transportSeconds = 10.0;

                  if (! hero)
                      benchDeck (*f, { "threshold_db", "attack_ms", "hold_ms", "release_ms", "range_db" });

                  return f;
              },
              [] (juce::Component& c, int i)
              {
                  auto& f = static_cast<GateGraph&> (c);
                  const auto level = benchLevel (i) - 10.0f;
                  f.addSample (level, level > -30.0f ? 0.0f : -20.0f, level > -30.0f, i % 15 == 0);
              },
              // The owner's neutral values outside the slot range: -120, 0, open, no cue; a
              // silent gate is shut.
              [] (juce::Component& c) { static_cast<GateGraph&> (c).addSample (-120.0f, 0.0f, false, false); } },
            { "deess",
              [] (bool hero) -> std::unique_ptr<juce::Component>
              {
                  auto f = std::make_unique<DeessGraph>();
                  f->hero = hero;
                  f->mode = 1;

                  if (! hero)
                      benchDeck (*f, { "freq_hz", "threshold_db", "range_db" });

                  return f;
              },
              [] (juce::Component& c, int i) { static_cast<DeessGraph&> (c).setLive (i % 40 < 8 ? -6.0f : 0.0f, benchLevel (i) - 10.0f); },
              [] (juce::Component& c) { static_cast<DeessGraph&> (c).setLive (0.0f, -120.0f); } },
        };
    }

    struct PaintRig
    {
        std::unique_ptr<juce::Component> face;
        juce::Image painted, filled;
    };

    /** Paint of one face at a size against filling the same image with the display colour. */
    benchcmp::Comparison paintComparison (const FaceCase& fc, bool hero, int w, int h)
    {
        auto rig = std::make_shared<PaintRig>();
        const std::string name = std::string ("faces_dynamics_") + fc.name + (hero ? "_paint_1200x480_hero" : "_paint_300x160_deck");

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
                                     for (int i = 0; i < paintsPerRun; ++i)
                                     {
                                         juce::Graphics g (rig->painted);
                                         rig->face->paintEntireComponent (g, true);
                                     }
                                 },
                                 [rig, w, h]
                                 {
                                     for (int i = 0; i < paintsPerRun; ++i)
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
            const auto paintMs = quorvelMs / paintsPerRun, fillMs = peerMs / paintsPerRun;
            std::printf ("%s.paint_ms %.4f\n", name.c_str(), paintMs);
            std::printf ("%s.fill_ms %.4f\n", name.c_str(), fillMs);
            std::printf ("%s.frame_fraction %.5f\n", name.c_str(), paintMs / frameMs);
        };
        c.tearDown = [rig] { rig->face.reset(); };
        return c;
    }

    /** One live-input call with full histories, against the frame budget; and the silent
        ticks that still repaint. */
    benchcmp::Comparison liveComparison (const FaceCase& fc)
    {
        auto rig = std::make_shared<PaintRig>();
        auto quietRepaints = std::make_shared<int> (0);
        const std::string name = std::string ("faces_dynamics_") + fc.name + "_live_input";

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

                                     for (int i = 0; i < quietTicks; ++i)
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
                                     for (int i = 0; i < callsPerRun; ++i)
                                         fc.feed (*rig->face, i);
                                 },
                                 [] {},
                                 7 };
        c.budgetOnly = "a live input against the 60 Hz frame: nothing else stores the face's histories";
        c.figures = [name, quietRepaints] (double quorvelMs, double)
        {
            const auto callMs = quorvelMs / callsPerRun;
            std::printf ("%s.call_ms %.6f\n", name.c_str(), callMs);
            std::printf ("%s.frame_fraction %.6f\n", name.c_str(), callMs / frameMs);
            std::printf ("%s.quiet_ticks_repainting_of_300 %d\n", name.c_str(), *quietRepaints);
        };
        c.tearDown = [rig] { rig->face.reset(); };
        return c;
    }

    struct MbRig
    {
        std::unique_ptr<MbFaceGraph> face;
        juce::Image cached, rebuilt;
        int buildsBefore = 0, buildsAfterCached = 0;
    };

    /** The multiband face at 300 × 160 with a deck: a paint with a valid background against
        rebuilding that background. Both must show the same picture: a paint from the cache
        and a paint right after a forced rebuild agree pixel for pixel. */
    benchcmp::Comparison mbBackgroundComparison()
    {
        auto rig = std::make_shared<MbRig>();
        const std::string name = "faces_dynamics_mb_comp_paint_cached_vs_background_rebuild";

        benchcmp::Comparison c { name,
                                 [rig]
                                 {
                                     rig->face = benchMbFace (false);
                                     rig->face->setSize (300, 160);

                                     for (int i = 0; i < 240; ++i)
                                         benchMbFeed (*rig->face, i);

                                     rig->cached = juce::Image (juce::Image::ARGB, 300, 160, true);
                                     rig->rebuilt = juce::Image (juce::Image::ARGB, 300, 160, true);
                                     juce::Graphics g (rig->cached);
                                     rig->face->paintEntireComponent (g, true);
                                 },
                                 [rig]
                                 {
                                     rig->buildsBefore = rig->face->backgroundBuilds;

                                     for (int i = 0; i < paintsPerRun; ++i)
                                     {
                                         juce::Graphics g (rig->cached);
                                         rig->face->paintEntireComponent (g, true);
                                     }

                                     rig->buildsAfterCached = rig->face->backgroundBuilds;
                                 },
                                 [rig]
                                 {
                                     for (int i = 0; i < paintsPerRun; ++i)
                                         rig->face->rebuildBackground (1.0f);
                                 },
                                 7 };
        c.sameResult = [rig]
        {
            auto r = benchcmp::SameResult::agree();
            r.figure ("rebuilds_during_cached_paints", rig->buildsAfterCached - rig->buildsBefore);

            if (rig->buildsAfterCached != rig->buildsBefore)
                r.differ ("a paint with a valid background rebuilt it");

            // A paint right after a rebuild against the cached paints' picture.
            rig->face->rebuildBackground (1.0f);
            {
                juce::Graphics g (rig->rebuilt);
                rig->face->paintEntireComponent (g, true);
            }

            int differing = 0;

            for (int y = 0; y < 160; ++y)
                for (int x = 0; x < 300; ++x)
                    differing += rig->cached.getPixelAt (x, y) != rig->rebuilt.getPixelAt (x, y) ? 1 : 0;

            r.figure ("differing_pixels", differing);

            if (differing != 0)
                r.differ ("the cached paint differs from a paint over a fresh background");

            return r;
        };
        c.figures = [name] (double quorvelMs, double peerMs)
        {
            const auto paintMs = quorvelMs / paintsPerRun, rebuildMs = peerMs / paintsPerRun;
            std::printf ("%s.background_rebuild_ms %.4f\n", name.c_str(), rebuildMs);
            std::printf ("%s.background_rebuild_frame_fraction %.5f\n", name.c_str(), rebuildMs / frameMs);
            std::printf ("%s.paint_cached_ms %.4f\n", name.c_str(), paintMs);
            std::printf ("%s.paint_cached_frame_fraction %.5f\n", name.c_str(), paintMs / frameMs);
            std::printf ("%s.paint_cached_over_rebuild %.4f\n", name.c_str(), rebuildMs > 0.0 ? paintMs / rebuildMs : 0.0);
        };
        c.tearDown = [rig] { rig->face.reset(); };
        return c;
    }

    bool registerAll()
    {
        benchcmp::add (mbBackgroundComparison());

        for (const auto& fc : cases())
        {
            benchcmp::add (liveComparison (fc));
            benchcmp::add (paintComparison (fc, false, 300, 160));
            benchcmp::add (paintComparison (fc, true, 1200, 480));
        }

        return true;
    }

    const bool registered = registerAll();
}
