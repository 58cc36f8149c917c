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
        auto face = std::make_shared<std::unique_ptr<juce::Component>>();
        const std::string name = std::string ("faces_modulation_flanger_background_rebuild_") + (hero ? "1200x480_hero" : "300x160_deck");
        const auto flanger = [face]() -> FlangerFaceGraph& { return static_cast<FlangerFaceGraph&> (**face); };
        facebench::RebuildCase rc;
        rc.name = name + "_vs_lcd_fill";
        rc.figuresName = name;
        rc.width = w;
        rc.height = h;
        rc.setUp = [face, hero, w, h]
        {
            *face = cases()[2].make (hero);
            (*face)->setSize (w, h);
        };
        rc.rebuild = [flanger] { flanger().rebuildBackground (flanger().layout(), 1.0f); };
        rc.picture = [flanger]() -> const juce::Image& { return flanger().background; };
        rc.tearDown = [face] { face->reset(); };
        return facebench::rebuildComparison (std::move (rc));
    }

    const bool registered = facebench::registerFaceCases ("faces_modulation_", cases())
                         && benchcmp::add (flangerBackgroundComparison (false, 300, 160))
                         && benchcmp::add (flangerBackgroundComparison (true, 1200, 480));
}
