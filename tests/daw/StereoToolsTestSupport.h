#pragma once

// What the utility and width tests share: engines with one stereo tool, noise that is the same
// on every run, and the level of one tone in a rendered channel.
#include "tests/daw/DawDynamicsSupport.h"

#include "tests/support/AllocationCounter.h"

#include <cstdint>

namespace stereotest
{
    inline constexpr double kRate = 48000.0;

    /** The samples of a 30 ms ramp at the test rate. */
    inline constexpr double kRampSamples = 0.03 * kRate;

    /** How an engine took its chain: added to a running engine (its stereo tools ramp from
        neutral), at the start of a track's plug-in (prepare, the chain, the gain settled), or in
        force before a second prepare that the chain follows again. */
    enum class Start { added, pluginStart, reprepared };

    /** An engine running `entries` (a JSON list body). */
    inline std::unique_ptr<DeviceChain> engine (const juce::String& entries, Start start = Start::added, int channels = 2)
    {
        const auto description = juce::JSON::parse ("{\"entries\": [" + entries + "]}");

        if (start == Start::added)
            return dyntest::engineFor (entries, kRate, 512, channels);

        auto e = std::make_unique<DeviceChain>();

        if (start == Start::reprepared)
        {
            e->prepare (kRate, channels, 512, false);
            e->applyDeviceChain (description, true);
        }

        e->prepare (kRate, channels, 512, false);
        e->setProcessed (true);
        e->applyDeviceChain (description, true);

        if (start == Start::pluginStart)
            e->settleGainToChain();

        return e;
    }

    /** Uniform noise in -amp..amp from a sample's position and a channel's seed (a hash, so
        that any sample can be recomputed on its own). */
    inline float noise (int seed, std::int64_t s, float amp = 0.5f)
    {
        auto x = (std::uint64_t) s * 0x9E3779B97F4A7C15ull + (std::uint64_t) (seed + 1) * 0xD1B54A32D192ED03ull;
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        return amp * (float) ((double) (x >> 40) / 8388608.0 - 1.0);
    }

    /** Two independent noises, one per channel. */
    inline const dyntest::Signal stereoNoise = [] (int c, std::int64_t s) { return noise (c, s); };

    /** The amplitude of a frequency in a signal over [from, to) (a whole number of cycles). */
    template <typename Fn>
    double toneAmplitude (Fn&& sampleAt, double hz, int from, int to)
    {
        double re = 0.0, im = 0.0;

        for (int i = from; i < to; ++i)
        {
            const double ph = 2.0 * juce::MathConstants<double>::pi * hz * i / kRate;
            re += sampleAt (i) * std::cos (ph);
            im += sampleAt (i) * std::sin (ph);
        }

        return 2.0 * std::sqrt (re * re + im * im) / (to - from);
    }

    /** The largest difference between a rendered channel and a reference over [from, to). */
    template <typename Fn>
    double worstDifference (const juce::AudioBuffer<float>& out, int channel, Fn&& reference, int from, int to)
    {
        double worst = 0.0;

        for (int i = from; i < to; ++i)
            worst = std::max (worst, std::abs ((double) out.getSample (channel, i) - reference (i)));

        return worst;
    }

    /** Runs `blocks` blocks of 512 samples of the stereo noise through the engine with the
        allocation counter armed, calling `before (k)` (live writes) ahead of block k; answers
        what was allocated. */
    template <typename Fn>
    long allocationsWhileRunning (DeviceChain& e, int blocks, Fn&& before)
    {
        juce::AudioBuffer<float> block (2, 512);
        const qtest::ScopedAllocationCount count;

        for (int k = 0; k < blocks; ++k)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    block.setSample (c, i, noise (c, 512 * k + i));

            before (k);
            e.process (block, nullptr, 512 * k, true, 0);
        }

        return count.get();
    }
}
