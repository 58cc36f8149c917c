// A channel's output delay: its ring exists only once a delay is set, and a delay set on a
// line that is already playing sounds exactly as one set before the line was prepared.
#include "daw/devices/ChannelDelayLine.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
    namespace te = tracktion::engine;

    constexpr double delayLineRate = 48000.0;
    constexpr int delayLineBlock = 256;

    /** A signal no two samples of which are equal, so a shift by one shows. */
    float delayLineInput (int channel, int n)
    {
        return (float) (n + 1) * (channel == 0 ? 1.0e-5f : -2.0e-5f);
    }

    /** Runs blocks of the signal through the line; the delay in ms is set before the block
        numbered in setAtBlock. Counts what the blocks allocate. */
    juce::AudioBuffer<float> runDelayLine (te::ChannelDelayLine& line, int numBlocks, int setAtBlock, double ms, long& allocations)
    {
        juce::AudioBuffer<float> out (2, numBlocks * delayLineBlock), block (2, delayLineBlock);
        allocations = 0;

        for (int b = 0; b < numBlocks; ++b)
        {
            if (b == setAtBlock)
                line.setDelayMs (ms);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < delayLineBlock; ++i)
                    block.setSample (ch, i, delayLineInput (ch, b * delayLineBlock + i));

            {
                qtest::ScopedAllocationCount counted;
                line.process (block, 0, delayLineBlock);
                allocations += counted.get();
            }

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, b * delayLineBlock, block, ch, 0, delayLineBlock);
        }

        return out;
    }
}

TEST (DawChannelDelayLine, APreparedLineHasNoRingUntilADelayIsSet)
{
    te::ChannelDelayLine line;
    line.prepare (delayLineRate, delayLineBlock, 2);
    EXPECT_EQ (line.getRingLength(), 0);

    line.setDelayMs (0.0);
    EXPECT_EQ (line.getRingLength(), 0) << "no delay, no ring";

    line.setDelayMs (10.0);
    const int length = (int) std::ceil (0.8 * delayLineRate) + delayLineBlock + 1;
    EXPECT_EQ (line.getRingLength(), length);

    line.setDelayMs (0.0);
    EXPECT_EQ (line.getRingLength(), length) << "the ring stays once made";

    line.release();
    EXPECT_EQ (line.getRingLength(), 0);

    // A delay set before preparing makes the ring in prepare.
    te::ChannelDelayLine early;
    early.setDelayMs (5.0);
    EXPECT_EQ (early.getRingLength(), 0);
    early.prepare (delayLineRate, delayLineBlock, 2);
    EXPECT_EQ (early.getRingLength(), length);
}

TEST (DawChannelDelayLine, ADelaySetWhilePlayingShiftsTheSoundAsOneSetBeforePreparing)
{
    constexpr int blocks = 12;
    constexpr int delaySamples = 480;   // 10 ms

    struct Case { const char* name; int setAtBlock; bool setBeforePrepare; };

    for (auto c : { Case { "before preparing", -1, true }, Case { "on the first block", 0, false },
                    Case { "after three blocks", 3, false } })
    {
        SCOPED_TRACE (c.name);
        te::ChannelDelayLine line;

        if (c.setBeforePrepare)
            line.setDelayMs (10.0);

        line.prepare (delayLineRate, delayLineBlock, 2);
        long allocations = -1;
        const auto out = runDelayLine (line, blocks, c.setAtBlock, 10.0, allocations);
        EXPECT_EQ (allocations, 0);

        // Before the delay: the signal as it came. From the change on: the signal of 480
        // samples before, out of a ring that starts silent at the change.
        const int changeAt = juce::jmax (0, c.setAtBlock) * delayLineBlock;
        int wrong = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < out.getNumSamples(); ++n)
            {
                const float expected = n < changeAt ? delayLineInput (ch, n)
                                     : (n - delaySamples >= changeAt ? delayLineInput (ch, n - delaySamples) : 0.0f);
                wrong += out.getSample (ch, n) != expected ? 1 : 0;
            }

        EXPECT_EQ (wrong, 0);
    }
}
