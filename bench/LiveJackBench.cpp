// Live playing on a real JACK server (the tests' own dummy server, started here): 32 tracks at
// 64 frames, playing and stopped, plain and with two LV2 plug-ins on each track (x42's fil4
// and LSP's compressor, from Debian). Each figure is the process's CPU time over a count of
// the server's cycles, as a share of one core, printed beside the work share of the same
// blocks rendered offline on one thread (the "peer" side: what the sound itself costs). The
// check first compares the live output, captured in the device's callback, with the offline
// render of the same blocks. The xrun figure counts what the server reported over the
// playing run, per minute, beside those it reported while the edit stood (the machine's load
// alone) and the load. The meter figure plays 128 tracks, each
// with a device chain, at 256 frames: the meter feed thread's share of a core.
#include "bench/Compare.h"
#include "daw/devices/ChainMeterFeed.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginManager.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/graph/EditRenderGraph.h"
#include "engine/graph/GraphWorkers.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"
#include "tests/support/JackServer.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"
#include "tests/support/ThreadCpu.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace live_jack_bench
{
    namespace te = tracktion::engine;

    constexpr double rate = 48000.0;
    /** The edits measured: 32 plain tracks or 32 with two LV2 plug-ins each at 64 frames,
        and 128 tracks each with a device chain (whose meters the meter feed thread runs) at
        256 frames. */
    enum class Kind { plain, lv2, chains };

    inline int tracksOf (Kind k)   { return k == Kind::chains ? 128 : 32; }
    inline int periodOf (Kind k)   { return k == Kind::chains ? 256 : 64; }
    constexpr double measureSeconds = 10.0, settleSeconds = 1.0, clipSeconds = 40.0;
    const char* const fil4Uri = "http://gareus.org/oss/lv2/fil4#stereo";
    const char* const compressorUri = "http://lsp-plug.in/plugins/lv2/compressor_stereo";

    inline double cpuSeconds (clockid_t clock)
    {
        timespec ts {};
        clock_gettime (clock, &ts);
        return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
    }

    inline std::string loadAverage()
    {
        return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).toStdString();
    }

    /** Counts the device's cycles, notes the process's CPU time at two cycle numbers, and keeps
        the first seconds of what the playback context wrote (it runs after the context). */
    struct CycleClock : public te::DeviceManager::AudioClient
    {
        CycleClock() : captured (2, (int) (2.0 * rate)) { captured.clear(); }

        void deviceAboutToStart (double, int) override {}
        void deviceStopped() override {}

        void renderBlock (const float* const*, int, float* const* outs, int numOuts, int n) noexcept override
        {
            const auto c = ++cycles;
            if (c == from.load())
                cpuAtStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
            if (c == to.load())
                cpuAtEnd = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);

            if (capturing.load() && numOuts >= 2)
            {
                const int room = std::min (n, captured.getNumSamples() - written);
                for (int ch = 0; ch < 2 && room > 0; ++ch)
                    captured.copyFrom (ch, written, outs[ch], room);
                written += std::max (0, room);
            }
        }

        std::atomic<int> cycles { 0 }, from { -1 }, to { -1 };
        std::atomic<double> cpuAtStart { 0.0 }, cpuAtEnd { 0.0 };
        std::atomic<bool> capturing { false };
        juce::AudioBuffer<float> captured;
        int written = 0;
    };

    /** The JACK server, the engine on the machine's every core, and the edit. */
    struct Rig
    {
        explicit Rig (Kind k) : kind (k), numTracks (tracksOf (k)), period (periodOf (k))
        {
            if (! qtest::JackServer::isInstalled())
                throw std::runtime_error ("jackd is not installed");

            home = std::make_unique<qtest::ScopedTempHome>();
            jack = std::make_unique<qtest::JackServer> (rate, period);
            if (! jack->start())
                throw std::runtime_error ("the JACK dummy server did not start: " + jack->getError().toStdString());

            engine = std::make_unique<te::Engine> ("QuorvelLiveJackBench");
            engine->getPluginManager().createBuiltInType<te::DeviceChainPlugin>();
            edit = te::Edit::createEdit ({ *engine, {}, te::ProjectItemID (1, 1) });
            auto source = home->home().getChildFile ("tone.wav");
            qtest::audio::write (source, qtest::audio::sine (220.0, 0.5f, clipSeconds, rate), rate, 16);

            for (int t = 0; t < numTracks; ++t)
            {
                auto track = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
                track->getVolumePlugin()->setVolumeDb (-24.0f);
                if (kind == Kind::lv2)
                {
                    addLv2 (*track, fil4Uri, 0);
                    addLv2 (*track, compressorUri, 1);
                }
                else if (kind == Kind::chains)
                {
                    track->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::DeviceChainPlugin::xmlTypeName, nullptr), 0);
                }
                track->insertWaveClip ("tone", source, { { te::TimePosition(), te::TimeDuration::fromSeconds (clipSeconds) }, te::TimeDuration() },
                                       te::DeleteExistingClips::no);
            }

            auto& dm = engine->getDeviceManager();
            dm.initialise (0, 2);
            dm.deviceManager.setCurrentAudioDeviceType ("JACK", true);
            device = dm.getCurrentAudioDevice();
            if (device == nullptr || device->getCurrentBufferSizeSamples() != period)
                throw std::runtime_error ("no JACK device of " + std::to_string (period) + " frames opened");

            edit->getTransport().ensureContextAllocated();
            dm.addAudioClient (&clock);
        }

        ~Rig()
        {
            auto& dm = engine->getDeviceManager();
            dm.removeAudioClient (&clock);
            edit->getTransport().stop (false, false);
            edit->getTransport().freePlaybackContext();
            dm.closeDevices();
            edit.reset();
            engine.reset();
            jack.reset();
        }

        void addLv2 (te::AudioTrack& track, const char* uri, int index)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            if (auto* f = engine->getPluginManager().findFormat ("LV2"))
                f->findAllTypesForFile (found, uri);
            if (found.isEmpty())
                throw std::runtime_error (std::string ("cannot find the LV2 plug-in ") + uri);
            auto p = edit->getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, *found.getFirst());
            track.pluginList.insertPlugin (p, index);
        }

        struct Measured
        {
            double share = 0.0, meterShare = 0.0;
            int xruns = 0;
        };

        /** The process's CPU share over measureSeconds of cycles from now on, the meter feed
            thread's share of the same time, and the xruns the server reported meanwhile. */
        Measured measure()
        {
            const int settle = (int) (settleSeconds * rate / period), cycles = (int) (measureSeconds * rate / period);
            const int now = clock.cycles.load();
            clock.from = now + settle;
            clock.to = now + settle + cycles;
            if (! qtest::pumpUntil ([&] { return clock.cycles.load() >= now + settle; }, 60000))
                throw std::runtime_error ("the device stopped playing");
            const int xrunsBefore = device->getXRunCount();
            const auto meterBefore = qtest::threadCpuSeconds (te::ChainMeterDrain::threadName);
            const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
            if (! qtest::pumpUntil ([&] { return clock.cycles.load() >= now + settle + cycles; }, 600000))
                throw std::runtime_error ("the device stopped playing");
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
            return { (clock.cpuAtEnd.load() - clock.cpuAtStart.load()) / measureSeconds,
                     (qtest::threadCpuSeconds (te::ChainMeterDrain::threadName) - meterBefore) / wall,
                     device->getXRunCount() - xrunsBefore };
        }

        /** The work share of the same blocks rendered offline on one thread, and their samples. */
        double offlineShare (juce::AudioBuffer<float>& out, int numSamples)
        {
            te::EditRenderGraph::Options o;
            o.sampleRate = rate;
            o.maxBlockSize = period;
            o.isRendering = true;
            auto g = te::EditRenderGraph::build (*edit, o);
            out.setSize (2, numSamples);
            const auto before = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            for (int pos = 0; pos < numSamples; pos += period)
                g->process (pos, std::min (period, numSamples - pos), out, pos);
            return (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - before) / (numSamples / rate);
        }

        const Kind kind;
        const int numTracks, period;
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<qtest::JackServer> jack;
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        juce::AudioIODevice* device = nullptr;
        CycleClock clock;
    };

    struct Figures
    {
        double playing = 0.0, stopped = 0.0, offline = 0.0, meterThread = 0.0;
        int xruns = 0, stoppedXruns = 0;
        double maxDiff = -1.0;
        std::string load;
    };

    /** Plays the edit (the first two seconds captured), then stops it: the figures of both;
        then renders the same blocks offline (after the playback graph let the plug-ins go, so
        that they start the render as they started playing) and compares the two outputs. */
    Figures run (Kind kind)
    {
        Rig rig (kind);
        const bool withPlugins = kind == Kind::lv2;
        Figures f;

        auto& transport = rig.edit->getTransport();
        rig.clock.capturing = true;
        transport.play (false);
        const auto played = rig.measure();
        f.playing = played.share;
        f.meterThread = played.meterShare;
        f.xruns = played.xruns;
        rig.clock.capturing = false;
        f.load = loadAverage();

        transport.stop (false, false);
        const auto stopped = rig.measure();
        f.stopped = stopped.share;
        f.stoppedXruns = stopped.xruns;
        transport.freePlaybackContext();

        juce::AudioBuffer<float> offline;
        f.offline = rig.offlineShare (offline, (int) (measureSeconds * rate));

        // The capture starts before the transport does: line it up with the render at the
        // first sample either side makes that is not silence. Plain tracks must agree to the
        // bit; a hosted compressor may start from the state it stopped in (its envelope), so
        // those compare over the second second, once it follows the same input alone.
        auto firstSound = [] (const juce::AudioBuffer<float>& b, int n)
        {
            for (int i = 0; i < n; ++i)
                if (b.getSample (0, i) != 0.0f)
                    return i;
            return -1;
        };
        const int n = rig.clock.written;
        const int a = firstSound (rig.clock.captured, n), b = firstSound (offline, offline.getNumSamples());
        if (a >= 0 && b >= 0)
        {
            f.maxDiff = 0.0;
            for (int i = withPlugins ? (int) rate : 0; a + i < n && b + i < offline.getNumSamples(); ++i)
                for (int ch = 0; ch < 2; ++ch)
                    f.maxDiff = std::max (f.maxDiff, (double) std::abs (rig.clock.captured.getSample (ch, a + i) - offline.getSample (ch, b + i)));
        }
        return f;
    }

    Figures& figuresOf (Kind k)
    {
        static Figures plain, lv2, chains;
        return k == Kind::plain ? plain : k == Kind::lv2 ? lv2 : chains;
    }

    void add (const std::string& name, Kind kind, std::function<std::pair<double, double> (const Figures&)> pick, std::string unit)
    {
        // One run of the rig gives every figure of its kind.
        benchcmp::Comparison c { name, [=] { if (figuresOf (kind).load.empty()) figuresOf (kind) = run (kind); },
                                 [] {}, [] {}, 1 };
        c.sameResult = [=]
        {
            const auto& f = figuresOf (kind);
            auto r = benchcmp::SameResult::agree().figure ("max_diff", f.maxDiff).figure ("load", std::stod (f.load)).figure ("xruns", f.xruns)
                                                  .figure ("process_share", f.playing);
            if (f.maxDiff < 0.0 || f.maxDiff > (kind == Kind::lv2 ? 1.0e-4 : 0.0))
                r.differ ("the live output is not the offline render of the same blocks");
            return r;
        };
        c.measured = [=] { return pick (figuresOf (kind)); };
        c.unit = std::move (unit);
        c.skipReason = [kind]
        {
            if (! qtest::JackServer::isInstalled())
                return std::string ("jackd is not installed");
            if (kind == Kind::lv2 && (! juce::File ("/usr/lib/lv2/fil4.lv2").isDirectory() || ! juce::File ("/usr/lib/lv2/lsp-plugins.lv2").isDirectory()))
                return std::string ("x42-plugins or lsp-plugins-lv2 is not installed");
            return std::string();
        };
        benchcmp::add (std::move (c));
    }

    // The offline side is the work share of the same blocks rendered offline (the stopped
    // figure prints it too: what the edit costs when it sounds).
    auto playingShare = [] (const Figures& f) { return std::make_pair (f.playing, f.offline); };
    auto stoppedShare = [] (const Figures& f) { return std::make_pair (f.stopped, f.offline); };
    // The xruns playing beside those of the same server and client while the edit stands
    // (the graph at rest): what the machine's load makes of the server alone.
    auto xrunsPerMinute = [] (const Figures& f) { return std::make_pair (f.xruns * 60.0 / measureSeconds, f.stoppedXruns * 60.0 / measureSeconds); };

    const bool registered = (add ("live_jack_32_tracks_period64_playing_cpu_share", Kind::plain, playingShare, "cores"),
                             add ("live_jack_32_tracks_period64_stopped_cpu_share", Kind::plain, stoppedShare, "cores"),
                             add ("live_jack_32_tracks_period64_xruns_per_min", Kind::plain, xrunsPerMinute, "xruns_per_min_vs_stopped"),
                             add ("live_jack_32_tracks_2lv2_period64_playing_cpu_share", Kind::lv2, playingShare, "cores"),
                             add ("live_jack_32_tracks_2lv2_period64_stopped_cpu_share", Kind::lv2, stoppedShare, "cores"),
                             add ("live_jack_32_tracks_2lv2_period64_xruns_per_min", Kind::lv2, xrunsPerMinute, "xruns_per_min_vs_stopped"),
                             add ("live_jack_128_tracks_period256_meter_thread_share", Kind::chains,
                                  [] (const Figures& f) { return std::make_pair (f.meterThread, f.offline); }, "cores"),
                             true);
}
