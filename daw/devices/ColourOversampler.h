#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace monitorchain
{
    /** Oversampling by 1, 2, 4 or 8 in cascaded 2x stages of half-band equiripple FIR filters,
        designed as juce::dsp::Oversampling designs them at maximum quality with integer latency,
        and giving the same samples and the same latency, but worked polyphase: only the non-zero
        taps of each half-band filter are summed, the centre tap is a plain delay, the history
        of every channel is one contiguous run of samples, and the sums run over several output
        samples at once so that they vectorise. All memory is taken by initProcessing; the
        processing calls allocate nothing. */
    class ColourOversampler
    {
    public:
        /** An oversampler of 2^numStages (numStages 0 to 3) for that many channels. */
        ColourOversampler (size_t numChannels, size_t numStages);

        /** Takes the memory for blocks of up to that many samples at the base rate, and resets. */
        void initProcessing (size_t maximumNumberOfSamplesBeforeOversampling);

        /** Clears every filter's history and the output's fractional delay. */
        void reset() noexcept;

        /** The delay from input to output in base-rate samples, a whole number. */
        float getLatencyInSamples() const noexcept        { return latency + fractionalDelay; }

        size_t getOversamplingFactor() const noexcept     { return (size_t) 1 << stages.size(); }

        /** Upsamples the block; the result lives in the oversampler until the next call and is
            meant to be processed in place before processSamplesDown. */
        juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& inputBlock) noexcept;

        /** Downsamples what processSamplesUp returned into the block (of the same length as the
            block given to processSamplesUp). */
        void processSamplesDown (juce::dsp::AudioBlock<float>& outputBlock) noexcept;

    private:
        /** One 2x stage: its up and down filters reduced to their non-zero side taps (the
            first half, the filters being symmetric) and the centre tap. */
        struct Stage
        {
            std::vector<float> tapsUp, tapsDown;
            float centreUp = 0.5f, centreDown = 0.5f;
            int spanUp = 0, spanDown = 0;       // history kept by the side sums, in input samples
            int centreUpOffset = 0;             // where the centre tap reads in the up history
            int centreDownDelay = 0;            // the odd phase's delay through the centre tap
            int maxInput = 0;                   // at this stage's input rate
            std::vector<float> historyUp, historyEven, historyOdd, scratch, output;
            std::vector<float*> outputChannels;

            float* up (int ch) noexcept          { return historyUp.data() + (size_t) ch * (size_t) (spanUp + maxInput); }
            float* even (int ch) noexcept        { return historyEven.data() + (size_t) ch * (size_t) (spanDown + maxInput); }
            float* odd (int ch) noexcept         { return historyOdd.data() + (size_t) ch * (size_t) (centreDownDelay + maxInput); }
        };

        void upStage (Stage& stage, const float* in, float* out, int ch, int n) noexcept;
        void downStage (Stage& stage, const float* in, float* out, int ch, int n) noexcept;

        size_t numChannels;
        std::vector<Stage> stages;
        std::vector<float> passThrough;          // the buffer of the factor-1 case
        std::vector<float*> passThroughChannels;
        float latency = 0.0f, fractionalDelay = 0.0f, thiranAlpha = 0.0f;
        std::vector<float> thiranInput, thiranOutput;
        bool ready = false;
    };
}
