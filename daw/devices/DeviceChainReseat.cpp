/*
 * Carries the processing memory of a device chain over to the seats that the keys in liveState now
 * ask for, and brings that memory to rest for sleep or for a full reset. reseatState() runs the
 * remaps; those working on plain arrays compare the stored seat keys with the live ones, gather
 * the surviving memory by key, write it back and store the new keys for the next comparison. Key 0
 * never matches by key in them. settleForSleep() clears signal history but keeps some seating and
 * parameter state, while resetDspState() goes further and also rests the meters.
 */
#include "DeviceChain.h"

using namespace monitorchain;

namespace
{
    // Compares only the first n entries, and n = 0 counts as equal. Callers that pass a live count
    // therefore compare the counts as well: {4, 5} and {4, 5, 6} look the same with n = 2.
    bool sameKeys (const std::uint32_t* a, const std::uint32_t* b, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            if (a[i] != b[i])
                return false;

        return true;
    }
}

// remapPools() has to come before seatPendingParams(), which looks up pool records by their
// current seat and writes parameters into them. Done the other way round, the values would go to
// records seated for the previous keys.
void DeviceChain::reseatState() noexcept
{
    remapCompMemory();
    remapDeessMemory();
    remapPools();
    seatPendingParams();
    remapDynMemory();
    remapBwMemory();
    remapEqMemory();
}

// Each pool receives the live keys, the live count and a callback that puts one record into its
// starting state. Where rest() alone is not enough, the callback also drops markers such as
// seated, activeLast or osClass. Chorus and flanger records are not rested here; they are flagged
// with resetPending instead.
void DeviceChain::remapPools() noexcept
{
    auto& s = *liveState;
    gatePool.remap (s.gateKeys, s.gateCount, [] (GateMem& m) { m.rest(); });
    transPool.remap (s.transKeys, s.transCount, [] (TransMem& m) { m.rest(); });
    duckPool.remap (s.duckKeys, s.duckCount, [] (DuckMem& m) { m.rest(); });
    limPool.remap (s.limKeys, s.limCount, [] (LimMem& m) { m.rest(); m.seated = false; m.armed = false; });
    mbPool.remap (s.mbKeys, s.mbCount, [] (MbMem& m) { m.rest(); });
    ottPool.remap (s.ottKeys, s.ottCount, [] (OttMem& m) { m.rest(); });
    clipPool.remap (s.clipKeys, s.clipCount, [] (ClipMem& m) { m.rest(); m.seated = false; m.modeKey = -2; });
    widPool.remap (s.widKeys, s.widCount, [] (WidMem& m) { m.rest(); });
    imgPool.remap (s.imgKeys, s.imgCount, [] (ImgMem& m) { m.rest(); });
    utilPool.remap (s.utilKeys, s.utilCount, [] (UtilMem& m) { m.rest(); });
    satPool.remap (s.satKeys, s.satCount, [] (SatMem& m) { m.rest(); m.activeLast = false; m.osClass = -2; });
    odPool.remap (s.odKeys, s.odCount, [] (OdMem& m) { m.rest(); m.activeLast = false; m.osClass = -2; });
    choPool.remap (s.choKeys, s.choCount, [] (ChoMem& m) { m.ran = false; m.resetPending = true; });
    flaPool.remap (s.flaKeys, s.flaCount, [] (FlaMem& m) { m.ran = false; m.resetPending = true; });
    afPool.remap (s.afKeys, s.afCount, [] (AfMem& m) { m.rest(); });
}

// Writes the parameter values straight into the record. An inactive utility gets neutral values: 0
// dB, width 1, positive signs, centred balance and both filters at 0. When active, mono overrides
// the width, so a width of 1.5 with mono on is stored as 0.
void DeviceChain::seatUtility (const UtilityParams& p, UtilMem& m) noexcept
{
    const bool on = p.active;
    m.primed = on;
    m.gainDb = on ? p.gainDb : 0.0f;
    m.width = on ? (p.mono ? 0.0f : p.width) : 1.0f;
    m.leftSign = (p.invertLeft && on) ? -1.0f : 1.0f;
    m.rightSign = (p.invertRight && on) ? -1.0f : 1.0f;
    m.balance = on ? p.balance : 0.0f;
    m.bassMono = (p.bassMono && on) ? 1.0f : 0.0f;
    m.dc = (p.dcFilter && on) ? 1.0f : 0.0f;
}

void DeviceChain::seatPendingParams() noexcept
{
    if (! stereoSeatPending)
        return;

    // The request is used up once, so later reseats leave the values in the records alone until
    // the flag is raised again.
    stereoSeatPending = false;
    const auto& s = *liveState;

    // The loop runs over live seats, and a seat for which the pool returns no record is skipped.
    for (int i = 0; i < s.widCount; ++i)
        if (auto* m = widPool.seated (i))
        {
            m->primed = s.widParams[i].present;
            m->width = s.widParams[i].width;
        }

    for (int i = 0; i < s.imgCount; ++i)
        if (auto* m = imgPool.seated (i))
        {
            m->primed = s.imgParams[i].present;
            m->widthLow = s.imgParams[i].widthLow;
            m->widthMid = s.imgParams[i].widthMid;
            m->widthHigh = s.imgParams[i].widthHigh;
        }

    for (int i = 0; i < s.utilCount; ++i)
        if (auto* m = utilPool.seated (i))
            seatUtility (s.utilParams[i], *m);
}

// Moves compressor slots to follow their keys. With seats {7, 9} and live keys {9, 7}, seat 0
// takes old slot 1 and seat 1 takes old slot 0. The result is gathered in next first, because
// writing in place would overwrite a slot that a later seat still has to read. A key that occurs
// twice in the live list copies the same slot to both seats.
void DeviceChain::remapCompMemory() noexcept
{
    const auto& s = *liveState;
    const int n = std::min (s.compCount, kMaxInstances);

    if (n == compSeatCount && sameKeys (compSeatKeys, s.compKeys, n))
        return;

    // The longer of the two counts is covered so that seats which have just fallen out of use are
    // blanked too.
    const int len = std::max (n, compSeatCount);
    CompSlot next[kMaxInstances];

    for (int j = 0; j < len; ++j)
    {
        if (j >= n || s.compKeys[j] == 0)
            continue;

        int k = -1;

        for (int l = 0; l < compSeatCount && k < 0; ++l)
            if (compSeatKeys[l] == s.compKeys[j])
                k = l;

        // Without a key match, a seat keeps the slot at its own index only if the old key there
        // has its top bit set. Replacing 0x80000003 by 7 keeps the memory; replacing 3 by 7 starts
        // from a blank slot.
        if (k < 0 && j < compSeatCount && (compSeatKeys[j] & 0x80000000u) != 0)
            k = j;

        if (k >= 0)
            next[j] = compState[k];
    }

    // Going from three seats to one writes blank slots and key 0 to seats 1 and 2. Seats at len
    // and beyond are not touched.
    for (int j = 0; j < len; ++j)
    {
        compState[j] = next[j];
        compSeatKeys[j] = j < n ? s.compKeys[j] : 0u;
    }

    compSeatCount = n;
}

// De-esser records are moved, not copied, so source has to end up as a permutation: every record
// goes to exactly one seat. The three passes below fill it by key, then by position, then with
// whatever is left, and taken stops a record from being used twice.
void DeviceChain::remapDeessMemory() noexcept
{
    const auto& s = *liveState;
    const int n = std::min (s.deessCount, kMaxDeess);

    if (n == deessSeatCount && sameKeys (deessSeatKeys, s.deessKeys, n))
        return;

    int source[kMaxDeess] = { -1, -1, -1, -1 };
    bool taken[kMaxDeess] {};
    bool fresh[kMaxDeess] {};

    // With a key that occurs twice, the second seat cannot claim the record the first one took; it
    // needs another match or goes on to the later passes.
    for (int k = 0; k < n; ++k)
    {
        if (s.deessKeys[k] == 0)
            continue;

        for (int l = 0; l < deessSeatCount; ++l)
            if (! taken[l] && deessSeatKeys[l] == s.deessKeys[k])
            {
                source[k] = l;
                taken[l] = true;
                break;
            }
    }

    // This waits until all key matches are made, so that a seat holding its position cannot take a
    // record that another seat claims by key.
    for (int k = 0; k < n; ++k)
        if (source[k] < 0 && k < deessSeatCount && ! taken[k] && (deessSeatKeys[k] & 0x80000000u) != 0)
        {
            source[k] = k;
            taken[k] = true;
        }

    // Covers every seat, including those past n, so no record is lost. With seats {5, 6} and the
    // live key {6}, seat 0 takes record 1, and seat 1 then picks up the leftover record 0 and is
    // marked fresh.
    for (int k = 0; k < kMaxDeess; ++k)
    {
        if (source[k] >= 0)
            continue;

        for (int l = 0; l < kMaxDeess; ++l)
            if (! taken[l])
            {
                source[k] = l;
                taken[l] = true;
                fresh[k] = true;
                break;
            }
    }

    DeessMem moved[kMaxDeess];

    // All records leave deessMem before any comes back, since a direct move could overwrite one
    // that is still to be moved.
    for (int k = 0; k < kMaxDeess; ++k)
        moved[k] = std::move (deessMem[source[k]]);

    for (int k = 0; k < kMaxDeess; ++k)
    {
        deessMem[k] = std::move (moved[k]);

        // A leftover record still holds the history of its former seat, so it is rested before the
        // new one uses it.
        if (fresh[k])
        {
            deessMem[k].rest();
            deessMem[k].grDb = 0.0f;
            deessMem[k].wasActive = false;
        }

        deessSeatKeys[k] = k < n ? s.deessKeys[k] : 0u;
    }

    deessSeatCount = n;
}

void DeviceChain::remapDynMemory() noexcept
{
    const auto& s = *liveState;
    const int n = std::min (s.dynEqCount, kMaxDynEq);

    // The whole key array is compared here, not just the first n entries; stored keys past the
    // count are 0.
    if (n == dynEqSeatCount && sameKeys (dynEqSeatKeys, s.dynEqKeys, kMaxDynEq))
        return;

    DynEqSlot next[kMaxDynEq];

    for (int i = 0; i < n; ++i)
    {
        const auto key = s.dynEqKeys[i];

        if (key == 0)
            continue;

        int k = -1;

        for (int l = 0; l < kMaxDynEq && k < 0; ++l)
            if (dynEqSeatKeys[l] == key)
                k = l;

        // A changed key keeps the slot at its index as long as the number of seats is the same.
        // Going from {4, 5} to {4, 8} lets seat 1 keep its memory under key 8, whereas going to
        // {4, 8, 9} leaves seats 1 and 2 blank.
        if (k < 0 && n == dynEqSeatCount && dynEqSeatKeys[i] != 0)
            k = i;

        if (k >= 0)
            next[i] = dynEqState[k];
    }

    for (int i = 0; i < kMaxDynEq; ++i)
    {
        dynEqState[i] = next[i];
        dynEqSeatKeys[i] = i < n ? s.dynEqKeys[i] : 0u;
    }

    dynEqSeatCount = n;
}

void DeviceChain::remapBwMemory() noexcept
{
    const auto& s = *liveState;
    const int n = std::min (s.bwCount, kMaxBandWidth);
    // Entries past n stay 0, as they do in bwSeatKeys, so the full-length comparison below is not
    // disturbed by keys beyond the live count.
    std::uint32_t liveKeys[kMaxBandWidth] {};

    for (int j = 0; j < n; ++j)
        liveKeys[j] = s.bwKeys[j];

    if (n == bwSeatCount && sameKeys (bwSeatKeys, liveKeys, kMaxBandWidth))
        return;

    BwSlot next[kMaxBandWidth];
    bool fresh[kMaxBandWidth];
    std::fill (std::begin (fresh), std::end (fresh), true);

    for (int j = 0; j < n; ++j)
    {
        if (liveKeys[j] == 0)
            continue;

        int k = -1;

        for (int l = 0; l < kMaxBandWidth && k < 0; ++l)
            if (bwSeatKeys[l] == liveKeys[j])
                k = l;

        // The same rule as for the dynamic EQ: position counts only while the seat count is
        // unchanged and the old seat was in use.
        if (k < 0 && n == bwSeatCount && bwSeatKeys[j] != 0)
            k = j;

        if (k >= 0)
        {
            next[j] = bwState[k];
            fresh[j] = false;
        }
    }

    for (int j = 0; j < kMaxBandWidth; ++j)
    {
        bwState[j] = next[j];
        bwSeatKeys[j] = liveKeys[j];

        // A seat that received no slot, which includes every seat past n, must not go on showing
        // the scope values of its former occupant.
        if (fresh[j])
            for (auto& v : bwScope[j])
                v.store (0.0f, std::memory_order_relaxed);
    }

    bwSeatCount = n;
}

// EQ bands are matched by key alone, with no fallback to position, so a band with a new key starts
// from blank memory. Bands past eqBandCount count as key 0, which makes a change in the number of
// bands visible in the key comparison without a separate count.
void DeviceChain::remapEqMemory() noexcept
{
    const auto& s = *liveState;
    std::uint32_t keys[kMaxEqBands];

    for (int b = 0; b < kMaxEqBands; ++b)
        keys[b] = b < s.eqBandCount ? s.eqBands[b].key : 0u;

    if (sameKeys (eqBankKeys, keys, kMaxEqBands))
        return;

    EqBandMemory next[kMaxEqBands];

    for (int j = 0; j < kMaxEqBands; ++j)
    {
        if (keys[j] == 0)
            continue;

        for (int l = 0; l < kMaxEqBands; ++l)
            if (eqBankKeys[l] == keys[j])
            {
                next[j] = eqBankState[l];
                break;
            }
    }

    for (int j = 0; j < kMaxEqBands; ++j)
    {
        eqBankState[j] = next[j];
        eqBankKeys[j] = keys[j];
    }
}

//==============================================================================
void DeviceChain::settleForSleep() noexcept
{
    // seenLast and seenThis survive the clearing, and the seat keys are not touched either, so the
    // slots stay assigned while their signal memory goes.
    for (auto& slot : dynEqState)
    {
        const bool last = slot.seenLast, now = slot.seenThis;
        slot = {};
        slot.seenLast = last;
        slot.seenThis = now;
    }

    for (auto& band : eqBankState) band = {};
    // With the bank keys at 0, the next remapEqMemory() sees any band in use as changed, finds
    // nothing to carry over and stores the live keys again.
    std::fill (std::begin (eqBankKeys), std::end (eqBankKeys), 0u);

    satPool.forEachRecord ([] (SatMem& m)
    {
        for (auto& os : m.oversamplers) if (os != nullptr) os->reset();
        std::fill (std::begin (m.filterState), std::end (m.filterState), 0.0);
        // The flag saves clearing a delay that is already empty.
        if (! m.dryClear) { m.dryDelay.clear(); m.dryClear = true; }
    });
    odPool.forEachRecord ([] (OdMem& m) { m.rest(); });

    for (auto& mem : deessMem)
        mem.rest();

    // The cursor fields are set one by one here instead of calling rest(). lastTrigger gets the
    // smallest 64-bit value, so every other stored trigger time is later.
    duckPool.forEachRecord ([] (DuckMem& m)
    {
        std::fill (&m.keyState[0][0], &m.keyState[0][0] + 8, 0.0);
        m.peak = 0.0;
        m.average = 0.0;
        m.armed = true;
        m.lastTrigger = std::numeric_limits<std::int64_t>::min();
        m.sampleCount = 0;
        m.glideCount = 0;

        if (m.mode == 1)
            m.marker = 2.0;
    });

    for (auto& slot : bwState)
    {
        std::fill (std::begin (slot.sections), std::end (slot.sections), 0.0);
        std::fill (std::begin (slot.means), std::end (slot.means), 0.0);
    }

    // Only the two envelopes are replaced; the other contents of the slot and its seat key stay.
    for (auto& slot : compState)
        slot.env[0] = slot.env[1] = CompEnv();

    mbPool.forEachRecord ([] (MbMem& m) { m.rest(); });
    ottPool.forEachRecord ([] (OttMem& m) { m.rest(); });
    transPool.forEachRecord ([] (TransMem& m) { m.fastEnv = m.slowEnv = 0.0f; m.peaks.head = 0; m.sampleClock = 0; });
    // The ring is emptied, but width and primed stay as they are; resetDspState() resets those as
    // well.
    widPool.forEachRecord ([] (WidMem& m) { std::fill (std::begin (m.ring), std::end (m.ring), 0.0f); });
    limPool.forEachRecord ([] (LimMem& m) { m.rest(); });
    choPool.forEachRecord ([] (ChoMem& m) { m.settle(); });
}

void DeviceChain::resetDspState() noexcept
{
    silentSamples = 0;
    sleeping = false;
    // wetRingsHoldingSound() counts up from 0, so -1 cannot be mistaken for one of its results.
    wetRingsHolding = -1;

    for (auto& v : outputLevelDb) v.store (-120.0f, std::memory_order_relaxed);
    for (auto& v : chainGrDb) v.store (0.0f, std::memory_order_relaxed);

    for (auto& band : eqBankState) band = {};
    std::fill (std::begin (eqBankKeys), std::end (eqBankKeys), 0u);
    for (auto& slot : dynEqState) slot = {};
    // Clearing the keys and the count along with the slots leaves the next remapDynMemory()
    // neither a key nor a position to carry memory from.
    std::fill (std::begin (dynEqSeatKeys), std::end (dynEqSeatKeys), 0u);
    dynEqSeatCount = 0;

    mbPool.forEachRecord ([] (MbMem& m) { m.rest(); });
    ottPool.forEachRecord ([] (OttMem& m) { m.rest(); });

    // The de-esser meters are rested here because restInstanceMeters() does not cover them.
    for (int i = 0; i < kMaxDeess; ++i)
    {
        deessMem[i].rest();
        deessGrDb[(size_t) i].store (-120.0f, std::memory_order_relaxed);
        deessInDb[(size_t) i].store (-120.0f, std::memory_order_relaxed);
    }

    gatePool.forEachRecord ([] (GateMem& m) { m.rest(); });
    transPool.forEachRecord ([] (TransMem& m) { m.rest(); });
    duckPool.forEachRecord ([] (DuckMem& m) { m.rest(); });

    restInstanceMeters();

    // Slots keep their seat keys; only the filter sections and running means go to zero.
    for (auto& slot : bwState)
    {
        std::fill (std::begin (slot.sections), std::end (slot.sections), 0.0);
        std::fill (std::begin (slot.means), std::end (slot.means), 0.0);
    }

    utilPool.forEachRecord ([] (UtilMem& m)
    {
        std::fill (&m.crossover[0][0][0][0], &m.crossover[0][0][0][0] + 32, 0.0);
        std::fill (&m.dcState[0][0], &m.dcState[0][0] + 4, 0.0f);
        m.gain = 1.0f;
        m.gainPair[0] = m.gainPair[1] = 1.0f;
        m.meanLR = m.meanLL = m.meanRR = 0.0;
    });
    imgPool.forEachRecord ([] (ImgMem& m)
    {
        std::fill (std::begin (m.paths), std::end (m.paths), 0.0);
        std::fill (&m.means[0][0], &m.means[0][0] + 9, 0.0);
    });

    clipPool.forEachRecord ([] (ClipMem& m) { m.rest(); m.seated = false; });
    satPool.forEachRecord ([] (SatMem& m) { m.rest(); m.activeLast = false; });
    widPool.forEachRecord ([] (WidMem& m)
    {
        m.width = 1.0f;
        std::fill (std::begin (m.ring), std::end (m.ring), 0.0f);
        m.primed = false;
        m.stereoizeRan = false;
    });
    odPool.forEachRecord ([] (OdMem& m) { m.rest(); m.blockCounter = 0; });

    // The delay line is reset right here, and resetPending is raised in addition.
    choPool.forEachRecord ([] (ChoMem& m) { m.line.reset(); m.resetPending = true; m.settle(); });
    flaPool.forEachRecord ([] (FlaMem& m) { m.line.reset(); m.resetPending = true; });
    afPool.forEachRecord ([] (AfMem& m)
    {
        std::fill (&m.svf[0][0][0], &m.svf[0][0][0] + 8, 0.0);
        m.env = 0.0;
        m.counter = 0;
        m.beatCounter = 0.0;
    });

    // Each ring buffer has its own flag, so only those not yet marked clear are wiped, and the
    // flag is set along with the wipe.
    for (auto& rings : wetRings)
    {
        if (! rings.delayClear)  { rings.delay.clear();  rings.delayClear = true; }
        if (! rings.reverbClear) { rings.reverb.clear(); rings.reverbClear = true; }
        if (! rings.linesClear)  { rings.lines.clear();  rings.linesClear = true; }
    }

    for (auto& memory : returnMemory)
        std::fill (std::begin (memory), std::end (memory), 0.0);

    for (auto& run : returnRun)
        run.clearRunning();

    // Both convolver sets are reset, and entries without a convolver are skipped.
    for (auto* side : { &convolversA, &convolversB })
        for (auto& c : *side)
            if (c != nullptr)
                c->reset();

    for (auto& slot : compState)
        slot.env[0] = slot.env[1] = CompEnv();

    limPool.forEachRecord ([] (LimMem& m) { m.rest(); });

    // The gain jumps to its target, so no ramp left from before the reset goes on afterwards. A
    // target that is NaN or infinite is replaced by unity gain.
    const auto target = gainRamp.getTargetValue();
    gainRamp.setCurrentAndTargetValue (std::isfinite (target) ? target : 1.0f);
}

// Stores the idle reading of every meter it covers: mostly -120 for levels, 0 for gain changes and
// 1 for correlations. Exceptions are loudness at -70, an open gate at 1 and afPhase at -1. Relaxed
// stores make each value atomic by itself but give no order between them, so a reader on another
// thread may briefly see a mix of old and idle values.
void DeviceChain::restInstanceMeters() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    for (size_t i = 0; i < (size_t) kMaxInstances; ++i)
    {
        gateGrDb[i].store (0.0f, relaxed);   gateInDb[i].store (-120.0f, relaxed);
        gateOpen[i].store (1.0f, relaxed);   gateRan[i].store (0.0f, relaxed);
        transInDb[i].store (-120.0f, relaxed); transGainDb[i].store (0.0f, relaxed); transAmount[i].store (0.0f, relaxed);
        limGrDb[i].store (0.0f, relaxed);    limGrHoldDb[i].store (0.0f, relaxed);
        limSlowGrDb[i].store (0.0f, relaxed); limSlowGrHoldDb[i].store (0.0f, relaxed);
        limInTpDb[i].store (-120.0f, relaxed); limInTpHoldDb[i].store (-120.0f, relaxed);
        limOutPeakDb[i].store (-120.0f, relaxed); limLoudnessLufs[i].store (-70.0f, relaxed);
        widthCorr[i].store (1.0f, relaxed);
        utilCorr[i].store (1.0f, relaxed);
        utilInDb[i][0].store (-120.0f, relaxed); utilInDb[i][1].store (-120.0f, relaxed);
        utilOutDb[i][0].store (-120.0f, relaxed); utilOutDb[i][1].store (-120.0f, relaxed);
        clipInPeakDb[i].store (-120.0f, relaxed); clipGrDb[i].store (0.0f, relaxed);
        clipInRmsDb[i].store (-120.0f, relaxed); clipOutRmsDb[i].store (-120.0f, relaxed); clipOutPeakDb[i].store (-120.0f, relaxed);
        clipTpRequest[i].store (0, relaxed);
        compGrDb[i].store (0.0f, relaxed);   compSideGrDb[i].store (0.0f, relaxed);
        compInDb[i].store (-120.0f, relaxed); compSideInDb[i].store (-120.0f, relaxed);
        duckDepthDb[i].store (0.0f, relaxed); duckKeyDb[i].store (-120.0f, relaxed);
        duckPhase[i].store (0.0f, relaxed);  duckRan[i].store (0.0f, relaxed); duckHitCount[i].store (0.0f, relaxed);
        afEnv[i].store (0.0f, relaxed);      afPhase[i].store (-1.0f, relaxed);
        afInDb[i].store (-120.0f, relaxed);  afRan[i].store (0.0f, relaxed);
        afCutoffHz[i][0].store (0.0f, relaxed); afCutoffHz[i][1].store (0.0f, relaxed);
        satInDb[i].store (-120.0f, relaxed); satOutDb[i].store (-120.0f, relaxed);
        odInDb[i].store (-120.0f, relaxed);  odDriveDb[i].store (-120.0f, relaxed); odOutDb[i].store (-120.0f, relaxed);
        chorusWetDb[i].store (-120.0f, relaxed); chorusInDb[i].store (-120.0f, relaxed); chorusOutDb[i].store (-120.0f, relaxed);
        chorusCorr[i].store (1.0f, relaxed); flangerPhase[i].store (0.0f, relaxed); flangerWetDb[i].store (-120.0f, relaxed);

        for (size_t b = 0; b < 3; ++b)
        {
            mbGainDb[i][b].store (0.0f, relaxed);  mbLevelDb[i][b].store (-120.0f, relaxed);
            ottGainDb[i][b].store (0.0f, relaxed); ottLevelDb[i][b].store (-120.0f, relaxed);
            satBandDb[i][b].store (-120.0f, relaxed);
            imagerCorr[i][b].store (1.0f, relaxed);
        }
    }

    // Dynamic EQ meters have their own seat limit, so they need a loop apart from the one over
    // kMaxInstances.
    for (size_t i = 0; i < (size_t) kMaxDynEq; ++i)
    {
        dynEqGainDb[i].store (0.0f, relaxed);
        dynEqLevelDb[i].store (-120.0f, relaxed);
    }

    for (auto& v : bwCorr) v.store (1.0f, relaxed);
    for (auto& v : chainGrDb) v.store (0.0f, relaxed);
}

// Counts ring sets, not buffers: a set whose delay and reverb both hold sound adds 1. The lines
// buffer is not examined. The channel check keeps buffers without channels out of the silence
// test, and they count as holding nothing.
int DeviceChain::wetRingsHoldingSound() const noexcept
{
    int holding = 0;

    for (const auto& rings : wetRings)
        if ((rings.delay.getNumChannels() > 0 && ! isSilent (rings.delay))
            || (rings.reverb.getNumChannels() > 0 && ! isSilent (rings.reverb)))
            ++holding;

    return holding;
}
