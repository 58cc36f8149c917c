#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace monitorchain
{
    /** The modulated delay line of the chorus and the flanger: the framework's delay line with
        third-order Lagrange interpolation (the same ring walked backwards, the same
        single-precision interpolation, its divisions by 6 taken as products with 1/6, which
        moves a result by at most a few units in its last place), with its per-sample work
        inlined and its ring positions wrapped by a compare instead of a division. The ring's
        first samples are kept again after its end, so that the four samples of a read lie in a
        row. */
    class ModDelayLine
    {
    public:
        explicit ModDelayLine (int maximumDelayInSamples = 0)   { setMaximumDelayInSamples (maximumDelayInSamples); }

        /** Sizes the ring for the processing set-up's channels and clears it (allocates). */
        void prepare (const juce::dsp::ProcessSpec& spec)
        {
            buffer.setSize ((int) spec.numChannels, totalSize + kTail, false, false, true);
            writePos.assign (spec.numChannels, 0);
            readPos.assign (spec.numChannels, 0);
            reset();
        }

        /** The longest delay it takes; resizes and clears the ring (allocates). */
        void setMaximumDelayInSamples (int maxDelayInSamples)
        {
            totalSize = std::max (4, maxDelayInSamples + 1);
            buffer.setSize (buffer.getNumChannels(), totalSize + kTail, false, false, true);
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
            float* samples = buffer.getWritePointer (channel);
            samples[w] = sample;

            if (w < kTail)
                samples[w + totalSize] = sample;

            w = w == 0 ? totalSize - 1 : w - 1;
        }

        /** The sample `delayInSamples` behind (0 .. the maximum), then one step on when
            `updateReadPointer`. */
        float popSample (int channel, float delayInSamples, bool updateReadPointer) noexcept
        {
            auto& r = readPos[(size_t) channel];
            const Tap t = tapAt (r, delayInSamples);
            const float* v = buffer.getReadPointer (channel) + t.index;
            const float result = v[0] * t.c1 + t.frac * (v[1] * t.c2 + v[2] * t.c3 + v[3] * t.c4);

            if (updateReadPointer)
                r = r == 0 ? totalSize - 1 : r - 1;

            return result;
        }

        /** `count` reads in a row, each followed by a step on: out[s] is what popSample (channel,
            delays[s], true) gives as the s-th of them. For a stretch in which each read comes
            before the push of its sample (as in the flanger) and reaches no sample pushed within
            the stretch: every delay at least count + 1 and at most the maximum less 2. The
            stretch's pushes follow with pushRun. */
        void popRun (int channel, const float* __restrict delays, float* __restrict out, int count) noexcept
        {
            auto& r = readPos[(size_t) channel];
            const float* samples = buffer.getReadPointer (channel);

            for (int done = 0; done < count; done += kRun)
            {
                const int n = std::min (kRun, count - done);
                int index[kRun];
                float frac[kRun], c1[kRun], c2[kRun], c3[kRun], c4[kRun];

                // Where each read starts and its weights, in a loop of their own (it runs in
                // vectors).
                for (int s = 0; s < n; ++s)
                {
                    const Tap t = tapAt (r - s, delays[done + s]);
                    index[s] = t.index;
                    frac[s] = t.frac;
                    c1[s] = t.c1;
                    c2[s] = t.c2;
                    c3[s] = t.c3;
                    c4[s] = t.c4;
                }

                for (int s = 0; s < n; ++s)
                {
                    const float* v = samples + index[s];
                    out[done + s] = v[0] * c1[s] + frac[s] * (v[1] * c2[s] + v[2] * c3[s] + v[3] * c4[s]);
                }

                r -= n;
                r = r < 0 ? r + totalSize : r;
            }
        }

        /** `count` samples pushed one after the other, as pushSample does them. */
        void pushRun (int channel, const float* __restrict samples, int count) noexcept
        {
            auto& w = writePos[(size_t) channel];
            float* ring = buffer.getWritePointer (channel);

            for (int done = 0; done < count;)
            {
                const int straight = std::min (count - done, w + 1);   // down to position 0

                for (int s = 0; s < straight; ++s)
                    ring[w - s] = samples[done + s];

                for (int k = std::max (0, w - straight + 1); k <= std::min (w, kTail - 1); ++k)
                    ring[k + totalSize] = ring[k];

                done += straight;
                w -= straight;
                w = w < 0 ? w + totalSize : w;
            }
        }

    private:
        static constexpr float kSixth = 1.0f / 6.0f;

        /** The ring's first samples kept again after its end, and the reads popRun plans at once. */
        static constexpr int kTail = 3;
        static constexpr int kRun = 64;

        /** A read's first ring position and its weights. */
        struct Tap
        {
            int index;
            float frac, c1, c2, c3, c4;
        };

        /** `a` where `take` holds, else `b`, by bit masks (a choice by a comparison of floats
            would stay a branch and keep the loops of popRun out of vectors). */
        static float pick (bool take, float a, float b) noexcept
        {
            const std::uint32_t mask = 0u - (std::uint32_t) take;
            return std::bit_cast<float> ((std::bit_cast<std::uint32_t> (a) & mask) | (std::bit_cast<std::uint32_t> (b) & ~mask));
        }

        /** The read at `delayInSamples` (held to 0 .. the maximum) from read position `r`,
            which may lie up to a ring's length below 0. */
        Tap tapAt (int r, float delayInSamples) const noexcept
        {
            float delay = pick (delayInSamples < 0.0f, 0.0f, delayInSamples);
            delay = pick ((float) (totalSize - 1) < delay, (float) (totalSize - 1), delay);
            int delayInt = (int) delay;   // the floor: the delay is not negative
            float delayFrac = delay - (float) delayInt;
            const bool shift = delayInt >= 1;
            delayFrac = pick (shift, delayFrac + 1.0f, delayFrac);
            delayInt -= shift ? 1 : 0;

            int index = r + delayInt;
            index = index < 0 ? index + totalSize : index;
            index = index >= totalSize ? index - totalSize : index;

            const float d1 = delayFrac - 1.f, d2 = delayFrac - 2.f, d3 = delayFrac - 3.f;
            return { index, delayFrac, -d1 * d2 * d3 * kSixth, d2 * d3 * 0.5f, -d1 * d3 * 0.5f, d1 * d2 * kSixth };
        }

        juce::AudioBuffer<float> buffer;
        std::vector<int> writePos, readPos;
        int totalSize = 4;
    };
}
