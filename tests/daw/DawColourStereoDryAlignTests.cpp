#include "daw/devices/DryAlign.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /** A sample that tells where it came from: channel and position in the stream. */
    float mark (int channel, int at)    { return (float) (channel * 100000 + at + 1); }

    /** The stream of a channel delayed by `lag`, read at `at` (0 before the stream starts). */
    float delayed (int channel, int at, int lag)    { return at - lag < 0 ? 0.0f : mark (channel, at - lag); }

    juce::AudioBuffer<float> blockOf (int channels, int from, int n)
    {
        juce::AudioBuffer<float> b (channels, n);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, mark (c, from + i));

        return b;
    }

    juce::AudioBuffer<float> clearHistory (int channels = 2, int length = 128)
    {
        juce::AudioBuffer<float> h (channels, length);
        h.clear();
        return h;
    }
}

TEST (DawColourStereoDryAlign, ConsecutiveBlocksGiveTheStreamDelayedAcrossEveryBoundary)
{
    struct Row { int latency; std::vector<int> blocks; int historyLength; int expectedLag; };
    const Row rows[] = {
        { 5,   { 3, 7, 2, 5, 1, 64, 4 }, 128, 5 },     // blocks shorter, equal and longer than the lag
        { 37,  { 512, 512, 100, 20, 300 }, 128, 37 },
        { 128, { 64, 200, 128, 1 }, 128, 128 },
        { 300, { 256, 256, 256 }, 128, 128 },          // aligned by 128 only
        { 40,  { 16, 50, 50 }, 24, 24 },               // a short history limits the lag
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "latency " << row.latency << " history " << row.historyLength);
        auto history = clearHistory (2, row.historyLength);
        int at = 0;

        for (int n : row.blocks)
        {
            auto dry = blockOf (2, at, n);
            alignDryToLatency (dry, history, 2, n, row.latency);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (dry.getSample (c, i), delayed (c, at + i, row.expectedLag)) << "block at " << at << " sample " << i;

            at += n;

            // The history holds the stream's last samples, oldest first.
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < row.expectedLag; ++k)
                    ASSERT_EQ (history.getSample (c, k), delayed (c, at + k, row.expectedLag)) << "history " << k;
        }
    }
}

TEST (DawColourStereoDryAlign, ABlockShorterThanTheLatencyComesWhollyFromTheHistory)
{
    const int L = 10;
    auto history = clearHistory();
    auto first = blockOf (2, 0, 16);
    alignDryToLatency (first, history, 2, 16, L);

    // Four samples against a lag of ten: all four from the old history (stream 6..9).
    auto shortBlock = blockOf (2, 16, 4);
    alignDryToLatency (shortBlock, history, 2, 4, L);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (shortBlock.getSample (c, i), mark (c, 6 + i));

        // New history: the old history's remaining six (stream 10..15), then the whole block.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (history.getSample (c, k), mark (c, 10 + k));

        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (history.getSample (c, 6 + k), mark (c, 16 + k));
    }
}

TEST (DawColourStereoDryAlign, NoLatencyOrAnEmptyBlockLeavesBothBuffersAlone)
{
    struct Row { int latency; int samples; };

    for (const Row row : { Row { 0, 64 }, Row { -3, 64 }, Row { 12, 0 }, Row { 12, -5 } })
    {
        SCOPED_TRACE (testing::Message() << row.latency << " " << row.samples);
        auto history = blockOf (2, 1000, 128);
        auto dry = blockOf (2, 0, 64);
        const auto historyBefore = history, dryBefore = dry;
        alignDryToLatency (dry, history, 2, row.samples, row.latency);

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (dry.getSample (c, i), dryBefore.getSample (c, i));

            for (int k = 0; k < 128; ++k)
                ASSERT_EQ (history.getSample (c, k), historyBefore.getSample (c, k));
        }
    }

    // A silent history stays marked silent when nothing happens.
    auto silent = clearHistory();
    auto dry = blockOf (2, 0, 32);
    alignDryToLatency (dry, silent, 2, 32, 0);
    EXPECT_TRUE (silent.hasBeenCleared());
}

TEST (DawColourStereoDryAlign, AMonoCallAlignsChannelZeroOnly)
{
    const int L = 7;
    auto history = blockOf (2, 5000, 128);
    const auto before = history;
    auto dry = blockOf (1, 0, 20);
    alignDryToLatency (dry, history, 1, 20, L);

    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (dry.getSample (0, i), i < L ? before.getSample (0, i) : mark (0, i - L));

    for (int k = 0; k < L; ++k)
        EXPECT_EQ (history.getSample (0, k), mark (0, 13 + k));

    for (int k = 0; k < 128; ++k)
        ASSERT_EQ (history.getSample (1, k), before.getSample (1, k));

    // Asked for two channels with a one-channel history: only channel 0 moves.
    auto oneChannel = clearHistory (1);
    auto stereo = blockOf (2, 0, 20);
    alignDryToLatency (stereo, oneChannel, 2, 20, L);

    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (stereo.getSample (0, i), delayed (0, i, L));
        EXPECT_EQ (stereo.getSample (1, i), mark (1, i));
    }
}
