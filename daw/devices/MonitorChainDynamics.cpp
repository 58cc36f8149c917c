/*
 * Reads the settings of the dynamics devices into the chain state and runs those devices block by
 * block. Per block, beginDynamicsPass comes first, then runDynamicsStep for the steps, then
 * endDynamicsPass. The passes share run marks kept in the device records: a step sets its mark,
 * and the next begin pass reads and clears it, resetting records whose device was skipped so that
 * old envelopes do not leak into later audio.
 */
#include "MonitorChainDynamics.h"
#include "MonitorChain.h"
#include "MonitorChainComp.h"
#include "MonitorChainDeess.h"
#include "MonitorChainDuck.h"
#include "MonitorChainDynEq.h"
#include "MonitorChainGate.h"
#include "MonitorChainMultiband.h"
#include "MonitorChainTransient.h"
#include "CompTables.h"

using namespace monitorchain;

void monitorchain::readDynamicsEntry (ChainState& s, LinStep kind, int i, const juce::var& entry, double sr)
{
    // An index out of range leaves the state untouched.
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
        // De-essers have their own limit, kMaxDeess, checked on top of kMaxInstances.
        case LinStep::Deess:  if (i < kMaxDeess) readDeessParams (entry, s.deessParams[i], sr); break;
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
        // Seats without a record come back null and are passed over.
        for (int i = 0; i < pool.seatCount; ++i)
            if (auto* mem = pool.seated (i))
            {
                // The mark must be read before it is cleared below; the other way round, every
                // record would be put to rest in every block.
                if (! ran (*mem))
                    rest (*mem);

                ran (*mem) = false;
            }
    }

    /** The duck's record keeps its mark in `marker`: 1 after a block it ran in. */
    struct DuckRanMark
    {
        // Held by reference, so assigning to the temporary that the accessor returns still writes
        // to the record.
        DuckMem& mem;
        operator bool() const noexcept              { return mem.marker > 0.0; }
        DuckRanMark& operator= (bool ran) noexcept  { mem.marker = ran ? 1.0 : -1.0; return *this; }
    };
}

void monitorchain::beginDynamicsPass (MonitorChain& chain) noexcept
{
    // The explicit bool& return type matters: a plain auto return would give a copy, and restIdle
    // could not clear the mark through it.
    const auto seatedMark = [] (auto& m) noexcept -> bool& { return m.seated; };
    restIdle (chain.gatePool, seatedMark, [] (GateMem& m) { m.rest(); });
    restIdle (chain.transPool, seatedMark, [] (TransMem& m) { m.rest(); });
    restIdle (chain.mbPool, seatedMark, [] (MbMem& m) { m.rest(); });
    // An OTT state at rest has not seen a version yet: no need to clear it again.
    restIdle (chain.ottPool, seatedMark, [] (OttMem& m) { if (m.versionSeen != -1) m.rest(); });
    restIdle (chain.duckPool, [] (DuckMem& m) noexcept { return DuckRanMark { m }; }, [] (DuckMem& m) { m.rest(); });

    // The compressor states sit in a plain array instead of a pool, so the same read, reset and
    // clear sequence is written out here, bounded by both the seat count and kMaxInstances.
    for (int i = 0; i < std::min (chain.compSeatCount, kMaxInstances); ++i)
    {
        auto& slot = chain.compState[i];

        if (! slot.flag)
            slot.env[0] = slot.env[1] = CompEnv();

        slot.flag = false;
    }
}

bool monitorchain::runDynamicsStep (MonitorChain& chain, LinStep kind, int instance, juce::AudioBuffer<float>& buffer,
                                    const juce::AudioBuffer<float>* sidechain, std::int64_t position, bool playing) noexcept
{
    // The result tells whether the kind belongs to this function, not whether audio was processed.
    // A Gate step with instance -1 returns true and leaves the buffer alone; a kind not listed
    // returns false.
    if (instance < 0 || instance >= kMaxInstances)
        return kind == LinStep::Comp || kind == LinStep::MbComp || kind == LinStep::Ott || kind == LinStep::Gate
               || kind == LinStep::Deess || kind == LinStep::Trans || kind == LinStep::Duck || kind == LinStep::DynEq;

    switch (kind)
    {
        case LinStep::Comp:
            chain.compState[instance].flag = true;
            applyComp (chain, buffer, instance);
            return true;

        case LinStep::MbComp:
            // With no record seated the buffer passes through unchanged, yet the step still counts
            // as handled. The pooled devices below follow the same pattern.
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
                // Same role as the seated flag of the other pools; DuckRanMark reads a positive
                // marker as having run.
                mem->marker = 1.0;

                // The position is moved back by the chain's current step latency: at position 1000
                // with a latency of 64, the duck is given 936.
                applyDuck (chain, buffer, sidechain, (long long) (position - chain.stepLatencyNow), playing, instance, *mem);
            }
            return true;

        case LinStep::Deess:
            // The limit is tested first, so deessParams is not indexed past kMaxDeess. The null
            // argument means no dry copy is written.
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

void monitorchain::endDynamicsPass (MonitorChain& chain) noexcept
{
    for (auto& slot : chain.dynEqState)
    {
        // Copy first, then clear: seenLast keeps what this block recorded, and seenThis starts the
        // next block as false.
        slot.seenLast = slot.seenThis;
        slot.seenThis = false;
    }
}
