#pragma once

// Comparing two renders sample by sample.
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace qtest::audio
{
    /** The largest difference of the two buffers' samples on their first two channels, over
        their common length. */
    inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float most = 0.0f;
        const int channels = std::min ({ 2, a.getNumChannels(), b.getNumChannels() });

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
                most = std::max (most, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

        return most;
    }
}
