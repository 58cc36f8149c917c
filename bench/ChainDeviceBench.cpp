// The chain engine's devices against Debian's LV2 plug-ins doing the same work: 60 s of stereo
// pink noise at 48 kHz through one device, in blocks of 512 (and 64 and 1024), on one core. The
// peer's time is the one lv2bench reports for the plug-in's run loop.
#include "Compare.h"

#include "daw/devices/MonitorChain.h"
#include "tests/support/ChildRun.h"

#include <cstdio>
#include <sched.h>
#include <random>
#include <sstream>
#include <stdexcept>

namespace
{
    constexpr double kDeviceBenchRate = 48000.0;
    constexpr std::int64_t kDeviceBenchSamples = 2880000;   // 60 s

    /** Ten seconds of stereo pink noise (fixed seed), cycled through by the timed loop. */
    const juce::AudioBuffer<float>& devicePinkNoise()
    {
        static const juce::AudioBuffer<float> noise = []
        {
            juce::AudioBuffer<float> b (2, 480000);
            std::mt19937 rng (19);
            std::uniform_real_distribution<float> white (-1.0f, 1.0f);

            for (int c = 0; c < 2; ++c)
            {
                float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;

                for (int i = 0; i < b.getNumSamples(); ++i)
                {
                    const float w = white (rng);
                    b0 = 0.99886f * b0 + w * 0.0555179f; b1 = 0.99332f * b1 + w * 0.0750759f;
                    b2 = 0.96900f * b2 + w * 0.1538520f; b3 = 0.86650f * b3 + w * 0.3104856f;
                    b4 = 0.55000f * b4 + w * 0.5329522f; b5 = -0.7616f * b5 - w * 0.0168980f;
                    b.setSample (c, i, (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362f) * 0.08f);
                    b6 = w * 0.115926f;
                }
            }

            return b;
        }();

        return noise;
    }

    bool deviceToolPresent (const char* tool)
    {
        return qtest::ChildRun::run ("/bin/sh", { "-c", std::string ("command -v ") + tool }, {}, 10000).exitCode == 0;
    }

    std::string lv2SkipReason (const std::string& uri)
    {
        if (! deviceToolPresent ("lv2bench") || ! deviceToolPresent ("lv2ls"))
            return "lv2bench not installed: run tools/setup.sh";

        const auto listed = qtest::ChildRun::run ("/bin/sh", { "-c", "lv2ls" }, {}, 60000);

        if (listed.out.find (uri) == std::string::npos)
            return uri + " not installed: run tools/setup.sh";

        return {};
    }

    /** lv2bench's own time for the plug-in's run loop, in milliseconds. Its table lines hold the
        block size, the sample count, the time in seconds and the plug-in's URI. */
    double lv2benchMs (const std::string& uri, int block)
    {
        const auto r = qtest::ChildRun::run ("/bin/sh", { "-c", "taskset -c 0 lv2bench -f -b " + std::to_string (block) + " -n "
                                                                  + std::to_string (kDeviceBenchSamples) + " '" + uri + "'" }, {}, 600000);
        if (r.exitCode != 0)
            throw std::runtime_error ("lv2bench failed: " + r.err);

        std::istringstream lines (r.out);
        std::string line;

        while (std::getline (lines, line))
        {
            if (line.find (uri) == std::string::npos || line.empty() || line[0] == '#')
                continue;

            std::istringstream fields (line);
            std::string blockText, samplesText;
            double seconds = -1.0;

            if (fields >> blockText >> samplesText >> seconds && seconds >= 0.0)
                return seconds * 1000.0;
        }

        throw std::runtime_error ("lv2bench printed no time for " + uri);
    }

    /** The EQ bank doing at least what x42 fil4 does at its defaults: high- and low-pass, two
        shelves and four peaking bands, stereo. */
    const char* const kEqBankSettings =
        R"({"entries": [{"type": "eq", "shape": "hpf2", "freq_hz": 20, "q": 0.7},
                        {"type": "eq", "shape": "low_shelf", "freq_hz": 80, "gain_db": 2},
                        {"type": "eq", "freq_hz": 160, "q": 0.6, "gain_db": 1},
                        {"type": "eq", "freq_hz": 397, "q": 0.6, "gain_db": 1},
                        {"type": "eq", "freq_hz": 1250, "q": 0.6, "gain_db": 1},
                        {"type": "eq", "freq_hz": 2500, "q": 0.6, "gain_db": 1},
                        {"type": "eq", "shape": "high_shelf", "freq_hz": 8000, "gain_db": 2},
                        {"type": "eq", "shape": "lpf2", "freq_hz": 20000, "q": 0.7}]})";

    /** Keeps the calling thread on core 0 while it lives. */
    struct OneCore
    {
        cpu_set_t before;
        OneCore()  { sched_getaffinity (0, sizeof before, &before); cpu_set_t one; CPU_ZERO (&one); CPU_SET (0, &one); sched_setaffinity (0, sizeof one, &one); }
        ~OneCore() { sched_setaffinity (0, sizeof before, &before); }
    };

    std::unique_ptr<MonitorChain> makeEqBankEngine (int block)
    {
        auto engine = std::make_unique<MonitorChain>();
        engine->prepare (kDeviceBenchRate, 2, block, false);
        engine->applyMonitorChain (juce::JSON::parse (kEqBankSettings), true);
        engine->setProcessed (true);
        return engine;
    }

    /** Only the process calls are timed: the engine is made before. */
    void runEqBank (MonitorChain& engine, int block)
    {
        const OneCore pinned;
        const auto& noise = devicePinkNoise();
        juce::AudioBuffer<float> b (2, block);
        std::int64_t done = 0;
        int at = 0;

        while (done < kDeviceBenchSamples)
        {
            if (at + block > noise.getNumSamples())
                at = 0;

            for (int c = 0; c < 2; ++c)
                b.copyFrom (c, 0, noise, c, at, block);

            engine.process (b, nullptr, done, true, 0);
            done += block;
            at += block;
        }
    }

    bool registerEqBank (const std::string& name, int block)
    {
        static const std::string uri = "http://gareus.org/oss/lv2/fil4#stereo";
        auto engine = std::make_shared<std::unique_ptr<MonitorChain>>();

        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [engine, block]
        {
            std::printf ("device_eq_bank.settings %s\n", juce::JSON::toString (juce::JSON::parse (kEqBankSettings), true).toRawUTF8());
            *engine = makeEqBankEngine (block);
        };
        c.quorvel = [engine, block] { runEqBank (**engine, block); };
        c.repeats = 3;
        c.peerReportedMs = [block] { return lv2benchMs (uri, block); };
        c.skipReason = [] { return lv2SkipReason (uri); };
        c.budgetOnly = "lv2bench runs the LV2 EQ in its own process and reports only its time, so there is no peer "
                       "output to compare; the chain's EQ response is checked against its design in the tests";
        return benchcmp::add (c);
    }

    [[maybe_unused]] const bool eqBank512 = registerEqBank ("device_eq_bank_vs_x42_fil4", 512);
    [[maybe_unused]] const bool eqBank64 = registerEqBank ("device_eq_bank_vs_x42_fil4_64", 64);
    [[maybe_unused]] const bool eqBank1024 = registerEqBank ("device_eq_bank_vs_x42_fil4_1024", 1024);
}
