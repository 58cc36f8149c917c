/*
 * Feeds chain descriptions to DeviceChain, as JSON text or as trees built by hand, and checks the
 * ChainState that comes out: steps, instance counts, keys, ranges, rides, gain and return slots.
 * Most tests go through parsedBy, which lets parseChain fill a fresh state that can be inspected
 * directly. The non-finite gain test instead applies the chain and reads the live state under the
 * engine's lock, and one test calls the chainread functions on their own. Each test makes its own
 * engine where it needs one, because parse results can depend on what that engine was told or
 * parsed earlier.
 */
#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainRead.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using ChainState = DeviceChain::ChainState;
    using monitorchain::LinStep;

    // Text that does not parse gives a void var here, with no error raised. A typo in a test's
    // JSON therefore shows up as an empty chain, not as a parse failure.
    juce::var describedChain (const juce::String& json)
    {
        return juce::JSON::parse (json);
    }

    juce::var chainOfEntries (const juce::Array<juce::var>& entries)
    {
        // The raw pointer is not leaked: DynamicObject is reference counted and the returned var
        // takes hold of it.
        auto* o = new juce::DynamicObject();
        o->setProperty ("entries", entries);
        return juce::var (o);
    }

    juce::var deviceEntry (const juce::String& type, juce::var uid = {}, bool enabled = true)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("type", type);

        // A uid left out arrives as a void var and no property is written, so the entry is keyed
        // by position. A uid of 0 would still be written.
        if (! uid.isVoid())
            o->setProperty ("uid", uid);

        // Only the disabled case is written out; an entry with no "enabled" property counts as
        // enabled.
        if (! enabled)
            o->setProperty ("enabled", false);

        return juce::var (o);
    }

    // Fills a state owned by the caller and returns it. The engine is passed in because it
    // supplies context, such as the part names from setChainParts and the return kinds seen in
    // earlier parses.
    std::unique_ptr<ChainState> parsedBy (DeviceChain& engine, const juce::var& description)
    {
        auto state = std::make_unique<ChainState>();
        engine.parseChain (description, *state);
        return state;
    }

    // The two key formulas, computed here with 64-bit arithmetic.
    std::uint32_t expectedUidKey (std::int64_t uid)
    {
        // Large uids overflow 64 bits here, which is harmless: unsigned arithmetic wraps at 2^64,
        // and that leaves the remainder modulo 2^32 unchanged.
        const std::uint64_t product = (std::uint64_t) uid * 506952113ull;
        // Clearing the top bit keeps uid keys apart from positional keys, which have it set. Uid 7
        // gives 3548664791, which becomes 1401181143 once the top bit is cleared. Uid 4294967296
        // leaves a remainder of 0, so only the forced low bit makes its key 1 and not 0.
        return (std::uint32_t) ((product % 4294967296ull) & ~0x80000000ull) | 1u;
    }

    std::uint32_t expectedPositionKey (int occurrence)
    {
        // The occurrence counts from 0, and adding 1 keeps the first one from multiplying to zero.
        // Occurrence 0 gives 506952121, and setting the top bit makes it 2654435769.
        const std::uint64_t product = (std::uint64_t) (occurrence + 1) * 506952121ull;
        return (std::uint32_t) (product % 4294967296ull) | 0x80000001u;
    }
}

TEST (DawChainEngineDescription, EmptyOrMalformedDescriptionsGiveAnEmptyChain)
{
    DeviceChain engine;

    // "entries" has to be an array: a single device object in its place is not taken as a list of
    // one.
    for (const auto* json : { "{}", "{\"entries\": 5}", "{\"entries\": {\"type\": \"comp\"}}", "[1, 2]", "\"text\"", "null" })
    {
        SCOPED_TRACE (json);
        const auto s = parsedBy (engine, describedChain (json));
        EXPECT_EQ (s->stepCount, 0);
        EXPECT_EQ (s->rideCount, 0);
        // An empty chain has unity gain, so it leaves the level alone.
        EXPECT_EQ (s->chainGain, 1.0f);
        EXPECT_EQ (s->compCount + s->gateCount + s->limCount + s->utilCount, 0);
    }
}

TEST (DawChainEngineDescription, StateKeysFollowTheTwoFormulasAndAreNeverZero)
{
    DeviceChain engine;

    for (const std::int64_t uid : { 1ll, 7ll, 8ll, 2147483647ll, 4294967296ll, 9007199254740991ll })
    {
        SCOPED_TRACE (uid);
        // The occurrence of 3 must have no effect, since the expected key is worked out from the
        // uid alone.
        const auto key = monitorchain::stateKeyFor (uid, 3);
        EXPECT_EQ (key, expectedUidKey (uid));
        EXPECT_NE (key, 0u);
        EXPECT_EQ (key & 1u, 1u);
        EXPECT_EQ (key & 0x80000000u, 0u);
    }

    for (int occurrence = 0; occurrence < 128; ++occurrence)
    {
        // Zero and negative uids count as having no uid, so both fall back to the positional key.
        for (const std::int64_t uid : { 0ll, -5ll })
        {
            const auto key = monitorchain::stateKeyFor (uid, occurrence);
            ASSERT_EQ (key, expectedPositionKey (occurrence));
            ASSERT_NE (key, 0u);
            ASSERT_EQ (key & 0x80000001u, 0x80000001u);
        }
    }
}

TEST (DawChainEngineDescription, DisabledEntriesKeepTheOccurrenceOfLaterOnes)
{
    DeviceChain engine;
    const auto s = parsedBy (engine, describedChain (R"({"entries": [
        {"type": "comp", "enabled": false}, {"type": "comp"}]})"));

    ASSERT_EQ (s->stepCount, 1);
    EXPECT_EQ (s->stepKind[0], LinStep::Comp);
    EXPECT_EQ (s->stepInstance[0], 1);
    // The disabled comp still takes instance 0, so two are counted though only one has a step.
    // Switching it on or off therefore leaves the key of the later comp unchanged.
    EXPECT_EQ (s->compCount, 2);
    EXPECT_EQ (s->compKeys[1], expectedPositionKey (1));
    EXPECT_EQ (s->stepOfEntry[0], 0);   // a disabled entry maps to no step
    // Entries map to the step index plus one, which leaves 0 free to mean no step: entry 1 runs as
    // step 0 and reads 1.
    EXPECT_EQ (s->stepOfEntry[1], 1);
}

TEST (DawChainEngineDescription, AUidKeepsItsKeyWhereverTheDeviceMoves)
{
    DeviceChain engine;
    const auto before = parsedBy (engine, describedChain (R"({"entries": [
        {"type": "gate", "uid": 7}, {"type": "gate"}, {"type": "gate"}]})"));
    const auto after = parsedBy (engine, describedChain (R"({"entries": [
        {"type": "gate"}, {"type": "gate"}, {"type": "gate", "uid": 7}]})"));

    EXPECT_EQ (before->gateKeys[0], expectedUidKey (7));
    // The gate with uid 7 is now the third gate, so its key sits at index 2, but the value is the
    // one it had at index 0.
    EXPECT_EQ (after->gateKeys[2], expectedUidKey (7));

    const auto plainBefore = parsedBy (engine, describedChain (R"({"entries": [
        {"type": "gate", "threshold_db": -10}, {"type": "comp"}, {"type": "gate"}]})"));
    const auto plainAfter = parsedBy (engine, describedChain (R"({"entries": [
        {"type": "comp"}, {"type": "gate"}, {"type": "transient"}, {"type": "gate"}, {"type": "gate"}]})"));

    // Without uids the keys are positional: a third gate gets a key no gate had before.
    EXPECT_EQ (plainBefore->gateKeys[0], plainAfter->gateKeys[0]);
    // Occurrences are counted per kind, so the comp and transient entries around the gates do not
    // shift their keys.
    EXPECT_EQ (plainBefore->gateKeys[1], plainAfter->gateKeys[1]);
    EXPECT_EQ (plainAfter->gateKeys[2], expectedPositionKey (2));
    // An unused key slot holds 0, which is why no real key may be 0.
    EXPECT_EQ (plainBefore->gateKeys[2], 0u);
}

TEST (DawChainEngineDescription, AfterNamesTheHostedPlugInAPartRunsBehind)
{
    DeviceChain engine;
    engine.setChainParts ({ "synthA", "verbB" });

    struct Case { const char* after; int part; };

    // Part 0 stands for no match. A name that matches gives its index in the setChainParts list
    // plus one, so "verbB" at index 1 gives part 2.
    for (const auto& c : { Case { "verbB", 2 }, Case { "synthA", 1 }, Case { "-", 0 }, Case { "nobody", 0 }, Case { "", 0 } })
    {
        SCOPED_TRACE (c.after);
        auto entry = deviceEntry ("limiter");
        // The var shares the object and does not copy it, so this property reaches the entry
        // passed to the chain below.
        entry.getDynamicObject()->setProperty ("after", c.after);
        const auto s = parsedBy (engine, chainOfEntries ({ entry }));
        ASSERT_EQ (s->stepCount, 1);
        EXPECT_EQ (s->stepPart[0], c.part);
        EXPECT_EQ (s->limPart[0], c.part);
        // The count reaches only as far as the highest part in use: with "synthA" it is 2, though
        // two hosted names are set.
        EXPECT_EQ (s->partCount, c.part + 1);
    }
}

TEST (DawChainEngineDescription, TimeRangesCountOnlyAsPairsAndOnlyForTheKindsThatHonourThem)
{
    DeviceChain engine;

    struct Case { const char* json; float start, end; };

    // A range needs an array of exactly two numbers; one, three or a string leaves both ends at
    // -1, meaning no range. The limiter ignores even a well-formed pair.
    for (const auto& c : { Case { R"({"entries": [{"type": "comp", "time_range_s": [5, 10]}]})", 5.0f, 10.0f },
                           Case { R"({"entries": [{"type": "comp", "time_range_s": [5]}]})", -1.0f, -1.0f },
                           Case { R"({"entries": [{"type": "comp", "time_range_s": [5, 10, 20]}]})", -1.0f, -1.0f },
                           Case { R"({"entries": [{"type": "comp", "time_range_s": "5"}]})", -1.0f, -1.0f },
                           Case { R"({"entries": [{"type": "limiter", "time_range_s": [5, 10]}]})", -1.0f, -1.0f },
                           Case { R"({"entries": [{"type": "gate", "time_range_s": [1.5, 2]}]})", 1.5f, 2.0f } })
    {
        SCOPED_TRACE (c.json);
        const auto s = parsedBy (engine, describedChain (c.json));
        ASSERT_EQ (s->stepCount, 1);
        EXPECT_EQ (s->stepRangeStart[0], c.start);
        EXPECT_EQ (s->stepRangeEnd[0], c.end);
    }
}

TEST (DawChainEngineDescription, RidesAreKeptOnlyWhenWellFormedAndTheirGainIsLimited)
{
    DeviceChain engine;

    struct Case { const char* ride; bool kept; float gain; };

    // A ride needs a start that is present and not negative, and an end strictly after it. A
    // missing delta means 0 dB, a gain of 1. The delta is held between -60 and 24 dB, so -80 gives
    // 0.001 and 40 gives about 15.85.
    for (const auto& c : { Case { R"({"start_s": 2, "end_s": 2, "delta_db": -3})", false, 0.0f },
                           Case { R"({"start_s": 2, "end_s": 1, "delta_db": -3})", false, 0.0f },
                           Case { R"({"start_s": -1, "end_s": 1, "delta_db": -3})", false, 0.0f },
                           Case { R"({"end_s": 1, "delta_db": -3})", false, 0.0f },
                           Case { R"({"start_s": 0, "end_s": 1})", true, 1.0f },
                           Case { R"({"start_s": 1, "end_s": 3, "delta_db": -80})", true, 0.001f },
                           Case { R"({"start_s": 1, "end_s": 3, "delta_db": 40})", true, (float) std::pow (10.0, 24.0 / 20.0) },
                           Case { R"({"start_s": 1, "end_s": 3, "delta_db": -6})", true, (float) std::pow (10.0, -6.0 / 20.0) } })
    {
        SCOPED_TRACE (c.ride);
        const auto s = parsedBy (engine, describedChain (juce::String ("{\"rides\": [") + c.ride + "]}"));
        ASSERT_EQ (s->rideCount, c.kept ? 1 : 0);

        if (c.kept)
            EXPECT_FLOAT_EQ (s->rides[0].gain, c.gain);
    }

    juce::String many ("{\"rides\": [");
    // Every ride here is well formed, running from i to i + 1, so the six that go missing are lost
    // to the cap of 64 and not to validation.
    for (int i = 0; i < 70; ++i)
        many << (i > 0 ? "," : "") << "{\"start_s\": " << i << ", \"end_s\": " << (i + 1) << "}";
    EXPECT_EQ (parsedBy (engine, describedChain (many + "]}"))->rideCount, 64);
}

TEST (DawChainEngineDescription, LimitsOfStepsAndInstances)
{
    DeviceChain engine;

    juce::Array<juce::var> comps;
    for (int i = 0; i < 200; ++i)
        comps.add (deviceEntry ("comp"));

    const auto manyComps = parsedBy (engine, chainOfEntries (comps));
    EXPECT_EQ (manyComps->stepCount, 128);
    EXPECT_EQ (manyComps->compCount, 128);
    // 200 entries less the 128 that fit leaves 72 dropped.
    EXPECT_EQ (manyComps->droppedCount, 72);

    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (manyComps->stepInstance[i], i);

    // 130 steps' worth of devices: the first 128 steps exist, the rest have no entry slot.
    juce::Array<juce::var> mixed;
    for (int i = 0; i < 130; ++i)
        mixed.add (deviceEntry (i % 2 == 0 ? "gate" : "transient"));

    const auto full = parsedBy (engine, chainOfEntries (mixed));
    EXPECT_EQ (full->stepCount, 128);
    // The two kinds count 65 each, 130 in total, although only 128 steps exist. Instances are
    // counted even when the step list is already full, so a count can exceed the steps that use
    // it.
    EXPECT_EQ (full->gateCount, 65);
    EXPECT_EQ (full->transCount, 65);

    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (full->stepOfEntry[i], i + 1);

    // An entry at position 130 has no entry slot whatever it is.
    juce::Array<juce::var> late;
    for (int i = 0; i < 130; ++i)
        late.add (deviceEntry ("nothing_known"));
    late.add (deviceEntry ("limiter"));

    const auto lateChain = parsedBy (engine, chainOfEntries (late));
    // Unknown types use up none of the step budget, so the limiter behind 130 of them still gets a
    // step. It just cannot be found through stepOfEntry.
    EXPECT_EQ (lateChain->stepCount, 1);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (lateChain->stepOfEntry[i], 0);

    // Four de-essers at most; the fifth takes no step.
    juce::Array<juce::var> deessers;
    for (int i = 0; i < 5; ++i)
        deessers.add (deviceEntry ("deess"));

    const auto de = parsedBy (engine, chainOfEntries (deessers));
    EXPECT_EQ (de->deessCount, 4);
    EXPECT_EQ (de->stepCount, 4);
}

TEST (DawChainEngineDescription, EqEntriesShareBankStepsAndStopAtThirtyTwoBands)
{
    DeviceChain engine;

    juce::Array<juce::var> eqs;
    for (int i = 0; i < 40; ++i)
        eqs.add (deviceEntry ("eq"));

    const auto s = parsedBy (engine, chainOfEntries (eqs));
    EXPECT_EQ (s->eqBandCount, 32);
    ASSERT_EQ (s->stepCount, 1);
    EXPECT_EQ (s->stepKind[0], LinStep::EqBank);
    // A bank step has no single device instance behind it, so it holds -1 and names its bands by
    // range instead.
    EXPECT_EQ (s->stepInstance[0], -1);
    EXPECT_EQ (s->stepBandFirst[0], 0);
    // The end of the band range is exclusive: 0 to 32 covers bands 0 to 31.
    EXPECT_EQ (s->stepBandLast[0], 32);
    EXPECT_EQ (s->stepOfEntry[31], 1);
    // The 33rd EQ finds no free band and so maps to no step, while the 32 before it all map to the
    // same one.
    EXPECT_EQ (s->stepOfEntry[32], 0);

    juce::Array<juce::var> nearlyFull;
    for (int i = 0; i < 31; ++i)
        nearlyFull.add (deviceEntry ("eq"));
    nearlyFull.add (deviceEntry ("tilt"));
    // One band is still free, yet the tilt adds none: the count stays at 31 and is not partly
    // filled.
    EXPECT_EQ (parsedBy (engine, chainOfEntries (nearlyFull))->eqBandCount, 31);

    // A spectrogram tap between two EQs splits them into two bank steps.
    const auto split = parsedBy (engine, describedChain (R"({"entries": [
        {"type": "eq"}, {"type": "spectrogram"}, {"type": "eq"}, {"type": "eq"}]})"));
    EXPECT_EQ (split->stepCount, 2);
    EXPECT_EQ (split->tapCount, 1);
    // The tap is not a step itself. Its position is the number of steps ahead of it, here the bank
    // with the first EQ; the last two EQs share the second bank.
    EXPECT_EQ (split->taps[0].position, 1);
}

TEST (DawChainEngineDescription, ChainGainIsTheProductOfTheEnabledGainEntries)
{
    DeviceChain engine;
    const auto s = parsedBy (engine, describedChain (R"({"entries": [
        {"type": "gain", "gain_db": -6}, {"type": "gain", "gain_db": 3.5},
        {"type": "gain", "gain_db": 12, "enabled": false}, {"type": "gain"}]})"));

    // -6 dB and 3.5 dB add up to -2.5 dB, a gain of about 0.75. The disabled 12 dB entry is left
    // out, and the entry without a gain_db multiplies by 1.
    EXPECT_NEAR (s->chainGain, std::pow (10.0, -6.0 / 20.0) * std::pow (10.0, 3.5 / 20.0), 1e-6);
    // Gain entries fold into chainGain and take no step of their own.
    EXPECT_EQ (s->stepCount, 0);
}

TEST (DawChainEngineDescription, NonFiniteGainsReadTheirDefault)
{
    DeviceChain engine;

    struct Case { double gainDb; float chainGain; };

    // NaN and plus infinity fall back to 0 dB, a gain of 1, while minus infinity becomes a gain of
    // 0, which is still finite.
    for (const auto& c : { Case { std::numeric_limits<double>::quiet_NaN(), 1.0f },
                           Case { std::numeric_limits<double>::infinity(), 1.0f },
                           Case { -std::numeric_limits<double>::infinity(), 0.0f } })
    {
        SCOPED_TRACE (c.gainDb);
        auto entry = deviceEntry ("gain");
        // The value is set on the object directly because JSON text has no way to write NaN or
        // infinity.
        entry.getDynamicObject()->setProperty ("gain_db", c.gainDb);
        engine.applyDeviceChain (chainOfEntries ({ entry }), false);

        // The gain is copied out while the lock is held and checked only after release. If the
        // lock is not obtained, the assertion leaves the test before reaching exitStateLock, so
        // enter and exit stay paired.
        ASSERT_TRUE (engine.tryEnterStateLockForBlock());
        const float gain = engine.live().chainGain;
        engine.exitStateLock();
        EXPECT_EQ (gain, c.chainGain);
        EXPECT_TRUE (std::isfinite (gain));
    }
}

TEST (DawChainEngineDescription, ReadingRulesMendNonFiniteValues)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("nan", std::numeric_limits<double>::quiet_NaN());
    o->setProperty ("inf", std::numeric_limits<double>::infinity());
    o->setProperty ("ninf", -std::numeric_limits<double>::infinity());
    o->setProperty ("text", "12.5 dB");
    o->setProperty ("yes", true);
    o->setProperty ("list", juce::Array<juce::var> { 1, 2 });
    // This property exists but holds a void value, which is not the same as the "absent" name used
    // below.
    o->setProperty ("null", juce::var());
    const juce::var v (o);

    EXPECT_EQ (chainread::plain (v, "absent", 3.0), 3.0);
    EXPECT_EQ (chainread::plain (v, "nan", 3.0), 3.0);
    EXPECT_EQ (chainread::plain (v, "inf", 3.0), 3.0);
    EXPECT_EQ (chainread::plain (v, "ninf", 3.0), 3.0);
    // NaN is replaced by the default first and then limited, so a default of 30 comes out as 10.
    EXPECT_EQ (chainread::plain (v, "nan", 30.0, 0.0, 10.0), 10.0);
    // With limits given, an infinity goes to the nearer limit and not to the default; without
    // limits, as above, it reads the default.
    EXPECT_EQ (chainread::plain (v, "inf", 3.0, 0.0, 10.0), 10.0);
    EXPECT_EQ (chainread::plain (v, "ninf", 3.0, 0.0, 10.0), 0.0);
    EXPECT_EQ (chainread::plain (v, "text", 0.0), 12.5);
    EXPECT_EQ (chainread::plain (v, "yes", 0.0), 1.0);
    // A list, like the void value after it, reads as 0 and not as the default of 5; the default is
    // for names that are absent.
    EXPECT_EQ (chainread::plain (v, "list", 5.0), 0.0);
    EXPECT_EQ (chainread::plain (v, "null", 5.0), 0.0);
    // finite differs from plain on infinities: it takes the default of 3 where plain went to the
    // limit of 10. Text is still read as a number, so 12.5 is limited to 10.
    EXPECT_EQ (chainread::finite (v, "inf", 3.0, 0.0, 10.0), 3.0);
    EXPECT_EQ (chainread::finite (v, "text", 3.0, 0.0, 10.0), 10.0);
    // present treats a void value as missing and returns the default, where plain gives 0.
    EXPECT_EQ (chainread::present (v, "null", 3.0, 0.0, 10.0), 3.0);
    // numeric does not read numbers out of text, so "12.5 dB" gives the default.
    EXPECT_EQ (chainread::numeric (v, "text", 3.0), 3.0);
    EXPECT_EQ (chainread::numeric (v, "nan", 3.0, 0.0, 2.0), 2.0);
    EXPECT_TRUE (chainread::switchOn (v, "yes", false));
    // NaN switches off even when the default is on, whereas a void value keeps the default.
    EXPECT_FALSE (chainread::switchOn (v, "nan", true));
    EXPECT_TRUE (chainread::switchOn (v, "null", true));
    EXPECT_EQ (chainread::integer (v, "nan", 4), 4);
    // The fraction is cut off: 12.5 becomes 12.
    EXPECT_EQ (chainread::integer (v, "text", 4), 12);
}

TEST (DawChainEngineDescription, ReturnSlotsStartAfreshOnlyWhenTheirKindsChange)
{
    DeviceChain engine;

    struct Step { const char* json; int slots; int identity; bool delay, reverb; int steps; };

    // The order of these cases matters, since each one builds on the kinds the engine remembers
    // from those before it. A changed delay time keeps identity 1, and switching to a reverb makes
    // it 2. The empty chain does not clear that memory, so the same reverb comes back as 2; the
    // delay inside send_return then makes it 3. A send_return adds no step, and without a delay or
    // reverb inside it gets no slot.
    for (const auto& step : { Step { R"({"entries": [{"type": "return_delay"}]})", 1, 1, true, false, 1 },
                              Step { R"({"entries": [{"type": "return_delay", "delay_ms": 500}]})", 1, 1, true, false, 1 },
                              Step { R"({"entries": [{"type": "return_reverb"}]})", 1, 2, false, true, 1 },
                              Step { R"({"entries": []})", 0, 0, false, false, 0 },
                              Step { R"({"entries": [{"type": "return_reverb"}]})", 1, 2, false, true, 1 },
                              Step { R"({"entries": [{"type": "send_return", "return_entries": [{"type": "return_delay"}, {"type": "gain"}]}]})", 1, 3, true, false, 0 },
                              Step { R"({"entries": [{"type": "send_return", "return_entries": [{"type": "gain"}]}]})", 0, 0, false, false, 0 },
                              // A disabled return keeps its slot and the kind its type names (not active, so no new generation).
                              Step { R"({"entries": [{"type": "return_delay", "enabled": false}, {"type": "return_reverb"}]})", 2, 3, true, false, 1 } })
    {
        SCOPED_TRACE (step.json);
        // The state is new for each case, so an identity that carries over can only have come from
        // the engine.
        auto s = std::make_unique<ChainState>();
        engine.parseChain (describedChain (step.json), *s);
        ASSERT_EQ (s->returnCount, step.slots);
        EXPECT_EQ (s->stepCount, step.steps);

        if (step.slots > 0)
        {
            EXPECT_EQ (s->returns[0].identity, step.identity);
            EXPECT_EQ (s->returns[0].hasDelay, step.delay);
            EXPECT_EQ (s->returns[0].hasReverb, step.reverb);
        }
    }
}
