/*
 * Puts a new chain description into force while the audio engine keeps running. The writer parses
 * it into the state block that is not live and allocates the records and rings the new chain
 * lacks, all before taking the state lock. Under the lock it hands those objects over, carries on
 * what must not break off and points liveState at the new block. Cached values for readers that do
 * not take the lock are stored during and after the swap. There are two state blocks, so
 * applications have to come one at a time.
 */
#include "DeviceChain.h"

#include <chrono>

using namespace monitorchain;

/** What the writer builds before it takes the state lock: state records for every pooled kind,
    rings and spectrogram tap rings. Whatever the engine does not take is freed with it, on the
    writer's thread. */
struct DeviceChainHandOver
{
    std::vector<std::unique_ptr<GateMem>> gates;
    std::vector<std::unique_ptr<TransMem>> transients;
    std::vector<std::unique_ptr<DuckMem>> ducks;
    std::vector<std::unique_ptr<MbMem>> multibands;
    std::vector<std::unique_ptr<OttMem>> otts;
    std::vector<std::unique_ptr<ClipMem>> clips;
    std::vector<std::unique_ptr<WidMem>> widths;
    std::vector<std::unique_ptr<ImgMem>> imagers;
    std::vector<std::unique_ptr<SatMem>> saturations;
    std::vector<std::unique_ptr<OdMem>> overdrives;
    std::vector<std::unique_ptr<ChoMem>> choruses;
    std::vector<std::unique_ptr<FlaMem>> flangers;
    std::vector<std::unique_ptr<AfMem>> autoFilters;
    std::vector<std::unique_ptr<UtilMem>> utilities;
    std::vector<std::unique_ptr<LimMem>> limiters;
    std::array<DeviceChain::WetRings, DeviceChain::kReturnSlots> rings;
    std::unique_ptr<float[]> tapRings[kMaxTaps];

    // Makes just what the pool still lacks: with 2 records adopted and 5 wanted it makes 3, with 5
    // adopted and 2 wanted none. Counts above kMaxInstances are cut to it.
    template <typename Pool, typename Vec, typename Make>
    static void fill (const Pool& pool, int count, Vec& out, Make&& make)
    {
        for (int i = pool.adopted.load(); i < std::min (count, kMaxInstances); ++i)
            out.push_back (make());
    }

    void build (DeviceChain& e, const ChainState& next)
    {
        e.buildMissingRings (next, rings);

        for (int t = 0; t < next.tapCount; ++t)
        {
            // A tap gets its ring the first time it has a position; a ring already published
            // stays.
            if (next.taps[t].position >= 0 && e.spectrogramTaps[t].ring.load (std::memory_order_acquire) == nullptr)
            {
                const auto floats = (size_t) SgTap::kRingBytes / sizeof (float);
                tapRings[t].reset (new float[floats]());
            }
        }

        fill (e.gatePool, next.gateCount, gates, [&e] { return e.makeGateMem(); });
        fill (e.transPool, next.transCount, transients, [&e] { return e.makeTransMem(); });
        fill (e.duckPool, next.duckCount, ducks, [] { return std::make_unique<DuckMem>(); });
        fill (e.mbPool, next.mbCount, multibands, [] { return std::make_unique<MbMem>(); });
        fill (e.ottPool, next.ottCount, otts, [] { return std::make_unique<OttMem>(); });
        fill (e.clipPool, next.clipCount, clips, [&e] { return e.makeClipMem(); });
        fill (e.widPool, next.widCount, widths, [] { return std::make_unique<WidMem>(); });
        fill (e.imgPool, next.imgCount, imagers, [] { return std::make_unique<ImgMem>(); });
        fill (e.satPool, next.satCount, saturations, [&e] { return e.makeSatMem(); });
        fill (e.odPool, next.odCount, overdrives, [&e] { return e.makeOdMem(); });
        fill (e.choPool, next.choCount, choruses, [&e] { return e.makeChoMem(); });
        fill (e.flaPool, next.flaCount, flangers, [&e] { return e.makeFlaMem(); });
        fill (e.afPool, next.afCount, autoFilters, [] { return std::make_unique<AfMem>(); });
        // Room for the utilities that keep fading out.
        fill (e.utilPool, std::min (next.utilCount + e.live().utilCount, kMaxInstances), utilities,
              [] { return std::make_unique<UtilMem>(); });
        fill (e.limPool, next.limCount, limiters, [&e] { return e.makeLimMem(); });
    }

    /** Under the state lock: pointer moves only. */
    void adopt (DeviceChain& e)
    {
        e.adoptRings (rings);
        e.gatePool.adopt (gates);
        e.transPool.adopt (transients);
        e.duckPool.adopt (ducks);
        e.mbPool.adopt (multibands);
        e.ottPool.adopt (otts);
        e.clipPool.adopt (clips);
        e.widPool.adopt (widths);
        e.imgPool.adopt (imagers);
        e.satPool.adopt (saturations);
        e.odPool.adopt (overdrives);
        e.choPool.adopt (choruses);
        e.flaPool.adopt (flangers);
        e.afPool.adopt (autoFilters);
        e.utilPool.adopt (utilities);
        e.limPool.adopt (limiters);

        for (int t = 0; t < kMaxTaps; ++t)
        {
            if (tapRings[t] != nullptr && e.spectrogramTaps[t].ring.load (std::memory_order_relaxed) == nullptr)
            {
                e.spectrogramTaps[t].owner = std::move (tapRings[t]);
                // Release order lets a reader that loads the pointer with acquire see the cleared
                // ring. The owner is set first, as the pointer is taken from it.
                e.spectrogramTaps[t].ring.store (e.spectrogramTaps[t].owner.get(), std::memory_order_release);
            }
        }
    }

    /** Records a pool parked instead of freeing (never in the normal course): freed here. */
    static void releaseParked (DeviceChain& e)
    {
        e.gatePool.releaseParked(); e.transPool.releaseParked(); e.duckPool.releaseParked();
        e.mbPool.releaseParked(); e.ottPool.releaseParked(); e.clipPool.releaseParked();
        e.widPool.releaseParked(); e.imgPool.releaseParked(); e.satPool.releaseParked();
        e.odPool.releaseParked(); e.choPool.releaseParked(); e.flaPool.releaseParked();
        e.afPool.releaseParked(); e.utilPool.releaseParked(); e.limPool.releaseParked();
    }
};

// Lets a utility that the new chain no longer has fade out instead of cutting off. One that is
// still live in the running chain and not found by key in next is added there again as an inactive
// instance, at the step index it had. This must run under the state lock, after next has been
// parsed and before liveState changes.
void DeviceChain::keepUtilityFading (ChainState& next) const noexcept
{
    const auto& running = *liveState;

    for (int j = 0; j < running.stepCount; ++j)
    {
        if (running.stepKind[j] != LinStep::Utility)
            continue;

        const int u = running.stepInstance[j];

        if (u < 0 || u >= running.utilCount || ! utilityLive[(size_t) u].load (std::memory_order_relaxed))
            continue;

        const auto key = running.utilKeys[u];
        bool kept = false;

        for (int i = 0; i < next.utilCount && ! kept; ++i)
            kept = next.utilKeys[i] == key;

        // With no instance or step free, the utility goes without a fade.
        if (kept || next.utilCount >= kMaxInstances || next.stepCount >= kMaxSteps)
            continue;

        const int c = next.utilCount++;
        next.utilParams[c] = running.utilParams[u];
        next.utilParams[c].active = false;
        next.utilKeys[c] = key;

        // The new chain may be shorter: a utility from step 6 goes to the end of a chain of 4
        // steps, at index 4.
        const int p = std::min (j, next.stepCount);

        // From the back, so that no step is overwritten before it has moved. A per-step array left
        // out of this loop would pair the steps behind p with their neighbours' data.
        for (int i = next.stepCount; i > p; --i)
        {
            next.stepKind[i] = next.stepKind[i - 1];
            next.stepInstance[i] = next.stepInstance[i - 1];
            next.stepPart[i] = next.stepPart[i - 1];
            next.stepRangeStart[i] = next.stepRangeStart[i - 1];
            next.stepRangeEnd[i] = next.stepRangeEnd[i - 1];
            next.stepBandFirst[i] = next.stepBandFirst[i - 1];
            next.stepBandLast[i] = next.stepBandLast[i - 1];
            next.stepGain[i] = next.stepGain[i - 1];
            next.stepFadeGain[i] = next.stepFadeGain[i - 1];
            next.stepLatency[i] = next.stepLatency[i - 1];
        }

        next.stepKind[p] = LinStep::Utility;
        next.stepInstance[p] = (std::int8_t) c;
        next.stepPart[p] = running.stepPart[j];
        next.stepRangeStart[p] = next.stepRangeEnd[p] = -1.0f;
        next.stepBandFirst[p] = next.stepBandLast[p] = -1;
        next.stepGain[p] = next.stepFadeGain[p] = 1.0f;
        // A utility adds no latency, so it takes the value of the step it pushed back, now at p +
        // 1, or 0 at the end. stepCount still has the old count here, which the test relies on.
        next.stepLatency[p] = p < next.stepCount ? next.stepLatency[p + 1] : 0;
        ++next.stepCount;

        // These entries count steps from one, so step p is stored as p + 1. With p = 2, a 3
        // becomes 4 and a 2 stays.
        for (auto& slot : next.stepOfEntry)
            if (slot >= p + 1)
                ++slot;

        // The remaining indices count from zero. Negative ones stay as they are, since p is never
        // negative.
        for (int t = 0; t < kMaxTilts; ++t)
            if (next.tiltStep[t] >= p)
                ++next.tiltStep[t];

        for (int t = 0; t < next.tapCount; ++t)
            if (next.taps[t].position >= p)
                ++next.taps[t].position;

        if (next.lastTapPosition >= p)
            ++next.lastTapPosition;

        for (auto& e : next.entryStep)
            if (e >= p)
                ++e;
    }
}

// Sets the gain without a ramp; a missing state or a gain that is not finite counts as 1.
void DeviceChain::settleGainToChain() noexcept
{
    const auto gain = liveState != nullptr ? liveState->chainGain : 1.0f;
    gainRamp.setCurrentAndTargetValue (std::isfinite (gain) ? gain : 1.0f);
    liveEdits.fetch_add (1, std::memory_order_relaxed);

    // prepare asks for the seat only when the chain was in force before it; a chain taken just
    // after prepare (the plug-in's first start) starts on its parameters as well.
    if (liveState != nullptr && (liveState->widCount > 0 || liveState->imgCount > 0 || liveState->utilCount > 0))
        stereoSeatPending = true;
}

// Builds outside the lock, swaps under it, then publishes. With fresh set there is nothing to
// carry on from: no utility is kept fading, and the stored seats, mixes and widths are set to the
// new chain's own values.
void DeviceChain::applyDeviceChain (const juce::var& description, bool fresh)
{
    // The writer fills the block that is not live; nothing else touches it.
    auto& next = *stateBlocks[liveState == stateBlocks[0].get() ? 1 : 0];
    next.resetToEmpty();
    parseChain (description, next);

    DeviceChainHandOver built;
    built.build (*this, next);

    // Convolution responses whose settings or rate changed, and the engines they need.
    std::vector<IrLoad> irLoads;
    std::array<std::unique_ptr<juce::dsp::Convolution>, kReturnSlots> madeA, madeB;
    prepareImpulseResponses (next, fresh, irLoads, madeA, madeB);

    // The derived values the hand-over caches, computed before the lock.
    const int whole = latencyOf (next, 0);
    int parts[kMaxParts];

    for (int p = 0; p < kMaxParts; ++p)
        parts[p] = latencyOf (next, p);

    const double tail = tailSecondsOf (next);
    auto targets = liveTargetsOf (next);
    bool limiter = false;

    for (int i = 0; i < next.stepCount && ! limiter; ++i)
        limiter = next.stepKind[i] == LinStep::Limiter;

    enterStateLockSpinning();
    const auto holdStart = std::chrono::steady_clock::now();

    // This flag is not part of the build and setProcessed writes it under the same lock, so it is
    // copied here, not earlier; a change made during the build would be lost otherwise.
    next.processed = liveState->processed;
    // The pools need their records before liveState names a chain that uses them.
    built.adopt (*this);
    loadImpulseResponses (fresh, irLoads, madeA, madeB);

    if (! fresh)
        keepUtilityFading (next);

    // The dynamic-EQ gain steps follow the first running instance of the same identity, gain and
    // rate, wherever it stood. The pointers swap: nothing is copied under the lock.
    for (int i = 0; i < std::min (next.dynEqCount, monitorchain::kMaxDynEq); ++i)
    {
        auto& was = *liveState;

        // Key 0 carries no identity and matches nothing.
        if (next.dynEqKeys[i] == 0)
            continue;

        for (int j = 0; j < std::min (was.dynEqCount, monitorchain::kMaxDynEq); ++j)
        {
            if (was.dynEqKeys[j] == next.dynEqKeys[i] && was.dynEq[j].gainDb == next.dynEq[i].gainDb
                && was.dynEq[j].rate == next.dynEq[i].rate)
            {
                std::swap (next.dynEqCache[i], was.dynEqCache[j]);
                break;
            }
        }
    }

    if (fresh)
    {
        // The first block after a fresh application neither clears, re-seats nor glides.
        for (int slot = 0; slot < kReturnSlots; ++slot)
        {
            servedGeneration[slot] = slot < next.returnCount ? next.returns[slot].identity : 0;
            servedMix[slot] = next.returns[slot].mix;
        }

        for (int j = 0; j < kMaxBandWidth; ++j)
        {
            bwSeatKeys[j] = j < next.bwCount ? next.bwKeys[j] : 0u;
            bwState[j].width = next.bwParams[j].width;
        }

        bwSeatCount = next.bwCount;
    }

    DeviceChainHandOver::releaseParked (*this);
    // Kept because the duck hits in the old block are released after the lock is gone. Once
    // liveState moves on, that block is the idle one for the next application.
    auto* previous = liveState;
    liveState = &next;
    ++handOvers;

    // These are the answers getLatencySamplesFor and getTailSeconds give when they find the lock
    // taken.
    wholeLatency.store (whole, std::memory_order_relaxed);
    for (int p = 0; p < kMaxParts; ++p)
        partLatency[(size_t) p].store (parts[p], std::memory_order_relaxed);
    tailSeconds.store (tail, std::memory_order_relaxed);
    livePartCount = next.partCount;
    hasLimiter.store (limiter);

    const auto holdEnd = std::chrono::steady_clock::now();
    exitStateLock();

    if (fresh)
        prepareLoadedConvolvers (irLoads);

    const double held = std::chrono::duration<double> (holdEnd - holdStart).count();
    lastHoldSeconds.store (held, std::memory_order_relaxed);

    if (held > longestHoldSeconds.load (std::memory_order_relaxed))
        longestHoldSeconds.store (held, std::memory_order_relaxed);

    // The duck hits the swap let go are released here, on the writer's thread.
    for (auto& hits : previous->duckHits)
        hits.reset();

    // Read after the swap because keepUtilityFading may have moved the steps.
    for (int i = 0; i < kEntrySlots; ++i)
        entrySlot[(size_t) i].store (next.stepOfEntry[i], std::memory_order_relaxed);

    {
        const juce::ScopedLock sl (targetsLock);
        // The swap leaves the old targets in the local variable, which frees them after
        // targetsLock is released.
        liveTargets.swapWith (targets);
    }

    {
        const juce::SpinLock::ScopedLockType sl (chainVarLock);
        // A deep copy, so later changes to the caller's object do not reach the stored
        // description.
        chainVar = description.clone();
    }

    // Counted last, so whoever sees the number change finds the new state in place.
    chainApplyCount.fetch_add (1);
}

// Needs the lock: a swap in between could send the flag to the block that is being retired.
void DeviceChain::setProcessed (bool on)
{
    enterStateLockSpinning();
    liveState->processed = on;
    liveEdits.fetch_add (1, std::memory_order_relaxed);
    exitStateLock();
}
