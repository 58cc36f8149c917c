// The engine's offline mix against ecasound: 32 stereo tracks of 60 s, each with its own
// gain and pan, summed to one 16-bit stereo WAV at 48 kHz.
#include "bench/Compare.h"
#include "bench/EngineBenchMix.h"
#include "engine/graph/Renderer.h"

namespace engine_render_bench
{
    using namespace engine_bench_mix;

    static void renderWithEngine()
    {
        auto& m = mix();
        te::Engine engine ("QuorvelRenderBench");
        auto edit = makeEdit (engine);

        te::Renderer::Parameters p (*edit);
        p.destFile = m.folder.getChildFile ("engine.wav");
        p.bitDepth = 16;
        p.sampleRateForAudio = rate;
        p.blockSizeForAudio = 512;
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (seconds) };
        if (! te::Renderer::renderToFile ("Bench", p).existsAsFile())
            throw std::runtime_error ("the engine's render failed");
    }

    static std::vector<std::string> ecasoundArgs()
    {
        auto& m = mix();
        std::vector<std::string> args { "-q", "-f:16,2,48000", "-z:mixmode,sum" };

        for (int i = 0; i < numTracks; ++i)
        {
            // ecasound's pan runs 0 (left) .. 50 (centre) .. 100 (right), turning the far side down.
            auto amp = 100.0 * std::pow (10.0, m.gainsDb[(size_t) i] / 20.0);
            auto pan = 50.0 * (m.pans[(size_t) i] + 1.0);
            args.push_back ("-a:" + std::to_string (i + 1));
            args.push_back ("-i:" + m.sources[(size_t) i].getFullPathName().toStdString());
            args.push_back ("-ea:" + std::to_string (amp));
            args.push_back ("-epp:" + std::to_string (pan));
        }

        args.push_back ("-a:all");
        args.push_back ("-o:" + mix().folder.getChildFile ("ecasound.wav").getFullPathName().toStdString());
        args.push_back ("-y:0");
        return args;
    }

    static std::string findProgram (const juce::String& name)
    {
        for (auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin"), ":", {}))
            if (auto f = juce::File::isAbsolutePath (dir) ? juce::File (dir).getChildFile (name) : juce::File(); f.existsAsFile())
                return f.getFullPathName().toStdString();
        return name.toStdString();
    }

    static std::function<void()> runEcasound()
    {
        return [] { benchcmp::command (findProgram ("ecasound"), ecasoundArgs())(); };
    }

    const bool registered = benchcmp::add ({ "render_mix_32x60s_vs_ecasound", makeSources, renderWithEngine, runEcasound(), 3 });
}

// The graph's helper threads: 8 independent tracks, each a chain of 4 filters, rendered
// with the engine's audio thread count at 1 and at every core. The ratio is the speed-up.
namespace engine_render_threads_bench
{
    namespace te = tracktion::engine;

    struct ThreadCountBehaviour : public te::EngineBehaviour
    {
        explicit ThreadCountBehaviour (int n) : threads (n) {}
        int getNumberOfCPUsToUseForAudio() override     { return threads; }
        int threads;
    };

    struct Source
    {
        juce::File folder, file;
        ~Source()  { if (folder.isDirectory()) folder.deleteRecursively(); }
    };

    static Source& holder()
    {
        static Source s;
        return s;
    }

    static juce::File& source()     { return holder().file; }

    static void makeSource()
    {
        if (source().existsAsFile())
            return;
        holder().folder = qtest::makeTempFolder ("quorvel-render-threads-bench");
        source() = holder().folder.getChildFile ("chains.wav");
        qtest::audio::write (source(), qtest::audio::noise (0.3f, 20.0, 48000.0), 48000.0, 16);
    }

    static void render (int threads)
    {
        te::Engine engine (std::make_unique<te::PropertyStorage> ("QuorvelRenderThreadsBench"), nullptr,
                           std::make_unique<ThreadCountBehaviour> (threads));
        auto edit = te::Edit::createEdit ({ engine, {}, te::ProjectItemID (1, 1) });

        for (int i = 0; i < 8; ++i)
        {
            auto t = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
            for (int p = 0; p < 4; ++p)
                t->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "lowpass", nullptr), 0);
            t->insertWaveClip ("c", source(), { { te::TimePosition(), te::TimeDuration::fromSeconds (20.0) }, te::TimeDuration() },
                               te::DeleteExistingClips::no);
        }

        te::Renderer::Parameters p (*edit);
        p.destFile = source().getSiblingFile ("chains-out.wav");
        p.sampleRateForAudio = 48000.0;
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (20.0) };
        if (! te::Renderer::renderToFile ("Bench", p).existsAsFile())
            throw std::runtime_error ("the engine's render failed");
    }

    const bool registered = benchcmp::add ({ "render_8x4_chains_threads_1_vs_all_speedup", makeSource,
                                             [] { render (1); },
                                             [] { render (juce::SystemStats::getNumCpus()); }, 3 });
}
