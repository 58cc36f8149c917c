/*
 * Checks that the chain's single gain reduction figure agrees with the read-outs of the devices
 * inside it. The first test runs one device at a time and compares the chain figure with that
 * device's own reading, taken through a small function per case. The second runs several devices
 * together and expects the sum of their readings. Both render one second of a steady tone before
 * reading, and both expect the result held between -24 and 0 dB.
 */
#include "tests/daw/DawDynamicsSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    /** What a one-device chain's own read-outs say it took off in its last block. */
    using SummaryReading = std::function<float (DeviceChain&)>;

    // Capped at 0, so a positive gain does not count as reduction.
    float summaryCompReduction (DeviceChain& e)   { return std::min (e.compGrDb[0].load(), 0.0f); }
    // For a split compressor the deeper half counts, not the sum: -3 and -8 give -8.
    float summarySplitReduction (DeviceChain& e)  { return std::min (summaryCompReduction (e), e.compSideGrDb[0].load()); }

    // The band with the deepest cut speaks for the device. Starting from 0 means that bands which
    // only boost read as no reduction.
    float summaryMultibandReduction (DeviceChain& e)
    {
        float lowest = 0.0f;
        for (const auto& band : e.mbGainDb[0])
            lowest = std::min (lowest, band.load());
        return lowest;
    }

    /** A tone per channel (the right one a little quieter, so that mid and side both carry it). */
    dyntest::Signal summaryTone (double hz, double amp)
    {
        // At an amplitude of 0.5 the channels carry 0.5 and 0.3, so their sum is 0.8 and their
        // difference 0.2. Equal channels would leave the side silent.
        return [hz, amp] (int c, std::int64_t i) { return dyntest::sine (i, hz, c == 0 ? amp : 0.6 * amp, 48000.0); };
    }
}

TEST (DawDynamicsChainSummary, EveryDeviceThatReducesGainCountsInTheChainsReduction)
{
    struct Case { const char* entry; dyntest::Signal signal; SummaryReading reading; };

    // Each signal is chosen to make its device act: the gate gets a tone at -60 dB, under its -20
    // dB threshold, and the de-esser one at 8 kHz, above its 5 kHz frequency. The duck's depth is
    // negated to read as a reduction.
    const Case cases[] = {
        { R"({"type": "comp", "threshold_db": -30, "ratio": 4})", summaryTone (1000.0, 0.5), summaryCompReduction },
        { R"({"type": "comp", "channel": "mid", "threshold_db": -30, "ratio": 2, "side": {"ratio": 8, "threshold_db": -40}})",
          summaryTone (1000.0, 0.5), summarySplitReduction },
        { R"({"type": "deess", "threshold_db": -40, "freq_hz": 5000})", summaryTone (8000.0, 0.5),
          [] (DeviceChain& e) { return e.deessGrDb[0].load(); } },
        { R"({"type": "gate", "threshold_db": -20})", summaryTone (1000.0, 0.001),
          [] (DeviceChain& e) { return e.gateGrDb[0].load(); } },
        { R"({"type": "dynamic_eq", "freq_hz": 1000, "q": 1, "gain_db": -9, "threshold_db": -40})", summaryTone (1000.0, 0.5),
          [] (DeviceChain& e) { return std::min (e.dynEqGainDb[0].load(), 0.0f); } },
        { R"({"type": "mb_comp", "low": {"threshold_db": -40, "ratio": 4}, "mid": {"threshold_db": -40, "ratio": 4}, "high": {"threshold_db": -40, "ratio": 4}})",
          summaryTone (1000.0, 0.5), summaryMultibandReduction },
        { R"({"type": "duck", "curve": 1})", summaryTone (1000.0, 0.5),
          [] (DeviceChain& e) { return -e.duckDepthDb[0].load(); } },
        { R"({"type": "limiter", "gain_db": 12})", summaryTone (1000.0, 0.5),
          [] (DeviceChain& e) { return e.limGrDb[0].load(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        auto engine = dyntest::engineFor (c.entry);
        dyntest::render (*engine, 48000, 512, c.signal);

        const float own = c.reading (*engine);
        // Demands real reduction first, as an idle device would pass the next comparison with 0 on
        // both sides.
        EXPECT_LT (own, -0.5f);
        EXPECT_FLOAT_EQ (engine->chainGrDb[0].load(), juce::jlimit (-24.0f, 0.0f, own));
    }
}

TEST (DawDynamicsChainSummary, TheReductionsOfAChainAddUpWithinItsRange)
{
    struct Case { const char* entries; double amp; };

    // The first case is a plain sum, the second uses extreme settings to push towards the -24 dB
    // limit, and the third feeds silence.
    for (const auto& c : { Case { R"({"type": "comp", "threshold_db": -30, "ratio": 4}, {"type": "limiter", "gain_db": 6})", 0.5 },
                           Case { R"({"type": "comp", "threshold_db": -60, "ratio": 20}, {"type": "gate", "threshold_db": 0}, {"type": "limiter", "gain_db": 24})", 0.9 },
                           Case { R"({"type": "comp", "threshold_db": -30, "ratio": 4}, {"type": "limiter"})", 0.0 } })
    {
        SCOPED_TRACE (c.entries);
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (48000.0, 2, 512, false);
        engine->applyDeviceChain (juce::JSON::parse (juce::String ("{\"entries\": [") + c.entries + "]}"), true);
        engine->setProcessed (true);
        dyntest::render (*engine, 48000, 512, summaryTone (1000.0, c.amp));

        float sum = std::min (engine->compGrDb[0].load(), 0.0f) + engine->limGrDb[0].load();

        // The gate's reading joins the sum only when the chain has a gate.
        if (juce::String (c.entries).contains ("gate"))
            sum += engine->gateGrDb[0].load();

        EXPECT_FLOAT_EQ (engine->chainGrDb[0].load(), juce::jlimit (-24.0f, 0.0f, sum));
        EXPECT_LE (engine->chainGrDb[0].load(), 0.0f);
        EXPECT_GE (engine->chainGrDb[0].load(), -24.0f);

        // Silence must give exactly 0, with no rounding allowance.
        if (c.amp == 0.0)
            EXPECT_EQ (engine->chainGrDb[0].load(), 0.0f);
    }
}
