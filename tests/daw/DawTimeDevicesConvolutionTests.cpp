// The convolution return: the generated responses against their recipe, their keys, an impulse
// through the return giving the response back, the first response's hold and fade, and a
// changed response swapping engines without cutting the old tail (on this JUCE's engines).
#include "tests/daw/TimeDevicesTestSupport.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

namespace
{
    constexpr double kConvRate = timedev_test::kRate;

    std::unique_ptr<DeviceChain> convEngine()   { return timedev_test::makeEngine(); }

    void convApply (DeviceChain& engine, const juce::String& json, bool fresh)
    {
        engine.applyDeviceChain (juce::JSON::parse (json), fresh);
    }

    /** One block at a position; answers the block. */
    juce::AudioBuffer<float> convBlock (DeviceChain& engine, juce::AudioBuffer<float> b, std::int64_t position)
    {
        timedev_test::runBlock (engine, b, position);
        return b;
    }

    juce::AudioBuffer<float> convNoise (int n, unsigned seed)
    {
        juce::AudioBuffer<float> b (2, n);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (-0.5f, 0.5f);

        for (int i = 0; i < n; ++i)
        {
            const float v = u (rng);
            b.setSample (0, i, v);
            b.setSample (1, i, v);
        }

        return b;
    }

    /** The noise part of a response (after its pre-delay), the one-pole taken back out:
        N v_k = (y_k - a y_(k-1)) / (1 - a), starting from y_(-1) = y_0. */
    std::vector<double> convUnfiltered (const juce::AudioBuffer<float>& ir, int preDelay, double toneHz)
    {
        const double a = std::exp (-2.0 * juce::MathConstants<double>::pi * toneHz / kConvRate);
        std::vector<double> v;
        const auto* y = ir.getReadPointer (0) + preDelay;
        const int L = ir.getNumSamples() - preDelay;
        double previous = y[0];

        for (int k = 0; k < L; ++k)
        {
            v.push_back ((y[k] - a * previous) / (1.0 - a));
            previous = y[k];
        }

        return v;
    }

    double convRms (const std::vector<double>& v, int from, int to)
    {
        double sum = 0.0;

        for (int i = from; i < to; ++i)
            sum += v[(size_t) i] * v[(size_t) i];

        return std::sqrt (sum / (to - from));
    }

    /** Keeps processing silence until `done` holds or five seconds of wall time pass. */
    template <typename Done>
    bool convWaitFor (DeviceChain& engine, std::int64_t& position, Done done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        juce::AudioBuffer<float> silence (2, 256);

        while (std::chrono::steady_clock::now() < until)
        {
            silence.clear();
            convBlock (engine, silence, position);
            position += 256;

            if (done())
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return false;
    }
}

//==============================================================================
TEST (DawTimeDevicesConvolution, ResponsesFollowTheirRecipe)
{
    struct Case { const char* mode; double decay, tone, preDelayMs; int expectedLength, expectedZeros; double toneHz; };
    const Case cases[] = {
        { "room", 0.2, 0.5, 0.0, 9600, 0, 9600.0 },             // 0.11 s raised to the 0.2 s floor
        { "hall", 12.0, 0.0, 10.0, 8 * 48000 + 480, 480, 1200.0 }, // limited to 8 s before the scale
        { "plate", 2.0, 1.0, 250.0, 72000 + 12000, 12000, 18000.0 },
        { "plate", 2.0, 3.0, 0.0, 72000, 0, 18000.0 },          // a tone above 1 counts as 1
        { "room", 1.0, -1.0, 5.0, 26400 + 240, 240, 1200.0 },
    };

    for (const auto& c : cases)
    {
        const auto ir = DeviceChain::proceduralIr (c.mode, c.decay, c.tone, c.preDelayMs, kConvRate);
        ASSERT_EQ (ir.getNumChannels(), 1);
        EXPECT_EQ (ir.getNumSamples(), c.expectedLength) << c.mode << " " << c.decay;

        for (int i = 0; i < c.expectedZeros; ++i)
            ASSERT_EQ (ir.getSample (0, i), 0.0f) << c.mode << " sample " << i;

        // The noise before the tone filter has the energy 0.34 squared.
        const auto v = convUnfiltered (ir, c.expectedZeros, c.toneHz);
        double energy = 0.0;

        for (auto x : v)
            energy += x * x;

        EXPECT_NEAR (std::sqrt (energy), 0.34, 0.34 * 2.0e-3) << c.mode << " tone " << c.tone;
    }

    // With no pre-delay the response starts at its first sample.
    EXPECT_NE (DeviceChain::proceduralIr ("plate", 2.0, 0.5, 0.0, kConvRate).getSample (0, 0), 0.0f);

    // A tone above 1 is 1; the same arguments give the same response.
    const auto once = DeviceChain::proceduralIr ("plate", 2.0, 1.0, 0.0, kConvRate);
    const auto again = DeviceChain::proceduralIr ("plate", 2.0, 3.0, 0.0, kConvRate);
    EXPECT_EQ (std::memcmp (once.getReadPointer (0), again.getReadPointer (0), sizeof (float) * (size_t) once.getNumSamples()), 0);
}

TEST (DawTimeDevicesConvolution, EnvelopeSpikesAndFadeOfTheCharacters)
{
    // Plate: an envelope falling 60 dB over T (2 s x 0.75).
    {
        const auto ir = DeviceChain::proceduralIr ("plate", 2.0, 0.5, 0.0, kConvRate);
        const auto v = convUnfiltered (ir, 0, 1200.0 + 16800.0 * 0.5);
        const double T = 1.5;
        const int w = 9600;
        const double early = convRms (v, 0, w), late = convRms (v, (int) (T / 2 * kConvRate), (int) (T / 2 * kConvRate) + w);
        EXPECT_NEAR (20.0 * std::log10 (late / early), -30.0, 1.0);
    }

    // Room: spikes at the nearest samples to 7, 11 and 19 ms.
    {
        const auto ir = DeviceChain::proceduralIr ("room", 2.0, 0.5, 0.0, kConvRate);
        const auto v = convUnfiltered (ir, 0, 9600.0);

        for (int at : { 336, 528, 912 })
        {
            int best = at - 40;

            for (int i = at - 40; i <= at + 40; ++i)
                if (std::abs (v[(size_t) i]) > std::abs (v[(size_t) best]))
                    best = i;

            EXPECT_EQ (best, at);
            EXPECT_GT (std::abs (v[(size_t) at]), 3.0 * convRms (v, at - 200, at - 50));
        }
    }

    // Hall: faded in over its first 20 ms; any other word is the same response.
    {
        const auto ir = DeviceChain::proceduralIr ("hall", 2.0, 0.5, 0.0, kConvRate);
        const auto v = convUnfiltered (ir, 0, 9600.0);
        EXPECT_EQ (v[0], 0.0);
        EXPECT_LT (convRms (v, 0, 96), 0.15 * convRms (v, 960, 1920));

        const auto other = DeviceChain::proceduralIr ("cathedral", 2.0, 0.5, 0.0, kConvRate);
        ASSERT_EQ (other.getNumSamples(), ir.getNumSamples());
        EXPECT_EQ (std::memcmp (other.getReadPointer (0), ir.getReadPointer (0), sizeof (float) * (size_t) ir.getNumSamples()), 0);
    }
}

TEST (DawTimeDevicesConvolution, KeysAreNeverZeroAndTellSettingsApart)
{
    EXPECT_EQ (DeviceChain::irHash ("", 0.0, 0.0, 0.0), 1) << "a hash of 0 becomes 1";
    EXPECT_EQ (DeviceChain::irHash ("", 0.0, 0.0, 0.1), 1) << "a hash of 1 stays 1";
    EXPECT_NE (DeviceChain::irHash ("hall", 2.0, 0.5, 10.0), DeviceChain::irHash ("cathedral", 2.0, 0.5, 10.0));
    EXPECT_NE (DeviceChain::irHash ("hall", 2.0, 0.5, 10.0), DeviceChain::irHash ("hall", 2.0, 0.6, 10.0));
    EXPECT_EQ (DeviceChain::irHash ("hall", 2.0, 0.5, 10.0), DeviceChain::irHash ("hall", 2.0001, 0.50004, 10.04));

    // A parsed slot carries the key of what it asks for.
    DeviceChain engine;
    engine.prepare (kConvRate, 2, 256, false);
    DeviceChain::ChainState state;
    engine.parseChain (juce::JSON::parse (R"({"entries": [{"type": "return_convolution", "ir": 2, "decay_s": 1.5}]})"), state);
    EXPECT_EQ (state.returns[0].irKey, DeviceChain::irHash ("plate", 1.5, 0.5, 10.0));
}

TEST (DawTimeDevicesConvolution, AnImpulseThroughTheReturnGivesBackTheResponse)
{
    auto engine = convEngine();
    convApply (*engine, R"({"entries": [{"type": "return_convolution", "ir": "plate", "decay_s": 0.4, "pre_delay_ms": 5}]})", true);
    const auto ir = DeviceChain::proceduralIr ("plate", 0.4, 0.5, 5.0, kConvRate);
    ASSERT_EQ (engine->convolversA[0]->getCurrentIRSize(), ir.getNumSamples()) << "this JUCE reports the loaded length";

    const int length = ir.getNumSamples() + 512;
    juce::AudioBuffer<float> out (2, length);
    out.clear();
    out.setSample (0, 0, 1.0f);
    out.setSample (1, 0, 1.0f);

    for (int at = 0; at < length; at += 256)
    {
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, at, std::min (256, length - at));
        timedev_test::runBlock (*engine, view, at);
    }

    const float scale = ir.getMagnitude (0, 0, ir.getNumSamples());
    float worst = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        const float expected = i < ir.getNumSamples() ? ir.getSample (0, i) : 0.0f;
        worst = std::max ({ worst, std::abs (out.getSample (0, i) - expected), std::abs (out.getSample (1, i) - expected) });
    }

    EXPECT_LT (worst, scale * 1.0e-4f);
}

TEST (DawTimeDevicesConvolution, TheSameChainAgainRebuildsAndReloadsNothing)
{
    auto engine = convEngine();
    const char* chain = R"({"entries": [{"type": "return_convolution", "ir": 0, "decay_s": 0.6, "mix": 0.5}]})";
    convApply (*engine, chain, true);
    std::int64_t position = 0;

    for (int k = 0; k < 8; ++k, position += 256)
        convBlock (*engine, convNoise (256, (unsigned) k), position);

    const auto* playing = engine->convolversA[0].get();
    const int identity = engine->live().returns[0].identity, length = engine->returnIrLengths[0], age = engine->returnRun[0].irAge;
    convApply (*engine, chain, false);

    EXPECT_EQ (engine->live().returns[0].identity, identity);
    EXPECT_EQ (engine->convolversA[0].get(), playing);
    EXPECT_EQ (engine->convolversB[0], nullptr) << "no second engine was needed";
    EXPECT_EQ (engine->returnIrLengths[0], length);
    EXPECT_EQ (engine->returnPendingSize[0], 0);

    // The slot is not cleared: its response keeps its age and the tail keeps ringing.
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    const auto tail = convBlock (*engine, silence, position);
    EXPECT_EQ (engine->returnRun[0].irAge, age + 256);
    EXPECT_GT (tail.getRMSLevel (0, 0, 256), 0.001f);
}

TEST (DawTimeDevicesConvolution, AFirstResponseIsHeldFor50msThenFadedInOver20ms)
{
    auto engine = convEngine();
    convApply (*engine, R"({"entries": [{"type": "gain"}]})", true);
    convApply (*engine, R"({"entries": [{"type": "return_convolution", "ir": "room", "decay_s": 0.5}]})", false);

    // Blocks of noise until the engine has the response: silent all along (fully wet, loading).
    std::vector<float> rmsOf;
    int presentBlock = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    for (int k = 0; presentBlock < 0 || k < presentBlock + 20; ++k)
    {
        ASSERT_LT (std::chrono::steady_clock::now(), until) << "the response never arrived";
        const auto out = convBlock (*engine, convNoise (256, (unsigned) k), 256 * k);
        rmsOf.push_back (out.getRMSLevel (0, 0, 256));

        if (presentBlock < 0 && engine->returnRun[0].irSizeA >= 64)
            presentBlock = k + 1;   // present from the next block's look on

        if (presentBlock < 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // 50 ms (2401 samples) of hold: ten blocks of 256 from the first that saw the response.
    for (int k = 0; k < presentBlock + 10; ++k)
        EXPECT_EQ (rmsOf[(size_t) k], 0.0f) << "block " << k;

    // Then the 20 ms fade (960 samples) spans four blocks of 256.
    const int fadeStart = presentBlock + 10;
    EXPECT_GT (rmsOf[(size_t) fadeStart], 0.0f);
    EXPECT_LT (rmsOf[(size_t) fadeStart], 0.4f * rmsOf[(size_t) fadeStart + 6]);
    EXPECT_LT (rmsOf[(size_t) fadeStart + 1], rmsOf[(size_t) fadeStart + 6]);
    EXPECT_EQ (engine->returnRun[0].fadeLeft, 0);
}

TEST (DawTimeDevicesConvolution, AChangedResponseSwapsEnginesWithoutCuttingTheTail)
{
    auto engine = convEngine();
    const char* before = R"({"entries": [{"type": "send_return", "return_entries": [{"type": "return_convolution", "ir": "plate", "decay_s": 1, "tone": 0.5}]}]})";
    const char* after = R"({"entries": [{"type": "send_return", "return_entries": [{"type": "return_convolution", "ir": "plate", "decay_s": 1, "tone": 0.6}]}]})";
    convApply (*engine, before, true);
    const int identity = engine->live().returns[0].identity;
    const int firstLength = engine->returnIrLengths[0];

    // A changed tone soon after the start replaces the response directly.
    std::int64_t position = 0;
    convBlock (*engine, convNoise (256, 1), position);
    position += 256;
    convApply (*engine, after, false);
    EXPECT_EQ (engine->returnPendingSize[0], 0);
    EXPECT_NE (engine->returnIrLengths[0], firstLength);

    // After 0.3 s of playing, a change goes to the idle engine and swaps in later.
    for (int k = 0; k < 70; ++k, position += 256)
        convBlock (*engine, convNoise (256, (unsigned) k), position);

    convApply (*engine, before, false);
    EXPECT_EQ (engine->live().returns[0].identity, identity) << "the slot keeps its identity";
    const int pending = engine->returnPendingSize[0];
    ASSERT_GT (pending, 0);
    EXPECT_EQ (engine->returnSwapCountdown[0], -1);
    const bool wasB = engine->convolverBActive[0];

    // Noise plays on until the idle engine reports exactly the pending length...
    std::int64_t reportedAt = -1, swappedAt = -1;
    float playingRms = 0.0f;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    while (swappedAt < 0)
    {
        ASSERT_LT (std::chrono::steady_clock::now(), until) << "the idle engine never reported the pending length";
        const auto out = convBlock (*engine, convNoise (256, (unsigned) position), position);
        playingRms = std::max (playingRms, out.getRMSLevel (0, 0, 256));

        if (reportedAt < 0 && engine->returnSwapCountdown[0] >= 0)
            reportedAt = position;

        if (engine->convolverBActive[0] != wasB)
            swappedAt = position;

        position += 256;

        if (reportedAt < 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // ... and the engines swap 50 ms (and a block) after that report.
    ASSERT_GE (reportedAt, 0);
    const double waited = (double) (swappedAt - reportedAt) / kConvRate;
    EXPECT_GE (waited, 0.05);
    EXPECT_LE (waited, 0.05 + 3 * 256 / kConvRate);
    EXPECT_EQ (engine->returnIrLengths[0], pending);
    EXPECT_EQ (engine->returnPendingSize[0], 0);

    // Silence from here: what is heard is the old engine's tail, ringing out.
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    const auto tail = convBlock (*engine, silence, position);
    EXPECT_GT (tail.getRMSLevel (0, 0, 256), 0.05f * playingRms);
    EXPECT_GT (engine->returnRun[0].oldTailLeft, 0);
}

TEST (DawTimeDevicesConvolution, SlotClearAndSwapAllocateNothing)
{
    auto engine = convEngine();
    convApply (*engine, R"({"entries": [{"type": "send_return", "return_entries": [{"type": "return_convolution", "decay_s": 0.5}]}]})", true);
    std::int64_t position = 0;

    for (int k = 0; k < 70; ++k, position += 256)
        convBlock (*engine, convNoise (256, (unsigned) k), position);

    convApply (*engine, R"({"entries": [{"type": "send_return", "return_entries": [{"type": "return_convolution", "decay_s": 0.7}]}]})", false);
    ASSERT_TRUE (convWaitFor (*engine, position, [&engine] { return engine->returnSwapCountdown[0] >= 0; }));

    // The swap happens inside the counted blocks; then a change of kinds clears the slot.
    const auto noise = convNoise (256, 5);
    juce::AudioBuffer<float> block (2, 256);
    long allocations = 0;
    {
        const qtest::ScopedAllocationCount count;

        for (int k = 0; k < 16; ++k, position += 256)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, noise, c, 0, 256);

            timedev_test::runBlock (*engine, block, position);
        }

        allocations = count.get();
    }

    EXPECT_EQ (engine->returnPendingSize[0], 0) << "the swap happened";
    EXPECT_EQ (allocations, 0);
}
