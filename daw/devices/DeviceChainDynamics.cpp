/*
 * Connects the chain's dynamics devices to the block loop: reads their entries, runs one device at
 * a time and sums up their gain reduction. For each block beginDynamicsPass comes first, then
 * runDynamicsStep for each device, then endDynamicsPass. A run leaves a mark on the device's
 * record; the next begin resets idle records and clears the marks. chainGainReductionDb relies on
 * these marks, so it has to be called after the devices ran and before the next begin.
 */
#include "DeviceChainDynamics.h"
#include "DeviceChain.h"
#include "DeviceChainComp.h"
#include "DeviceChainDeess.h"
#include "DeviceChainDuck.h"
#include "DeviceChainDynEq.h"
#include "DeviceChainGate.h"
#include "DeviceChainMultiband.h"
#include "DeviceChainTransient.h"
#include "CompTables.h"

#include <cmath>
#include <limits>

using namespace monitorchain;

void monitorchain::readDynamicsEntry (ChainState& s, LinStep kind, int i, const juce::var& entry, double sr)
{
    if (i < 0 || i >= kMaxInstances)
        return;

    switch (kind)
    {
        case LinStep::Comp:
            comptables::prepareTables();
            readCompParams (entry, s.compParams[i], s.compSideParams[i], s.compSplit[i]);
            break;

        case LinStep::MbComp: readMbParams (entry, s.mbParams[i], sr); break;
        case LinStep::Ott:    readOttParams (entry, s.ottParams[i], sr); break;
        case LinStep::Gate:   readGateParams (entry, s.gateParams[i], sr); break;
        case LinStep::Trans:  readTransParams (entry, s.transParams[i]); break;
        case LinStep::Duck:   readDuckParams (entry, s.duckParams[i], s.duckHits[i]); break;
        // De-essers have their own, separate limit, so the index is checked again.
        case LinStep::Deess:  if (i < kMaxDeess) readDeessParams (entry, s.deessParams[i], sr); break;
        // Kinds without a case here, dynamic EQ among them, are ignored.
        default: break;
    }
}

namespace
{
    /** A record that did not run in the last block goes back to rest; every record is then
        marked as not run until its device runs in this block. `ran` is the record's mark. */
    template <typename T, typename Ran, typename Rest>
    void restIdle (InstancePool<T>& pool, Ran&& ran, Rest&& rest) noexcept
    {
        for (int i = 0; i < pool.seatCount; ++i)
            if (auto* mem = pool.seated (i))
            {
                // The mark has to be read before it is cleared, and cleared after the reset, in
                // case the reset touches it.
                if (! ran (*mem))
                    rest (*mem);

                ran (*mem) = false;
            }
    }

    /** The duck's record keeps its mark in `marker`: 1 after a block it ran in. */
    struct DuckRanMark
    {
        DuckMem& mem;
        operator bool() const noexcept              { return mem.marker > 0.0; }
        // Lets restIdle assign to the mark as it does to the bool& of the other pools; a marker of
        // 0 or below reads as not run.
        DuckRanMark& operator= (bool ran) noexcept  { mem.marker = ran ? 1.0 : -1.0; return *this; }
    };
}

void monitorchain::beginDynamicsPass (DeviceChain& chain) noexcept
{
    const auto seatedMark = [] (auto& m) noexcept -> bool& { return m.seated; };
    restIdle (chain.gatePool, seatedMark, [] (GateMem& m) { m.rest(); });
    restIdle (chain.transPool, seatedMark, [] (TransMem& m) { m.rest(); });
    restIdle (chain.mbPool, seatedMark, [] (MbMem& m) { m.rest(); });
    // An OTT state at rest has not seen a version yet: no need to clear it again.
    restIdle (chain.ottPool, seatedMark, [] (OttMem& m) { if (m.versionSeen != -1) m.rest(); });
    restIdle (chain.duckPool, [] (DuckMem& m) noexcept { return DuckRanMark { m }; }, [] (DuckMem& m) { m.rest(); });

    // A de-esser's record carries its reduction of the block it ran in; until it runs in this
    // block, it holds NaN (nothing else reads it).
    for (auto& mem : chain.deessMem)
        mem.grDb = std::numeric_limits<float>::quiet_NaN();

    for (int i = 0; i < std::min (chain.compSeatCount, kMaxInstances); ++i)
    {
        auto& slot = chain.compState[i];

        // A compressor that was skipped loses both envelopes, so it does not come back with stale
        // gain.
        if (! slot.flag)
            slot.env[0] = slot.env[1] = CompEnv();

        slot.flag = false;
    }
}

bool monitorchain::runDynamicsStep (DeviceChain& chain, LinStep kind, int instance, juce::AudioBuffer<float>& buffer,
                                    const juce::AudioBuffer<float>* sidechain, std::int64_t position, bool playing) noexcept
{
    // The answer tells whether the kind belongs here, not whether audio changed: an index out of
    // range or an instance without a seat still gives true. Since negative indices stop here, the
    // run-all-bands form of applyDynamicEq cannot be reached through this function.
    if (instance < 0 || instance >= kMaxInstances)
        return kind == LinStep::Comp || kind == LinStep::MbComp || kind == LinStep::Ott || kind == LinStep::Gate
               || kind == LinStep::Deess || kind == LinStep::Trans || kind == LinStep::Duck || kind == LinStep::DynEq;

    switch (kind)
    {
        case LinStep::Comp:
            // Without this mark beginDynamicsPass would clear the envelopes at the next block and
            // the reduction sum would skip this compressor.
            chain.compState[instance].flag = true;
            applyComp (chain, buffer, instance);
            return true;

        case LinStep::MbComp:
            if (auto* mem = chain.mbPool.seated (instance))
            {
                mem->seated = true;
                applyMultibandComp (chain, buffer, instance, *mem);
            }
            return true;

        case LinStep::Ott:
            if (auto* mem = chain.ottPool.seated (instance))
            {
                mem->seated = true;
                applyOtt (chain, buffer, instance, *mem);
            }
            return true;

        case LinStep::Gate:
            if (auto* mem = chain.gatePool.seated (instance))
            {
                mem->seated = true;
                applyGate (chain, buffer, instance, *mem);
            }
            return true;

        case LinStep::Trans:
            if (auto* mem = chain.transPool.seated (instance))
            {
                mem->seated = true;
                applyTransient (chain, buffer, instance, *mem);
            }
            return true;

        case LinStep::Duck:
            if (auto* mem = chain.duckPool.seated (instance))
            {
                mem->marker = 1.0;

                // The position moves back by the same latency that applyDuck takes off the beat
                // grid, so hits in samples and in beats stay aligned: 48000 with a latency of 480
                // becomes 47520.
                applyDuck (chain, buffer, sidechain, (long long) (position - chain.stepLatencyNow), playing, instance, *mem);
            }
            return true;

        case LinStep::Deess:
            if (instance < kMaxDeess && chain.live().deessParams[instance].present)
            {
                auto& mem = chain.deessMem[instance];
                mem.wasActive = true;
                mem.lastPart = chain.currentPart;
                applyDeess (chain, buffer, instance, nullptr);
            }
            return true;

        case LinStep::DynEq:
            applyDynamicEq (chain, buffer, false, instance);
            return true;

        default:
            return false;
    }
}

void monitorchain::endDynamicsPass (DeviceChain& chain) noexcept
{
    for (auto& slot : chain.dynEqState)
    {
        // Shifts the marks one block on; a band unmarked in both is reset when it next runs.
        // Skipping this call would leave seenThis set and stop that reset.
        slot.seenLast = slot.seenThis;
        slot.seenThis = false;
    }
}

float monitorchain::chainGainReductionDb (DeviceChain& chain) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto& s = chain.live();
    float sum = 0.0f;

    for (int i = 0; i < std::min (chain.compSeatCount, kMaxInstances); ++i)
        if (chain.compState[i].flag)
        {
            // Clamped at 0 so that a positive read-out cannot cancel another device's reduction.
            float gr = std::min (chain.compGrDb[(size_t) i].load (relaxed), 0.0f);

            // With a split, the deeper of the two counts, not their sum.
            if (s.compSplit[i])
                gr = std::min (gr, chain.compSideGrDb[(size_t) i].load (relaxed));

            sum += gr;
        }

    // NaN marks a de-esser that did not run; a single NaN would spoil the whole sum.
    for (const auto& mem : chain.deessMem)
        if (! std::isnan (mem.grDb))
            sum += mem.grDb;

    for (int i = 0; i < std::min (chain.gatePool.seatCount, kMaxInstances); ++i)
        if (const auto* mem = chain.gatePool.seated (i); mem != nullptr && mem->seated)
            sum += chain.gateGrDb[(size_t) i].load (relaxed);

    float dynLowest = 0.0f;

    // Only the deepest cut counts, and boosts are ignored: bands at -3, +4 and -5 dB add -5.
    for (int i = 0; i < std::min (s.dynEqCount, kMaxDynEq); ++i)
        if (s.dynEq[i].present)
            dynLowest = std::min (dynLowest, chain.dynEqGainDb[(size_t) i].load (relaxed));

    sum += dynLowest;

    for (int i = 0; i < std::min (chain.mbPool.seatCount, kMaxInstances); ++i)
        if (const auto* mem = chain.mbPool.seated (i); mem != nullptr && mem->seated)
        {
            float lowest = 0.0f;

            // The same rule within one multiband instance; several instances add up.
            for (const auto& band : chain.mbGainDb[(size_t) i])
                lowest = std::min (lowest, band.load (relaxed));

            sum += lowest;
        }

    // Duck depth is stored as a positive number, hence the minus: a compressor at -4 and a duck at
    // 6 give -10.
    for (int i = 0; i < std::min (chain.duckPool.seatCount, kMaxInstances); ++i)
        if (const auto* mem = chain.duckPool.seated (i); mem != nullptr && mem->marker > 0.0)
            sum -= chain.duckDepthDb[(size_t) i].load (relaxed);

    // Limiters are not checked for a run mark; being enabled is enough.
    for (int i = 0; i < std::min (s.limCount, kMaxInstances); ++i)
        if (s.limParams[i].enabled)
            sum += chain.limGrDb[(size_t) i].load (relaxed);

    // A non-finite sum reads as no reduction, and the result stays within -24 to 0 dB.
    return std::isfinite (sum) ? juce::jlimit (-24.0f, 0.0f, sum) : 0.0f;
}
