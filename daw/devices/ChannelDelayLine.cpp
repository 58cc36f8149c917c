#include "ChannelDelayLine.h"

namespace tracktion::engine
{

void ChannelDelayLine::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    rate = sampleRate;
    const int length = (int) std::ceil (maxMs * sampleRate / 1000.0) + juce::jmax (1, maxBlockSize) + 1;
    ring.setSize (juce::jmax (1, numChannels), length);
    ring.clear();
    writePos = 0;
    ringHoldsSound = false;
}

void ChannelDelayLine::release()
{
    ring.setSize (0, 0);
    rate = 0.0;
    writePos = 0;
    ringHoldsSound = false;
}

void ChannelDelayLine::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const int length = ring.getNumSamples();

    if (length == 0 || numSamples <= 0)
        return;

    const int delay = juce::jlimit (0, length - 1, (int) std::lround (delayMs.load() * rate / 1000.0));

    // With no delay and nothing left in the ring, the audio passes untouched.
    if (delay == 0 && ! ringHoldsSound)
        return;

    const int channels = juce::jmin (buffer.getNumChannels(), ring.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* io = buffer.getWritePointer (ch, startSample);
        auto* store = ring.getWritePointer (ch);
        int w = writePos;

        for (int i = 0; i < numSamples; ++i)
        {
            store[w] = io[i];
            int r = w - delay;
            if (r < 0)
                r += length;
            io[i] = store[r];
            if (++w == length)
                w = 0;
        }
    }

    writePos = (writePos + numSamples) % length;
    ringHoldsSound = delay > 0;

    // Back at no delay, the ring is cleared once so a later delay starts from silence.
    if (delay == 0)
        ring.clear();
}

} // namespace tracktion::engine
