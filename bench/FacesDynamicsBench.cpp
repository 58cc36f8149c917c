// The dynamics faces in the chain view's 60 Hz frame: for the multiband compressor, the
// limiter, the clipper, the gate and the de-esser, one live-input call with full histories, one paint at 300 × 160 with a deck
// and one at 1200 × 480 in hero form with full histories, each paint against filling the same
// image with the display colour; and how many of 300 silent ticks still ask for a repaint. The
// multiband compressor's face also, with its cached background: a paint that draws the cached
// picture against rebuilding that picture.
#include "bench/FaceBenchSupport.h"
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

    using facebench::frameMs;
    // Both timed loops of the background comparison run this many times and the figures divide by
    // it, so the three must share this one constant. The live paint check also takes it as its
    // lowest accepted number of picture builds.
    constexpr int paintsPerRun = facebench::casePaintsPerRun;

    using facebench::FaceCase;

    /** A multiband face lifting the mids over a pink-ish spectrum of 256 bins. */
    std::unique_ptr<MbFaceGraph> benchMbFace (bool hero)
    {
        auto f = std::make_unique<MbFaceGraph>();
        f->setHero (hero);
        f->bands[1].up = true;

        // The slope runs from -18 at bin 0 to -48 at bin 255, and the sine adds a ripple of up to
        // 3 either way, so the curve has shape to draw.
        for (int i = 0; i < 256; ++i)
            f->spectrum.add (-18.0f - 30.0f * (float) i / 255.0f + 3.0f * std::sin ((float) i * 0.3f));

        // Only the small form gets knobs; a hero face goes back without a deck.
        if (! hero)
            facebench::caseDeck (*f, { "low_threshold_db", "low_ratio", "mid_threshold_db", "mid_ratio", "high_threshold_db",
                             "high_ratio", "attack_ms", "release_ms" });

        return f;
    }

    // One test level drives the three bands, each 6 dB below the one before. The first gain
    // follows the level: -6 gives -4, -26 gives 0, and anything lower turns positive. The other
    // two gains stay fixed.
    void benchMbFeed (MbFaceGraph& f, int i)
    {
        const auto level = facebench::caseLevel (i);
        f.addSample ({ level, level - 6.0f, level - 12.0f }, { -0.2f * (level + 26.0f), 4.0f, -1.5f });
    }

    // An entry holds a name, a factory that takes the hero flag, a live feed that takes the sample
    // index, and a silent feed. The feeds get a plain component and cast it down without a check,
    // so they must name the type that the same entry's factory makes.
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
                      facebench::caseDeck (*f, { "gain_db", "ceiling_dbtp", "release_ms", "lookahead_ms" });

                  // The lambda states its return type so that the pointer to the concrete face
                  // converts to the component pointer that the entries share.
                  return f;
              },
              [] (juce::Component& c, int i) { auto& f = static_cast<LimiterGraph&> (c); f.addSample (facebench::caseLevel (i) + 6.0f, -3.0f, -2.0f); },
              [] (juce::Component& c) { static_cast<LimiterGraph&> (c).addSample (-120.0f, 0.0f, 0.0f); } },
            { "clip",
              [] (bool hero) -> std::unique_ptr<juce::Component>
              {
                  auto f = std::make_unique<ClipFaceGraph>();
                  f->hero = hero;
                  f->clipDb = -3.0;
                  f->softness = 0.35;

                  if (! hero)
                      facebench::caseDeck (*f, { "gain_db", "clip_pct", "softness", "mix" });

                  return f;
              },
              [] (juce::Component& c, int i) { auto& f = static_cast<ClipFaceGraph&> (c); f.addSample (facebench::caseLevel (i) + 3.0f, -2.0f, -12.0f, -13.0f); },
              [] (juce::Component& c) { static_cast<ClipFaceGraph&> (c).addSample (-120.0f, 0.0f, -120.0f, -120.0f); } },
            { "gate",
              [] (bool hero) -> std::unique_ptr<juce::Component>
              {
                  auto f = std::make_unique<GateGraph>();
                  f->hero = hero;
                  // The live feed below compares its level with the same -30, so the open flag it
                  // sends agrees with this threshold. Change the two together.
                  f->thresholdDb = -30.0;
                  f->tempoBpm = 120.0;
                  f->transportSeconds = 10.0;

                  if (! hero)
                      facebench::caseDeck (*f, { "threshold_db", "attack_ms", "hold_ms", "release_ms", "range_db" });

                  return f;
              },
              [] (juce::Component& c, int i)
              {
                  auto& f = static_cast<GateGraph&> (c);
                  // A test level of -10 becomes -20, which is above the threshold: gain 0 and
                  // open. A level of -22 becomes -32: gain -20 and shut. The last argument is true
                  // on samples 0, 15, 30 and so on.
                  const auto level = facebench::caseLevel (i) - 10.0f;
                  f.addSample (level, level > -30.0f ? 0.0f : -20.0f, level > -30.0f, i % 15 == 0);
              },
              // The owner's neutral values outside the slot range: -120, 0, open, no cue; a
              // silent gate is shut.
              [] (juce::Component& c) { static_cast<GateGraph&> (c).addSample (-120.0f, 0.0f, false, false); } },
            { "deess",
              [] (bool hero) -> std::unique_ptr<juce::Component>
              {
                  // This face is fed through setLive, not addSample. Of every 40 live calls the
                  // first 8 pass -6 as the first value and the other 32 pass 0, so the reading
                  // switches between active and idle.
                  auto f = std::make_unique<DeessGraph>();
                  f->hero = hero;
                  f->mode = 1;

                  if (! hero)
                      facebench::caseDeck (*f, { "freq_hz", "threshold_db", "range_db" });

                  return f;
              },
              [] (juce::Component& c, int i) { static_cast<DeessGraph&> (c).setLive (i % 40 < 8 ? -6.0f : 0.0f, facebench::caseLevel (i) - 10.0f); },
              [] (juce::Component& c) { static_cast<DeessGraph&> (c).setLive (0.0f, -120.0f); } },
        };
    }

    // State that the comparison's callbacks hand to one another: setup fills it, the timed bodies
    // use it, and the result check reads it.
    struct MbRig
    {
        std::unique_ptr<MbFaceGraph> face;
        // The setup paint and the timed paints draw into the first image; the result check alone
        // draws into the second.
        juce::Image cached, rebuilt;
        int buildsBefore = 0, buildsAfterCached = 0;
    };

    /** The multiband face at 300 × 160 with a deck: a paint with a valid background against
        rebuilding that background. Both must show the same picture: a paint from the cache
        and a paint right after a forced rebuild agree pixel for pixel. */
    benchcmp::Comparison mbBackgroundComparison()
    {
        // The callbacks run after this function has returned, so each holds a share of the rig. It
        // has no face until the setup callback makes one.
        auto rig = std::make_shared<MbRig>();
        const std::string name = "faces_dynamics_mb_comp_paint_cached_vs_background_rebuild";

        benchcmp::Comparison c { name,
                                 [rig]
                                 {
                                     rig->face = benchMbFace (false);
                                     rig->face->setSize (300, 160);

                                     // The samples go in before the first paint. None arrive
                                     // during the timed paints, so nothing there gives the face
                                     // new data to draw.
                                     for (int i = 0; i < 240; ++i)
                                         benchMbFeed (*rig->face, i);

                                     rig->cached = juce::Image (juce::Image::ARGB, 300, 160, true);
                                     rig->rebuilt = juce::Image (juce::Image::ARGB, 300, 160, true);
                                     // This paint builds the background outside the timed body.
                                     // Without it the first timed paint would have to build it,
                                     // and the check would report a rebuild.
                                     juce::Graphics g (rig->cached);
                                     rig->face->paintEntireComponent (g, true);
                                 },
                                 [rig]
                                 {
                                     // Both counts are taken again on each run, so the check sees
                                     // the builds of the latest run only.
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
                                     // The peer does no painting; it forces the background build
                                     // alone, as often as the other body paints.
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
                // The inner block ends the graphics context before the pixels are read, so its
                // drawing is finished by then.
                juce::Graphics g (rig->rebuilt);
                rig->face->paintEntireComponent (g, true);
            }

            int differing = 0;

            // All 48000 pixels are compared. The first image has been painted over many times and
            // the second once on clear pixels, so translucent drawing that built up would also
            // count as a difference.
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
            // The arguments are times for a whole run; dividing gives the cost of one paint and
            // one rebuild. A fraction of 0.1 in the lines below means a tenth of a frame.
            const auto paintMs = quorvelMs / paintsPerRun, rebuildMs = peerMs / paintsPerRun;
            std::printf ("%s.background_rebuild_ms %.4f\n", name.c_str(), rebuildMs);
            std::printf ("%s.background_rebuild_frame_fraction %.5f\n", name.c_str(), rebuildMs / frameMs);
            std::printf ("%s.paint_cached_ms %.4f\n", name.c_str(), paintMs);
            std::printf ("%s.paint_cached_frame_fraction %.5f\n", name.c_str(), paintMs / frameMs);
            // A ratio below 1 means that painting from the cache costs less than the rebuild. A
            // rebuild time of zero prints 0 instead of dividing by it.
            std::printf ("%s.paint_cached_over_rebuild %.4f\n", name.c_str(), rebuildMs > 0.0 ? paintMs / rebuildMs : 0.0);
        };
        // Frees the face only; the images stay until the last callback holding the rig is gone.
        c.tearDown = [rig] { rig->face.reset(); };
        return c;
    }

    /** Beside it: a paint after each live sample, whose new gains the picture must show. */
    benchcmp::Comparison mbLivePaintComparison()
    {
        // Static storage lets the callbacks below use the face without capturing it. It is null
        // before setup and after teardown.
        static std::unique_ptr<MbFaceGraph> live;
        return facebench::paintComparison (
            { "faces_dynamics_mb_comp_paint_after_each_sample_300x160_deck", 300, 160, paintsPerRun,
              [] { live = benchMbFace (false); },
              []() -> juce::Component& { return *live; },
              [] (int i) { benchMbFeed (*live, i % 11); },   // each sample differs from the one before
              [] (benchcmp::SameResult& r)
              {
                  r.figure ("picture_builds", live->pictureBuilds);

                  // The counter covers the face's whole life, so paints outside the timed ones may
                  // add to it. The test is therefore a lower bound, not an exact count.
                  if (live->pictureBuilds < paintsPerRun)
                      r.differ ("a live sample did not draw the picture again");
              },
              [] { live.reset(); } });
    }

    bool registerAll()
    {
        benchcmp::add (mbBackgroundComparison());
        benchcmp::add (mbLivePaintComparison());
        return facebench::registerFaceCases ("faces_dynamics_", cases());
    }

    // Initialising this constant is what registers the comparisons, before main uses them.
    const bool registered = registerAll();
}
