// Modulators of the device-chain plug-in: the stored form and its defaults, the four kinds'
// values, and their sound (an LFO's rate and depth measured on the EQ band it moves).
#include "tests/daw/ChainPluginTestSupport.h"

#include "tests/support/AllocationCounter.h"

#include <limits>
#include <optional>

namespace params_motion_mods
{
    using namespace chain_plugin_test;
    using Modifier = te::DeviceChainPlugin::Modifier;

    // Malformed text parses to a void var. EXPECT records that and shows the text, but the var is
    // still returned and the test carries on with it.
    juce::var modJson (const char* text)
    {
        auto v = juce::JSON::parse (juce::String (text));
        EXPECT_FALSE (v.isVoid()) << text;
        return v;
    }

    // Reads the text held in the state rather than asking getModifiers(), so a test sees what was
    // stored. With the property absent there is nothing to parse and size() is 0.
    juce::var storedModifiers (const te::DeviceChainPlugin& chain)
    {
        return juce::JSON::parse (chain.state["pelModifiers"].toString());
    }
}

namespace te = tracktion::engine;

class DawParamsInMotionModulators : public chain_plugin_test::ChainPluginTest
{
};

TEST_F (DawParamsInMotionModulators, AddingKeepsOnePerTargetAndItsDefaults)
{
    using namespace params_motion_mods;
    auto& chain = fresh();
    chain.setChain (modJson (R"({"entries": [{"type": "comp", "threshold_db": -18}]})"));

    // Only target, type and rate are given here. Steps and centre must be filled in: four
    // alternating steps, and the centre from the comp entry's threshold, -18.
    ASSERT_TRUE (chain.addModifier (modJson (R"({"target": "comp.threshold_db", "type": "step", "rate_hz": 2})")));
    auto stored = storedModifiers (chain);
    ASSERT_EQ (stored.size(), 1);
    EXPECT_EQ (juce::JSON::toString (stored[0]["steps"], true), "[1.0, 0.0, 1.0, 0.0]");
    EXPECT_EQ (stored[0]["type_name"].toString(), "step");
    EXPECT_EQ ((double) stored[0]["center"], -18.0) << "the centre starts at the stored value";

    // The same target again, this time with depth alone. The row is updated in place: depth
    // becomes 6, while the rate of 2 and type 3 (step) survive from the first call instead of
    // falling back to defaults.
    ASSERT_TRUE (chain.addModifier (modJson (R"({"target": "comp.threshold_db", "depth": 6})")));
    stored = storedModifiers (chain);
    ASSERT_EQ (stored.size(), 1) << "not duplicated";
    EXPECT_EQ ((double) stored[0]["depth"], 6.0);
    EXPECT_EQ ((double) stored[0]["rate_hz"], 2.0);
    EXPECT_EQ ((int) stored[0]["type"], 3);

    // Both are refused with false: the first names a target the chain does not know, the second
    // names none.
    EXPECT_FALSE (chain.addModifier (modJson (R"({"target": "nothing.here"})")));
    EXPECT_FALSE (chain.addModifier (modJson (R"({"type": "lfo"})")));
}

TEST_F (DawParamsInMotionModulators, FieldsAreLimitedAsStored)
{
    using namespace params_motion_mods;
    auto& chain = fresh();
    // addModifier brings each field into range. Phase drops whole turns, so 1.25 becomes 0.25; a
    // beat period of 0 is raised to 0.001, and times of 0 and -4 ms both become 0.1.
    chain.addModifier (modJson (R"({"target": "eq#0.gain_db", "phase": 1.25, "rate_beats": 0, "attack_ms": 0, "release_ms": -4})"));
    auto m = chain.getModifiers().at (0);
    EXPECT_DOUBLE_EQ (m.phase, 0.25);
    EXPECT_DOUBLE_EQ (m.rateBeats, 0.001);
    EXPECT_DOUBLE_EQ (m.attackMs, 0.1);
    EXPECT_DOUBLE_EQ (m.releaseMs, 0.1);

    // The stored-form route treats phase differently from addModifier and keeps 1.25, yet it still
    // limits the type: 7 comes back as 3, the highest of the four kinds.
    chain.setModifiersFromVar (modJson (R"([{"target": "eq#0.gain_db", "phase": 1.25, "type": 7}])"));
    m = chain.getModifiers().at (0);
    EXPECT_DOUBLE_EQ (m.phase, 1.25) << "the stored form is not wrapped";
    EXPECT_EQ (m.type, 3);

    juce::Array<juce::var> forty;
    for (int i = 0; i < 40; ++i)
        forty.add (i % 2 == 0 ? 0.25 : 2.0);
    // The raw pointer is not deleted here: DynamicObject is reference counted, and the var built
    // around it below takes it over.
    auto* spec = new juce::DynamicObject();
    spec->setProperty ("target", "comp.ratio");
    spec->setProperty ("steps", forty);
    chain.addModifier (juce::var (spec));
    // Index 1, because the eq#0 row is still first. Of the 40 steps 32 are kept, and the second,
    // given as 2.0, reads 1.0.
    m = chain.getModifiers().at (1);
    ASSERT_EQ (m.steps.size(), 32u);
    EXPECT_EQ (m.steps[1], 1.0f) << "clamped to 0 … 1";

    // Rates and times that are not finite take the default instead of storing as null.
    auto* inf = new juce::DynamicObject();
    // Built as an object because JSON text has no way to write infinity or NaN. The target already
    // has a row, so this updates index 1 rather than adding a third.
    inf->setProperty ("target", "comp.ratio");
    inf->setProperty ("rate_hz", std::numeric_limits<double>::infinity());
    inf->setProperty ("attack_ms", std::numeric_limits<double>::quiet_NaN());
    chain.addModifier (juce::var (inf));
    m = chain.getModifiers().at (1);
    EXPECT_DOUBLE_EQ (m.rateHz, 1.0);
    EXPECT_DOUBLE_EQ (m.attackMs, 10.0);
    EXPECT_FALSE (chain.state["pelModifiers"].toString().contains ("null"));

    auto* row = new juce::DynamicObject();
    row->setProperty ("target", "comp.ratio");
    row->setProperty ("release_ms", std::numeric_limits<double>::quiet_NaN());
    row->setProperty ("rate_beats", -std::numeric_limits<double>::infinity());
    chain.setModifiersFromVar (juce::Array<juce::var> { juce::var (row) });
    EXPECT_DOUBLE_EQ (chain.getModifiers().at (0).releaseMs, 200.0);
    EXPECT_DOUBLE_EQ (chain.getModifiers().at (0).rateBeats, 1.0);
}

TEST_F (DawParamsInMotionModulators, ValuesOfTheFourKinds)
{
    te::DeviceChainPlugin::Modifier random;
    random.type = 2;
    random.seed = 1;
    random.rateHz = 1.0;
    random.depth = 1.0;

    // r(k) for seed 1 worked out by hand from the SplitMix64 steps.
    const float expected[] = { 0.4619090f, -0.6315225f, -0.8662268f };

    // After the modifier come seconds, beats, input level and the step length in seconds. At 1 Hz
    // the draw number is the whole part of the time, so 1.0, 1.3 and 1.999 must all give the
    // second value.
    for (int k = 0; k < 3; ++k)
        for (double within : { 0.0, 0.3, 0.999 })
            EXPECT_NEAR (te::DeviceChainPlugin::evalModifier (random, k + within, 0.0, 0.0f, 0.01), expected[k], 1.0e-6f) << k;

    te::DeviceChainPlugin::Modifier step;
    step.type = 3;
    step.rateHz = 1.0;
    step.depth = 1.0;
    step.steps = { 0.0f, 0.25f, 1.0f };
    // Steps of 0 to 1 are spread over -1 to 1 as 2v - 1. Time -0.5 falls in step -1, which wraps
    // round to the third: 2 * 1.0 - 1 = 1. Time 1.5 falls in the second: 2 * 0.25 - 1 = -0.5.
    EXPECT_FLOAT_EQ (te::DeviceChainPlugin::evalModifier (step, -0.5, 0.0, 0.0f, 0.01), 1.0f) << "the last step";
    EXPECT_FLOAT_EQ (te::DeviceChainPlugin::evalModifier (step, 1.5, 0.0, 0.0f, 0.01), -0.5f);

    te::DeviceChainPlugin::Modifier still;
    still.center = -7.0;
    still.depth = 0.0;
    still.rateHz = 3.0;

    // With no depth the result must be the centre exactly, hence EXPECT_EQ. The odd increment
    // samples many different phases of the 3 Hz cycle.
    for (double t = 0.0; t < 2.0; t += 0.137)
        EXPECT_EQ (te::DeviceChainPlugin::evalModifier (still, t, 0.0, 0.0f, 0.01), -7.0f);

    te::DeviceChainPlugin::Modifier lfo;
    lfo.depth = 2.0;
    lfo.sync = true;
    lfo.rateBeats = 4.0;
    lfo.shape = 2;
    // With sync on, the 99 seconds must be ignored: beat 1 of a 4-beat period is phase 0.25. Shape
    // 2 rises in a line from -1 to 1, giving -0.5, and depth 2 makes it -1.
    EXPECT_NEAR (te::DeviceChainPlugin::evalModifier (lfo, 99.0, 1.0, 0.0f, 0.01), 2.0 * (2.0 * 0.25 - 1.0), 1.0e-6);

    te::DeviceChainPlugin::Modifier env;
    env.type = 1;
    env.depth = 1.0;
    env.attackMs = 10.0;
    const float first = te::DeviceChainPlugin::evalModifier (env, 0.0, 0.0, 1.0f, 0.01);
    // One 10 ms step with a 10 ms attack is one time constant, so the follower covers 1 - 1/e,
    // about 0.632, of the way to level 1.
    EXPECT_NEAR (first, 1.0 - std::exp (-1.0), 1.0e-6);
}

TEST_F (DawParamsInMotionModulators, ClearingEverythingRemovesTheProperty)
{
    using namespace params_motion_mods;
    auto& chain = fresh();
    chain.addModifier (modJson (R"({"target": "comp.ratio"})"));
    chain.addModifier (modJson (R"({"target": "eq#0.gain_db"})"));
    chain.clearModifier ("comp.ratio");
    EXPECT_EQ (storedModifiers (chain).size(), 1);
    // An empty target clears all modifiers. The property itself must go too, not stay behind as an
    // empty list.
    chain.clearModifier ({});
    EXPECT_TRUE (chain.getModifiers().empty());
    EXPECT_FALSE (chain.state.hasProperty ("pelModifiers"));
}

TEST_F (DawParamsInMotionModulators, AnLfoMovesTheBandGainAtItsRateAndDepth)
{
    using namespace params_motion_mods;
    using render_graph_test::rate;
    auto& chain = chainOf (lane ("A"));
    chain.setChain (modJson (R"({"entries": [{"type": "eq", "shape": "peak", "freq_hz": 1000, "q": 1, "gain_db": 0}]})"));
    chain.addModifier (modJson (R"({"target": "eq#0.gain_db", "type": "lfo", "shape": "sine", "rate_hz": 2, "depth": 6, "center": 0})"));
    const int block = 64;
    prepare (chain, block);

    // A 1 kHz tone at the band's centre: the level that comes out is the band's gain.
    const int blocks = (int) (rate / block);
    // Carried across blocks, so the tone has no jump at a block edge that would disturb the
    // measured level.
    double phase = 0.0;
    float largestDb = -100.0f, smallestDb = 100.0f, largestOutDb = -100.0f, smallestOutDb = 100.0f;
    int peakBlock = -1, signChanges = 0;
    float previousGain = 0.0f;
    juce::AudioBuffer<float> buffer (2, block);
    std::optional<qtest::ScopedAllocationCount> allocations;

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 1000.0 / rate)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, (float) std::sin (phase));

        // Counting starts at block 8, before runBlock, so allocations during the first eight
        // blocks are left out; the measurements below skip the same blocks.
        if (b == 8)
            allocations.emplace();

        runBlock (chain, buffer, b * block / rate);

        if (b < 8)
            continue;

        const float gain = chain.getMonitor().live().eqBands[0].spec.gainDb;

        // At block 8 previousGain is still its initial 0, not a measured gain. Comparing with it
        // could count a crossing that never happened and give 4 instead of 3.
        if (b > 8 && (gain > 0.0f) != (previousGain > 0.0f))
            ++signChanges;

        previousGain = gain;
        // The input peaks at 1, or 0 dB, so the output peak in dB is the gain itself. This needs a
        // block long enough to hold a crest, half a period or 0.5 ms at 1 kHz.
        const float outDb = juce::Decibels::gainToDecibels (buffer.getMagnitude (0, 0, block));

        if (gain > largestDb)
        {
            largestDb = gain;
            peakBlock = b;
        }

        smallestDb = std::min (smallestDb, gain);
        largestOutDb = std::max (largestOutDb, outDb);
        smallestOutDb = std::min (smallestOutDb, outDb);
    }

    ASSERT_TRUE (allocations.has_value());
    EXPECT_EQ (allocations->get(), 0) << "no allocation while modulators run";
    allocations.reset();
    EXPECT_NEAR (largestDb, 6.0f, 0.05f);
    EXPECT_NEAR (smallestDb, -6.0f, 0.05f);
    EXPECT_NEAR (largestOutDb, 6.0f, 0.5f) << "the depth is heard";
    EXPECT_NEAR (smallestOutDb, -6.0f, 0.5f);
    EXPECT_EQ (signChanges, 3) << "2 Hz: crossings at 0.25, 0.5 and 0.75 s";
    // sin peaks a quarter into its 0.5 s period: at 0.125 s, then 0.625 s.
    const double peakTime = peakBlock * block / rate;
    // The remainder folds both peaks onto 0.125 s, so it does not matter which one was the larger.
    // The tolerance of two blocks covers the gain being read once per block.
    EXPECT_NEAR (std::fmod (peakTime, 0.5), 0.125, 2.0 * block / rate);
    chain.baseClassDeinitialise();
}
