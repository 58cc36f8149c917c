// The return devices' faces in the chain view's 60 Hz frame: each paint of the delay, reverb
// and convolution faces (FIELD and PRINT) at 300 × 160 with a deck and at 1200 × 480 in hero
// form with valid caches, a reverb tone-drag step (the bisection and the curve rebuild), a
// convolution decay-drag step (background and waterfall rebuilt), each against filling the
// same image with the display colour; and the per-tick calls (setLive, setParams and the
// wet-insert readings of a 40-entry chain) against the frame.
#include "bench/FaceBenchSupport.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/faces/DelayFaceGraph.h"
#include "daw/devices/faces/IrFaceGraph.h"
#include "daw/devices/faces/RevFaceGraph.h"

#include <memory>
#include <stdexcept>

namespace faces_returns_bench
{
    using namespace devicegraphs;

    std::unique_ptr<juce::Component>& held()
    {
        static std::unique_ptr<juce::Component> face;
        return face;
    }

    void retBenchDeck (KnobFace& face, bool hero)
    {
        if (hero)
            return;

        face.deckKeys = { "decay_s", "pre_delay_ms", "tone", "mix" };
        face.deckCaptions = face.deckKeys;
        face.deckValueText = [] (const juce::String&) { return juce::String ("0.5"); };
        face.deckOn = true;
    }

    std::unique_ptr<juce::Component> makeDelay (bool hero)
    {
        auto f = std::make_unique<DelayFaceGraph>();
        f->hero = hero;
        retBenchDeck (*f, hero);
        f->tempoBpm = 120.0;
        f->setParams (375.0, 0.85, 0.6, 0.35, true, true);
        f->setLive (-60.0f, -60.0f);
        f->setLive (-6.0f, -20.0f);
        return f;
    }

    std::unique_ptr<juce::Component> makeReverb (bool hero)
    {
        auto f = std::make_unique<RevFaceGraph>();
        f->hero = hero;
        retBenchDeck (*f, hero);
        f->setParams (2.4, 20.0, 0.65, 0.3, true);
        juce::Array<float> spectrum;

        for (int i = 0; i < 256; ++i)
            spectrum.add (-24.0f - 0.12f * (float) i);

        f->setBackdrop (spectrum);
        return f;
    }

    std::unique_ptr<juce::Component> makeIr (bool hero, bool print)
    {
        auto f = std::make_unique<IrFaceGraph>();
        f->hero = hero;
        f->printView = print;
        retBenchDeck (*f, hero);
        f->setLive (-14.0f, -16.0f);
        return f;
    }

    void addPaint (const std::string& name, int w, int h, std::function<std::unique_ptr<juce::Component>()> make,
                   std::function<void (int)> step = {}, std::function<void (benchcmp::SameResult&)> check = {})
    {
        benchcmp::add (facebench::paintComparison (
            { name, w, h, 10, [make] { held() = make(); }, []() -> juce::Component& { return *held(); }, std::move (step),
              std::move (check), [] { held().reset(); } }));
    }

    juce::Array<juce::var> retBenchChain()
    {
        static const char* types[5] = { "eq", "return_delay", "compressor", "return_reverb", "return_convolution" };
        juce::Array<juce::var> entries;

        for (int i = 0; i < 40; ++i)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("type", types[i % 5]);
            entries.add (juce::var (o));
        }

        return entries;
    }

    const bool registered = []
    {
        for (const auto hero : { false, true })
        {
            const auto w = hero ? 1200 : 300, h = hero ? 480 : 160;
            const std::string size = hero ? "1200x480_hero" : "300x160_deck";
            addPaint ("faces_returns_delay_" + size, w, h, [hero] { return makeDelay (hero); });
            addPaint ("faces_returns_reverb_" + size, w, h, [hero] { return makeReverb (hero); }, {},
                      [] (benchcmp::SameResult& r)
                      {
                          const auto builds = static_cast<RevFaceGraph&> (*held()).curveBuilds;
                          r.figure ("curve_builds", builds);

                          if (builds != 1)
                              r.differ ("the curve cache did not stay valid between paints");
                      });

            for (const auto print : { false, true })
                addPaint (std::string ("faces_returns_convolution_") + (print ? "print_" : "field_") + size, w, h,
                          [hero, print] { return makeIr (hero, print); }, {},
                          [] (benchcmp::SameResult& r)
                          {
                              const auto builds = static_cast<IrFaceGraph&> (*held()).backgroundBuilds;
                              r.figure ("background_builds", builds);

                              if (builds != 1)
                                  r.differ ("the background did not stay cached between paints");
                          });
        }

        // (b) One tone-drag step of the reverb: the bisection, then the paint rebuilds the curves.
        addPaint ("faces_returns_reverb_tone_drag_step_1200x480", 1200, 480, [] { return makeReverb (true); },
                  [] (int i)
                  {
                      auto& f = static_cast<RevFaceGraph&> (*held());
                      f.tone = f.toneForLevel (-8.0 + (i % 7) * 2.5);
                      f.markCurvesStale();
                  },
                  [] (benchcmp::SameResult& r)
                  {
                      const auto builds = static_cast<RevFaceGraph&> (*held()).curveBuilds;
                      r.figure ("curve_builds", builds);

                      if (builds < 10)
                          r.differ ("the drag steps did not rebuild the curves");
                  });

        // (c) One decay-drag step of the convolution: a new key, so both pictures are rebuilt.
        addPaint ("faces_returns_convolution_decay_drag_step_1200x480", 1200, 480, [] { return makeIr (true, false); },
                  [] (int i)
                  {
                      auto& f = static_cast<IrFaceGraph&> (*held());
                      f.dragHandle = 2;
                      f.decayS = 1.0 + 0.05 * (i % 40);
                  },
                  [] (benchcmp::SameResult& r)
                  {
                      const auto& f = static_cast<IrFaceGraph&> (*held());
                      r.figure ("background_builds", f.backgroundBuilds);
                      r.figure ("waterfall_builds", f.waterfallBuilds);

                      if (f.waterfallBuilds < 10 || f.backgroundBuilds < 10)
                          r.differ ("the drag steps did not rebuild the pictures");
                  });

        // (d) The per-tick calls.
        const std::string why = "one call against the 16.7 ms of a 60 Hz frame (no peer does this work)";
        static int tick = 0;
        benchcmp::add (facebench::budgetComparison ("faces_returns_delay_set_live", 20000, [] { held() = makeDelay (false); },
                                                    []
                                                    {
                                                        static_cast<DelayFaceGraph&> (*held()).setLive (++tick % 40 == 0 ? -6.0f : -40.0f, -20.0f);
                                                    },
                                                    why, [] { held().reset(); }));
        benchcmp::add (facebench::budgetComparison ("faces_returns_delay_set_params", 20000, [] { held() = makeDelay (false); },
                                                    [] { static_cast<DelayFaceGraph&> (*held()).setParams (375.0, 0.85, 0.6, 0.35, true, true); },
                                                    why, [] { held().reset(); }));
        benchcmp::add (facebench::budgetComparison ("faces_returns_reverb_set_live", 20000, [] { held() = makeReverb (false); },
                                                    [] { static_cast<RevFaceGraph&> (*held()).setLive (-18.0f, ++tick % 3 == 0 ? -10.0f : -30.0f); },
                                                    why, [] { held().reset(); }));
        benchcmp::add (facebench::budgetComparison ("faces_returns_reverb_set_params", 20000, [] { held() = makeReverb (false); },
                                                    [] { static_cast<RevFaceGraph&> (*held()).setParams (2.4, 20.0, 0.65, 0.3, true); },
                                                    why, [] { held().reset(); }));
        benchcmp::add (facebench::budgetComparison ("faces_returns_convolution_set_live", 20000, [] { held() = makeIr (false, false); },
                                                    [] { static_cast<IrFaceGraph&> (*held()).setLive (-14.0f, (float) -(++tick % 30)); },
                                                    why, [] { held().reset(); }));
        benchcmp::add (facebench::budgetComparison ("faces_returns_convolution_set_params", 20000, [] { held() = makeIr (false, false); },
                                                    []
                                                    {
                                                        auto& f = static_cast<IrFaceGraph&> (*held());
                                                        f.decayS = 2.0;
                                                        f.preDelayMs = 10.0;
                                                        f.tone = 0.5;
                                                        f.setMode ("hall");
                                                    },
                                                    why, [] { held().reset(); }));

        static std::unique_ptr<DeviceChain> chain;
        static juce::Array<juce::var> entries;
        return benchcmp::add (facebench::budgetComparison ("faces_returns_wet_in_and_out_40_entries", 20000,
                                                           []
                                                           {
                                                               chain = std::make_unique<DeviceChain>();
                                                               entries = retBenchChain();

                                                               if (DeviceChainView::wetInsertOrdinal (entries, "return_convolution", 7) != 23)
                                                                   throw std::runtime_error ("the ordinal walk is wrong");
                                                           },
                                                           []
                                                           {
                                                               const auto a = DeviceChainView::wetInsertLevels (entries, "return_convolution", 7, *chain);
                                                               const auto b = DeviceChainView::wetInsertLevels (entries, "return_convolution", 7, *chain);

                                                               if (a.inDb != -120.0f || b.wetDb != -120.0f)
                                                                   throw std::runtime_error ("an unused wet insert did not read -120");
                                                           },
                                                           why,
                                                           []
                                                           {
                                                               chain.reset();
                                                               entries.clear();
                                                           }));
    }();
}
