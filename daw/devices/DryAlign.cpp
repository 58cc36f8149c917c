#include "DryAlign.h"

#include <algorithm>
#include <cstring>

void alignDryToLatency (juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& history, int numChannels, int numSamples,
                        int latency) noexcept
{
    if (numSamples <= 0 || latency <= 0)
        return;

    const int channels = std::min ({ history.getNumChannels(), numChannels, dry.getNumChannels() });
    const int n = std::min (numSamples, dry.getNumSamples());
    const int L = std::min ({ latency, 128, history.getNumSamples() });

    if (channels <= 0 || L <= 0 || n <= 0)
        return;

    for (int c = 0; c < channels; ++c)
    {
        float* block = dry.getWritePointer (c);
        float* past = history.getWritePointer (c);
        float saved[128];

        // The stream's last L samples: from the old history where they reach before the block.
        for (int k = 0; k < L; ++k)
        {
            const int at = n - L + k;
            saved[k] = at >= 0 ? block[at] : past[L + at];
        }

        if (n > L)
            std::memmove (block + L, block, sizeof (float) * (size_t) (n - L));

        std::memcpy (block, past, sizeof (float) * (size_t) std::min (n, L));
        std::memcpy (past, saved, sizeof (float) * (size_t) L);
    }

    // Writing through the pointers above marks both buffers as holding sound.
}
