#include "ChannelDelayLine.h"

namespace tracktion::engine
{

void ChannelDelayLine::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    rate = sampleRate;
    const int length = (int) std::ceil (maxMs * sampleRate / 1000.0) + juce::jmax (1, maxBlockSize) + 1;
    const int channels = juce::jmax (1, numChannels);

    if (ring.getNumSamples() != length || ring.getNumChannels() != channels)
        ring.setSize (channels, length);

    if (! ring.hasBeenCleared())
        ring.clear();

    writePos = 0;
    delayNowSamples = 0;
}

void ChannelDelayLine::release()
{
    if (ring.getNumSamples() > 0)
        ring.setSize (0, 0);

    rate = 0.0;
    writePos = 0;
    delayNowSamples = 0;
}

int ChannelDelayLine::delaySamplesFor (double ms) const noexcept
{
    const int length = ring.getNumSamples();

    if (length == 0 || rate <= 0.0)
        return 0;

    // The limit of the delay (maxMs), not of the ring less this block: at the prepared
    // block size the two are the same.
    const int limit = juce::jmin ((int) std::ceil (maxMs * rate / 1000.0), length - 1);
    return juce::jlimit (0, juce::jmax (0, limit), (int) std::lround (ms * 0.001 * rate));
}

void ChannelDelayLine::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const int length = ring.getNumSamples();
    const int delay = delaySamplesFor (delayMs.load());

    if (delay != delayNowSamples)
    {
        if (! ring.hasBeenCleared())
            ring.clear();

        writePos = 0;
        delayNowSamples = delay;
    }

    if (length < 1 || delay < 1 || numSamples <= 0)
        return;

    const int channels = juce::jmin (2, buffer.getNumChannels(), ring.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* io = buffer.getWritePointer (ch, startSample);
        auto* store = ring.getWritePointer (ch);
        int w = writePos;

        for (int i = 0; i < numSamples; ++i)
        {
            int r = w - delay;
            if (r < 0)
                r += length;

            const float in = io[i];
            io[i] = store[r];
            store[w] = in;

            if (++w == length)
                w = 0;
        }
    }

    writePos = (writePos + numSamples) % length;
}

} // namespace tracktion::engine
