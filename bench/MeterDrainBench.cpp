// The meter drain of 100 chain plug-ins with four spectrogram taps each at 48 kHz. The live
// thread "daw-meter-feed" runs for two seconds while 100 chain engines process 10 ms blocks in
// real time: its longest sweep over the 20 ms period (goal well below 1) and its share of one
// core. Then one sweep over the 100 feeds, each holding 20 ms of audio in its FIFO and in each
// of its four taps, is timed against the 20 ms period it has to fit in (the ratio). This is a
// budget: no peer makes the same meters.
#include "Compare.h"

#include "daw/devices/ChainMeterFeed.h"
#include "daw/devices/DeviceChain.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

namespace meter_drain_bench
{
    namespace te = tracktion::engine;

    constexpr double kRate = 48000.0;
    constexpr int kFeeds = 100;
    constexpr int kBlock = 480;                 // 10 ms
    constexpr int kSweepSamples = 960;          // one 20 ms period
    constexpr double kLiveSeconds = 2.0;
    const char* const kName = "meter_drain_100x4_vs_period";

    const char* const kTapChain = R"({"entries": [{"type": "gain", "gain_db": -3}, {"type": "spectrogram"}, {"type": "eq", "freq_hz": 200, "gain_db": 2},
        {"type": "spectrogram"}, {"type": "comp", "ratio": 3}, {"type": "spectrogram"}, {"type": "utility"}, {"type": "spectrogram"}]})";

    struct Rig
    {
        std::vector<std::unique_ptr<DeviceChain>> engines;
        std::vector<std::unique_ptr<te::ChainMeterFeed>> feeds;
        juce::AudioBuffer<float> noise { 2, kBlock };
        double liveLongestMs = 0.0, liveSweepMs = 0.0, liveWallMs = 0.0;
        int liveSweeps = 0;
    };

    std::unique_ptr<Rig>& rig()
    {
        static std::unique_ptr<Rig> r;
        return r;
    }

    void print (const char* key, double value)
    {
        std::printf ("%s.%s %.6g\n", kName, key, value);
        std::fflush (stdout);
    }

    /** Queues `samples` more of the ring's contents in every tap (the ring holds real audio
        from the live phase), as a block the engine wrote. */
    void queueTaps (DeviceChain& engine, int samples)
    {
        for (auto& tap : engine.spectrogramTaps)
        {
            if (tap.ring.load() == nullptr)
                continue;

            int s1, n1, s2, n2;
            tap.sampleFifo.prepareToWrite (samples, s1, n1, s2, n2);
            tap.sampleFifo.finishedWrite (n1 + n2);
            tap.blockFifo.prepareToWrite (1, s1, n1, s2, n2);
            tap.records[n1 > 0 ? s1 : s2] = { (std::uint32_t) samples, 0.0, tap.generation };
            tap.blockFifo.finishedWrite (1);
        }
    }

    void setUp()
    {
        auto r = std::make_unique<Rig>();
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> d (-0.5f, 0.5f);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                r->noise.setSample (c, i, d (rng));

        for (int i = 0; i < kFeeds; ++i)
        {
            auto engine = std::make_unique<DeviceChain>();
            engine->prepare (kRate, 2, kBlock, false);
            engine->applyDeviceChain (juce::JSON::parse (kTapChain), true);
            engine->setProcessed (true);

            auto feed = std::make_unique<te::ChainMeterFeed>();
            feed->monitor = engine.get();
            feed->start (kRate, 2, kBlock);

            r->engines.push_back (std::move (engine));
            r->feeds.push_back (std::move (feed));
        }

        // The live phase: real-time blocks while the shared thread drains.
        auto& drain = *r->feeds.front()->drain;
        const double before = drain.totalSweepMs();
        const int sweepsBefore = drain.sweepCount();
        juce::AudioBuffer<float> block (2, kBlock);
        const double start = juce::Time::getMillisecondCounterHiRes();
        const int blocks = (int) (kLiveSeconds * kRate / kBlock);
        double longest = 0.0;

        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < kFeeds; ++i)
            {
                block.makeCopyOf (r->noise, true);
                r->engines[(size_t) i]->process (block, nullptr, (std::int64_t) b * kBlock, true, 0);
                r->feeds[(size_t) i]->push (block, 1.0f, 1.0f);
            }

            const double due = start + (b + 1) * 1000.0 * kBlock / kRate;

            while (juce::Time::getMillisecondCounterHiRes() < due)
                std::this_thread::sleep_for (std::chrono::microseconds (200));

            longest = drain.longestSweepMs();
        }

        juce::Thread::sleep (3 * te::ChainMeterDrain::periodMs);
        r->liveWallMs = juce::Time::getMillisecondCounterHiRes() - start;
        r->liveSweepMs = drain.totalSweepMs() - before;
        r->liveSweeps = drain.sweepCount() - sweepsBefore;
        r->liveLongestMs = juce::jmax (longest, drain.longestSweepMs());

        // The timed part drains by hand.
        for (auto& feed : r->feeds)
            feed->drain->remove (feed.get());

        rig() = std::move (r);
    }

    /** Fills every feed and tap with 20 ms, then runs one sweep over all feeds. */
    void sweepOnce()
    {
        auto& r = *rig();
        juce::AudioBuffer<float> period (2, kSweepSamples);

        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < kSweepSamples / kBlock; ++k)
                period.copyFrom (c, k * kBlock, r.noise, c, 0, kBlock);

        for (int i = 0; i < kFeeds; ++i)
        {
            r.feeds[(size_t) i]->push (period, 1.0f, 1.0f);
            queueTaps (*r.engines[(size_t) i], kSweepSamples);
        }

        for (auto& feed : r.feeds)
            feed->drainOnce();

        for (auto& feed : r.feeds)
            if (feed->getNumReady() != 0)
                throw std::runtime_error ("a feed was left holding samples");
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c;
        c.name = kName;
        c.setUp = setUp;
        c.quorvel = sweepOnce;
        c.peer = [] {};
        c.peerReportedMs = [] { return (double) te::ChainMeterDrain::periodMs; };
        c.budgetOnly = "against the 20 ms period of the drain";
        c.repeats = 9;
        c.figures = [] (double, double)
        {
            auto& r = *rig();
            print ("live_sweeps", r.liveSweeps);
            print ("live_longest_sweep_ms", r.liveLongestMs);
            print ("live_longest_sweep_over_period", r.liveLongestMs / te::ChainMeterDrain::periodMs);
            print ("live_thread_core_share", r.liveWallMs > 0.0 ? r.liveSweepMs / r.liveWallMs : 0.0);
        };
        c.tearDown = [] { rig().reset(); };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}

// Sweeps of the drain over 32, 64 and 128 stereo feeds without taps, each holding 20 ms of
// audio, at 48 and 96 kHz, with the meters' whole update (loudness, levels, the mid and side
// spectra, the bands and a reassigned column every third sweep): three sweeps against three
// 20 ms periods. The figures say what one feed's measuring and one update cost apart, and the
// bytes a meter holds.
namespace meter_sweep_bench
{
    namespace te = tracktion::engine;

    struct Sweep
    {
        std::vector<std::unique_ptr<te::ChainMeterFeed>> feeds;
        juce::AudioBuffer<float> period;
    };

    std::map<std::string, std::unique_ptr<Sweep>>& sweeps()
    {
        static std::map<std::string, std::unique_ptr<Sweep>> all;
        return all;
    }

    void print (const std::string& name, const char* key, double value)
    {
        std::printf ("%s.%s %.6g\n", name.c_str(), key, value);
        std::fflush (stdout);
    }

    /** Per feed, in microseconds: `process` of 20 ms, then one whole update. */
    std::pair<double, double> partsOf (double rate)
    {
        LiveMeters meter;
        meter.prepare (rate, 2);
        const int samples = (int) std::lround (0.02 * rate);
        juce::AudioBuffer<float> audio (2, samples);
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> d (-0.5f, 0.5f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                audio.setSample (c, i, d (rng));

        constexpr int rounds = 150;
        double processMs = 0.0, updateMs = 0.0;
        for (int r = 0; r < rounds; ++r)
        {
            const double a = juce::Time::getMillisecondCounterHiRes();
            meter.process (audio, 0, samples);
            const double b = juce::Time::getMillisecondCounterHiRes();
            meter.updateSnapshot();
            const double c = juce::Time::getMillisecondCounterHiRes();
            processMs += b - a;
            updateMs += c - b;
        }
        return { 1000.0 * processMs / rounds, 1000.0 * updateMs / rounds };
    }

    benchcmp::Comparison comparison (int count, double rate)
    {
        const auto name = "meter_sweep_" + std::to_string (count) + "_stereo_" + std::to_string ((int) (rate / 1000)) + "k_vs_period";
        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [name, count, rate]
        {
            auto s = std::make_unique<Sweep>();
            const int samples = (int) std::lround (0.02 * rate);
            s->period.setSize (2, samples);
            std::mt19937 rng (11);
            std::uniform_real_distribution<float> d (-0.5f, 0.5f);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < samples; ++i)
                    s->period.setSample (ch, i, d (rng));

            for (int i = 0; i < count; ++i)
            {
                auto feed = std::make_unique<te::ChainMeterFeed>();
                feed->start (rate, 2, 512);
                feed->drain->remove (feed.get());
                s->feeds.push_back (std::move (feed));
            }
            sweeps()[name] = std::move (s);
        };
        // Three sweeps, one of which adds a reassigned column, against three periods.
        c.quorvel = [name]
        {
            auto& s = *sweeps()[name];
            for (int sweep = 0; sweep < 3; ++sweep)
            {
                for (auto& feed : s.feeds)
                    feed->push (s.period, 1.0f, 1.0f);
                for (auto& feed : s.feeds)
                    feed->drainOnce();
            }
            for (auto& feed : s.feeds)
                if (feed->getNumReady() != 0 || feed->meters.readSnapshot().spectrum.size() != (size_t) LiveMeters::kSpecBins)
                    throw std::runtime_error ("a feed was not measured in full");
        };
        c.peer = [] {};
        c.peerReportedMs = [] { return 3.0 * te::ChainMeterDrain::periodMs; };
        c.budgetOnly = "against the 20 ms period of the drain";
        c.repeats = 7;
        c.figures = [name, count, rate] (double, double)
        {
            const auto [processUs, updateUs] = partsOf (rate);
            print (name, "process_us_per_feed", processUs);
            print (name, "update_us_per_feed", updateUs);
            auto& s = *sweeps()[name];
            const auto meterBytes = (double) s.feeds.front()->meters.heldBytes();
            print (name, "meter_bytes", meterBytes);
            // Besides its own bytes, a meter reads tables every meter of its rate shares and
            // works in buffers its thread holds once for all the meters it updates.
            print (name, "shared_bytes_per_rate", (double) LiveMeters::sharedBytesPerRate());
            print (name, "scratch_bytes_per_thread", (double) LiveMeters::scratchBytesPerThread());
            if (count == 128 && rate == 48000.0)
            {
                // Each track's feed: its FIFO and main meters, and one spectrogram tap's meters.
                const auto fifoBytes = (double) s.feeds.front()->fifoBuffer.getNumChannels()
                                     * s.feeds.front()->fifoBuffer.getNumSamples() * sizeof (float);
                print (name, "bytes_128_tracks_one_tap_each", 128.0 * (fifoBytes + 2.0 * meterBytes));
            }
        };
        c.tearDown = [name] { sweeps().erase (name); };
        return c;
    }

    const bool registered = [] {
        for (const double rate : { 48000.0, 96000.0 })
            for (const int count : { 32, 64, 128 })
                benchcmp::add (comparison (count, rate));
        return true;
    }();
}
