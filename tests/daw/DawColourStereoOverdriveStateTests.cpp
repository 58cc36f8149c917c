#include "tests/daw/DawDynamicsSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The overdrive's state over time: what a change of character or oversampling keeps, the base-rate
// path it falls back to (which keeps the latency it reports), and no allocation on the audio side.

namespace
{
    juce::String odChain (const juce::String& keys)
    {
        return "{\"entries\": [{\"type\": \"overdrive\", \"uid\": 41, " + keys + "}]}";
    }

    float lowTone (int, std::int64_t s)
    {
        return (float) (0.3 * std::sin (2.0 * 3.14159265358979 * 110.0 * (double) s / 48000.0));
    }

    float wave (int channel, std::int64_t s)
    {
        return (float) (0.4 * std::sin (0.0131 * (double) s + channel) + 0.2 * std::sin (0.173 * (double) s));
    }

    /** Runs blocks of the given channel counts and lengths through the engine; answers the
        output of channel 0 (and of channel 1 where the block had it; 0 elsewhere). */
    struct Blocks
    {
        struct Shape { int channels, length; };

        static std::vector<std::vector<float>> run (DeviceChain& engine, const std::vector<Shape>& shapes, float (*signal) (int, std::int64_t),
                                                    std::vector<int>* latencies = nullptr)
        {
            std::vector<std::vector<float>> out (2);
            std::int64_t pos = 0;

            for (const auto& shape : shapes)
            {
                juce::AudioBuffer<float> b (shape.channels, shape.length);

                for (int c = 0; c < shape.channels; ++c)
                    for (int i = 0; i < shape.length; ++i)
                        b.setSample (c, i, signal (c, pos + i));

                engine.process (b, nullptr, pos, true, 0);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < shape.length; ++i)
                        out[(size_t) c].push_back (c < shape.channels ? b.getSample (c, i) : 0.0f);

                if (latencies != nullptr)
                    latencies->push_back (engine.getLatencySamplesFor (0));

                pos += shape.length;
            }

            return out;
        }
    };
}

TEST (DawColourStereoOverdriveState, CharacterChangeKeepsTheStateAndAnOversampleChangeStartsFromRest)
{
    auto engine = dyntest::engineFor ("{\"type\": \"overdrive\", \"uid\": 41, \"mix\": 0, \"oversample\": 8}");
    const int l8 = engine->odLatency[2], l4 = engine->odLatency[1];
    ASSERT_GT (l8, 0);
    ASSERT_GT (l4, 0);
    ASSERT_NE (l8, l4);

    std::vector<float> out;
    std::int64_t pos = 0;
    const auto runBlocks = [&] (int count)
    {
        for (int k = 0; k < count; ++k, pos += 512)
        {
            juce::AudioBuffer<float> b (2, 512);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    b.setSample (c, i, wave (c, pos + i));

            engine->process (b, nullptr, pos, true, 0);
            out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + 512);
        }
    };

    runBlocks (3);
    engine->applyDeviceChain (juce::JSON::parse (odChain ("\"mix\": 0, \"oversample\": 8, \"character\": \"power\"")), false);
    runBlocks (3);
    engine->applyDeviceChain (juce::JSON::parse (odChain ("\"mix\": 0, \"oversample\": 8, \"character\": \"classic\", \"filter_on\": true")), false);
    runBlocks (3);
    const int switchAt = (int) pos;
    engine->applyDeviceChain (juce::JSON::parse (odChain ("\"mix\": 0, \"oversample\": 4")), false);
    runBlocks (3);

    // Across both character changes the dry history runs on: the output is the input exactly L8 late.
    int wrong = 0;
    for (int i = 0; i < switchAt; ++i)
        wrong += out[(size_t) i] != (i >= l8 ? wave (0, i - l8) : 0.0f);
    EXPECT_EQ (wrong, 0);

    // The change to 4x starts from rest: an empty history, then the input L4 late.
    wrong = 0;
    for (int i = switchAt; i < (int) out.size(); ++i)
        wrong += out[(size_t) i] != (i - switchAt >= l4 ? wave (0, i - l4) : 0.0f);
    EXPECT_EQ (wrong, 0);
    EXPECT_EQ (engine->getLatencySamplesFor (0), l4);
}

//==============================================================================
TEST (DawColourStereoOverdriveFallback, BasePathKeepsTheReportedLatency)
{
    using Shape = Blocks::Shape;

    struct Case { const char* name; std::vector<Shape> shapes; };

    for (const auto& c : { Case { "mono blocks", { { 2, 512 }, { 2, 512 }, { 1, 512 }, { 1, 100 }, { 2, 512 }, { 2, 512 } } },
                           Case { "long blocks", { { 2, 512 }, { 2, 1500 }, { 2, 512 }, { 2, 700 }, { 2, 512 } } } })
    {
        SCOPED_TRACE (c.name);
        auto engine = dyntest::engineFor ("{\"type\": \"overdrive\", \"mix\": 0, \"oversample\": 8}", 48000.0, 512);
        const int latency = engine->odLatency[2];
        ASSERT_GT (latency, 0);

        std::vector<int> reported;
        const auto out = Blocks::run (*engine, c.shapes, wave, &reported);

        // Channel 0 is the input exactly `latency` samples late through every block, whichever
        // path ran it, and the latency reported never changes.
        int wrong = 0;
        for (int i = 0; i < (int) out[0].size(); ++i)
            wrong += out[0][(size_t) i] != (i >= latency ? wave (0, i - latency) : 0.0f);

        EXPECT_EQ (wrong, 0);

        for (int r : reported)
            EXPECT_EQ (r, latency);

        if (auto* mem = engine->odPool.seated (0))
            EXPECT_EQ (mem->latency, latency);
        else
            ADD_FAILURE() << "no overdrive state seated";
    }
}

TEST (DawColourStereoOverdriveFallback, SwitchingToTheBasePathDoesNotClick)
{
    // A driven low tone through the classic curve: around a block that falls back (one channel
    // only) no step between samples is larger than the tone's own steps elsewhere, and the level
    // holds (no drop-out).
    auto engine = dyntest::engineFor ("{\"type\": \"overdrive\", \"drive_db\": 6, \"oversample\": 8}", 48000.0, 512);
    std::vector<Blocks::Shape> shapes (12, { 2, 512 });
    shapes[6] = { 1, 512 };
    const auto out = Blocks::run (*engine, shapes, lowTone);

    const auto& y = out[0];
    const auto largestStep = [&y] (int from, int to)
    {
        float m = 0.0f;
        for (int i = std::max (from, 1); i < to; ++i)
            m = std::max (m, std::abs (y[(size_t) i] - y[(size_t) (i - 1)]));
        return m;
    };
    const auto peakOf = [&y] (int from, int to)
    {
        float m = 0.0f;
        for (int i = from; i < to; ++i)
            m = std::max (m, std::abs (y[(size_t) i]));
        return m;
    };

    const float steady = std::max (largestStep (2 * 512, 6 * 512), largestStep (9 * 512, 12 * 512));
    const float around = largestStep (6 * 512 - 64, 8 * 512 + 64);

    EXPECT_GT (steady, 0.0f);
    EXPECT_LT (around, 1.25f * steady);

    const float level = peakOf (2 * 512, 6 * 512);
    for (int k = 2; k < 12; ++k)
        EXPECT_GT (peakOf (k * 512, (k + 1) * 512), 0.8f * level) << "block " << k;
}

//==============================================================================
TEST (DawColourStereoOverdriveAllocation, ProcessingNeverAllocates)
{
    for (const char* character : { "classic", "smooth", "crunchy", "power" })
    {
        SCOPED_TRACE (character);
        auto engine = dyntest::engineFor ("{\"type\": \"overdrive\", \"uid\": 41, \"character\": \"" + juce::String (character)
                                          + "\", \"oversample\": 8, \"mix\": 0.5, \"filter_on\": true}");

        std::vector<juce::AudioBuffer<float>> blocks;
        for (int k = 0; k < 12; ++k)
        {
            juce::AudioBuffer<float> b (k == 9 ? 1 : 2, k == 10 ? 1024 : 512);
            for (int c = 0; c < b.getNumChannels(); ++c)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    b.setSample (c, i, wave (c, k * 512 + i));
            blocks.push_back (b);
        }

        for (int k = 0; k < 2; ++k)
            engine->process (blocks[(size_t) k], nullptr, k * 512, true, 0);

        const auto counted = [&] (int from, int to)
        {
            qtest::ScopedAllocationCount count;
            for (int k = from; k < to; ++k)
                engine->process (blocks[(size_t) k], nullptr, k * 512, true, 0);
            return count.get();
        };

        EXPECT_EQ (counted (2, 4), 0);

        // A change of oversampling factor (applied on this thread, outside the count) and a
        // change of character: the blocks after them allocate nothing either.
        engine->applyDeviceChain (juce::JSON::parse (odChain ("\"oversample\": 2, \"mix\": 0.5, \"character\": \"" + juce::String (character) + "\"")), false);
        EXPECT_EQ (counted (4, 6), 0);
        engine->applyDeviceChain (juce::JSON::parse (odChain ("\"oversample\": 4, \"character\": \"power\"")), false);
        EXPECT_EQ (counted (6, 9), 0);

        // The base-rate fallbacks (a mono block, a long block).
        EXPECT_EQ (counted (9, 12), 0);
    }
}
