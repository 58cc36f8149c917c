// Auto Mix without a key on sixteen tracks of 60 s, through the whole window and the brain:
// from the command to the run's end (each track measured alone, the faders set, the mix
// measured before and after and the master made up to its limiter's target). Beside it, the
// renders such a mix needs done directly (each track alone and the whole mix twice, each
// measured): the difference is what the brain and the window's command round trips add.
#include "bench/BenchEngineerWindow.h"
#include "bench/Compare.h"
#include "tests/support/AudioGen.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/export/DawLoudness.h"
#include "daw/export/DawRenderToFile.h"
#include "engine/model/EditTracks.h"

#include <cstdio>

namespace automix_bench
{
    namespace te = tracktion::engine;

    constexpr int trackCount = 16;
    constexpr double seconds = 60.0, rate = 44100.0;
    constexpr double targetLufs = -14.0;

    const char* const names[trackCount] = { "Lead Vox", "Backing Vox", "Kick", "Snare", "Hats", "Toms", "Bass", "Sub",
                                            "Keys", "Piano", "Guitar L", "Guitar R", "Strings", "Pad", "Room", "FX" };

    struct State : benchengineer::Rig
    {
        bool ended = false, ok = false;
        double masterLufs = -100.0;
        int runs = 0;
    };

    State& state()
    {
        static State s;
        return s;
    }

    juce::var command (const juce::String& key, const juce::String& json)
    {
        return state().w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (json));
    }

    /** The project: sixteen pink-noise stems spread over 30 dB, a limiter on the master;
        the rig's parts without the model service, and no key. */
    void setUp()
    {
        auto& s = state();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        s.brain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", qtest::standInBrain().getFullPathName());
        s.noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        s.envKey = std::make_unique<qtest::ScopedEnv> ("ANTHROPIC_API_KEY", juce::String());
        SharedBrain::instance().discard();
        const auto folder = s.home->home().getChildFile ("Song");
        folder.createDirectory();

        for (int i = 0; i < trackCount; ++i)
            qtest::audio::write (folder.getChildFile (juce::String (names[i]) + ".wav"),
                                 qtest::audio::pink (0.5f * (float) std::pow (10.0, -1.5 * i / (trackCount - 1)), seconds, rate, 1, i + 1),
                                 rate, 16);

        s.w = std::make_unique<DawComponent> (folder);
        qtest::pumpUntil ([&s] { return s.w->getEdit() != nullptr && (int) s.w->trackedNodes.size() > trackCount; }, 60000);
        s.w->stopSessionTimer();
        command ("device.add", R"({"track": "master", "type": "limiter", "params": {"target_lufs_i": -14, "ceiling_dbtp": -1}})");
        qtest::pumpFor (100);
    }

    void autoMix()
    {
        auto& s = state();
        command ("agent.auto_mix", "{}");
        s.ended = qtest::pumpUntil ([&s] { return ! s.w->runThread.isThreadRunning(); }, 600000);
        qtest::pumpFor (50);
        s.ok = s.w->shownStatusText().startsWith ("Auto Mix applied");
        ++s.runs;
    }

    double renderAndMeasure (te::Track* track, bool masterDevices)
    {
        auto& s = state();
        dawsession::RenderOptions o;
        o.track = track;
        o.noMasterDevices = ! masterDevices;
        o.sampleRate = rate;
        o.bitDepth = 32;
        const auto file = s.home->home().getChildFile ("direct.wav");
        dawsession::renderEditToFile (s.w->getEngine(), *s.w->getEdit(), file, o);
        return dawsession::measureLoudnessOfFile (file).integratedLufs;
    }

    /** The renders alone: each track, then the whole mix before and after. */
    void rendersAlone()
    {
        auto& s = state();
        renderAndMeasure (nullptr, false);

        for (auto* t : te::getAudioTracks (*s.w->getEdit()))
            renderAndMeasure (t, false);

        s.masterLufs = renderAndMeasure (nullptr, true);
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "automix_no_key_16_tracks_vs_its_renders_alone", setUp, autoMix, rendersAlone, 3 };
        c.sameResult = []
        {
            auto& s = state();
            auto r = benchcmp::SameResult::agree();
            r.figure ("master_lufs", s.masterLufs);

            if (! s.ended)
                r.differ ("the Auto Mix did not end within ten minutes");
            else if (! s.ok)
                r.differ ("the Auto Mix did not apply: " + s.w->shownStatusText().toStdString());
            else if (std::abs (s.masterLufs - targetLufs) > 1.0)
                r.differ ("the master is not within 1 LU of its target");

            return r;
        };
        c.skipReason = [] { return state().skipReason(); };
        c.figures = [] (double autoMixMs, double rendersMs)
        {
            std::printf ("automix_no_key_16_tracks_s %.2f\n", autoMixMs / 1000.0);
            std::printf ("automix_no_key_16_tracks_goal_s 10\n");
            std::printf ("automix_no_key_16_tracks_renders_alone_s %.2f\n", rendersMs / 1000.0);
        };
        c.tearDown = [] { state().stop(); };
        return benchcmp::add (c);
    }();
}
