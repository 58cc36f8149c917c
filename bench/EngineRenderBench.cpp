// The engine's offline renders against a peer: the 32-track mix against ecasound, and the
// graph's helper threads against one thread on chains of filters. Each first checks that
// both sides wrote the same samples.
#include "bench/Compare.h"
#include "bench/EngineBenchMix.h"
#include "engine/graph/Renderer.h"

#include <chrono>
#include <map>

#include <sys/resource.h>

namespace engine_render_bench
{
    using namespace engine_bench_mix;

    /** The engines the renders run on, one per thread count, started before the timing as
        the running program's engine is there before a render (starting one loads the
        plug-in world: tens of milliseconds that are no part of a render). */
    struct RenderEngines
    {
        std::map<int, std::unique_ptr<te::Engine>> engines;
        double startMs = 0.0;

        void start (std::initializer_list<int> threadCounts)
        {
            for (auto n : threadCounts)
                if (engines.count (n) == 0)
                {
                    const auto t0 = std::chrono::steady_clock::now();
                    engines[n] = makeEngine ("QuorvelRenderBench" + juce::String (n), n);
                    startMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count();
                }
        }

        te::Engine& get (int threads)
        {
            start ({ threads });
            return *engines[threads];
        }

        void stop()     { engines.clear(); }
    };

    inline RenderEngines& renderEngines()
    {
        static RenderEngines e;
        return e;
    }

    /** The CPU time of the whole process (every thread) and the wall time of the last render
        made with each thread count. On a machine others load, the CPU time tells what the
        threads spent whatever cores they were given. */
    struct RenderCost
    {
        double cpuMs = 0.0, wallMs = 0.0;
    };

    inline std::map<int, RenderCost>& lastRenderCosts()
    {
        static std::map<int, RenderCost> costs;
        return costs;
    }

    inline double processCpuMs()
    {
        rusage u {};
        getrusage (RUSAGE_SELF, &u);
        return (double) (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (double) (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    }

    /** Renders, noting the render's cost for its thread count. */
    inline void renderCounted (const te::Renderer::Parameters& p, int threads)
    {
        const auto cpu = processCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        if (! te::Renderer::renderToFile ("Bench", p).existsAsFile())
            throw std::runtime_error ("the engine's render failed");
        lastRenderCosts()[threads] = { processCpuMs() - cpu,
                                       std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count() };
    }

    /** The speed-up's figures beside its ratio: the cores, the speed-up as a share of them,
        the goal; then, from the last render on each side, the CPU time each took, how many
        cores the threads had on average, and the share of their CPU time that was the
        one thread's work (the rest went to waiting for work and handing it over). */
    inline std::function<void (double, double)> speedupFigures (std::string name, int cores, double goalShare)
    {
        return [name, cores, goalShare] (double oneMs, double allMs)
        {
            std::printf ("%s_cores %d\n", name.c_str(), cores);
            std::printf ("%s_speedup_per_core %.3f\n", name.c_str(), allMs > 0.0 ? oneMs / allMs / cores : 0.0);
            std::printf ("%s_goal_speedup %.2f\n", name.c_str(), goalShare * cores);

            const auto one = lastRenderCosts()[1], all = lastRenderCosts()[cores];
            std::printf ("%s_one_thread_cpu_ms %.1f\n", name.c_str(), one.cpuMs);
            std::printf ("%s_all_threads_cpu_ms %.1f\n", name.c_str(), all.cpuMs);
            std::printf ("%s_all_threads_cores_used %.2f\n", name.c_str(), all.wallMs > 0.0 ? all.cpuMs / all.wallMs : 0.0);
            std::printf ("%s_all_threads_work_share %.3f\n", name.c_str(), all.cpuMs > 0.0 ? one.cpuMs / all.cpuMs : 0.0);
        };
    }

    /** Renders the mix's edit (with a filter chain of some depth on every track) to a WAV,
        with the running program's engine for that many threads (see renderEngines). */
    static void renderMix (const juce::File& dest, int threads, int chainDepth, int bitDepth, double length)
    {
        auto edit = makeEdit (renderEngines().get (threads), chainDepth);

        te::Renderer::Parameters p (*edit);
        p.destFile = dest;
        p.bitDepth = bitDepth;
        p.sampleRateForAudio = rate;
        p.blockSizeForAudio = 512;
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (length) };
        renderCounted (p, threads);
    }

    static juce::File engineFile()      { return mix().folder.getChildFile ("engine.wav"); }
    static juce::File ecasoundFile()    { return mix().folder.getChildFile ("ecasound.wav"); }

    static std::vector<std::string> ecasoundArgs()
    {
        auto& m = mix();
        std::vector<std::string> args { "-q", "-f:16,2,48000", "-z:mixmode,sum" };

        for (int i = 0; i < numTracks; ++i)
        {
            // ecasound's pan runs 0 (left) .. 50 (centre) .. 100 (right), turning the far side
            // down linearly: the engine's "Balance" law.
            auto amp = 100.0 * std::pow (10.0, m.gainsDb[(size_t) i] / 20.0);
            auto pan = 50.0 * (m.pans[(size_t) i] + 1.0);
            args.push_back ("-a:" + std::to_string (i + 1));
            args.push_back ("-i:" + m.sources[(size_t) i].getFullPathName().toStdString());
            args.push_back ("-ea:" + std::to_string (amp));
            args.push_back ("-epp:" + std::to_string (pan));
        }

        args.push_back ("-a:all");
        args.push_back ("-o:" + ecasoundFile().getFullPathName().toStdString());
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

    /** Both 16-bit mixes read back as steps of the 16-bit grid: the largest difference in
        steps (LSB), where it is, and how many samples differ at all. They agree when no
        sample is more than the tolerance apart and both hold the whole range. */
    static benchcmp::SameResult compareMixes (const juce::File& a, const juce::File& b, int toleranceLsb)
    {
        auto x = qtest::audio::read (a), y = qtest::audio::read (b);
        auto expected = (int) (seconds * rate);
        auto r = benchcmp::SameResult::agree();

        if (x.getNumSamples() != expected || y.getNumSamples() != expected || x.getNumChannels() != 2 || y.getNumChannels() != 2)
            return r.differ ("the mixes hold " + std::to_string (x.getNumSamples()) + " and " + std::to_string (y.getNumSamples())
                             + " frames, not " + std::to_string (expected));

        long maxDiff = 0, differing = 0;
        int worstAt = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < expected; ++i)
            {
                auto d = std::labs (std::lround ((double) x.getSample (ch, i) * 32768.0) - std::lround ((double) y.getSample (ch, i) * 32768.0));
                differing += d != 0 ? 1 : 0;
                if (d > maxDiff)
                {
                    maxDiff = d;
                    worstAt = i;
                }
            }

        r.figure ("max_diff_lsb", (double) maxDiff)
         .figure ("max_diff_at_frame", (double) worstAt)
         .figure ("samples_differing", (double) differing)
         .figure ("tolerance_lsb", toleranceLsb);

        if (maxDiff > toleranceLsb)
            r.differ ("a sample differs by " + std::to_string (maxDiff) + " LSB at frame " + std::to_string (worstAt));
        return r;
    }

    // Both sides read the same 16-bit sources, apply the same gains and the same linear pan
    // law and sum in floating point; they differ in the last step only: the engine rounds
    // each sample to the nearest 16-bit step, ecasound truncates towards zero (measured: at
    // half gain 2.5 becomes 2 and -18.5 becomes -18, at a third 0.667 becomes 0). So about
    // half the samples are one step (1 LSB) apart and none more; a larger difference means
    // one side mixes differently.
    constexpr int ecasoundToleranceLsb = 1;

    /** Reads every source file of the mix whole, in 1 MiB pieces, and does nothing else. */
    static void readSourcesBare()
    {
        static std::vector<char> piece ((size_t) 1 << 20);
        std::int64_t total = 0;

        for (auto& f : mix().sources)
        {
            juce::FileInputStream in (f);
            if (! in.openedOk())
                throw std::runtime_error ("a source of the mix cannot be read");

            for (int got; (got = in.read (piece.data(), (int) piece.size())) > 0;)
                total += got;
        }

        if (total <= 0)
            throw std::runtime_error ("the mix's sources are empty");
    }

    static benchcmp::Comparison mixAgainstEcasound()
    {
        benchcmp::Comparison c { "render_mix_32x60s_vs_ecasound",
                                 [] { makeSources(); renderEngines().start ({ juce::SystemStats::getNumCpus() }); },
                                 [] { renderMix (engineFile(), juce::SystemStats::getNumCpus(), 0, 16, seconds); },
                                 [] { benchcmp::command (findProgram ("ecasound"), ecasoundArgs())(); }, 3 };
        c.sameResult = [] { return compareMixes (engineFile(), ecasoundFile(), ecasoundToleranceLsb); };
        // What the mix cannot go below: reading its sources' bytes alone, as both sides find
        // them (in the page cache after the untimed runs).
        c.figures = [] (double quorvelMs, double)
        {
            const auto readMs = benchcmp::medianMs (readSourcesBare, 3);
            std::printf ("render_mix_32x60s_bare_read_ms %.3f\n", readMs);
            std::printf ("render_mix_32x60s_vs_bare_read %.3f\n", quorvelMs / readMs);
            std::printf ("render_mix_32x60s_engine_start_ms %.3f\n", renderEngines().startMs);
        };
        c.tearDown = [] { renderEngines().stop(); };
        return c;
    }

    const bool registered = benchcmp::add (mixAgainstEcasound());
}

// The graph's helper threads: the same edit rendered with the engine's audio thread count at
// 1 (the Quorvel side) and at every core (the peer side), so the ratio is the speed-up. The
// two files must be the same bytes.
namespace engine_render_threads_bench
{
    using namespace engine_bench_mix;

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

    static juce::File outputFor (int threads)   { return source().getSiblingFile ("chains-" + juce::String (threads) + ".wav"); }

    /** 8 independent tracks, each a chain of 4 filters, 20 s. */
    static void render (int threads)
    {
        auto edit = te::Edit::createEdit ({ engine_render_bench::renderEngines().get (threads), {}, te::ProjectItemID (1, 1) });

        for (int i = 0; i < 8; ++i)
        {
            auto t = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
            for (int p = 0; p < 4; ++p)
                t->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "lowpass", nullptr), 0);
            t->insertWaveClip ("c", source(), { { te::TimePosition(), te::TimeDuration::fromSeconds (20.0) }, te::TimeDuration() },
                               te::DeleteExistingClips::no);
        }

        te::Renderer::Parameters p (*edit);
        p.destFile = outputFor (threads);
        p.sampleRateForAudio = 48000.0;
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (20.0) };
        engine_render_bench::renderCounted (p, threads);
    }

    static benchcmp::SameResult sameFiles (const juce::File& a, const juce::File& b)
    {
        return benchcmp::sameBytes (a.getFullPathName().toStdString(), b.getFullPathName().toStdString())
                 .figure ("cores", juce::SystemStats::getNumCpus());
    }

    static benchcmp::Comparison chains8x4()
    {
        const auto all = juce::SystemStats::getNumCpus();
        benchcmp::Comparison c { "render_8x4_chains_threads_1_vs_all_speedup",
                                 [all] { makeSource(); engine_render_bench::renderEngines().start ({ 1, all }); },
                                 [] { render (1); }, [all] { render (all); }, 3 };
        c.sameResult = [all] { return sameFiles (outputFor (1), outputFor (all)); };
        c.figures = engine_render_bench::speedupFigures ("render_8x4_chains", all, 0.5);
        c.tearDown = [] { engine_render_bench::renderEngines().stop(); };
        return c;
    }

    // The heavy render: the 32 tracks of 60 s of the mix, each through 16 filters, one
    // thread against every core (the ratio is the speed-up; the goal is 0.75 x the cores).
    static juce::File heavyOutputFor (int threads)  { return mix().folder.getChildFile ("heavy-" + juce::String (threads) + ".wav"); }

    static benchcmp::Comparison heavy32x60s()
    {
        const auto all = juce::SystemStats::getNumCpus();
        constexpr int depth = 16;
        benchcmp::Comparison c { "render_heavy_32x60s_threads_1_vs_all_speedup",
                                 [all] { makeSources(); engine_render_bench::renderEngines().start ({ 1, all }); },
                                 [] { engine_render_bench::renderMix (heavyOutputFor (1), 1, depth, 24, seconds); },
                                 [all] { engine_render_bench::renderMix (heavyOutputFor (all), all, depth, 24, seconds); }, 3 };
        c.sameResult = [all] { return sameFiles (heavyOutputFor (1), heavyOutputFor (all)); };
        c.figures = engine_render_bench::speedupFigures ("render_heavy_32x60s", all, 0.75);
        c.tearDown = [] { engine_render_bench::renderEngines().stop(); };
        return c;
    }

    const bool registered = benchcmp::add (chains8x4()) && benchcmp::add (heavy32x60s());
}
