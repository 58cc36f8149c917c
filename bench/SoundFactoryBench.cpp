// The sound factory's cost around the render, in two comparisons of a job through the factory's
// queue, thread, hand-overs to the message thread, trim and read-back against building the same
// scratch edits and rendering them with renderEditToFile straight on the message thread of the
// same engine:
// - four sounds (two one-shots and two 4-beat loops of the INIT preset): the factory's overhead
//   per sound;
// - sixteen sounds of 18 s each of a factory preset: the render time against the 288 s of audio
//   and the longest time the message thread spends in one hand-over (building or freeing a
//   scratch edit) against one 60 Hz frame.
// Both sides' files must hold the same sounds first: the same lengths (a one-shot's trimmed end
// within one block) and levels. The synth gives every voice a random start phase and a small
// random level ("analog" spread) unless told otherwise, so the plans lay a patch over the preset
// that resets the phases and turns the spread off: then both sides render the same samples, and
// worst_rms_ratio is 1 within rounding.
// - the window engine's audio callback load (JUCE's own measure: the share of each block's
//   duration the callback takes) while it plays the 32-track mix on `jackd --no-realtime -d
//   dummy`, idle and while the sixteen-sound job renders, and the ratio of the two. This is a
//   budget, not a peer result: the "peer" side is the idle playback.
#include "bench/Compare.h"
#include "bench/EngineBenchMix.h"
#include "daw/content/ScratchRender.h"
#include "daw/content/SoundFactory.h"
#include "daw/content/SoundPlans.h"
#include "daw/export/DawRenderToFile.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/AudioGen.h"
#include "tests/support/JackServer.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <stdexcept>

namespace sound_factory_bench
{
    struct Setup
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<soundfactory::Factory> factory;
        std::vector<soundfactory::Plan> plans;
        std::vector<juce::File> peerFiles;
        double longestHandOverMs = 0.0;
    };

    Setup& fourSounds()
    {
        static Setup s;
        return s;
    }

    Setup& sixteenLongSounds()
    {
        static Setup s;
        return s;
    }

    /** The same patch over every sound: phases reset at each note and no analog level spread,
        so that two renders of a plan give the same samples. */
    constexpr const char* sameEveryTime = R"({"set": {"voice.phase": "reset", "amp.analog": false}})";

    void makeSetup (Setup& s, const juce::var& args)
    {
        s.home = std::make_unique<qtest::ScopedTempHome>();
        s.factory = std::make_unique<soundfactory::Factory>();

        soundfactory::PlanContext context;
        context.factory = s.factory.get();
        context.bpm = 120.0;
        context.rendersFolder = s.home->home().getChildFile ("renders");
        context.stamp = "20261220-050000-1";
        context.rendersFolder.createDirectory();

        for (auto& sound : *args["sounds"].getArray())
            sound.getDynamicObject()->setProperty ("patch", juce::JSON::parse (sameEveryTime));

        if (auto refusal = soundfactory::planFromArgs (args, context, s.plans); refusal.isNotEmpty())
            throw std::runtime_error ("the plans were refused: " + refusal.toStdString());

        for (const auto& plan : s.plans)
            s.peerFiles.push_back (context.rendersFolder.getChildFile ("peer-" + plan.file.getFileName()));
    }

    void makeFourSounds()
    {
        makeSetup (fourSounds(), juce::JSON::parse (R"({"sounds": [{"preset": "INIT"}, {"preset": "INIT", "notes": [{"pitch": 48}]},
                                                                  {"preset": "INIT", "loop_beats": 4},
                                                                  {"preset": "INIT", "loop_beats": 4, "notes": [{"pitch": 55}]}]})"));
    }

    /** Sixteen 36-beat loops at 120 BPM (18 s each) of a factory preset, each a different
        line of 36 notes of one beat, two and three notes at a time. */
    void makeSixteenLongSounds (Setup& into = sixteenLongSounds())
    {
        juce::Array<juce::var> sounds;

        for (int i = 0; i < 16; ++i)
        {
            juce::Array<juce::var> notes;

            for (int beat = 0; beat < 36; ++beat)
            {
                const int root = 48 + (i * 5 + beat * 7) % 24;

                for (int voice = 0; voice < 1 + beat % 3; ++voice)
                {
                    auto* note = new juce::DynamicObject();
                    note->setProperty ("pitch", root + voice * 4);
                    note->setProperty ("start_beat", beat);
                    note->setProperty ("length_beats", 0.9);
                    notes.add (juce::var (note));
                }
            }

            auto* sound = new juce::DynamicObject();
            sound->setProperty ("preset", "SOFT KEYS");
            sound->setProperty ("name", "Line " + juce::String (i + 1));
            sound->setProperty ("loop_beats", 36);
            sound->setProperty ("bpm", 120);
            sound->setProperty ("notes", notes);
            sounds.add (juce::var (sound));
        }

        auto* args = new juce::DynamicObject();
        args->setProperty ("sounds", sounds);
        makeSetup (into, juce::var (args));
    }

    void runFactory (Setup& s)
    {
        juce::var reply;
        s.factory->longestHandOverMs = 0.0;
        s.factory->submit (s.plans, [&reply] (const juce::var& r) { reply = r; });

        if (! qtest::pumpUntil ([&reply] { return ! reply.isVoid(); }, 600000))
            throw std::runtime_error ("the factory's job did not end");

        if (! (bool) reply["ok"])
            throw std::runtime_error ("the factory's job failed: " + reply["error"].toString().toStdString());

        s.longestHandOverMs = std::max (s.longestHandOverMs, s.factory->longestHandOverMs.load());
    }

    void runDirect (Setup& s)
    {
        auto& engine = s.factory->getEngine();
        juce::WavAudioFormat wav;

        for (size_t i = 0; i < s.plans.size(); ++i)
        {
            soundfactory::Built built;
            soundfactory::buildScratch (engine, s.plans[i], built);

            if (built.track == nullptr)
                throw std::runtime_error ("a scratch edit could not be built: " + built.error.toStdString());

            // What the build queued on the message thread runs before the render, as the
            // factory's empty hand-over makes sure.
            qtest::pumpFor (1);

            std::atomic<bool> cancel { false };
            juce::String error;
            dawsession::RenderOptions options;
            options.track = built.track;
            options.sampleRate = 44100.0;
            options.bitDepth = 32;
            options.start = built.startS;
            options.end = built.endS;
            options.cancel = &cancel;
            options.error = &error;
            options.unpacedWarmUp = true;

            if (! dawsession::renderEditToFile (engine, *built.edit, s.peerFiles[i], options))
                throw std::runtime_error ("the direct render failed: " + error.toStdString());

            if (built.trimTail)
                dawsession::trimQuietTail (s.peerFiles[i], wav, 0.02);

            built.track = nullptr;
            built.edit.reset();
        }
    }

    double rmsOver (const juce::AudioBuffer<float>& audio, int samples)
    {
        double sum = 0.0;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < samples; ++i)
                sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);

        return std::sqrt (sum / std::max (1, samples * audio.getNumChannels()));
    }

    benchcmp::SameResult sameAudio (Setup& s)
    {
        double worstRmsRatio = 1.0;

        for (size_t i = 0; i < s.plans.size(); ++i)
        {
            const auto a = qtest::audio::read (s.plans[i].file), b = qtest::audio::read (s.peerFiles[i]);

            // A one-shot's quiet end is cut block-wise: its length may differ by one block.
            const int slack = s.plans[i].loopBeats > 0.0 ? 0 : 1024;

            if (a.getNumSamples() == 0 || std::abs (a.getNumSamples() - b.getNumSamples()) > slack || a.getNumChannels() != b.getNumChannels())
                return benchcmp::SameResult().differ ("sound " + std::to_string (i + 1) + " differs in length or channels ("
                                                      + std::to_string (a.getNumSamples()) + " and " + std::to_string (b.getNumSamples())
                                                      + " samples)");

            const int common = std::min (a.getNumSamples(), b.getNumSamples());
            const double ra = rmsOver (a, common), rb = rmsOver (b, common);
            const double ratio = rb > 0.0 ? ra / rb : 0.0;
            worstRmsRatio = std::abs (ratio - 1.0) > std::abs (worstRmsRatio - 1.0) ? ratio : worstRmsRatio;
        }

        auto result = std::abs (worstRmsRatio - 1.0) <= 0.001 ? benchcmp::SameResult::agree()
                                                               : benchcmp::SameResult().differ ("the sounds' levels differ");
        return result.figure ("worst_rms_ratio", worstRmsRatio);
    }

    void tearDown (Setup& s)
    {
        s.factory.reset();
        s.home.reset();
        s.plans.clear();
        s.peerFiles.clear();
    }

    /** The window's engine playing the 32-track mix in a loop through JACK, beside a factory
        set up with the sixteen long sounds. */
    struct Playing
    {
        qtest::JackServer jack { engine_bench_mix::rate, 512 };
        Setup job;
        std::unique_ptr<tracktion::engine::Engine> engine;
        std::unique_ptr<tracktion::engine::Edit> edit;
        double idleLoad = 0.0, loadWithJob = 0.0;

        void start()
        {
            if (! jack.start())
                throw std::runtime_error ("jackd did not start: " + jack.getError().toStdString());

            makeSixteenLongSounds (job);
            engine_bench_mix::makeSources();
            engine = std::make_unique<tracktion::engine::Engine> ("QuorvelSoundFactoryCallbackBench");
            auto& dm = engine->getDeviceManager();
            dm.initialise (0, 2);
            dm.deviceManager.setCurrentAudioDeviceType ("JACK", true);

            if (dm.getCurrentAudioDevice() == nullptr || dm.getCurrentAudioDevice()->getTypeName() != "JACK")
                throw std::runtime_error ("no JACK device opened");

            edit = engine_bench_mix::makeEdit (*engine);
            auto& transport = edit->getTransport();
            transport.ensureContextAllocated();
            transport.setLoopRange ({ engine_bench_mix::te::TimePosition(), engine_bench_mix::te::TimePosition::fromSeconds (engine_bench_mix::seconds - 1.0) });
            transport.looping = true;
            transport.play (false);

            // Playback has started once the position moves.
            if (! qtest::pumpUntil ([&transport] { return transport.getPosition().inSeconds() > 0.5; }, 20000))
                throw std::runtime_error ("the edit did not start playing");
        }

        /** The callback load averaged over a few seconds of playback; between the samples the
            message loop runs and then `between`, when given. */
        double measure (const std::function<void()>& between = {}) const
        {
            auto& adm = engine->getDeviceManager().deviceManager;
            double sum = 0.0;
            int samples = 0;
            const auto end = juce::Time::getMillisecondCounterHiRes() + 3000.0;

            while (juce::Time::getMillisecondCounterHiRes() < end)
            {
                qtest::pumpFor (10);
                sum += adm.getCpuUsage();
                ++samples;

                if (between)
                    between();
            }

            return sum / std::max (1, samples);
        }

        /** The load while the job runs: it takes some 2 s, so it is submitted again each time it
            ends until the measuring window is over. */
        void measureWithJob()
        {
            juce::var reply;
            auto submit = [this, &reply]
            {
                reply = juce::var();
                job.factory->submit (job.plans, [&reply] (const juce::var& r) { reply = r; });
            };
            auto check = [&reply]
            {
                if (! (bool) reply["ok"])
                    throw std::runtime_error ("the factory's job failed: " + reply["error"].toString().toStdString());
            };

            submit();

            if (! qtest::pumpUntil ([this] { return job.factory->isRunning(); }, 10000))
                throw std::runtime_error ("the factory's job did not start");

            loadWithJob = measure ([&]
            {
                if (! reply.isVoid())
                {
                    check();
                    submit();
                }
            });

            if (! qtest::pumpUntil ([&reply] { return ! reply.isVoid(); }, 600000))
                throw std::runtime_error ("the factory's job did not end");

            check();
        }

        ~Playing()
        {
            if (edit != nullptr)
            {
                edit->getTransport().stop (false, false);
                edit->getTransport().freePlaybackContext();
            }

            if (engine != nullptr)
                engine->getDeviceManager().closeDevices();

            edit.reset();
            engine.reset();
            tearDown (job);
        }
    };

    std::unique_ptr<Playing>& playing()
    {
        static std::unique_ptr<Playing> p;
        return p;
    }

    const bool registeredCallback = []
    {
        benchcmp::Comparison c { "sound_factory_callback_load_with_job_vs_idle",
                                 [] { playing() = std::make_unique<Playing>(); playing()->start(); },
                                 [] { playing()->measureWithJob(); }, [] { playing()->idleLoad = playing()->measure(); }, 1 };
        c.tearDown = [] { playing().reset(); };
        c.budgetOnly = "the callback's load against the block's duration, with the job and without it";
        c.skipReason = [] { return qtest::JackServer::isInstalled() ? std::string() : std::string ("jackd is not installed"); };
        c.figures = [] (double, double)
        {
            const auto& p = *playing();
            std::printf ("sound_factory_callback_load_idle %.4f\n", p.idleLoad);
            std::printf ("sound_factory_callback_load_with_job %.4f\n", p.loadWithJob);
            std::printf ("sound_factory_callback_load_ratio %.3f\n", p.idleLoad > 0.0 ? p.loadWithJob / p.idleLoad : 0.0);
        };
        return benchcmp::add (std::move (c));
    }();

    const bool registered = []
    {
        benchcmp::Comparison c { "sound_factory_job_4_sounds_vs_direct_renders", makeFourSounds,
                                 [] { runFactory (fourSounds()); }, [] { runDirect (fourSounds()); }, 5 };
        c.sameResult = [] { return sameAudio (fourSounds()); };
        c.tearDown = [] { tearDown (fourSounds()); };
        c.figures = [] (double factoryMs, double directMs)
        {
            std::printf ("sound_factory_job_4_sounds_vs_direct_renders.overhead_ms_per_sound %.2f\n", (factoryMs - directMs) / 4.0);
        };
        return benchcmp::add (std::move (c));
    }();

    const bool registeredLong = []
    {
        benchcmp::Comparison c { "sound_factory_job_16_sounds_of_18_s_vs_direct_renders", [] { makeSixteenLongSounds(); },
                                 [] { runFactory (sixteenLongSounds()); }, [] { runDirect (sixteenLongSounds()); }, 1 };
        c.sameResult = [] { return sameAudio (sixteenLongSounds()); };
        c.tearDown = [] { tearDown (sixteenLongSounds()); };
        c.figures = [] (double factoryMs, double directMs)
        {
            const double audioMs = 16.0 * 18.0 * 1000.0, frameMs = 1000.0 / 60.0;
            const double handOverMs = sixteenLongSounds().longestHandOverMs;
            std::printf ("sound_factory_job_16_sounds_of_18_s_vs_direct_renders.render_time_per_audio_time %.4f\n", factoryMs / audioMs);
            std::printf ("sound_factory_job_16_sounds_of_18_s_vs_direct_renders.direct_render_time_per_audio_time %.4f\n", directMs / audioMs);
            std::printf ("sound_factory_job_16_sounds_of_18_s_vs_direct_renders.longest_hand_over_ms %.3f\n", handOverMs);
            std::printf ("sound_factory_job_16_sounds_of_18_s_vs_direct_renders.longest_hand_over_per_frame %.4f\n", handOverMs / frameMs);
        };
        return benchcmp::add (std::move (c));
    }();
}
