#pragma once

// What the device benchmarks share: the pink noise they run, lv2bench's figure for a peer
// plug-in, and pinning the timed thread to one core.
#include "daw/devices/DeviceChain.h"
#include "tests/support/ChildRun.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <string>

namespace devicebench
{
    inline constexpr double kDeviceBenchRate = 48000.0;
    inline constexpr std::int64_t kDeviceBenchSamples = 2880000;   // 60 s

    /** Ten seconds of stereo pink noise from the seed. */
    inline juce::AudioBuffer<float> makePinkNoise (unsigned seed)
    {
        juce::AudioBuffer<float> b (2, 480000);
        std::mt19937 rng (seed);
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
    }

    /** The noise the timed loops play (fixed seed), cycled through. */
    inline const juce::AudioBuffer<float>& devicePinkNoise()
    {
        static const juce::AudioBuffer<float> noise = makePinkNoise (19);
        return noise;
    }

    /** A second, independent noise: the key of keyed devices. */
    inline const juce::AudioBuffer<float>& deviceKeyNoise()
    {
        static const juce::AudioBuffer<float> noise = makePinkNoise (23);
        return noise;
    }

    /** Ten seconds of stereo silence: what lv2bench feeds the plug-in it times (its inputs
        are one zeroed buffer), so what the device runs on when compared with lv2bench's figure. */
    inline const juce::AudioBuffer<float>& deviceSilence()
    {
        static const juce::AudioBuffer<float> silence = []
        {
            juce::AudioBuffer<float> b (2, 480000);
            b.clear();
            return b;
        }();
        return silence;
    }

    /** The core every timed loop of this process runs on, both sides of each comparison alike:
        the one the process was on when it first asked, so that benchmark processes running at
        the same time do not all crowd onto one core (which slows whichever side's turns they
        happen to overlap). */
    inline int benchCore()
    {
        static const int core = []
        {
            const int current = sched_getcpu();
            return current >= 0 && current < CPU_SETSIZE ? current : 0;
        }();
        return core;
    }

    inline bool deviceToolPresent (const char* tool)
    {
        return qtest::ChildRun::run ("/bin/sh", { "-c", std::string ("command -v ") + tool }, {}, 10000).exitCode == 0;
    }

    inline std::string lv2SkipReason (const std::string& uri)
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
    inline double lv2benchMs (const std::string& uri, int block)
    {
        const auto r = qtest::ChildRun::run ("/bin/sh", { "-c", "taskset -c " + std::to_string (benchCore()) + " lv2bench -f -b " + std::to_string (block) + " -n "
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

    /** Keeps the calling thread on the benchmark's core while it lives. */
    struct OneCore
    {
        cpu_set_t before;
        OneCore()  { sched_getaffinity (0, sizeof before, &before); cpu_set_t one; CPU_ZERO (&one); CPU_SET (benchCore(), &one); sched_setaffinity (0, sizeof one, &one); }
        ~OneCore() { sched_setaffinity (0, sizeof before, &before); }
    };

    /** Runs 60 s of `source` (cycled) through the engine in blocks on one core; `key`, when given,
        feeds the side chain from the same place. Only the process calls run here. */
    inline void runChain (DeviceChain& engine, int block, const juce::AudioBuffer<float>& source,
                          const juce::AudioBuffer<float>* key = nullptr, bool transport = false)
    {
        const OneCore pinned;
        juce::AudioBuffer<float> b (2, block), k (2, block);
        std::int64_t done = 0;
        int at = 0;

        while (done < kDeviceBenchSamples)
        {
            if (at + block > source.getNumSamples())
                at = 0;

            for (int c = 0; c < 2; ++c)
            {
                b.copyFrom (c, 0, source, c, at, block);

                if (key != nullptr)
                    k.copyFrom (c, 0, *key, c, at, block);
            }

            if (transport)
                engine.hostPosition = { (double) done * 2.0 / kDeviceBenchRate, (double) (done + block) * 2.0 / kDeviceBenchRate, 2.0, true };

            engine.chunkCount = 1;
            engine.chunkIndex = 0;
            engine.process (b, key != nullptr ? &k : nullptr, done, true, 0);
            done += block;
            at += block;
        }
    }
}
