// The modulation faces in the chain view's 60 Hz frame: for the duck, the chorus, the flanger
// (with a valid cached background) and the auto filter, one live-input call, one paint at
// 300 × 160 with a deck and one at 1200 × 480 in hero form, each paint against filling the same
// image with the display colour; and how many of 300 silent ticks still ask for a repaint.
#include "bench/Compare.h"
#include "daw/devices/faces/AutoFilterFaceGraph.h"
#include "daw/devices/faces/ChorusFaceGraph.h"
#include "daw/devices/faces/DuckFaceGraph.h"
#include "daw/devices/faces/FlangerFaceGraph.h"
#include "daw/look/PelPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace faces_modulation_bench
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

    float modBenchLevel (int i) { return juce::jmax (-26.0f, -2.0f - 2.2f * (float) (i % 15)); }

    void modBenchDeck (KnobFace& face, const juce::StringArray& keys)
    {
        face.deckKeys = keys;
        face.deckCaptions = keys;
        face.deckValueText = [] (const juce::String&) { return juce::String ("-6.0"); };
        face.deckOn = true;
    }

    std::vector<FaceCase> cases()
    {
        return {
            { "duck",
              [] (bool hero) -> std::unique_ptr<juce::Component>
              {
                  auto f = std::make_unique<DuckFaceGraph>();
                  f->hero = hero;
                  f->setParams (10, 1, 0.8, 1, true);

                  if (! hero)
                      modBenchDeck (*f, { "mix", "length", "band" });

                  return f;
              },
              [] (juce::Component& c, int i) { static_cast<DuckFaceGraph&> (c).setLive (6.0 + (i % 7), (i % 120) / 120.0, 120.0); },
              [] (juce::Component& c) { static_cast<DuckFaceGraph&> (c).setLive (0.0, -1.0, 120.0); } },
            { "chorus",
              [] (bool hero) -> std::unique_ptr<juce::Component>
              {
                  auto f = std::make_unique<ChorusFaceGraph>();
                  f->hero = hero;
                  f->setParams (2, 1.0, true);

                  if (! hero)
                      modBenchDeck (*f, { "mix", "stereo", "output_db" });

                  return f;
              },
              [] (juce::Component& c, int i) { static_cast<ChorusFaceGraph&> (c).setLive (i / 30.0, -12.0, modBenchLevel (i), modBenchLevel (i) + 1.0, 0.5); },
              [] (juce::Component& c) { static_cast<ChorusFaceGraph&> (c).setLive (0.0, -120.0, -120.0, -120.0, 1.0); } },
            { "flanger",
              [] (bool hero) -> std::unique_ptr<juce::Component>
              {
                  auto f = std::make_unique<FlangerFaceGraph>();
                  f->setHero (hero);
                  f->setParams (0.35, 0.55, 2.4, 0.6, 0.5, 90.0, true);

                  if (! hero)
                      modBenchDeck (*f, { "rate_hz", "depth", "feedback", "delay_ms", "mix" });

                  return f;
              },
              [] (juce::Component& c, int i) { static_cast<FlangerFaceGraph&> (c).setLive ((float) ((i % 97) / 97.0), -9.0f); },
              [] (juce::Component& c) { static_cast<FlangerFaceGraph&> (c).setLive (0.0f, -120.0f); } },
            { "auto_filter",
              [] (bool hero) -> std::unique_ptr<juce::Component>
              {
                  auto f = std::make_unique<AutoFilterFaceGraph>();
                  f->hero = hero;
                  f->setParams (2, 24, 1200.0, 0.55, 1.0, 1, false, 0.5, 8, 0.0, 60.0, 1.5, 1.0, false, true);

                  if (! hero)
                      modBenchDeck (*f, { "cutoff_hz", "resonance", "lfo_amount_oct", "lfo_rate_hz", "env_amount_oct" });

                  return f;
              },
              [] (juce::Component& c, int i)
              {
                  const auto follower = std::exp (-0.18f * (float) (i % 20));
                  static_cast<AutoFilterFaceGraph&> (c).setLive (1000.0f + 40.0f * (float) (i % 30), 900.0f, (float) ((i % 60) / 60.0), follower, modBenchLevel (i));
              },
              [] (juce::Component& c) { static_cast<AutoFilterFaceGraph&> (c).setLive (1000.0f, 1000.0f, 0.0f, 0.0f, -120.0f); } },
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
        const std::string name = std::string ("faces_modulation_") + fc.name + (hero ? "_paint_1200x480_hero" : "_paint_300x160_deck");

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
        const std::string name = std::string ("faces_modulation_") + fc.name + "_live_input";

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

    bool registerAll()
    {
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
