/*
 * Checks how DeviceChain carries the running memory of its devices through edits: pooled records,
 * inline slots, delay and reverb rings, and filter-bank memories. The usual path is to prepare an
 * engine, apply a chain from JSON, re-seat once under the state lock, and write marker values
 * straight into the seated memory. A second edit and re-seat follow, and where the markers turn up
 * shows whether state moved, stayed or was rested. The re-seat has to come between an edit and a
 * look at the seats. Further tests cover what happens when a pool or its spare stack is full, and
 * count allocations on the block side.
 */
#include "daw/devices/DeviceChain.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
    using monitorchain::stateKeyFor;

    juce::var poolChain (const juce::String& json) { return juce::JSON::parse (json); }

    // The engine is set up for two channels and blocks of 64 samples. Only the rate can be varied,
    // because the ring lengths checked below scale with it.
    std::unique_ptr<DeviceChain> preparedPoolEngine (double rate = 48000.0)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (rate, 2, 64, false);
        return engine;
    }

    /** Runs what the audio side does at the start of a block: take the lock, re-seat, release. */
    void runReseatBlock (DeviceChain& engine)
    {
        // If the lock is refused, the test is marked as failed and this helper returns before the
        // re-seat, but the calling test runs on, because a gtest ASSERT ends only the function it
        // stands in.
        ASSERT_TRUE (engine.tryEnterStateLockForBlock());
        engine.reseatState();
        engine.exitStateLock();
    }

    // The entries carry no uid, so they differ only by their order. A comma goes in front of each
    // entry except the first, so a count of 0 still gives a valid empty list.
    juce::String entriesOf (const juce::String& type, int count)
    {
        juce::String json ("{\"entries\": [");
        for (int i = 0; i < count; ++i)
            json << (i > 0 ? "," : "") << "{\"type\": \"" << type << "\"}";
        return json + "]}";
    }

    // One device of each kind, so each kind's memory is found at index 0. The comp and the deess
    // are listed too, although their memory sits in the inline arrays compState and deessMem and
    // not in a pool.
    const char* const kEveryPooledKind = R"({"entries": [
        {"type": "gate"}, {"type": "transient"}, {"type": "duck"}, {"type": "limiter"}, {"type": "mb_comp"},
        {"type": "ott"}, {"type": "clip"}, {"type": "width"}, {"type": "imager"}, {"type": "utility"},
        {"type": "saturation"}, {"type": "overdrive"}, {"type": "chorus"}, {"type": "flanger"},
        {"type": "auto_filter"}, {"type": "comp"}, {"type": "deess"}]})";
}

TEST (DawChainEnginePools, APoolHoldsAtMostOneHundredAndTwentyEightRecords)
{
    auto engine = preparedPoolEngine();
    // One gate more than the pool takes. The surplus device ends up with neither a record nor a
    // seat, so all three counts below read 128 and not 129.
    engine->applyDeviceChain (poolChain (entriesOf ("gate", 129)), false);

    EXPECT_EQ (engine->gatePool.adopted.load(), 128);
    EXPECT_EQ (engine->gatePool.owned(), 128);
    runReseatBlock (*engine);
    EXPECT_EQ (engine->gatePool.seatCount, 128);

    // Adopting into a full pool leaves the offered records with the caller and the pool unchanged.
    std::vector<std::unique_ptr<DeviceChain::GateMem>> offered;
    offered.push_back (engine->makeGateMem());
    offered.push_back (engine->makeGateMem());
    const int sparesBefore = engine->gatePool.spareCount;
    // adopt takes the vector by reference and empties the pointers it accepts. A pointer that is
    // still set afterwards is therefore the sign of a refusal, and that record is still the
    // caller's to free.
    engine->gatePool.adopt (offered);

    EXPECT_NE (offered[0], nullptr);
    EXPECT_NE (offered[1], nullptr);
    EXPECT_EQ (engine->gatePool.adopted.load(), 128);
    EXPECT_EQ (engine->gatePool.spareCount, sparesBefore);
}

TEST (DawChainEnginePools, RingsAreBuiltOnlyWhenPreparedAndNeverReplacedWhileHoldingSound)
{
    // The state is filled in by hand, with a delay on return 0 and a reverb on return 1, so that a
    // ring built for the wrong kind or the wrong slot would show.
    DeviceChain::ChainState state;
    state.returnCount = 2;
    state.returns[0].present = true;
    state.returns[0].hasDelay = true;
    state.returns[1].present = true;
    state.returns[1].hasReverb = true;

    // The state asks for both kinds of ring, yet an engine that was not prepared must build none.
    // Channel counts are not negative, so their sum is 0 only if all three buffers are empty.
    DeviceChain unprepared;
    std::array<DeviceChain::WetRings, DeviceChain::kReturnSlots> none;
    unprepared.buildMissingRings (state, none);
    for (auto& r : none)
        EXPECT_EQ (r.delay.getNumChannels() + r.reverb.getNumChannels() + r.lines.getNumChannels(), 0);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto engine = preparedPoolEngine (rate);
        std::array<DeviceChain::WetRings, DeviceChain::kReturnSlots> built;
        engine->buildMissingRings (state, built);

        EXPECT_EQ (built[0].delay.getNumChannels(), 2);
        // The length is 2.022 seconds cut down to whole samples, plus 8. At 44100 that is 89170.2,
        // cut to 89170, giving 89178 samples.
        EXPECT_EQ (built[0].delay.getNumSamples(), (int) (2.022 * rate) + 8);
        EXPECT_EQ (built[0].reverb.getNumChannels(), 0);
        EXPECT_EQ (built[1].reverb.getNumChannels(), 2);
        // At 44100 the reverb ring has 11333 + 2 = 11335 samples, and each of the 26 lines has
        // 3616 + 8 = 3624. The casts here must cut the fraction off in the same way as the builder
        // does.
        EXPECT_EQ (built[1].reverb.getNumSamples(), (int) (0.257 * rate) + 2);
        EXPECT_EQ (built[1].lines.getNumChannels(), 26);
        EXPECT_EQ (built[1].lines.getNumSamples(), (int) (0.082 * rate) + 8);

        engine->adoptRings (built);
        EXPECT_EQ (engine->wetRings[0].delay.getNumSamples(), (int) (2.022 * rate) + 8);
        // With no channels left in the caller's buffer, the storage was handed over and not
        // copied.
        EXPECT_EQ (built[0].delay.getNumChannels(), 0);

        // A ring that holds samples is never replaced.
        engine->wetRings[0].delay.setSample (0, 10, 0.5f);
        std::array<DeviceChain::WetRings, DeviceChain::kReturnSlots> again;
        // Sixteen samples is a length that no built ring has here, so finding it still in the
        // caller's array afterwards proves that the offer was turned down.
        again[0].delay.setSize (2, 16);
        engine->adoptRings (again);
        EXPECT_EQ (engine->wetRings[0].delay.getSample (0, 10), 0.5f);
        EXPECT_EQ (again[0].delay.getNumSamples(), 16);
    }
}

TEST (DawChainEnginePools, CompressorEnvelopesFollowUidsAndStayAtTheirPositionsWithout)
{
    // swap says whether the two envelopes should trade places. With uids 1 and 2 reversed they do.
    // Without uids, changing the order of the ratios is only a change of settings at each
    // position, so the envelopes stay where they are.
    struct Case { const char* before; const char* after; bool swap; };

    for (const auto& c : { Case { R"({"entries": [{"type": "comp", "uid": 1}, {"type": "comp", "uid": 2}]})",
                                  R"({"entries": [{"type": "comp", "uid": 2}, {"type": "comp", "uid": 1}]})", true },
                           Case { R"({"entries": [{"type": "comp", "ratio": 2}, {"type": "comp", "ratio": 4}]})",
                                  R"({"entries": [{"type": "comp", "ratio": 4}, {"type": "comp", "ratio": 2}]})", false } })
    {
        SCOPED_TRACE (c.before);
        auto engine = preparedPoolEngine();
        engine->applyDeviceChain (poolChain (c.before), false);
        runReseatBlock (*engine);
        // Both slots are marked because an exchange done in place could overwrite one envelope
        // before it is read. After the swap slot 0 must hold 2 while slot 1 still finds the 1.
        engine->compState[0].env[0].e1 = 1.0f;
        engine->compState[1].env[0].e1 = 2.0f;

        engine->applyDeviceChain (poolChain (c.after), false);
        runReseatBlock (*engine);
        EXPECT_EQ (engine->compState[0].env[0].e1, c.swap ? 2.0f : 1.0f);
        EXPECT_EQ (engine->compState[1].env[0].e1, c.swap ? 1.0f : 2.0f);
    }
}

TEST (DawChainEnginePools, GateStateFollowsItsKeyThroughEdits)
{
    struct Case { const char* then; bool keeps; };

    // What counts for a gate without a uid is its place among the gates, not among all entries. In
    // the second case it moves from entry 0 to entry 1 but is still the first gate, so it finds
    // its record again.
    for (const auto& c : { Case { R"({"entries": [{"type": "gate", "uid": 5}]})", true },          // given a uid
                           Case { R"({"entries": [{"type": "comp"}, {"type": "gate"}]})", true } }) // moved, no uid
    {
        SCOPED_TRACE (c.then);
        auto engine = preparedPoolEngine();
        engine->applyDeviceChain (poolChain (R"({"entries": [{"type": "gate"}]})"), false);
        runReseatBlock (*engine);
        auto* record = engine->gatePool.seated (0);
        ASSERT_NE (record, nullptr);
        record->detector = 0.5f;

        engine->applyDeviceChain (poolChain (c.then), false);
        runReseatBlock (*engine);
        // The address is checked as well as the value: state is kept by seating the same record
        // again, not by copying its contents into another one.
        EXPECT_EQ (engine->gatePool.seated (0), record);
        EXPECT_EQ (record->detector, c.keeps ? 0.5f : 0.0f);
    }

    // A uid that changes loses the state: the record goes back and returns rested.
    auto engine = preparedPoolEngine();
    engine->applyDeviceChain (poolChain (R"({"entries": [{"type": "gate", "uid": 5}]})"), false);
    runReseatBlock (*engine);
    engine->gatePool.seated (0)->detector = 0.5f;
    engine->applyDeviceChain (poolChain (R"({"entries": [{"type": "gate", "uid": 6}]})"), false);
    runReseatBlock (*engine);
    ASSERT_NE (engine->gatePool.seated (0), nullptr);
    EXPECT_EQ (engine->gatePool.seated (0)->detector, 0.0f);
    // Rested does not mean zero in every field: a gate's gainDb rests at -80.
    EXPECT_EQ (engine->gatePool.seated (0)->gainDb, -80.0f);
}

TEST (DawChainEnginePools, ADeviceRemovedAndAddedBackBeforeABlockKeepsItsState)
{
    const auto with = poolChain (R"({"entries": [{"type": "transient", "uid": 3}]})");
    const auto without = poolChain (R"({"entries": []})");

    // Without a block in between, the two edits reach the re-seat as one: uid 3 was seated before
    // and is wanted now, so fastEnv stays 0.25. With a block in between, the re-seat for the empty
    // chain gives the record back, and the returning device starts from 0.
    for (const bool blockBetween : { false, true })
    {
        SCOPED_TRACE (blockBetween);
        auto engine = preparedPoolEngine();
        engine->applyDeviceChain (with, false);
        runReseatBlock (*engine);
        engine->transPool.seated (0)->fastEnv = 0.25f;

        engine->applyDeviceChain (without, false);
        if (blockBetween)
            runReseatBlock (*engine);
        engine->applyDeviceChain (with, false);
        runReseatBlock (*engine);

        ASSERT_NE (engine->transPool.seated (0), nullptr);
        EXPECT_EQ (engine->transPool.seated (0)->fastEnv, blockBetween ? 0.0f : 0.25f);
    }
}

TEST (DawChainEnginePools, DuplicateKeysFollowThePoolAndInlineRules)
{
    auto engine = preparedPoolEngine();
    engine->applyDeviceChain (poolChain (R"({"entries": [{"type": "gate", "uid": 9}, {"type": "gate", "uid": 9},
                                                          {"type": "comp", "uid": 9}, {"type": "comp", "uid": 4}]})"), false);
    runReseatBlock (*engine);
    auto* first = engine->gatePool.seated (0);
    auto* second = engine->gatePool.seated (1);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // Two gates that share a uid still need a record each; with a single one, both would run on
    // the same detector.
    ASSERT_NE (first, second);
    engine->compState[0].env[0].e1 = 7.0f;

    // The second comp changes from uid 4 to uid 9, so two new slots now look for a key that only
    // old slot 0 had. Both must read its marker 7, and what old slot 1 held for uid 4 is dropped.
    engine->applyDeviceChain (poolChain (R"({"entries": [{"type": "gate", "uid": 9}, {"type": "gate", "uid": 9},
                                                          {"type": "comp", "uid": 9}, {"type": "comp", "uid": 9}]})"), false);
    runReseatBlock (*engine);

    // The pool: the devices with the key take the old records with it, in order.
    EXPECT_EQ (engine->gatePool.seated (0), first);
    EXPECT_EQ (engine->gatePool.seated (1), second);
    // The inline table: every device with the key gets a copy of the first old slot with it.
    EXPECT_EQ (engine->compState[0].env[0].e1, 7.0f);
    EXPECT_EQ (engine->compState[1].env[0].e1, 7.0f);
}

TEST (DawChainEnginePools, DynamicEqAndEqBankMemoriesFollowTheirIdentities)
{
    auto engine = preparedPoolEngine();
    // The lock is held for the whole test because the edits are written straight into the live
    // state. After this line only EXPECT is used, so a failed check still reaches exitStateLock.
    ASSERT_TRUE (engine->tryEnterStateLockForBlock());
    auto& live = engine->live();

    live.dynEqCount = 1;
    live.dynEqKeys[0] = 11;
    engine->remapDynMemory();
    engine->dynEqState[0].envelope = 0.7;

    live.dynEqKeys[0] = 13;   // another identity, the count unchanged: positional reuse
    engine->remapDynMemory();
    EXPECT_EQ (engine->dynEqState[0].envelope, 0.7);

    live.dynEqCount = 2;      // a new identity and a second instance in the same edit
    live.dynEqKeys[0] = 15;
    live.dynEqKeys[1] = 17;
    engine->remapDynMemory();
    // The count went from 1 to 2, so reuse by position no longer applies. Key 15 matches nothing
    // held before, where the only key was 13, and the envelope starts again from 0.
    EXPECT_EQ (engine->dynEqState[0].envelope, 0.0);

    live.eqBandCount = 2;
    live.eqBands[0].key = 5;
    live.eqBands[1].key = 9;
    // This remap ties keys 5 and 9 to slots 0 and 1. The markers are written after it, because a
    // remap zeroes the memory of a band whose key it has not met before.
    engine->remapEqMemory();
    engine->eqBankState[0].z[0][0][0] = 1.5;
    engine->eqBankState[1].z[0][0][0] = 2.5;

    std::swap (live.eqBands[0].key, live.eqBands[1].key);   // moved among the slots: keeps its memories
    engine->remapEqMemory();
    EXPECT_EQ (engine->eqBankState[0].z[0][0][0], 2.5);
    EXPECT_EQ (engine->eqBankState[1].z[0][0][0], 1.5);

    // The equaliser bank has no reuse by position, unlike the dynamic equaliser above. The count
    // stays at 2, but key 10 is not among the old keys 9 and 5, so slot 0 is cleared while key 5
    // keeps its 1.5.
    live.eqBands[0].key = 10;                                // identity changed: zeroed
    engine->remapEqMemory();
    EXPECT_EQ (engine->eqBankState[0].z[0][0][0], 0.0);
    EXPECT_EQ (engine->eqBankState[1].z[0][0][0], 1.5);
    engine->exitStateLock();
}

TEST (DawChainEnginePools, DeEssersArePermutedByKeyAndTheFifthNeverRuns)
{
    auto engine = preparedPoolEngine();
    engine->applyDeviceChain (poolChain (R"({"entries": [{"type": "deess", "uid": 1}, {"type": "deess", "uid": 2},
        {"type": "deess", "uid": 3}, {"type": "deess", "uid": 4}, {"type": "deess", "uid": 5}]})"), false);
    runReseatBlock (*engine);
    EXPECT_EQ (engine->deessSeatCount, 4);

    for (int i = 0; i < 4; ++i)
        engine->deessMem[i].smoothX = i + 1;

    // The device with uid n carries the marker n, so the reversed list must read 4, 3, 2, 1. Each
    // slot is both a source and a target here, which would expose a permutation that overwrites
    // what it has yet to read.
    engine->applyDeviceChain (poolChain (R"({"entries": [{"type": "deess", "uid": 4}, {"type": "deess", "uid": 3},
        {"type": "deess", "uid": 2}, {"type": "deess", "uid": 1}]})"), false);
    runReseatBlock (*engine);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (engine->deessMem[i].smoothX, 4 - i);
}

TEST (DawChainEnginePools, AUtilityStartsAtItsGainOnTheFirstBlockAfterPrepare)
{
    const auto chain = poolChain (R"({"entries": [{"type": "utility", "gain_db": 6, "width": 1.5, "invert_left": 1}]})");
    auto engine = preparedPoolEngine();
    engine->applyDeviceChain (chain, true);
    // Preparing again and then applying the same chain is the order under test: the first re-seat
    // after it must find the utility at its settings already.
    engine->prepare (48000.0, 2, 64, false);
    engine->applyDeviceChain (chain, true);
    runReseatBlock (*engine);

    auto* mem = engine->utilPool.seated (0);
    ASSERT_NE (mem, nullptr);
    // No audio is processed in this test, so the values come from the edit and the re-seat alone,
    // without a ramp towards them. invert_left shows up as a leftSign of -1 and leaves the right
    // side at 1.
    EXPECT_EQ (mem->gainDb, 6.0f);
    EXPECT_EQ (mem->width, 1.5f);
    EXPECT_EQ (mem->leftSign, -1.0f);
    EXPECT_EQ (mem->rightSign, 1.0f);
    EXPECT_TRUE (mem->primed);
}

TEST (DawChainEnginePools, SettleAndResetLeaveEachRecordAsTheirTablesSay)
{
    auto engine = preparedPoolEngine();
    engine->applyDeviceChain (poolChain (kEveryPooledKind), false);
    runReseatBlock (*engine);

    // Each marker differs from its field's value at rest. That is why the limiter's fastGain,
    // which rests at 1, gets 0.5, and why the flanger's resetPending, which a reset turns on, is
    // turned off.
    auto dirty = [&engine]
    {
        engine->gatePool.seated (0)->detector = 0.5f;
        engine->transPool.seated (0)->fastEnv = 0.5f;
        engine->duckPool.seated (0)->peak = 0.5;
        engine->limPool.seated (0)->fastGain[0] = 0.5f;
        engine->mbPool.seated (0)->gainDb[0] = -3.0f;
        engine->ottPool.seated (0)->env1[0] = 0.5;
        engine->clipPool.seated (0)->tpPrev[0] = 0.5f;
        engine->widPool.seated (0)->ring[3] = 0.5f;
        engine->imgPool.seated (0)->paths[0] = 0.5;
        engine->utilPool.seated (0)->crossover[0][0][0][0] = 0.5;
        engine->satPool.seated (0)->filterState[0] = 0.5;
        engine->odPool.seated (0)->filterState[0] = 0.5;
        engine->choPool.seated (0)->meanLR = 0.5;
        engine->flaPool.seated (0)->resetPending = false;
        engine->afPool.seated (0)->env = 0.5;
        engine->compState[0].env[0].e1 = 0.5f;
        engine->deessMem[0].smoothX = 0.5;
        // The chain has no eq, dynamic eq or band width device, so these three banks are written
        // directly. The settle has to clear them even though no band is in use.
        engine->eqBankState[0].z[0][0][0] = 0.5;
        engine->dynEqState[0].envelope = 0.5;
        engine->bwState[0].sections[0] = 0.5;
    };

    dirty();
    engine->settleForSleep();

    // actual tells whether the marker is back at rest, and settled whether it should be. The six
    // rows with false name the kinds that keep their state through a sleep settle and are cleared
    // only by the full reset.
    struct Row { const char* what; bool settled; bool actual; };
    for (const auto& row : { Row { "transient", true, engine->transPool.seated (0)->fastEnv == 0.0f },
                             Row { "duck", true, engine->duckPool.seated (0)->peak == 0.0 },
                             Row { "limiter", true, engine->limPool.seated (0)->fastGain[0] == 1.0f },
                             Row { "multiband", true, engine->mbPool.seated (0)->gainDb[0] == 0.0f },
                             Row { "ott", true, engine->ottPool.seated (0)->env1[0] == 0.0 },
                             Row { "width", true, engine->widPool.seated (0)->ring[3] == 0.0f },
                             Row { "saturation", true, engine->satPool.seated (0)->filterState[0] == 0.0 },
                             Row { "overdrive", true, engine->odPool.seated (0)->filterState[0] == 0.0 },
                             Row { "chorus", true, engine->choPool.seated (0)->meanLR == 0.0 },
                             Row { "compressor", true, engine->compState[0].env[0].e1 == 0.0f },
                             Row { "de-esser", true, engine->deessMem[0].smoothX == 0.0 },
                             Row { "eq bank", true, engine->eqBankState[0].z[0][0][0] == 0.0 },
                             Row { "dynamic eq", true, engine->dynEqState[0].envelope == 0.0 },
                             Row { "band width", true, engine->bwState[0].sections[0] == 0.0 },
                             Row { "gate", false, engine->gatePool.seated (0)->detector == 0.0f },
                             Row { "clip", false, engine->clipPool.seated (0)->tpPrev[0] == 0.0f },
                             Row { "imager", false, engine->imgPool.seated (0)->paths[0] == 0.0 },
                             Row { "utility", false, engine->utilPool.seated (0)->crossover[0][0][0][0] == 0.0 },
                             Row { "flanger", false, engine->flaPool.seated (0)->resetPending },
                             Row { "auto filter", false, engine->afPool.seated (0)->env == 0.0 } })
        EXPECT_EQ (row.actual, row.settled) << row.what << " after the sleep settle";

    // The markers are written again because the settle has already cleared some of them. Otherwise
    // the limiter and compressor rows below would pass without the reset doing anything.
    dirty();
    engine->resetDspState();

    for (const auto& row : { Row { "gate", true, engine->gatePool.seated (0)->detector == 0.0f && engine->gatePool.seated (0)->gainDb == -80.0f },
                             Row { "clip", true, engine->clipPool.seated (0)->tpPrev[0] == 0.0f },
                             Row { "imager", true, engine->imgPool.seated (0)->paths[0] == 0.0 },
                             Row { "utility", true, engine->utilPool.seated (0)->crossover[0][0][0][0] == 0.0 },
                             Row { "flanger", true, engine->flaPool.seated (0)->resetPending },
                             Row { "auto filter", true, engine->afPool.seated (0)->env == 0.0 },
                             Row { "limiter", true, engine->limPool.seated (0)->fastGain[0] == 1.0f },
                             Row { "compressor", true, engine->compState[0].env[0].e1 == 0.0f },
                             Row { "eq keys", true, engine->eqBankKeys[0] == 0u } })
        EXPECT_EQ (row.actual, row.settled) << row.what << " after the full reset";

    // The output gain smoother snaps to its target; a target that is not finite becomes 1.
    for (const float target : { 0.25f, std::numeric_limits<float>::quiet_NaN() })
    {
        // Both passes use the same engine, so the second starts from a gain of 0.25 and must end
        // at 1, not keep the old value. A NaN left in the smoother would turn every sample
        // multiplied by it into NaN.
        engine->gainRamp.setTargetValue (target);
        engine->resetDspState();
        EXPECT_FALSE (engine->gainRamp.isSmoothing());
        EXPECT_EQ (engine->gainRamp.getCurrentValue(), std::isfinite (target) ? target : 1.0f);
    }
}

TEST (DawChainEnginePools, ReseatingSettlingAndResettingAllocateNothing)
{
    auto engine = preparedPoolEngine();
    const auto forward = poolChain (kEveryPooledKind);
    // Besides the new order, some devices gain a uid, and a second gate and a second comp appear.
    // Going forward, reordered and forward again thus makes the re-seat move seats, fill new ones
    // and give records back.
    const auto reordered = poolChain (R"({"entries": [
        {"type": "auto_filter"}, {"type": "flanger"}, {"type": "chorus"}, {"type": "overdrive"}, {"type": "saturation"},
        {"type": "utility", "uid": 3}, {"type": "imager", "uid": 4}, {"type": "width"}, {"type": "clip"}, {"type": "ott"},
        {"type": "mb_comp"}, {"type": "limiter", "uid": 8}, {"type": "duck"}, {"type": "transient"}, {"type": "gate", "uid": 2},
        {"type": "comp", "uid": 5}, {"type": "deess", "uid": 6}, {"type": "gate"}, {"type": "comp"}]})");

    for (const auto* chain : { &forward, &reordered, &forward })
    {
        // The edit stays outside the counted scope; only the work done under the lock is held to
        // zero allocations.
        engine->applyDeviceChain (*chain, false);
        ASSERT_TRUE (engine->tryEnterStateLockForBlock());
        long allocations = 0;
        {
            qtest::ScopedAllocationCount count;
            engine->reseatState();
            engine->reseatState();
            engine->settleForSleep();
            engine->resetDspState();
            // The count is copied out while the counter is still in scope, so that the checks,
            // which may allocate themselves, run after counting has ended.
            allocations = count.get();
        }
        engine->exitStateLock();
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (engine->gatePool.seated (0) != nullptr, true);
    }
}

TEST (DawChainEnginePools, ARecordThatFindsTheSpareStackFullIsParkedNotFreed)
{
    InstancePool<DeviceChain::TransMem> pool;
    std::vector<std::unique_ptr<DeviceChain::TransMem>> made;
    made.push_back (std::make_unique<DeviceChain::TransMem>());
    // The raw pointer is taken before adopt, which moves the ownership out of the vector.
    auto* record = made[0].get();
    pool.adopt (made);

    const std::uint32_t key = stateKeyFor (3, 0);
    // remap gets the keys of the wanted seats, their number, and the function that rests a record.
    // The marker is written only afterwards, so that resting cannot wipe it.
    pool.remap (&key, 1, [] (DeviceChain::TransMem& m) { m.rest(); });
    ASSERT_EQ (pool.seated (0), record);
    record->fastEnv = 0.75f;

    std::vector<std::unique_ptr<DeviceChain::TransMem>> fillers;
    for (int i = 0; i < 128; ++i)
        fillers.push_back (std::make_unique<DeviceChain::TransMem>());
    // One seated record and 128 spares make 129, one more than adopt lets a pool hold, so the full
    // stack has to be forced.
    pool.forceFullSpareStackForTest (fillers);
    ASSERT_EQ (pool.spareCount, 128);

    {
        qtest::ScopedAllocationCount count;
        // Asking for no seats makes the pool give its one record back while the spare stack has no
        // room. It must go to the parked list, and without an allocation.
        pool.remap (&key, 0, [] (DeviceChain::TransMem& m) { m.rest(); });
        EXPECT_EQ (count.get(), 0);
    }

    EXPECT_EQ (pool.seatCount, 0);
    ASSERT_EQ (pool.parkedCount, 1);
    EXPECT_EQ (pool.parked[0].get(), record);
    EXPECT_EQ (record->fastEnv, 0.75f);   // still alive, untouched

    // The raw pointer may dangle from here on, so only the count is read.
    pool.releaseParked();
    EXPECT_EQ (pool.parkedCount, 0);
}
