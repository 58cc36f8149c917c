/*
 * Runs whole device chains to check two things: that processing allocates no memory, and that the
 * level report matches the compressor's real reduction. The allocation test puts every entry of
 * the table into one chain, lets it settle for a few blocks and then counts allocations over the
 * rest. Afterwards it checks that the costly paths really ran, as an idle chain would pass too
 * easily. The level test drives one compressor to a known steady state and follows the figure from
 * the static curve through the engine to the reported row.
 */
#include "daw/devices/DeviceLevels.h"
#include "daw/devices/DeviceChainComp.h"
#include "tests/daw/DawDynamicsSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
    const char* const chainDynamicsEntries[] = {
        R"({"type": "comp", "threshold_db": -30, "ratio": 4, "style": 2, "knee_db": 9})",
        R"({"type": "comp", "channel": "mid", "threshold_db": -30, "ratio": 4, "style": 5, "side": {"ratio": 2}})",
        R"({"type": "mb_comp", "low": {"threshold_db": -30, "ratio": 3}, "high": {"up": true, "threshold_db": -20, "ratio": 2}})",
        R"({"type": "ott", "upward_pct": 120})",
        R"({"type": "gate", "threshold_db": -30, "hold_ms": 20, "character": 2, "sc_hpf_hz": 100})",
        R"({"type": "deess", "freq_hz": 5000, "threshold_db": -40, "mode": 1})",
        R"({"type": "transient", "attack_db": 4, "sustain_db": -3})",
        R"({"type": "dynamic_eq", "freq_hz": 1000, "gain_db": -24, "threshold_db": -50, "attack_ms": 0.5})",
        R"({"type": "dynamic_eq", "freq_hz": 3000, "gain_db": 24, "threshold_db": -50, "attack_ms": 0.5})",
        R"({"type": "duck", "trigger": "track", "curve": 3, "band": true})",
        R"({"type": "duck", "trigger": 1, "curve": 1, "hits_s": [0.1, 0.2, 0.3, 0.4, 0.5]})",
        R"({"type": "duck", "curve": 15, "length": "1/8"})",
        R"({"type": "limiter", "ceiling_dbtp": -3})",
    };
}

TEST (DawDynamicsChain, NoDeviceAllocatesOnTheAudioThread)
{
    juce::String entries;

    for (auto* entry : chainDynamicsEntries)
        entries << (entries.isEmpty() ? "" : ", ") << entry;

    auto engine = dyntest::engineFor (entries, 48000.0, 512);
    const auto noise = [] (int c, std::int64_t s)
    {
        // A repeatable noise: the product is cut to 32 bits and its top 24 bits become a value
        // from -0.5 to 0.5. The first 3000 of every 9000 samples peak near 0.8, the others near
        // 0.05, which keeps the level-driven devices moving.
        const auto hash = (std::uint32_t) (s * 2654435761u + (std::uint32_t) c * 40503u);
        return ((float) (hash >> 8) / 16777216.0f - 0.5f) * (s % 9000 < 3000 ? 1.6f : 0.1f);
    };

    // All audio is built before counting starts, because creating buffers allocates.
    std::vector<juce::AudioBuffer<float>> blocks, keys;

    for (int k = 0; k < 120; ++k)
    {
        blocks.emplace_back (2, 512);
        keys.emplace_back (2, 512);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                blocks.back().setSample (c, i, noise (c, k * 512 + i));
                // The key is silent but for a 200-sample square burst at 0.9 every 12000 samples,
                // which is every 0.25 s at 48 kHz.
                keys.back().setSample (c, i, (k * 512 + i) % 12000 < 200 ? 0.9f * (float) ((i / 6) % 2 * 2 - 1) : 0.0f);
            }
    }

    // The first blocks seat the devices; the rest run with the counter armed, while the dynamic
    // EQs sweep through their whole range and design new steps as they go.
    for (int k = 0; k < 4; ++k)
        engine->process (blocks[(size_t) k], &keys[(size_t) k], k * 512, true, 0);

    {
        // Counts from here to the end of this scope, so only the processing loop belongs inside.
        qtest::ScopedAllocationCount count;

        for (int k = 4; k < 120; ++k)
        {
            // Start and end in beats at 2 beats per second. Each block ends where the next begins,
            // so the position advances without gaps.
            engine->hostPosition = { k * 512 * 2.0 / 48000.0, (k + 1) * 512 * 2.0 / 48000.0, 2.0, true };
            engine->process (blocks[(size_t) k], &keys[(size_t) k], k * 512, true, 0);
        }

        EXPECT_EQ (count.get(), 0);
    }

    for (int b = 0; b < 2; ++b)
    {
        int built = 0;
        dyntest::withLive (*engine, [&] (const monitorchain::ChainState& s)
        {
            for (bool f : s.dynEqCache[b]->built)
                built += f ? 1 : 0;
        });
        // Shows that the equalisers designed more than 20 steps each, so the zero count covers
        // that work.
        EXPECT_GT (built, 20) << b;
    }

    EXPECT_GE (engine->duckHitCount[1].load(), 4.0f);
    EXPECT_EQ (engine->nonFiniteResets.load(), 0);
}

TEST (DawDynamicsChain, LevelsReportTheCompressorsGainReduction)
{
    const char* chain = R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "comp", "threshold_db": -30, "ratio": 4, "style": 1, "attack_ms": 1, "release_ms": 50}]})";
    auto engine = std::make_unique<DeviceChain>();
    engine->prepare (48000.0, 2, 512, false);
    engine->applyDeviceChain (juce::JSON::parse (chain), true);
    engine->setProcessed (true);

    // A steady square tone at -10 dBFS: 20 dB over, 15 dB of reduction at ratio 4.
    const float a = std::pow (10.0f, -10.0f / 20.0f);
    // The square flips every 24 samples but its magnitude never changes, so the detector sees no
    // ripple.
    dyntest::render (*engine, 48000, 512, [a] (int, std::int64_t s) { return (s / 24) % 2 == 0 ? a : -a; });

    // With no knee the curve gives -20 x (1 - 1/4) = -15 dB.
    const float expected = monitorchain::compStaticDb (1, -30.0f, 4.0f, 0.0f, 20.0f);
    ASSERT_NEAR (expected, -15.0f, 1.0e-4f);
    EXPECT_NEAR (engine->compGrDb[0].load(), expected, 0.01f);

    const auto rows = tracktion::engine::deviceLevelsOf (juce::JSON::parse (chain), *engine);
    // The gain device in front gets no row, so the compressor is row 0 although it is second in
    // the chain.
    ASSERT_EQ (rows.size(), 1);
    EXPECT_EQ (rows[0]["type"].toString(), "comp");
    // The report is rounded to tenths. A reading within 0.01 of -15 still rounds to -15.0, so the
    // exact comparison holds.
    EXPECT_DOUBLE_EQ ((double) rows[0]["gr_db"], std::round (expected * 10.0) / 10.0);
}
