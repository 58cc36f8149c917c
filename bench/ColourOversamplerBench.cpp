// The chain's oversampler against juce::dsp::Oversampling with the same settings (half-band
// equiripple FIR stages, maximum quality, integer latency) at 2x (the clipper), 4x and 8x (the
// saturation and the overdrive): 60 s of stereo at 48 kHz in blocks of 512, up,
// a hard clip at the high rate, and down. Both sides must give the same samples.
#include "Compare.h"
#include "daw/devices/ColourOversampler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
    // Registration at static initialisation adds three comparisons, for one, two and three
    // doubling stages, each keeping both oversamplers and their outputs in one shared OsSides. The
    // set-up builds the pair and sizes the outputs, then both sides go through the same templated
    // loop over the same input, so only the oversampler type differs. The result check reads what
    // the untimed runs left in the outputs, so it needs the set-up and both runs before it.
    constexpr int kOsBlock = 512;
    constexpr int kOsSamples = 48000 * 60;

    // Built on the first call and kept for the rest of the program. That call falls in an untimed
    // run, so generating the signal does not count towards either side's time, and the fixed seed
    // repeats the same noise in every process.
    const std::vector<float>& oversamplerInput()
    {
        static const std::vector<float> input = []
        {
            std::vector<float> x ((size_t) kOsSamples * 2);
            juce::Random random (7);

            // The samples are interleaved: i / 2 is the frame and i % 2 the channel, which puts
            // the right sine one radian ahead. Peaks can come near 0.7 + 0.15 = 0.85, well past
            // the 0.5 clip.
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = 0.7f * std::sin (0.011f * (float) (i / 2) + (float) (i % 2)) + 0.3f * (random.nextFloat() - 0.5f);

            return x;
        }();
        return input;
    }

    /** Runs the whole input through the oversampler; the output goes to `out` (interleaved). */
    template <typename Oversampler>
    void runOversampler (Oversampler& os, std::vector<float>& out)
    {
        const auto& in = oversamplerInput();
        // Filter state from the previous repeat must not run into this one, or the start of the
        // output would depend on how many runs came before.
        os.reset();
        juce::AudioBuffer<float> buffer (2, kOsBlock);

        for (int start = 0; start < kOsSamples; start += kOsBlock)
        {
            // 2,880,000 frames make exactly 5625 blocks of 512; the minimum matters only if the
            // constants change and leave a short last block.
            const int n = std::min (kOsBlock, kOsSamples - start);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, in[(size_t) (start + i) * 2 + (size_t) c]);

            juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, (size_t) n);
            auto up = os.processSamplesUp (block);

            for (size_t c = 0; c < 2; ++c)
            {
                float* x = up.getChannelPointer (c);
                // The clip works in place on the oversampler's own high-rate samples, which
                // processSamplesDown then filters back into the base-rate block, overwriting the
                // input there. At 8x a block of 512 gives 4096 samples per channel.
                for (size_t i = 0; i < up.getNumSamples(); ++i)
                    x[i] = std::clamp (x[i], -0.5f, 0.5f);
            }

            os.processSamplesDown (block);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    out[(size_t) (start + i) * 2 + (size_t) c] = buffer.getSample (c, i);
        }
    }

    struct OsSides
    {
        std::unique_ptr<monitorchain::ColourOversampler> ours;
        std::unique_ptr<juce::dsp::Oversampling<float>> juce;
        std::vector<float> ourOut, juceOut;
    };

    bool registerOversampler (int stages)
    {
        auto sides = std::make_shared<OsSides>();
        const std::string name = "oversampler_" + std::to_string (1 << stages) + "x_vs_juce_oversampling";

        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [sides, stages, name]
        {
            std::printf ("%s.settings half-band equiripple FIR, maximum quality, integer latency; stereo, 60 s at 48 kHz, "
                         "blocks of %d, a hard clip at the high rate\n", name.c_str(), kOsBlock);
            sides->ours = std::make_unique<monitorchain::ColourOversampler> (2, (size_t) stages);
            sides->ours->initProcessing (kOsBlock);
            sides->juce = std::make_unique<juce::dsp::Oversampling<float>> (2, (size_t) stages,
                              juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
            sides->juce->initProcessing (kOsBlock);
            // runOversampler writes by index without growing the vector, so both outputs need
            // their full length here.
            sides->ourOut.assign ((size_t) kOsSamples * 2, 0.0f);
            sides->juceOut.assign ((size_t) kOsSamples * 2, 0.0f);
        };
        c.quorvel = [sides] { runOversampler (*sides->ours, sides->ourOut); };
        c.peer = [sides] { runOversampler (*sides->juce, sides->juceOut); };
        c.sameResult = [sides]
        {
            float diff = 0.0f;
            for (size_t i = 0; i < sides->ourOut.size(); ++i)
                diff = std::max (diff, std::abs (sides->ourOut[i] - sides->juceOut[i]));

            auto r = diff <= 1e-6f ? benchcmp::SameResult::agree() : benchcmp::SameResult().differ ("the outputs differ by more than 1e-6");
            r.figure ("max_abs_diff", (double) diff);
            r.figure ("latency_ours", (double) sides->ours->getLatencyInSamples());
            r.figure ("latency_juce", (double) sides->juce->getLatencyInSamples());

            // When the samples already differed, differ keeps that first reason, and the latency
            // figures above are printed either way.
            if (sides->ours->getLatencyInSamples() != sides->juce->getLatencyInSamples())
                r.differ ("the latencies differ");

            return r;
        };
        c.tearDown = [sides] { sides->ourOut = {}; sides->juceOut = {}; };
        return benchcmp::add (c);
    }

    [[maybe_unused]] const bool oversamplersRegistered = []
    {
        for (int stages : { 1, 2, 3 })
            registerOversampler (stages);

        return true;
    }();
}
