// The sound factory's cost around the render: one job of four sounds (two one-shots and two
// 4-beat loops of the INIT preset) through the factory's queue, thread, hand-overs to the
// message thread, trim and read-back, against building the same four scratch edits and
// rendering them with renderEditToFile straight on the message thread of the same engine.
// Both sides' files must hold the same sounds first: the same lengths (a one-shot's trimmed end
// within one block) and levels within 10 % (two renders of a synth note are not sample-equal
// here; the figure worst_rms_ratio shows how near they come).
#include "bench/Compare.h"
#include "daw/content/ScratchRender.h"
#include "daw/content/SoundFactory.h"
#include "daw/content/SoundPlans.h"
#include "daw/export/DawRenderToFile.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/AudioGen.h"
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
    };

    Setup& setup()
    {
        static Setup s;
        return s;
    }

    void makeSetup()
    {
        auto& s = setup();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        s.factory = std::make_unique<soundfactory::Factory>();

        soundfactory::PlanContext context;
        context.factory = s.factory.get();
        context.bpm = 120.0;
        context.rendersFolder = s.home->home().getChildFile ("renders");
        context.stamp = "20261220-050000-1";
        context.rendersFolder.createDirectory();

        const auto args = juce::JSON::parse (R"({"sounds": [{"preset": "INIT"}, {"preset": "INIT", "notes": [{"pitch": 48}]},
                                                            {"preset": "INIT", "loop_beats": 4},
                                                            {"preset": "INIT", "loop_beats": 4, "notes": [{"pitch": 55}]}]})");

        if (auto refusal = soundfactory::planFromArgs (args, context, s.plans); refusal.isNotEmpty())
            throw std::runtime_error ("the plans were refused: " + refusal.toStdString());

        for (const auto& plan : s.plans)
            s.peerFiles.push_back (context.rendersFolder.getChildFile ("peer-" + plan.file.getFileName()));
    }

    void runFactory()
    {
        auto& s = setup();
        juce::var reply;
        s.factory->submit (s.plans, [&reply] (const juce::var& r) { reply = r; });

        if (! qtest::pumpUntil ([&reply] { return ! reply.isVoid(); }, 120000))
            throw std::runtime_error ("the factory's job did not end");

        if (! (bool) reply["ok"])
            throw std::runtime_error ("the factory's job failed: " + reply["error"].toString().toStdString());
    }

    void runDirect()
    {
        auto& s = setup();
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

    benchcmp::SameResult sameAudio()
    {
        auto& s = setup();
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

        auto result = std::abs (worstRmsRatio - 1.0) <= 0.1 ? benchcmp::SameResult::agree()
                                                             : benchcmp::SameResult().differ ("the sounds' levels differ");
        return result.figure ("worst_rms_ratio", worstRmsRatio);
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "sound_factory_job_4_sounds_vs_direct_renders", makeSetup, runFactory, runDirect, 5 };
        c.sameResult = sameAudio;
        c.tearDown = []
        {
            auto& s = setup();
            s.factory.reset();
            s.home.reset();
        };
        c.figures = [] (double factoryMs, double directMs)
        {
            std::printf ("sound_factory_job_4_sounds_vs_direct_renders.overhead_ms_per_sound %.2f\n", (factoryMs - directMs) / 4.0);
        };
        return benchcmp::add (std::move (c));
    }();
}
