#pragma once

#include "daw/devices/DeviceChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <memory>

/** A one-device chain engine for the dynamics tests, and the rendering of generated signals
    through it. */
namespace dyntest
{
    inline std::unique_ptr<DeviceChain> engineFor (const juce::String& entryJson, double rate = 48000.0, int block = 512, int channels = 2)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (rate, channels, block, false);
        engine->applyDeviceChain (juce::JSON::parse ("{\"entries\": [" + entryJson + "]}"), true);
        engine->setProcessed (true);
        return engine;
    }

    using Signal = std::function<float (int channel, std::int64_t sample)>;

    /** Renders `total` samples of a signal through the engine in blocks; answers the output.
        `key`, when given, feeds the side chain with its own signal. */
    inline juce::AudioBuffer<float> render (DeviceChain& engine, int total, int block, const Signal& signal,
                                            int channels = 2, const Signal* key = nullptr, std::int64_t startSample = 0,
                                            bool playing = true)
    {
        juce::AudioBuffer<float> out (channels, total);

        for (int start = 0; start < total; start += block)
        {
            const int n = std::min (block, total - start);
            juce::AudioBuffer<float> b (channels, n), k (2, n);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    b.setSample (c, i, signal (c, start + i));

            if (key != nullptr)
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        k.setSample (c, i, (*key) (c, start + i));

            engine.process (b, key != nullptr ? &k : nullptr, startSample + start, playing, 0);

            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, start, b, c, 0, n);
        }

        return out;
    }

    inline float sine (std::int64_t s, double hz, double amp, double rate)
    {
        return (float) (amp * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) s / rate));
    }

    inline double db (double x)     { return 20.0 * std::log10 (std::max (x, 1.0e-12)); }

    /** The RMS of a channel over [from, to). */
    inline double rms (const juce::AudioBuffer<float>& b, int channel, int from, int to)
    {
        double sum = 0.0;

        for (int i = from; i < to; ++i)
            sum += (double) b.getSample (channel, i) * b.getSample (channel, i);

        return std::sqrt (sum / std::max (1, to - from));
    }

    /** Reads the live state under the engine's lock. */
    template <typename Fn>
    void withLive (DeviceChain& engine, Fn&& fn)
    {
        if (engine.tryEnterStateLockForBlock())
        {
            fn (engine.live());
            engine.exitStateLock();
        }
    }
}
