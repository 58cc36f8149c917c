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
        above a threshold, merged within a gap, each placed at its largest difference. The
        difference hides a quiet low tone under the clicks. */
    inline std::vector<juce::int64> findClicks (const juce::AudioBuffer<float>& b, float threshold = 0.2f, int gap = 960)
    {
        std::vector<juce::int64> found;
        float best = 0.0f;
        juce::int64 bestAt = -1, lastAbove = -gap - 1;

        for (int i = 1; i < b.getNumSamples(); ++i)
        {
            auto d = std::abs (b.getSample (0, i) - b.getSample (0, i - 1));
            if (d < threshold)
                continue;

            if (i - lastAbove > gap && bestAt >= 0)
            {
                found.push_back (bestAt);
                best = 0.0f;
            }

            if (d > best)
            {
                best = d;
                bestAt = i;
            }

            lastAbove = i;
        }

        if (bestAt >= 0)
            found.push_back (bestAt);

        return found;
    }

    /** A 440 Hz sine of 0.25 with clicks of 0.7 on every channel at the given seconds. */
    inline juce::AudioBuffer<float> clickTrain (double seconds, std::vector<double> clickSeconds, double rate, double frequency = 440.0)
    {
        juce::AudioBuffer<float> b (2, (int) std::llround (seconds * rate));

        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            auto v = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
            b.setSample (0, i, v);
            b.setSample (1, i, v);
        }

        for (auto s : clickSeconds)
            for (int ch = 0; ch < 2; ++ch)
                b.addSample (ch, (int) std::llround (s * rate), 0.7f);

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
