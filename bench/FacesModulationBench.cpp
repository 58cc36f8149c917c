// The modulation faces in the chain view's 60 Hz frame: for the duck, the chorus, the flanger
// (with a valid cached background) and the auto filter, one live-input call, one paint at
// 300 × 160 with a deck and one at 1200 × 480 in hero form, each paint against filling the same
// image with the display colour; the flanger's background drawn afresh at both sizes against
// the same fill; and how many of 300 silent ticks still ask for a repaint.
#include "bench/FaceBenchSupport.h"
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

    using facebench::FaceCase;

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
                      facebench::caseDeck (*f, { "mix", "length", "band" });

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
                      facebench::caseDeck (*f, { "mix", "stereo", "output_db" });

                  return f;
              },
              [] (juce::Component& c, int i) { static_cast<ChorusFaceGraph&> (c).setLive (i / 30.0, -12.0, facebench::caseLevel (i), facebench::caseLevel (i) + 1.0, 0.5); },
              [] (juce::Component& c) { static_cast<ChorusFaceGraph&> (c).setLive (0.0, -120.0, -120.0, -120.0, 1.0); } },
            { "flanger",
              [] (bool hero) -> std::unique_ptr<juce::Component>
              {
                  auto f = std::make_unique<FlangerFaceGraph>();
                  f->setHero (hero);
                  f->setParams (0.35, 0.55, 2.4, 0.6, 0.5, 90.0, true);

                  if (! hero)
                      facebench::caseDeck (*f, { "rate_hz", "depth", "feedback", "delay_ms", "mix" });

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
                      facebench::caseDeck (*f, { "cutoff_hz", "resonance", "lfo_amount_oct", "lfo_rate_hz", "env_amount_oct" });

                  return f;
              },
              [] (juce::Component& c, int i)
              {
                  const auto follower = std::exp (-0.18f * (float) (i % 20));
                  static_cast<AutoFilterFaceGraph&> (c).setLive (1000.0f + 40.0f * (float) (i % 30), 900.0f, (float) ((i % 60) / 60.0), follower, facebench::caseLevel (i));
              },
              [] (juce::Component& c) { static_cast<AutoFilterFaceGraph&> (c).setLive (1000.0f, 1000.0f, 0.0f, 0.0f, -120.0f); } },
        };
    }

    /** The flanger's static picture drawn afresh (what a paint does when its key changed). */
    benchcmp::Comparison flangerBackgroundComparison (bool hero, int w, int h)
    {
        struct Run
        {
            std::unique_ptr<juce::Component> face;
            juce::Image filled;
        };

        auto run = std::make_shared<Run>();
        constexpr int draws = 40;
        const std::string name = std::string ("faces_modulation_flanger_background_rebuild_") + (hero ? "1200x480_hero" : "300x160_deck");
        benchcmp::Comparison c {
            name + "_vs_lcd_fill",
            [run, hero, w, h]
            {
                run->face = cases()[2].make (hero);
                run->face->setSize (w, h);
                run->filled = juce::Image (juce::Image::ARGB, w, h, true);
            },
            [run]
            {
                auto& face = static_cast<FlangerFaceGraph&> (*run->face);
                const auto l = face.layout();

                for (int i = 0; i < draws; ++i)
                    face.rebuildBackground (l, 1.0f);
            },
            [run]
            {
                for (int i = 0; i < draws; ++i)
                {
                    juce::Graphics g (run->filled);
                    g.setColour (PelPalette::lcd);
                    g.fillRect (run->filled.getBounds());
                }
            },
            7
        };
        c.sameResult = [run]
        {
            auto r = benchcmp::SameResult::agree();
            const auto& image = static_cast<FlangerFaceGraph&> (*run->face).background;
            const auto colours = facebench::distinctColours (image, image.getBounds());
            r.figure ("background_colours", colours);

            if (run->filled.getPixelAt (1, 1) != PelPalette::lcd)
                r.differ ("the fill is not the display colour");

            if (colours < 8)
                r.differ ("the background shows no picture");

            return r;
        };
        c.figures = [name] (double q, double p)
        {
            std::printf ("%s.paint_ms %.4f\n", name.c_str(), q / draws);
            std::printf ("%s.fill_ms %.4f\n", name.c_str(), p / draws);
            std::printf ("%s.frame_fraction %.5f\n", name.c_str(), q / draws / facebench::frameMs);
        };
        c.tearDown = [run] { run->face.reset(); };
        return c;
    }

    const bool registered = facebench::registerFaceCases ("faces_modulation_", cases())
                         && benchcmp::add (flangerBackgroundComparison (false, 300, 160))
                         && benchcmp::add (flangerBackgroundComparison (true, 1200, 480));
}
