#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tracktion::engine
{

/** A fixed delay for one connection of the render graph, so that paths of different
    plug-in latency meet in line. Memory is taken in prepare (message thread); process
    only moves samples. */
class GraphDelayLine
{
public:
    void prepare (int numChannels, int delaySamples)
    {
        delay = std::max (0, delaySamples);
        ring.setSize (numChannels, delay + 1);
        ring.clear();
        writePos = 0;
        zerosHeld = ring.getNumSamples();
    }

    int getDelay() const noexcept       { return delay; }

    /** Forgets what the line holds (audio thread: nothing is allocated). */
    void reset() noexcept
    {
        ring.clear();
        writePos = 0;
        zerosHeld = ring.getNumSamples();
    }

    /** Whether the line holds nothing but zeros (none fed since silence filled it): silence
        fed in then gives silence out and leaves the line as it was. */
    bool holdsSilence() const noexcept  { return delay == 0 || zerosHeld >= ring.getNumSamples(); }

    /** Feeds the line numSamples of silence, adding what comes out (gain applied) into the
        destination: what processAdding does with a silent source. */
    void processSilenceAdding (juce::AudioBuffer<float>& dest, int numSamples, float gain = 1.0f) noexcept
    {
        if (holdsSilence())
            return;

        auto size = ring.getNumSamples();
        int pos = writePos;

        for (int ch = 0; ch < std::min (dest.getNumChannels(), ring.getNumChannels()); ++ch)
        {
            auto* r = ring.getWritePointer (ch);
            auto* out = dest.getWritePointer (ch);
            pos = writePos;

            for (int i = 0; i < numSamples; ++i)
            {
                r[pos] = 0.0f;
                auto readPos = pos + 1 == size ? 0 : pos + 1;
                out[i] += gain * r[readPos];
                pos = readPos;
            }
        }

        writePos = pos;
        zerosHeld = std::min (size, zerosHeld + numSamples);
    }

    /** Adds the source, delayed, into the destination (gain applied). */
    void processAdding (const juce::AudioBuffer<float>& src, juce::AudioBuffer<float>& dest, int numSamples, float gain = 1.0f) noexcept
    {
        auto numCh = std::min (dest.getNumChannels(), src.getNumChannels());

        if (delay == 0)
        {
            for (int ch = 0; ch < numCh; ++ch)
                dest.addFrom (ch, 0, src, ch, 0, numSamples, gain);
            return;
        }

        auto size = ring.getNumSamples();
        int pos = writePos;

        for (int ch = 0; ch < numCh; ++ch)
        {
            auto* r = ring.getWritePointer (ch);
            auto* in = src.getReadPointer (ch);
            auto* out = dest.getWritePointer (ch);
            pos = writePos;

            for (int i = 0; i < numSamples; ++i)
            {
                r[pos] = in[i];
                auto readPos = pos + 1 == size ? 0 : pos + 1;   // the oldest sample: delay samples ago
                out[i] += gain * r[readPos];
                pos = readPos;
            }
        }

        writePos = pos;
        zerosHeld = 0;
    }

private:
    juce::AudioBuffer<float> ring;
    int delay = 0, writePos = 0;
    int zerosHeld = 0;   // how many of the latest samples fed were silence (at most the ring's length)
};

} // namespace tracktion::engine
