#include "daw/devices/DeviceChain.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
    constexpr double kTapsRate = 48000.0;

    std::unique_ptr<DeviceChain> tapsEngine (int block, const char* json)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (kTapsRate, 2, block, false);
        engine->applyDeviceChain (juce::JSON::parse (json), true);
        engine->setProcessed (true);
        return engine;
    }

    /** Noise that differs left and right and from block to block (never silent). */
    juce::AudioBuffer<float> tapsNoise (int n, std::uint32_t seed)
    {
        juce::AudioBuffer<float> b (2, n);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> d (-0.5f, 0.5f);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, d (rng));

        return b;
    }

    struct TapRegion { std::vector<float> left, right; int generation; double timeS; };

    std::vector<TapRegion> tapsDrain (DeviceChain& engine, int tap, int* blocks = nullptr)
    {
        std::vector<TapRegion> out;
        const int n = engine.drainSpectrogramTap (tap, [&out] (const float* l, const float* r, int start, int length, int generation, double timeS)
        {
            out.push_back ({ std::vector<float> (l + start, l + start + length), std::vector<float> (r + start, r + start + length), generation, timeS });
        });

        if (blocks != nullptr)
            *blocks = n;

        return out;
    }

    /** Runs `count` blocks of noise from block `first` on, keeping their inputs. */
    std::vector<juce::AudioBuffer<float>> tapsRun (DeviceChain& engine, int first, int count, int n, bool playing = true)
    {
        std::vector<juce::AudioBuffer<float>> inputs;

        for (int k = first; k < first + count; ++k)
        {
            auto b = tapsNoise (n, (std::uint32_t) k + 1);
            inputs.push_back (b);
            engine.process (b, nullptr, (std::int64_t) k * n, playing, 0);
        }

        return inputs;
    }
}

//==============================================================================
TEST (DawChainTaps, AStalledReaderLosesWholeBlocksOnceAQueueIsFullAndEachIsCounted)
{
    struct Case { int block, blocks, kept; };
    const Case cases[] = {
        { 512, 300, 255 },   // the sample queue (131072, one place always free) holds 255 blocks of 512
        { 64, 600, 511 },    // the record queue (512, one place always free) holds 511 blocks
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("block " + juce::String (c.block));
        auto engine = tapsEngine (c.block, R"({"entries": [{"type": "spectrogram"}]})");
        const auto inputs = tapsRun (*engine, 0, c.blocks, c.block);

        EXPECT_EQ (engine->spectrogramTaps[0].overflowCount.load(), c.blocks - c.kept);

        int blocks = 0;
        const auto regions = tapsDrain (*engine, 0, &blocks);
        ASSERT_EQ (blocks, c.kept);
        ASSERT_EQ ((int) regions.size(), c.kept);

        // The blocks that were kept are the first ones, whole and in order, stamped with their time.
        for (int k = 0; k < c.kept; k += 37)
        {
            ASSERT_EQ ((int) regions[(size_t) k].left.size(), c.block);
            EXPECT_EQ (regions[(size_t) k].timeS, k * c.block / kTapsRate);
            EXPECT_EQ (regions[(size_t) k].generation, regions[0].generation);

            for (int i = 0; i < c.block; ++i)
            {
                ASSERT_EQ (regions[(size_t) k].left[(size_t) i], inputs[(size_t) k].getSample (0, i));
                ASSERT_EQ (regions[(size_t) k].right[(size_t) i], inputs[(size_t) k].getSample (1, i));
            }
        }

        // Once drained, the tap takes blocks again.
        tapsRun (*engine, c.blocks, 3, c.block);
        EXPECT_EQ (tapsDrain (*engine, 0).size(), 3u);
        EXPECT_EQ (engine->spectrogramTaps[0].overflowCount.load(), c.blocks - c.kept);
    }
}

TEST (DawChainTaps, TheStreamGenerationChangesWhereTheStreamBreaks)
{
    auto engine = tapsEngine (256, R"({"entries": [{"type": "spectrogram"}]})");

    tapsRun (*engine, 0, 3, 256);
    tapsRun (*engine, 3, 1, 256, false);   // stopped: not fed
    tapsRun (*engine, 4, 2, 256);

    auto regions = tapsDrain (*engine, 0);
    ASSERT_EQ (regions.size(), 5u);
    EXPECT_EQ (regions[0].generation, regions[2].generation);
    EXPECT_EQ (regions[3].generation, regions[2].generation + 1);
    EXPECT_EQ (regions[4].generation, regions[3].generation);
    EXPECT_EQ (regions[3].timeS, 4 * 256 / kTapsRate);

    // The tap moves behind an EQ: a new place, a new stream.
    engine->applyDeviceChain (juce::JSON::parse (R"({"entries": [{"type": "eq", "gain_db": 6}, {"type": "spectrogram"}]})"), false);
    engine->setProcessed (true);
    ASSERT_EQ (engine->live().taps[0].position, 1);
    tapsRun (*engine, 6, 2, 256);
    regions = tapsDrain (*engine, 0);
    ASSERT_EQ (regions.size(), 2u);
    EXPECT_EQ (regions[0].generation, regions[1].generation);
    EXPECT_GT (regions[0].generation, 0);
    EXPECT_NE (regions[0].generation, 0);
}

TEST (DawChainTaps, ATapSeesTheSignalAtItsPlaceWithTheFaderRampTakenOut)
{
    // A tap in front of a +6 dB peak and one behind it, after a -6 dB fader.
    auto engine = tapsEngine (512, R"({"entries": [{"type": "gain", "gain_db": -6}, {"type": "spectrogram"},
                                                   {"type": "eq", "freq_hz": 1000, "gain_db": 6, "q": 0.3}, {"type": "spectrogram"}]})");
    juce::AudioBuffer<float> b (2, 512);
    std::vector<float> outputs;

    for (int k = 0; k < 6; ++k)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), 0.5f, 512);

        engine->process (b, nullptr, k * 512, true, 0);
        outputs.push_back (b.getSample (0, 0));
    }

    const auto before = tapsDrain (*engine, 0);
    const auto after = tapsDrain (*engine, 1);
    ASSERT_EQ (before.size(), 6u);
    ASSERT_EQ (after.size(), 6u);

    // The fader glides from 1 to 0.5 over 20 ms: the output falls, the tap in front stays at the input.
    EXPECT_LT (outputs[5], 0.3f);
    // Over the first block the glide runs the whole block: the tap divides by the glide's line from
    // its start value, at most one glide step (0.5 / 960) off the gain applied, which is above 0.7
    // there. Once the fader has settled (third block on) the tap shows the input exactly.
    const float glideStep = (1.0f - std::pow (10.0f, -6.0f / 20.0f)) / 960.0f;
    for (const float v : before[0].left)
        ASSERT_NEAR (v, 0.5f, 0.5f * glideStep / 0.7f);
    for (size_t k = 2; k < before.size(); ++k)
        for (const float v : before[k].left)
            ASSERT_NEAR (v, 0.5f, 1.0e-6f);

    // The tap at the end sees the chain's output; once the fader has settled, divided by exactly its gain.
    const float fader = std::pow (10.0f, -6.0f / 20.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (after[5].left[(size_t) i], b.getSample (0, i) / fader, 1.0e-6f);

    // Nothing is fed while rendering.
    engine->rendering = true;
    tapsRun (*engine, 6, 2, 512);
    EXPECT_TRUE (tapsDrain (*engine, 0).empty());
}

TEST (DawChainTaps, ABlockThatWrapsTheRingIsReadAsTwoRegions)
{
    auto engine = tapsEngine (300, R"({"entries": [{"type": "spectrogram"}]})");
    tapsRun (*engine, 0, 400, 300);
    ASSERT_EQ (tapsDrain (*engine, 0).size(), 400u);

    // 400 x 300 = 120000: the 37th block from here runs over the ring's end (131072).
    const auto inputs = tapsRun (*engine, 400, 40, 300);
    int blocks = 0;
    const auto regions = tapsDrain (*engine, 0, &blocks);
    EXPECT_EQ (blocks, 40);
    ASSERT_EQ (regions.size(), 41u);

    const int head = 131072 - 436 * 300;   // 272 samples before the end
    EXPECT_EQ ((int) regions[36].left.size(), head);
    EXPECT_EQ ((int) regions[37].left.size(), 300 - head);
    EXPECT_EQ (regions[37].timeS, regions[36].timeS + head / kTapsRate);
    EXPECT_EQ (regions[37].left[0], inputs[36].getSample (0, head));
    EXPECT_EQ (regions[36].right[0], inputs[36].getSample (1, 0));
}

TEST (DawChainTaps, TappingAllocatesNothing)
{
    auto engine = tapsEngine (512, R"({"entries": [{"type": "spectrogram"}, {"type": "eq", "gain_db": 3}, {"type": "spectrogram"},
                                                   {"type": "limiter"}, {"type": "spectrogram"}, {"type": "spectrogram"}]})");
    auto b = tapsNoise (512, 7);
    engine->process (b, nullptr, 0, true, 0);

    qtest::ScopedAllocationCount count;

    for (int k = 1; k < 400; ++k)   // past the queues' capacity: dropping allocates nothing either
        engine->process (b, nullptr, k * 512, true, 0);

    EXPECT_EQ (count.get(), 0);
    EXPECT_GT (engine->spectrogramTaps[3].overflowCount.load(), 0);
}
