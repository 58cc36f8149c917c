#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace monitorchain
{
    /** The modulated delay line of the chorus and the flanger: the framework's delay line with
        third-order Lagrange interpolation (the same ring walked backwards, the same
        single-precision interpolation, its divisions by 6 taken as products with 1/6, which
        moves a result by at most a few units in its last place), with its per-sample work
        inlined and its ring positions wrapped by a compare instead of a division. */
    class ModDelayLine
    {
    public:
        explicit ModDelayLine (int maximumDelayInSamples = 0)   { setMaximumDelayInSamples (maximumDelayInSamples); }

        /** Sizes the ring for the processing set-up's channels and clears it (allocates). */
        void prepare (const juce::dsp::ProcessSpec& spec)
        {
            buffer.setSize ((int) spec.numChannels, totalSize, false, false, true);
            writePos.assign (spec.numChannels, 0);
            readPos.assign (spec.numChannels, 0);
            reset();
        }

        /** The longest delay it takes; resizes and clears the ring (allocates). */
        void setMaximumDelayInSamples (int maxDelayInSamples)
        {
            totalSize = std::max (4, maxDelayInSamples + 1);
            buffer.setSize (buffer.getNumChannels(), totalSize, false, false, true);
            reset();
        }

        int getMaximumDelayInSamples() const noexcept   { return totalSize - 1; }

        void reset() noexcept
        {
            std::fill (writePos.begin(), writePos.end(), 0);
            std::fill (readPos.begin(), readPos.end(), 0);
            buffer.clear();
        }

        void pushSample (int channel, float sample) noexcept
        {
            auto& w = writePos[(size_t) channel];
            buffer.getWritePointer (channel)[w] = sample;
            w = w == 0 ? totalSize - 1 : w - 1;
        }

        /** The sample `delayInSamples` behind (0 .. the maximum), then one step on when
            `updateReadPointer`. */
        float popSample (int channel, float delayInSamples, bool updateReadPointer) noexcept
        {
            const float delay = juce::jlimit (0.0f, (float) (totalSize - 1), delayInSamples);
            int delayInt = (int) delay;   // the floor: the delay is not negative
            float delayFrac = delay - (float) delayInt;

            if (delayInt >= 1)
            {
                delayFrac++;
                delayInt--;
            }

            auto& r = readPos[(size_t) channel];
            const float* samples = buffer.getReadPointer (channel);
            auto wrap = [this] (int index) noexcept { return index >= totalSize ? index - totalSize : index; };
            const int index1 = wrap (r + delayInt);
            const float value1 = samples[index1];
            const float value2 = samples[wrap (index1 + 1)];
            const float value3 = samples[wrap (index1 + 2)];
            const float value4 = samples[wrap (index1 + 3)];

            const float d1 = delayFrac - 1.f, d2 = delayFrac - 2.f, d3 = delayFrac - 3.f;
            const float c1 = -d1 * d2 * d3 * kSixth;
            const float c2 = d2 * d3 * 0.5f;
            const float c3 = -d1 * d3 * 0.5f;
            const float c4 = d1 * d2 * kSixth;
            const float result = value1 * c1 + delayFrac * (value2 * c2 + value3 * c3 + value4 * c4);

            if (updateReadPointer)
                r = r == 0 ? totalSize - 1 : r - 1;

            return result;
        }

    private:
        static constexpr float kSixth = 1.0f / 6.0f;

        juce::AudioBuffer<float> buffer;
        std::vector<int> writePos, readPos;
        int totalSize = 4;
    };
}
