/*
 * Raises a block's sample rate through a chain of half-band FIR stages, each doubling it, and
 * brings it back down through the same chain in reverse. The constructor designs the filters and
 * sums their delay, and initProcessing sizes the buffers; until that has run, both processing
 * calls return at once. The way up leaves its result in the last stage's output buffer and hands
 * out a view of it. The way down reads that same buffer, so each downward call follows an upward
 * one of the same base-rate length. Histories carry the filters' past input from block to block.
 */
#include "ColourOversampler.h"

#include <algorithm>
#include <cstring>

namespace monitorchain
{
    namespace
    {
        constexpr int kLanes = 32;   // output samples summed together, held in registers

        /** out[i] = sum over l of (s[i + l] + s[i + span - l]) * taps[l], summed in the order
            of l from 0 (the order of the direct form, so that the sums come out the same).
            Built twice, for AVX2 and for the base instruction set, and picked at load time;
            neither contracts to fused multiply-adds, so both give the same samples. (The
            thread-sanitizer build has the base form alone, as in ChainFastMath.h.) */
#if ! defined(__SANITIZE_THREAD__)
        __attribute__ ((target_clones ("avx2", "default")))
#endif
        void sideSums (const float* s, int span, const float* taps, int numTaps, float* out, int n) noexcept
        {
            // Groups of 32 outputs come first, with the tap loop outside the lane loop; the
            // remainder goes one by one. For n = 70 the groups cover 0 to 63 and the tail 64 to
            // 69. The caller must provide n + span readable samples at s.
            int i = 0;

            for (; i + kLanes <= n; i += kLanes)
            {
                // The sums start from 0 as the direct form's do: the first tap is added to 0
                // (which turns a -0 into +0) rather than the sums being cleared first.
                float acc[kLanes];

                for (int j = 0; j < kLanes; ++j)
                    acc[j] = 0.0f + (s[i + j] + s[i + span + j]) * taps[0];

                for (int l = 1; l < numTaps; ++l)
                {
                    const float c = taps[l];
                    // The taps are symmetric, so the two samples sharing a tap are added before
                    // the one multiplication. Here a walks forward from the oldest sample of the
                    // window while b walks back from the newest.
                    const float* a = s + i + l;
                    const float* b = s + i + span - l;

                    for (int j = 0; j < kLanes; ++j)
                        acc[j] += (a[j] + b[j]) * c;
                }

                std::memcpy (out + i, acc, sizeof (acc));
            }

            for (; i < n; ++i)
            {
                // Starting from 0 and keeping the tap order gives a sample the same value here as
                // in a group, so the output does not depend on how the audio is cut into blocks.
                float acc = 0.0f;

                for (int l = 0; l < numTaps; ++l)
                    acc += (s[i + l] + s[i + span - l]) * taps[l];

                out[i] = acc;
            }
        }

        /** The half-band filter's taps left of the centre at even distance from the start (the
            others are 0), its centre and its length. */
        struct HalfBand
        {
            std::vector<float> sideTaps;
            float centre = 0.5f;
            int length = 0;
        };

        HalfBand designHalfBand (float transitionWidth, float stopbandDb)
        {
            // The design is copied out of its reference-counted pointer, so that the raw
            // coefficients read below stay alive until the taps are taken.
            auto coefficients = *juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
            const auto* c = coefficients.getRawCoefficients();
            HalfBand h;
            h.length = (int) coefficients.getFilterOrder() + 1;
            // A length of 4m + 3 puts the centre at an odd index, and the non-zero side taps then
            // fall on the even ones. With length 11 the centre is 5 and the loop keeps taps 0, 2
            // and 4.
            jassert (h.length % 4 == 3);

            for (int k = 0; k < h.length / 2; k += 2)
                h.sideTaps.push_back (c[k]);

            h.centre = c[h.length / 2];
            return h;
        }
    }

    ColourOversampler::ColourOversampler (size_t channels, size_t numStages)
        : numChannels (std::max<size_t> (channels, 1))
    {
        jassert (numStages <= 3);
        size_t order = 1;

        for (size_t n = 0; n < numStages; ++n)
        {
            // The settings of juce::dsp::Oversampling's half-band FIR stages at maximum quality.
            const float twUp = 0.10f * (n == 0 ? 0.5f : 1.0f);
            // The first stage gets half the transition width because its band edge lies at the
            // base rate's Nyquist frequency; later stages meet a signal already confined well
            // below theirs. The upward stopband relaxes by 10 dB a stage: -90, -80, -70.
            const float twDown = 0.12f * (n == 0 ? 0.5f : 1.0f);
            const auto up = designHalfBand (twUp, -90.0f + 10.0f * (float) n);
            const auto down = designHalfBand (twDown, -75.0f + 10.0f * (float) n);

            Stage s;
            s.tapsUp = up.sideTaps;
            s.tapsDown = down.sideTaps;
            s.centreUp = up.centre;
            s.centreDown = down.centre;
            // The distance from the oldest to the newest sample of one window, which is also the
            // history kept between blocks: 5 for length 11, whose three tap pairs cover six
            // samples.
            s.spanUp = (up.length - 1) / 2;
            s.spanDown = (down.length - 1) / 2;
            // The up filter's centre tap sits at half its length plus one, counted in the direct
            // form's delay line of input samples spread over every other place.
            s.centreUpOffset = s.spanUp - (up.length - 2 - up.length / 2) / 2;
            // Length 11 gives 3, so output i takes the odd input 2i - 5. That is 5 samples behind
            // the newest even input 2i and matches the centre of the side sums.
            s.centreDownDelay = down.length / 4 + 1;
            stages.push_back (std::move (s));

            order *= 2;
            // A linear-phase filter delays by half its length less one, counted at this stage's
            // higher rate; dividing by order turns that into base-rate samples. Two filters of
            // length 11 in the first stage give 10 / 2 = 5.
            const float stageLatency = (float) ((up.length - 1) + (down.length - 1)) * 0.5f;
            latency += stageLatency / (float) order;
        }

        // The whole-sample latency: a first-order Thiran allpass delays the output by the
        // fraction that is missing, kept between 0.618 and 1.618 samples.
        fractionalDelay = 1.0f - (latency - std::floor (latency));

        // A latency that is already whole gives exactly 1 here and needs no allpass; 0 marks that,
        // and processSamplesDown then skips the filter.
        if (fractionalDelay == 1.0f)
            fractionalDelay = 0.0f;
        else if (fractionalDelay < 0.618f)
            fractionalDelay += 1.0f;

        float delayFrac = fractionalDelay - std::floor (fractionalDelay);
        int delayInt = (int) std::floor (fractionalDelay);

        // Moves the whole sample back into the fraction, so that the single allpass supplies all
        // of the delay. A latency of 5.75 leaves 0.25, raised to 1.25 above; the split into 1 and
        // 0.25 is undone here, and the coefficient becomes -0.25 / 2.25, about -0.111.
        if (delayFrac < 0.618f && delayInt >= 1)
        {
            delayFrac += 1.0f;
            --delayInt;
        }

        jassert (delayInt == 0);
        thiranAlpha = (1.0f - delayFrac) / (1.0f + delayFrac);
    }

    void ColourOversampler::initProcessing (size_t maximumNumberOfSamplesBeforeOversampling)
    {
        const int channels = (int) numChannels;
        int maxInput = (int) std::max<size_t> (maximumNumberOfSamplesBeforeOversampling, 1);

        for (auto& s : stages)
        {
            s.maxInput = maxInput;
            // Each channel's slice holds the kept history followed by room for one full block, so
            // the filters read straight across the block boundary without wrapping.
            s.historyUp.assign ((size_t) channels * (size_t) (s.spanUp + maxInput), 0.0f);
            s.historyEven.assign ((size_t) channels * (size_t) (s.spanDown + maxInput), 0.0f);
            s.historyOdd.assign ((size_t) channels * (size_t) (s.centreDownDelay + maxInput), 0.0f);
            s.scratch.assign ((size_t) maxInput, 0.0f);
            s.output.assign ((size_t) channels * (size_t) maxInput * 2, 0.0f);
            s.outputChannels.resize ((size_t) channels);

            // These pointers lead into output, so they are taken after it has its final size and
            // must be renewed whenever it is resized.
            for (int ch = 0; ch < channels; ++ch)
                s.outputChannels[(size_t) ch] = s.output.data() + (size_t) ch * (size_t) maxInput * 2;

            // The next stage receives twice as many samples. Without stages the loop never runs,
            // and the pass-through buffer below keeps the base-rate size.
            maxInput *= 2;
        }

        passThrough.assign (stages.empty() ? (size_t) channels * (size_t) maxInput : 0, 0.0f);
        passThroughChannels.resize (stages.empty() ? (size_t) channels : 0);

        for (size_t ch = 0; ch < passThroughChannels.size(); ++ch)
            passThroughChannels[ch] = passThrough.data() + ch * (size_t) maxInput;

        thiranInput.assign (numChannels, 0.0f);
        thiranOutput.assign (numChannels, 0.0f);
        ready = true;
        reset();
    }

    void ColourOversampler::reset() noexcept
    {
        for (auto& s : stages)
        {
            std::fill (s.historyUp.begin(), s.historyUp.end(), 0.0f);
            std::fill (s.historyEven.begin(), s.historyEven.end(), 0.0f);
            std::fill (s.historyOdd.begin(), s.historyOdd.end(), 0.0f);
            std::fill (s.output.begin(), s.output.end(), 0.0f);
        }

        std::fill (passThrough.begin(), passThrough.end(), 0.0f);
        std::fill (thiranInput.begin(), thiranInput.end(), 0.0f);
        std::fill (thiranOutput.begin(), thiranOutput.end(), 0.0f);
    }

    void ColourOversampler::upStage (Stage& s, const float* in, float* out, int ch, int n) noexcept
    {
        float* h = s.up (ch);
        float* even = s.scratch.data();

        // Spreading the input over every other output place halves its level; the factor 2
        // restores it.
        for (int i = 0; i < n; ++i)
            h[s.spanUp + i] = 2.0f * in[i];

        sideSums (h, s.spanUp, s.tapsUp.data(), (int) s.tapsUp.size(), even, n);

        // For length 11 the offset is 3, two inputs behind the newest. Written to the odd place,
        // that sample comes out 5 output samples late, in step with the side sums at the even
        // places.
        const float* centre = h + s.centreUpOffset;

        for (int i = 0; i < n; ++i)
        {
            out[2 * i] = even[i];
            out[2 * i + 1] = centre[i] * s.centreUp;
        }

        // The last spanUp samples move to the front for the next block. The ranges overlap when
        // the block is shorter than the span, hence memmove.
        std::memmove (h, h + n, sizeof (float) * (size_t) s.spanUp);
    }

    void ColourOversampler::downStage (Stage& s, const float* in, float* out, int ch, int n) noexcept
    {
        float* e = s.even (ch);
        float* o = s.odd (ch);

        // Splits the input into its two phases: the side taps meet only even samples and the
        // centre tap only odd ones, and no output that would be discarded is computed.
        for (int i = 0; i < n; ++i)
        {
            e[s.spanDown + i] = in[2 * i];
            o[s.centreDownDelay + i] = in[2 * i + 1];
        }

        sideSums (e, s.spanDown, s.tapsDown.data(), (int) s.tapsDown.size(), out, n);

        for (int i = 0; i < n; ++i)
            out[i] += o[i] * s.centreDown;

        std::memmove (e, e + n, sizeof (float) * (size_t) s.spanDown);
        std::memmove (o, o + n, sizeof (float) * (size_t) s.centreDownDelay);
    }

    juce::dsp::AudioBlock<float> ColourOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& inputBlock) noexcept
    {
        if (! ready)
            return {};

        const int channels = (int) std::min (inputBlock.getNumChannels(), numChannels);
        int n = (int) inputBlock.getNumSamples();

        if (stages.empty())
        {
            jassert (n <= (int) (passThrough.size() / numChannels));

            for (int ch = 0; ch < channels; ++ch)
                std::memcpy (passThroughChannels[(size_t) ch], inputBlock.getChannelPointer ((size_t) ch), sizeof (float) * (size_t) n);

            return { passThroughChannels.data(), numChannels, (size_t) n };
        }

        // The histories and outputs have room for the length announced to initProcessing, so a
        // block must not exceed it.
        jassert (n <= stages.front().maxInput);

        for (size_t k = 0; k < stages.size(); ++k)
        {
            auto& s = stages[k];

            for (int ch = 0; ch < channels; ++ch)
            {
                // The first stage reads the caller's block, and each later one the output of the
                // stage before.
                const float* in = k == 0 ? inputBlock.getChannelPointer ((size_t) ch) : stages[k - 1].outputChannels[(size_t) ch];
                upStage (s, in, s.outputChannels[(size_t) ch], ch, n);
            }

            n *= 2;
        }

        return { stages.back().outputChannels.data(), numChannels, (size_t) n };
    }

    void ColourOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& outputBlock) noexcept
    {
        if (! ready)
            return;

        const int channels = (int) std::min (outputBlock.getNumChannels(), numChannels);
        const int n = (int) outputBlock.getNumSamples();

        if (stages.empty())
        {
            for (int ch = 0; ch < channels; ++ch)
                std::memcpy (outputBlock.getChannelPointer ((size_t) ch), passThroughChannels[(size_t) ch], sizeof (float) * (size_t) n);

            return;
        }

        // Runs from the highest rate down. Each stage writes over the previous stage's upward
        // output, which is no longer needed by then. For two stages and n = 64, stage 1 yields 128
        // samples and stage 0 yields 64.
        for (size_t k = stages.size(); k-- > 0;)
        {
            auto& s = stages[k];
            const int outputs = n << k;

            for (int ch = 0; ch < channels; ++ch)
            {
                float* out = k == 0 ? outputBlock.getChannelPointer ((size_t) ch) : stages[k - 1].outputChannels[(size_t) ch];
                downStage (s, s.outputChannels[(size_t) ch], out, ch, outputs);
            }
        }

        if (fractionalDelay > 0.0f && channels == 2)
        {
            // Two channels in one pass: the two recurrences run side by side.
            float* x0 = outputBlock.getChannelPointer (0);
            float* x1 = outputBlock.getChannelPointer (1);
            float in0 = thiranInput[0], out0 = thiranOutput[0], in1 = thiranInput[1], out1 = thiranOutput[1];

            for (int i = 0; i < n; ++i)
            {
                const float a = x0[i], b = x1[i];
                // Needs the previous input and the previous output, so in0 is replaced only after
                // this line. Both are stored after the loop so that the next block continues
                // without a step.
                out0 = in0 + thiranAlpha * (a - out0);
                out1 = in1 + thiranAlpha * (b - out1);
                in0 = a;
                in1 = b;
                x0[i] = out0;
                x1[i] = out1;
            }

            thiranInput[0] = in0;
            thiranOutput[0] = out0;
            thiranInput[1] = in1;
            thiranOutput[1] = out1;
        }
        else if (fractionalDelay > 0.0f)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                float* x = outputBlock.getChannelPointer ((size_t) ch);
                float previousIn = thiranInput[(size_t) ch], previousOut = thiranOutput[(size_t) ch];

                for (int i = 0; i < n; ++i)
                {
                    const float in = x[i];
                    // The same recurrence as in the two-channel pass, for any other channel count.
                    previousOut = previousIn + thiranAlpha * (in - previousOut);
                    previousIn = in;
                    x[i] = previousOut;
                }

                thiranInput[(size_t) ch] = previousIn;
                thiranOutput[(size_t) ch] = previousOut;
            }
        }
    }
}
