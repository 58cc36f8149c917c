/*
 * Streams one deterministic signal through an oversampler in uneven blocks and compares what comes
 * out, either with JUCE's own class or with a second instance of the same class. The templated
 * run() drives both classes through an identical sequence: fill, upsample, record, shape in place,
 * downsample, record. Filter history carries over from block to block, so each test prepares its
 * oversamplers with initProcessing first, and a comparison holds only if both sides begin from the
 * same state. The impulse and allocation tests run their own loops instead, as they need a known
 * input or a tight counting scope.
 */
#include "daw/devices/ColourOversampler.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

// The devices' oversampler against juce::dsp::Oversampling with the same settings (half-band
// equiripple FIR stages, maximum quality, integer latency): the same upsampled and downsampled
// samples over blocks of every length, the same latency, a reset that starts afresh, and no
// allocation while processing.

namespace
{
    using Reference = juce::dsp::Oversampling<float>;
    using monitorchain::ColourOversampler;

    constexpr int kMaxBlock = 512;
    // No entry may exceed kMaxBlock, which sizes both the buffers and initProcessing. The lengths
    // add up to 2332 samples per run; neighbours such as 16 and 17 or 511 and 512 cover even and
    // odd counts.
    const std::vector<int> kBlockLengths { 1, 512, 37, 16, 17, 255, 1, 1, 3, 512, 100, 64, 511, 2, 300 };

    // Depends on its arguments alone, so separate runs get identical input. The unsigned
    // arithmetic wraps harmlessly and the noise lies in [-0.5, 0.5): channel 0 at s = 0 gives
    // 12345 >> 9 = 24, then 24 / 65536 - 0.5, about -0.4996.
    float signal (int channel, int s)
    {
        // Tones across the band, one near Nyquist, and a deterministic noise.
        const auto noise = (float) ((((std::uint32_t) s * 1103515245u + 12345u + (std::uint32_t) channel * 7919u) >> 9) & 0xffffu) / 65536.0f - 0.5f;
        return 0.5f * std::sin (0.0131f * (float) s + (float) channel) + 0.2f * std::sin (2.9f * (float) s)
               + 0.3f * noise;
    }

    /** The upsampled block's treatment between up and down: a soft clip, as the devices do. */
    void shape (juce::dsp::AudioBlock<float> block)
    {
        for (size_t c = 0; c < block.getNumChannels(); ++c)
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                block.getChannelPointer (c)[i] = std::tanh (2.0f * block.getChannelPointer (c)[i]);
    }

    /** What one oversampler makes of the test blocks: every upsampled sample (before the
        shaping) and every output sample, channel after channel, block after block. */
    struct Run
    {
        std::vector<float> up, down;
    };

    template <typename Oversampler>
    Run run (Oversampler& os, int channels, int startSample = 0)
    {
        Run r;
        juce::AudioBuffer<float> buffer (channels, kMaxBlock);
        int at = startSample;

        for (int n : kBlockLengths)
        {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, signal (c, at + i));

            // A view of the first n samples, not a copy: processSamplesDown writes its result back
            // into buffer.
            juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
            auto up = os.processSamplesUp (block);
            EXPECT_EQ (up.getNumSamples(), (size_t) n * os.getOversamplingFactor());

            // Copied before shape() runs, because that overwrites these same samples through the
            // view.
            for (int c = 0; c < channels; ++c)
                r.up.insert (r.up.end(), up.getChannelPointer ((size_t) c), up.getChannelPointer ((size_t) c) + up.getNumSamples());

            shape (up);
            os.processSamplesDown (block);

            for (int c = 0; c < channels; ++c)
                r.down.insert (r.down.end(), block.getChannelPointer ((size_t) c), block.getChannelPointer ((size_t) c) + n);

            // Moves the signal on by the block just consumed, so the input has no jump at block
            // borders.
            at += n;
        }

        return r;
    }

    /** The largest difference relative to the larger of 1 and the reference's peak. */
    float relativeDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        EXPECT_EQ (a.size(), b.size());
        // Starting the peak at 1 keeps a quiet reference from inflating the result: a difference
        // of 5e-7 stays 5e-7 at peak 0.4 and becomes 2.5e-7 at peak 2.
        float peak = 1.0f, diff = 0.0f;

        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        {
            peak = std::max (peak, std::abs (b[i]));
            diff = std::max (diff, std::abs (a[i] - b[i]));
        }

        return diff / peak;
    }

    struct Shape { int stages, channels; };

    // Each stage doubles the rate, so 0 to 3 stages mean factors 1, 2, 4 and 8.
    const Shape kShapes[] { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 2 }, { 1, 1 }, { 3, 1 } };
}

TEST (DawColourStereoOversampler, MatchesTheJuceOversamplerSampleForSampleAndInLatency)
{
    for (const auto& shape : kShapes)
    {
        SCOPED_TRACE (testing::Message() << "stages " << shape.stages << ", channels " << shape.channels);

        Reference reference ((size_t) shape.channels, (size_t) shape.stages, Reference::filterHalfBandFIREquiripple, true, true);
        reference.initProcessing (kMaxBlock);
        ColourOversampler ours ((size_t) shape.channels, (size_t) shape.stages);
        ours.initProcessing (kMaxBlock);

        EXPECT_EQ (ours.getOversamplingFactor(), reference.getOversamplingFactor());
        EXPECT_EQ (ours.getLatencyInSamples(), reference.getLatencyInSamples());
        // A value equal to its own floor has no fraction, so the impulse test's cast to int loses
        // nothing.
        EXPECT_EQ (ours.getLatencyInSamples(), std::floor (ours.getLatencyInSamples()));

        const auto expected = run (reference, shape.channels);
        const auto got = run (ours, shape.channels);
        EXPECT_LE (relativeDifference (got.up, expected.up), 1e-6f);
        EXPECT_LE (relativeDifference (got.down, expected.down), 1e-6f);

        // The output is not trivially quiet: the comparison means something.
        float downPeak = 0.0f;
        for (float v : got.down) downPeak = std::max (downPeak, std::abs (v));
        EXPECT_GT (downPeak, 0.3f);
    }
}

TEST (DawColourStereoOversampler, AnImpulseComesOutAfterTheLatency)
{
    for (int stages = 0; stages <= 3; ++stages)
    {
        SCOPED_TRACE (stages);
        ColourOversampler os (2, (size_t) stages);
        os.initProcessing (64);
        const int latency = (int) os.getLatencyInSamples();
        juce::AudioBuffer<float> buffer (2, 64);
        std::vector<float> out;

        for (int b = 0; b < 4; ++b)
        {
            // Processing is in place, so without clearing, the previous block's output would be
            // fed in again. The later zero blocks push out the filters' tail.
            buffer.clear();
            if (b == 0)
                buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);

            juce::dsp::AudioBlock<float> block (buffer);
            os.processSamplesUp (block);
            os.processSamplesDown (block);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 64);
        }

        const auto peakAt = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - out.begin();
        EXPECT_NEAR ((double) peakAt, (double) latency, 1.0);
        double sum = 0.0;
        for (float v : out) sum += v;
        // The samples of an impulse response add up to the gain at DC; the 256 collected samples
        // must hold practically the whole tail.
        EXPECT_NEAR (sum, 1.0, 1e-3);   // unity gain at DC
    }
}

TEST (DawColourStereoOversampler, ResetStartsAfresh)
{
    for (int stages = 0; stages <= 3; ++stages)
    {
        SCOPED_TRACE (stages);
        ColourOversampler fresh (2, (size_t) stages), used (2, (size_t) stages);
        fresh.initProcessing (kMaxBlock);
        used.initProcessing (kMaxBlock);

        // Only the state left behind matters here. Starting at sample 1000 makes it come from
        // other input than the run compared below.
        run (used, 2, 1000);   // history everywhere, incl. the fractional delay

        used.reset();
        const auto again = run (used, 2);
        const auto expected = run (fresh, 2);
        // Exact equality, unlike the tolerance against JUCE: the same code on the same input from
        // the same state must repeat every bit.
        EXPECT_EQ (again.up, expected.up);
        EXPECT_EQ (again.down, expected.down);
    }
}

TEST (DawColourStereoOversampler, ProcessingAllocatesNothing)
{
    for (int stages = 0; stages <= 3; ++stages)
    {
        SCOPED_TRACE (stages);
        ColourOversampler os (2, (size_t) stages);
        os.initProcessing (kMaxBlock);
        juce::AudioBuffer<float> buffer (2, kMaxBlock);

        for (int i = 0; i < kMaxBlock; ++i)
            buffer.setSample (0, i, signal (0, i)), buffer.setSample (1, i, signal (1, i));

        // Counting starts after construction, preparation and buffer filling, which may allocate.
        qtest::ScopedAllocationCount count;

        for (int n : kBlockLengths)
        {
            juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, (size_t) n);
            shape (os.processSamplesUp (block));
            os.processSamplesDown (block);
        }

        // Still inside the counted scope, so reset() must not allocate either.
        os.reset();
        EXPECT_EQ (count.get(), 0);
    }
}
