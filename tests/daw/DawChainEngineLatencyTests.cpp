/*
 * Checks what DeviceChain reports about time: the latency of a chain, of one part and of one step,
 * and the length of its tail. Most tests fill a ChainState by hand and pass it to latencyOf,
 * stepLatencyOf or tailSecondsOf, so no description has to be parsed. The cached query
 * getLatencySamplesFor reads the live state instead, which the tests change only between
 * tryEnterStateLockForBlock and exitStateLock. The filter Q law and the limit on part names are
 * covered as well.
 */
#include "daw/devices/DeviceChain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using ChainState = DeviceChain::ChainState;

    std::unique_ptr<DeviceChain> latencyEngine (double rate)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (rate, 2, 512, false);
        return engine;
    }

    // Builds an oversampler of its own, so the expected latencies follow the JUCE library in use
    // instead of fixed numbers. The argument counts doubling stages: 1 is 2x, 2 is 4x, 3 is 8x.
    int oversamplerLatencyMeasuredHere (int factorStages)
    {
        juce::dsp::Oversampling<float> os (2, (size_t) factorStages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
        os.initProcessing (512);
        return (int) std::lround (os.getLatencyInSamples());
    }
}

TEST (DawChainEngineLatency, LimitersAndDeEssersAddFixedLatencies)
{
    struct Case { double rate; int limiter; int deesser; };

    // The latencies are fixed times rounded to samples: 3 ms is 144 at 48000 and 132.3, so 132, at
    // 44100; 12 ms is 576 and 529.2, so 529.
    for (const auto& c : { Case { 48000.0, 144, 576 }, Case { 44100.0, 132, 529 } })
    {
        SCOPED_TRACE (c.rate);
        auto engine = latencyEngine (c.rate);

        // The look-ahead setting must not move the reported latency, so three different values
        // expect the same number.
        for (const float lookahead : { 0.5f, 1.5f, 5.0f })
        {
            ChainState limiter;
            limiter.limCount = 1;
            limiter.limParams[0].enabled = true;
            limiter.limParams[0].lookaheadMs = lookahead;
            EXPECT_EQ (engine->latencyOf (limiter, 0), c.limiter);
        }

        ChainState deess;
        deess.deessCount = 1;
        deess.deessParams[0].present = true;
        EXPECT_EQ (engine->latencyOf (deess, 0), c.deesser);

        ChainState both;
        both.limCount = 2;
        both.limParams[0].enabled = both.limParams[1].enabled = true;
        both.deessCount = 1;
        both.deessParams[0].present = true;
        // Part -1 asks latencyOf for the whole chain: at 48000 that is 2 * 144 + 576 = 864
        // samples.
        EXPECT_EQ (engine->latencyOf (both, -1), 2 * c.limiter + c.deesser);

        // An instance whose record was never filled adds nothing.
        ChainState unfilled;
        unfilled.limCount = 1;
        EXPECT_EQ (engine->latencyOf (unfilled, 0), 0);
    }
}

TEST (DawChainEngineLatency, OversamplingAddsTheMeasuredOversamplerLatency)
{
    auto engine = latencyEngine (48000.0);
    const int x2 = oversamplerLatencyMeasuredHere (1), x4 = oversamplerLatencyMeasuredHere (2), x8 = oversamplerLatencyMeasuredHere (3);
    // If the measured latency were zero, the comparisons below could pass without showing
    // anything.
    ASSERT_GT (x2, 0);
    EXPECT_EQ (engine->osLatency[0], x2);
    EXPECT_EQ (engine->osLatency[1], x4);
    EXPECT_EQ (engine->osLatency[2], x8);
    EXPECT_EQ (engine->clipOsLatency, x2);

    struct Case { int factor; int latency; };

    // A factor between powers of two counts as the next lower one: 3 runs as 2x, 7 as 4x, and 1
    // adds no latency.
    for (const auto& c : { Case { 1, 0 }, Case { 2, x2 }, Case { 3, x2 }, Case { 4, x4 }, Case { 7, x4 }, Case { 8, x8 } })
    {
        SCOPED_TRACE (c.factor);
        ChainState s;
        s.satCount = 1;
        s.satParams[0].present = true;
        s.satParams[0].oversample = c.factor;
        s.odCount = 1;
        s.odParams[0].present = true;
        s.odParams[0].oversample = c.factor;
        // Saturation and overdrive both oversample here, so the part reports the latency twice.
        // The step list is still empty at this point: latencyOf goes by the device counts.
        EXPECT_EQ (engine->latencyOf (s, 0), 2 * c.latency);

        s.stepCount = 2;
        s.stepKind[0] = monitorchain::LinStep::Sat;
        s.stepInstance[0] = 0;
        s.stepKind[1] = monitorchain::LinStep::Overdrive;
        s.stepInstance[1] = 0;
        EXPECT_EQ (engine->stepLatencyOf (s, 0), c.latency);
        EXPECT_EQ (engine->stepLatencyOf (s, 1), c.latency);
        // Step 2 lies past stepCount and must answer 0.
        EXPECT_EQ (engine->stepLatencyOf (s, 2), 0);
    }

    ChainState clip;
    clip.clipCount = 1;
    clip.clipParams[0].present = true;
    clip.clipParams[0].oversample = 2;
    EXPECT_EQ (engine->latencyOf (clip, 0), x2);
}

TEST (DawChainEngineLatency, PartsReportTheirOwnDevicesAndTheCacheAnswersWhileTheLockIsHeld)
{
    auto engine = latencyEngine (48000.0);

    {
        ASSERT_TRUE (engine->tryEnterStateLockForBlock());
        auto& live = engine->live();
        live.limCount = 1;
        live.limParams[0].enabled = true;
        engine->exitStateLock();
    }

    EXPECT_EQ (engine->getLatencySamplesFor (0), 144);

    for (int part = 1; part < 16; ++part)
        EXPECT_EQ (engine->getLatencySamplesFor (part), 0) << part;

    // Part numbers outside 0 to 15 answer 0. Here -1 does not stand for the whole chain, as it
    // does in latencyOf.
    EXPECT_EQ (engine->getLatencySamplesFor (16), 0);
    EXPECT_EQ (engine->getLatencySamplesFor (-1), 0);

    // With the lock held elsewhere the cached value comes back at once.
    ASSERT_TRUE (engine->tryEnterStateLockForBlock());
    // A second limiter makes the true latency 288, so the 144 expected below can only be the value
    // cached by the earlier query.
    engine->live().limCount = 2;
    engine->live().limParams[1].enabled = true;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (engine->getLatencySamplesFor (0), 144);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 50.0);
    engine->exitStateLock();
    // Once the lock is free again, the next query reads the live state and sees both limiters.
    EXPECT_EQ (engine->getLatencySamplesFor (0), 288);

    // Split chains: each part counts only its own devices.
    ChainState split;
    split.partCount = 3;
    split.limCount = 2;
    split.limParams[0].enabled = split.limParams[1].enabled = true;
    // limPart[0] keeps its default, part 0, so the limiters sit in parts 0 and 2 and part 1 stays
    // empty.
    split.limPart[1] = 2;
    EXPECT_EQ (engine->latencyOf (split, 0), 144);
    EXPECT_EQ (engine->latencyOf (split, 1), 0);
    EXPECT_EQ (engine->latencyOf (split, 2), 144);
    EXPECT_EQ (engine->latencyOf (split, -1), 288);
}

TEST (DawChainEngineLatency, TailsOfReturnsAndResonantFilters)
{
    const double rate = 48000.0;
    auto engine = latencyEngine (rate);

    const double delay = 10000.0, modDepth = 67.2;
    // The expected line length: 1.01 * 10000 + 67.2 = 10167.2, rounded up to 10168, plus 3 gives
    // 10171 samples, about 0.212 s at 48000.
    const double bufferLength = std::ceil (1.01 * delay + modDepth) + 3.0;

    struct Case { float feedback; double lengths; };

    // The tail is counted in whole line lengths, at least one. A feedback of 0.5 needs ten passes
    // to fall by 60 dB (0.5 to the 10th is about 0.001), and its sign makes no difference.
    for (const auto& c : { Case { 0.0f, 1.0 }, Case { 0.5f, 10.0 }, Case { -0.5f, 10.0 }, Case { 0.00005f, 1.0 } })
    {
        SCOPED_TRACE (c.feedback);
        ChainState s;
        s.returnCount = 1;
        s.returns[0].present = true;
        s.returns[0].hasDelay = true;
        s.returns[0].feedback = c.feedback;
        s.returns[0].delay = delay;
        s.returns[0].modDepth = modDepth;
        EXPECT_NEAR (engine->tailSecondsOf (s), c.lengths * bufferLength / rate, 1e-9);
    }

    // In-line returns add up; sends contribute only their longest.
    ChainState mixed;
    mixed.returnCount = 4;
    for (int i = 0; i < 4; ++i)
    {
        mixed.returns[i].present = true;
        mixed.returns[i].hasReverb = true;
        mixed.returns[i].reverbTailSamples = 1000 * (i + 1);
        // Returns 0 and 1 are in line and give 1000 + 2000; returns 2 and 3 are sends, of which
        // only the longer, 4000, counts. The total is 7000 samples.
        mixed.returns[i].isSend = i >= 2;
    }
    EXPECT_NEAR (engine->tailSecondsOf (mixed), (1000.0 + 2000.0 + 4000.0) / rate, 1e-9);

    ChainState filter;
    filter.afCount = 1;
    filter.afParams[0].present = true;
    // A resonance decays by 60 dB in ln (1000) * Q / (pi * f) seconds, and 6.907755 is ln (1000).
    // The Q of 0.992 and the 500 Hz belong to the default parameters, as only present is set; the
    // result is about 4.4 ms.
    EXPECT_NEAR (engine->tailSecondsOf (filter), 6.907755 * 0.992 / (juce::MathConstants<double>::pi * 500.0), 1e-9);

    DeviceChain unprepared;
    // Without a sample rate the answer must be 0, not a division by zero; mixed is reused because
    // its tail is known to be longer than that.
    unprepared.sampleRate = 0.0;
    EXPECT_EQ (unprepared.tailSecondsOf (mixed), 0.0);
}

TEST (DawChainEngineLatency, AutoFilterQFollowsItsLaw)
{
    struct Case { int type, slope; double resonance; int stage; double q; };

    // Resonance is held to 0 to 1: 2.0 gives the Q of full resonance, -1.0 that of none. The 0.825
    // row expects the geometric mean of 3.314 and 4.32, about 3.78, so values between table points
    // are interpolated on a logarithmic scale.
    for (const auto& c : { Case { 2, 12, 0.5, 0, 1.0 / 0.75 },
                           Case { 2, 24, 2.0, 0, 2.0 },
                           Case { 0, 24, 1.0, 0, 0.70711 * std::sqrt (2.0) },
                           Case { 1, 24, 0.0, 0, 0.70711 },
                           Case { 0, 24, 0.0, 1, 0.70711 },
                           Case { 0, 12, 0.1, 0, 0.774 },
                           Case { 0, 12, 0.85, 0, 4.32 },
                           Case { 0, 12, 0.825, 0, std::sqrt (3.314 * 4.32) },
                           Case { 3, 12, 0.0, 0, 0.499 },
                           Case { 3, 24, 1.0, 0, 2.006 },
                           Case { 0, 12, -1.0, 0, 0.70711 },
                           Case { 0, 12, 1.0, 0, 27.3 } })
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.slope) + " " + juce::String (c.resonance));
        EXPECT_NEAR (DeviceChain::autoFilterQ (c.type, c.slope, c.resonance, c.stage), c.q, 1e-9);
    }
}

TEST (DawChainEngineLatency, ChainPartsKeepFifteenNonEmptyNames)
{
    DeviceChain engine;
    juce::StringArray names;

    // Every second name is empty. The empty ones must not use up places, so plug0 to plug14 are
    // kept and the last five are dropped.
    for (int i = 0; i < 20; ++i)
    {
        names.add ("plug" + juce::String (i));
        names.add ({});
    }

    engine.setChainParts (names);
    const auto kept = engine.getChainParts();
    ASSERT_EQ (kept.size(), 15);

    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (kept[i], "plug" + juce::String (i));
}
