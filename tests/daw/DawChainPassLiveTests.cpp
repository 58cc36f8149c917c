/*
 * Checks how single parameters of a DeviceChain are addressed by text such as "eq#0.freq_hz" and
 * written while the chain runs. The tests that need an engine prepare one, apply a chain from
 * JSON, write through setLiveParam and read the result from the state that live() refers to. The
 * target list, the slot writes and the clamp table are checked through functions that need no
 * engine, on a hand-built state or on table rows. The closing test counts heap allocations during
 * repeated writes.
 */
#include "daw/devices/DeviceParamClamps.h"
#include "daw/devices/DeviceChain.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
    std::unique_ptr<DeviceChain> liveEngine()
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (48000.0, 2, 512, false);
        return engine;
    }

    // Applying a chain replaces values written live, so a second call on the same engine returns
    // it to what the JSON says.
    void liveApply (DeviceChain& engine, const juce::String& json)
    {
        engine.applyDeviceChain (juce::JSON::parse (json), true);
        engine.setProcessed (true);
    }
}

// Only the name is judged here, with no chain present. The number has an upper bound per device:
// comp takes 127 but not 128, deess 3 but not 4, send 14 but not 15. Parameter names are
// case-sensitive, and a known device with an unknown parameter is refused.
TEST (DawChainPassLive, TargetNamesAreAcceptedAsAnEmptyChainAcceptsThem)
{
    struct Case { const char* target; bool accepted; };
    const Case cases[] = {
        { "gain.gain_db", true }, { "gain#3.gain_db", true }, { "gain.volume", false },
        { "eq.freq_hz", true }, { "eq#0.freq_hz", true }, { "eq#40.freq_hz", true }, { "eq#0.slope_db_oct", false }, { "eq#0.Q", false },
        { "comp#127.ratio", true }, { "comp#128.ratio", false }, { "comp.knee_db", true },
        { "deess#3.mode", true }, { "deess#4.mode", false }, { "tilt#-1.tilt_db", true }, { "tilt.output_db", true },
        { "dynamic_eq#5.q", true }, { "send#14.send_db", true }, { "send#15.send_db", false }, { "send#0.return_db", true },
        { "return_reverb#2.decay_s", true }, { "return_delay.feedback", true }, { "return_convolution.tone", false },
        { "utility.invert", true }, { "gate.character", true }, { "mb_comp#3.mid_ratio", true }, { "mb_comp.side_ratio", false },
        { "ott.high_threshold_pct", true }, { "auto_filter.lfo_rate_note", true }, { "wobble.depth", false },
        { "eq", false }, { ".gain_db", false }, { "eq.", false }, { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceChain::isLiveParamTarget (c.target), c.accepted) << c.target;
}

TEST (DawChainPassLive, WritesChangeTheRunningChainAndNonFiniteValuesNothing)
{
    auto engine = liveEngine();
    liveApply (*engine, R"({"entries": [{"type": "gain", "gain_db": -6}, {"type": "eq", "gain_db": 3, "freq_hz": 800},
                                         {"type": "tilt", "tilt_db": 2}, {"type": "limiter"}]})");
    // This is a reference into the engine, so each read below sees the latest write without
    // fetching the state again.
    auto& s = engine->live();

    // There is one chain gain, so the number after "gain" makes no difference: both spellings must
    // store the identical float, about 0.2512 for -12 dB.
    EXPECT_TRUE (engine->setLiveParam ("gain#3.gain_db", -12.0f));
    const float viaHash = s.chainGain;
    EXPECT_TRUE (engine->setLiveParam ("gain.gain_db", -12.0f));
    EXPECT_EQ (s.chainGain, viaHash);
    EXPECT_NEAR (s.chainGain, std::pow (10.0, -12.0 / 20.0), 1.0e-6);

    // A copy is taken because the write recomputes the coefficients in place; a reference would
    // compare the new a1 with itself.
    const auto before = s.eqBands[0].sections[0];
    EXPECT_TRUE (engine->setLiveParam ("eq.freq_hz", 2000.0f));
    EXPECT_EQ (s.eqBands[0].spec.freqHz, 2000.0f);
    EXPECT_NE (s.eqBands[0].sections[0].a1, before.a1);

    // Clamp rows: eq gain at most 12 dB, limiter lookahead 0.5..3, slope kinds.
    EXPECT_TRUE (engine->setLiveParam ("eq#0.gain_db", 30.0f));
    // The write is accepted and the stored value clamped, so a true result does not mean the value
    // was kept as given.
    EXPECT_EQ (s.eqBands[0].spec.gainDb, 12.0f);
    EXPECT_TRUE (engine->setLiveParam ("limiter.lookahead_ms", 9.0f));
    EXPECT_EQ (s.limParams[0].lookaheadMs, 3.0f);

    EXPECT_TRUE (engine->setLiveParam ("tilt.tilt_db", 6.0f));
    EXPECT_EQ (s.tilts[0].tiltDb, 6.0);

    // Non-finite values change nothing.
    const float gain = s.chainGain;
    // The clamp alone would turn a NaN into the lower bound, -60 dB for the gain, so these values
    // have to be refused before they reach it.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
    {
        EXPECT_FALSE (engine->setLiveParam ("gain.gain_db", bad));
        EXPECT_FALSE (engine->setLiveParam ("eq#0.freq_hz", bad));
    }
    EXPECT_EQ (s.chainGain, gain);
    EXPECT_EQ (s.eqBands[0].spec.freqHz, 2000.0f);

    // Writes to absent devices change nothing and are accepted.
    EXPECT_TRUE (engine->setLiveParam ("eq#40.freq_hz", 100.0f));
    EXPECT_TRUE (engine->setLiveParam ("tilt#-1.tilt_db", 1.0f));

    // With the lock held the write is dropped and reported as done.
    engine->stateLock.store (1);
    // The true result does not tell the caller that the write was lost; only the unchanged gain
    // below shows it.
    EXPECT_TRUE (engine->setLiveParam ("gain.gain_db", 0.0f));
    engine->stateLock.store (0);
    EXPECT_EQ (s.chainGain, gain);

    // A chain application brings every value back and lists the new chain's targets.
    liveApply (*engine, R"({"entries": [{"type": "gain", "gain_db": -6}, {"type": "eq", "gain_db": 3, "freq_hz": 800},
                                         {"type": "tilt", "tilt_db": 2}, {"type": "limiter"}]})");
    EXPECT_NEAR (engine->live().chainGain, std::pow (10.0, -6.0 / 20.0), 1.0e-6);
    EXPECT_EQ (engine->live().eqBands[0].spec.freqHz, 800.0f);
    const auto targets = engine->getLiveParamTargets();
    EXPECT_EQ (targets, DeviceChain::liveTargetsOf (engine->live()));
    // The gain comes first and without a number, while eq entries are listed in numbered form
    // only, although setLiveParam also takes "eq.freq_hz".
    EXPECT_EQ (targets[0], "gain.gain_db");
    EXPECT_TRUE (targets.contains ("eq#0.freq_hz"));
    EXPECT_FALSE (targets.contains ("eq.freq_hz"));
    EXPECT_TRUE (targets.contains ("tilt.tilt_db"));
    EXPECT_TRUE (targets.contains ("limiter.lookahead_ms"));
}

TEST (DawChainPassLive, TheTargetListFollowsShapesAndReturnSlots)
{
    DeviceChain::ChainState s;
    s.eqEntryCount = 3;
    s.eqBandCount = 3;
    // Occurrence n of an eq maps to a band through this table; here it is the identity, so "eq#2"
    // reaches band 2.
    for (int i = 0; i < 3; ++i) s.eqOccurrenceBand[i] = (std::int8_t) i;
    s.eqBands[0].spec.shape = 8;                                  // notch: no gain
    s.eqBands[1].spec.shape = 3; s.eqBands[1].spec.slopeDbOct = 6; // first-order lpf: no q
    s.eqBands[2].spec.shape = 1;
    s.returnCount = 3;
    s.returns[0].hasReverb = true; s.returns[0].present = false;  // disabled, still counted
    s.returns[1].hasReverb = true; s.returns[1].present = true;
    s.returns[2].hasDelay = true;  s.returns[2].present = true;

    const auto t = DeviceChain::liveTargetsOf (s);
    // The order is part of the contract: gain, then eq bands, then each return slot with its send
    // first. Sends are numbered by slot, effects by their own kind. Slot 0 is disabled but uses up
    // reverb number 0, so slot 1 is return_reverb#1, while slot 2 holds the first delay and needs
    // no number.
    const juce::StringArray expected { "gain.gain_db", "eq#0.freq_hz", "eq#0.q", "eq#1.freq_hz", "eq#2.freq_hz", "eq#2.gain_db", "eq#2.q",
                                       "send#1.send_db", "return_reverb#1.decay_s", "return_reverb#1.pre_delay_ms", "return_reverb#1.tone",
                                       "return_reverb#1.mix", "send#2.send_db", "return_delay.delay_ms", "return_delay.feedback",
                                       "return_delay.tone", "return_delay.mix" };
    EXPECT_EQ (t, expected);

    // The disabled slot takes no writes; the live one keeps its number.
    EXPECT_TRUE (DeviceChain::writeLiveParam (s, "return_reverb.mix", 0.3f, 48000.0));
    // Without a number the name means the first reverb, which is the disabled slot 0; the write
    // reports true and the mix stays at 1.
    EXPECT_EQ (s.returns[0].mix, 1.0f);
    EXPECT_TRUE (DeviceChain::writeLiveParam (s, "return_reverb#1.mix", 0.3f, 48000.0));
    EXPECT_EQ (s.returns[1].mix, 0.3f);
}

TEST (DawChainPassLive, ClampKindsConditionOnTheirBoundaries)
{
    auto rowOf = [] (const char* type, const char* param) { auto* r = findDeviceParamClamp (type, param); EXPECT_NE (r, nullptr); return *r; };
    struct Case { const char* type; const char* param; float in, out; };
    // Each row sits on or beside a switching point. A slope of 9 lies midway between 6 and 12 and
    // gives 6, while 9.1 gives 12. Oversampling steps up only once a value is reached, so 1.9
    // stays 1 and 7.9 stays 4.
    const Case cases[] = {
        { "eq", "slope_db_oct", 9.0f, 6.0f }, { "eq", "slope_db_oct", 9.1f, 12.0f }, { "eq", "slope_db_oct", 1000.0f, 96.0f },
        { "eq", "slope_db_oct", 36.0f, 24.0f },                                            // kind 1, a tie keeps the lower
        { "clip", "oversample", 1.9f, 1.0f }, { "clip", "oversample", 2.0f, 2.0f }, { "clip", "oversample", 9.0f, 2.0f },
        { "overdrive", "oversample", 4.0f, 4.0f }, { "overdrive", "oversample", 7.9f, 4.0f }, { "overdrive", "oversample", 8.0f, 8.0f },
        { "chorus", "mode", 0.5f, 0.0f }, { "chorus", "mode", 1.5f, 2.0f }, { "chorus", "mode", 7.0f, 2.0f },   // kind 4, ties to even
        { "auto_filter", "slope_db_oct", 17.99f, 12.0f }, { "auto_filter", "slope_db_oct", 18.0f, 24.0f },      // kind 5
        { "gain", "gain_db", 7.0f, 6.0f }, { "gain", "gain_db", -61.0f, -60.0f },                               // kind 0
    };

    for (const auto& c : cases)
        EXPECT_EQ (clampDeviceParam (rowOf (c.type, c.param), c.in), c.out) << c.type << "." << c.param << " " << c.in;

    // Kind 3, and a NaN becomes lo first.
    const ParamClamp three { "x", "y", 1.0f, 3.0f, 3 };
    EXPECT_EQ (clampDeviceParam (three, 2.9f), 2.0f);
    EXPECT_EQ (clampDeviceParam (three, 0.0f), 1.0f);
    EXPECT_EQ (clampDeviceParam (three, 9.0f), 3.0f);
    EXPECT_EQ (clampDeviceParam (rowOf ("gain", "gain_db"), std::numeric_limits<float>::quiet_NaN()), -60.0f);

    // One table, no pair twice.
    EXPECT_EQ (kDeviceParamClampCount, 192);
    for (int i = 0; i < kDeviceParamClampCount; ++i)
        for (int j = i + 1; j < kDeviceParamClampCount; ++j)
            ASSERT_FALSE (std::strcmp (kDeviceParamClamps[i].type, kDeviceParamClamps[j].type) == 0
                          && std::strcmp (kDeviceParamClamps[i].param, kDeviceParamClamps[j].param) == 0) << i << " " << j;
}

TEST (DawChainPassLive, LiveWritesAllocateNothing)
{
    auto engine = liveEngine();
    liveApply (*engine, R"({"entries": [{"type": "gain"}, {"type": "eq"}, {"type": "tilt"}, {"type": "limiter"}, {"type": "utility"}]})");
    // The strings are built before counting starts, since constructing them may allocate. Absent
    // devices and the unknown "wobble.x" are included so that the paths which write nothing are
    // measured as well.
    const juce::String targets[] = { "gain.gain_db", "eq#0.freq_hz", "eq#0.q", "tilt.tilt_db", "tilt.output_db", "limiter.release_ms",
                                     "utility.bass_mono_hz", "comp#5.ratio", "return_delay.mix", "wobble.x" };
    juce::AudioBuffer<float> b (2, 512);
    b.clear();
    engine->process (b, nullptr, 0, true, 0);

    qtest::ScopedAllocationCount count;

    // Values run from 0 to 600, so many writes also go through the clamp.
    for (int k = 0; k < 50; ++k)
        for (const auto& t : targets)
            engine->setLiveParam (t, (float) (k % 7) * 100.0f);

    EXPECT_EQ (count.get(), 0);
}
