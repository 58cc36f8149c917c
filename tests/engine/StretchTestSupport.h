#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace stretch_test
{
    /** The frequency of the strongest component of a stretch of one channel (Hann window,
        FFT of 2^16 points zero-padded, peak refined by a parabola through its log neighbours). */
    inline double peakFrequency (const juce::AudioBuffer<float>& b, int channel, int from, int count, double rate)
    {
        constexpr int order = 16, size = 1 << order;
        count = std::min ({ count, size, b.getNumSamples() - from });
        std::vector<float> data ((size_t) size * 2, 0.0f);

        for (int i = 0; i < count; ++i)
        {
            auto w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (count - 1));
            data[(size_t) i] = b.getSample (channel, from + i) * w;
        }

        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (data.data());

        int best = 1;
        for (int i = 2; i < size / 2 - 1; ++i)
            if (data[(size_t) i] > data[(size_t) best])
                best = i;

        auto l = std::log (data[(size_t) best - 1] + 1.0e-12f), c = std::log (data[(size_t) best] + 1.0e-12f),
             r = std::log (data[(size_t) best + 1] + 1.0e-12f);
        auto shift = 0.5 * (l - r) / (l - 2.0 * c + r);
        return ((double) best + shift) * rate / size;
    }

    /** The sample positions of clicks: runs where the first difference of channel 0 goes
        above a threshold, merged within a gap, each placed at the centre of its energy (a
        stretcher may repeat a click within a window, around its place). The difference
        hides a quiet low tone under the clicks. */
    inline std::vector<juce::int64> findClicks (const juce::AudioBuffer<float>& b, float threshold = 0.15f, int gap = 2400)
    {
        std::vector<juce::int64> found;
        double weight = 0.0, weighted = 0.0;
        juce::int64 lastAbove = -gap - 1;

        auto close = [&]
        {
            if (weight > 0.0)
                found.push_back ((juce::int64) std::llround (weighted / weight));
            weight = weighted = 0.0;
        };

        for (int i = 1; i < b.getNumSamples(); ++i)
        {
            auto d = std::abs (b.getSample (0, i) - b.getSample (0, i - 1));
            if (d < threshold)
                continue;

            if (i - lastAbove > gap)
                close();

            weight += (double) d * d;
            weighted += (double) d * d * i;
            lastAbove = i;
        }

        close();
        return found;
    }

    /** A 440 Hz sine of 0.25 with clicks on every channel centred at the given seconds.
        Each click is a 40 ms raised-cosine burst of 6 kHz at 0.6: long enough that a
        stretcher speeding up (which leaves out short stretches of its input) keeps part of
        it, bright enough to stand out of the sine in the first difference. */
    inline juce::AudioBuffer<float> clickTrain (double seconds, std::vector<double> clickSeconds, double rate, double frequency = 440.0)
    {
        juce::AudioBuffer<float> b (2, (int) std::llround (seconds * rate));

        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            auto v = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
            b.setSample (0, i, v);
            b.setSample (1, i, v);
        }

        const auto half = (int) (0.02 * rate);
        for (auto s : clickSeconds)
        {
            auto centre = (int) std::llround (s * rate);
            for (int k = -half; k <= half; ++k)
            {
                auto i = centre + k;
                if (i < 0 || i >= b.getNumSamples())
                    continue;
                auto envelope = 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * k / half);
                auto v = (float) (0.6 * envelope * std::sin (juce::MathConstants<double>::twoPi * 6000.0 * k / rate));
                b.addSample (0, i, v);
                b.addSample (1, i, v);
            }
        }

        return b;
    }

    /** Seconds of each click position at a rate. */
    inline std::vector<double> inSeconds (const std::vector<juce::int64>& positions, double rate)
    {
        std::vector<double> s;
        for (auto p : positions)
            s.push_back ((double) p / rate);
        return s;
    }
}
