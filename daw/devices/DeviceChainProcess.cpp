#include "DeviceChain.h"
#include "ChainBlockMath.h"
#include "ChainFastMath.h"
#include "ChainTimeSteps.h"
#include "DeviceChainLimiter.h"
#include "ColourStereo.h"
#include "DeviceChainDynamics.h"
#include "DeviceChainDynEq.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

using namespace monitorchain;

QUORVEL_WIDE_VECTORS bool chainblock::zeroNonFinite (float* d, int n) noexcept
{
    // One look that only reads: a block with nothing to mend (nearly all) is not written.
    std::uint32_t sound = 0, found = 0;

    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, d + i, sizeof bits);
        const std::uint32_t bad = (bits & 0x7F800000u) == 0x7F800000u ? 1u : 0u;
        found |= bad;
        sound |= (bits & 0x7FFFFFFFu) & (bad - 1u);
    }

    if (found != 0)
        for (int i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, d + i, sizeof bits);

            if ((bits & 0x7F800000u) == 0x7F800000u)
                d[i] = 0.0f;
        }

    return sound != 0;
}

QUORVEL_WIDE_VECTORS bool chainblock::zeroNonFiniteSummed (float* a, float* b, int n, double& sumA, double& sumB) noexcept
{
    // zeroNonFinite's look and sumsOfSquares' lanes in one read. The sums find what is to mend:
    // a finite float's square is finite in double precision (below 1.2e77, and sums of them
    // cannot overflow), an infinity's is infinite and a NaN's not a number, so a sum is other
    // than finite exactly when one of its samples is. A block with nothing to mend (nearly
    // all) is summed as it stands; one with an infinity or a NaN is mended and summed again,
    // as the two calls would. Whether any sample is other than zero is read from the bits.
    using Bits = std::uint32_t __attribute__ ((vector_size (32)));
    constexpr std::uint32_t magnitude = 0x7FFFFFFFu;
    SquareLanes lanesA, lanesB;
    Bits sound {};
    int i = 0;

    for (; i + 8 <= n; i += 8)
    {
        Bits x, y;
        std::memcpy (&x, a + i, sizeof x);
        std::memcpy (&y, b + i, sizeof y);
        sound |= x | y;
        lanesA.add (a + i);
        lanesB.add (b + i);
    }

    std::uint32_t anySound = 0;

    for (int k = 0; k < 8; ++k)
        anySound |= sound[k];

    sumA = lanesA.sum();
    sumB = lanesB.sum();

    for (; i < n; ++i)
    {
        std::uint32_t x, y;
        std::memcpy (&x, a + i, sizeof x);
        std::memcpy (&y, b + i, sizeof y);
        anySound |= x | y;
        sumA += (double) a[i] * (double) a[i];
        sumB += (double) b[i] * (double) b[i];
    }

    if (! (std::isfinite (sumA) && std::isfinite (sumB)))
    {
        const bool soundA = zeroNonFinite (a, n), soundB = zeroNonFinite (b, n);
        sumsOfSquares (a, b, n, sumA, sumB);
        return soundA || soundB;
    }

    return (anySound & magnitude) != 0;
}

namespace
{
    bool channelsSilent (const juce::AudioBuffer<float>& buffer, int channels, int samples, int firstChannel = 0) noexcept
    {
        if (buffer.hasBeenCleared())
            return true;

        for (int c = firstChannel; c < std::min (channels, buffer.getNumChannels()); ++c)
        {
            const auto* d = buffer.getReadPointer (c);

            for (int i = 0; i < samples; ++i)
                if (d[i] != 0.0f)
                    return false;
        }

        return true;
    }

    /** Holds the state lock for the pass and lets it go on every way out. */
    struct PassLockRelease
    {
        DeviceChain& engine;
        bool held = true;
        ~PassLockRelease() { if (held) engine.exitStateLock(); }
    };
}

void DeviceChain::setBandSolo (bool on, float freqHz, float q) noexcept
{
    bandSoloHz = std::isfinite (freqHz) ? juce::jlimit (20.0f, 20000.0f, freqHz) : 1000.0f;
    bandSoloQ = std::isfinite (q) ? juce::jlimit (0.1f, 24.0f, q * 0.70710678f) : 0.70710678f;
    bandSoloOn = on;
    liveEdits.fetch_add (1, std::memory_order_relaxed);
}

bool DeviceChain::dropNonFiniteBlock (juce::AudioBuffer<float>& buffer, int samples, int channels) noexcept
{
    const int chans = std::min (channels, buffer.getNumChannels());
    bool bad = false;

    for (int c = 0; c < chans && ! bad && ! buffer.hasBeenCleared(); ++c)
        bad = chainblock::anyNonFinite (buffer.getReadPointer (c), samples);

    if (! bad)
        return false;

    for (int c = 0; c < chans; ++c)
        buffer.clear (c, 0, samples);

    resetDspState();
    nonFiniteResets.fetch_add (1, std::memory_order_relaxed);
    return true;
}

void DeviceChain::deessDelayOnly (juce::AudioBuffer<float>& buffer, int part) noexcept
{
    const int n = buffer.getNumSamples();
    const int chans = std::min (2, buffer.getNumChannels());

    for (auto& mem : deessMem)
    {
        if (! mem.wasActive || mem.lastPart != part || mem.lines[0].empty() || mem.lineMask <= 0)
            continue;

        const int mask = mem.lineMask;
        const bool band = ! mem.bandRing.empty() && (int) mem.bandRing.size() > mask;

        for (int i = 0; i < n; ++i)
        {
            const int w = (mem.writeIndex + i) & mask;
            const int r = (w - deessDelay) & mask;

            for (int c = 0; c < chans; ++c)
            {
                auto* d = buffer.getWritePointer (c);
                auto& line = mem.lines[c];
                line[(size_t) w] = d[i];
                d[i] = line[(size_t) r];
            }

            if (band)
                mem.bandRing[(size_t) w] = 0.0f;
        }

        mem.writeIndex = (mem.writeIndex + n) & mask;
    }
}

namespace
{
    /** The limiter's lookahead line: each sample leaves the ring one ring length later. */
    void runLimiterDelay (LimMem& mem, juce::AudioBuffer<float>& buffer) noexcept
    {
        const int length = mem.delay.getNumSamples();

        if (length < 1 || mem.delay.getNumChannels() < 2)
            return;

        const int n = buffer.getNumSamples();
        const int chans = std::min (2, buffer.getNumChannels());
        int index = mem.ringIndex % length;

        for (int c = 0; c < 2; ++c)
        {
            auto* ring = mem.delay.getWritePointer (c);
            auto* d = buffer.getWritePointer (std::min (c, chans - 1));
            int k = index;

            for (int i = 0; i < n; ++i)
            {
                const float in = d[i];

                if (c < chans)
                    d[i] = ring[k];

                ring[k] = in;
                k = k + 1 == length ? 0 : k + 1;
            }
        }

        mem.delayClear = false;
        mem.ringIndex = (index + n) % length;
    }
}

void DeviceChain::limiterDelayOnly (juce::AudioBuffer<float>& buffer, int part) noexcept
{
    if (! hasLimiter.load (std::memory_order_relaxed) || buffer.getNumChannels() < 1)
        return;

    for (int i = 0; i < limPool.seatCount; ++i)
        if (auto* mem = limPool.seated (i); mem != nullptr && mem->armed && mem->part == part)
            runLimiterDelay (*mem, buffer);
}

bool DeviceChain::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* sidechain,
                            std::int64_t position, bool playing, int part) noexcept
{
    // Denormals are flushed wherever the block's samples are worked on; a block that rests
    // only reads its samples' bits, and meets no floating-point arithmetic.
    std::optional<juce::ScopedNoDenormals> noDenormals;

    const int n = buffer.getNumSamples();
    const int chans = buffer.getNumChannels();
    restSumsReady = false;

    if (n <= 0 || chans <= 0)
        return false;

    // Input guard: infinities and NaNs become 0, one by one. The same look tells whether the
    // first two channels are silent, so that an idle chain reads its block once. A chain that
    // rested through the last block sums the squares in the same read: resting again, the
    // block leaves as the guard left it, and its owner meters its power from these sums.
    bool guardedSound = false;
    bool summed = false;

    if (! buffer.hasBeenCleared())
    {
        if (resting && chans >= 2)
        {
            guardedSound = chainblock::zeroNonFiniteSummed (buffer.getWritePointer (0), buffer.getWritePointer (1), n,
                                                            restSums[0], restSums[1]);
            summed = true;
        }
        else
        {
            for (int c = 0; c < std::min (2, chans); ++c)
                guardedSound |= chainblock::zeroNonFinite (buffer.getWritePointer (c), n);
        }
    }

    blockStartSample.store (position, std::memory_order_relaxed);
    blockStartSeconds.store (sampleRate > 0.0 ? (double) position / sampleRate : 0.0, std::memory_order_relaxed);

    if (! tryEnterStateLockForBlock())
    {
        // The reduced path: the fader gain the chain last reached (part 0 only), then the
        // lookahead lines of this part, so that neither the level nor the timing jumps.
        noDenormals.emplace();
        const int p = std::max (part, 0);

        if (p == 0 && stemGain != 1.0f)
            buffer.applyGain (0, n, stemGain);

        deessDelayOnly (buffer, p);
        limiterDelayOnly (buffer, p);
        return false;
    }

    PassLockRelease lockRelease { *this };
    auto& s = *liveState;
    const bool processed = s.processed;
    const int partCount = std::max (1, s.partCount);

    if (part < 0 || part >= partCount)
        return processed;

    if (part >= 1 && (! firstPartRan || part < nextPart))
    {
        noDenormals.emplace();
        deessDelayOnly (buffer, part);
        limiterDelayOnly (buffer, part);
        return processed;
    }

    if (part == 0 && partCount == 1 && restAllowed.load (std::memory_order_relaxed))
    {
        // The rest's silence test of further channels and a sidechain compares samples, and
        // the read-outs settled as a rest begins are worked out as a whole pass would.
        if (chans > 2 || sidechain != nullptr || ! resting)
            noDenormals.emplace();

        if (restBlock (s, buffer, sidechain, position, guardedSound))
        {
            restSumsReady = summed;
            return processed;
        }

        resting = false;
        restChecked = false;
    }

    if (! noDenormals)
        noDenormals.emplace();

    // The devices that follow the song's position read it from here.
    if (hostPositionWriter != nullptr)
        hostPositionWriter (hostPositionOwner, position, n);

    try
    {
        const bool lastPart = part == partCount - 1;
        currentPart = part;
        bool inputSilent = false;
        float boundaryDb = -120.0f;
        float gainFrom = 1.0f, gainTo = 1.0f;

        if (part == 0)
        {
            std::fill (std::begin (limRan), std::end (limRan), false);
            beginDynamicsPass (*this);
            beginColourStereoPass (*this);

            if (! processed)
                stemGain = 1.0f;

            liveRun = ! rendering;

            for (auto& tap : spectrogramTaps)
                tap.fedThisBlock = false;

            // An engine that slept through the last block left these at rest.
            for (int k = 0; k <= kMaxSteps && ! sleeping; ++k)
            {
                slotLevelDb[(size_t) k][0].store (-120.0f, std::memory_order_relaxed);
                slotLevelDb[(size_t) k][1].store (-120.0f, std::memory_order_relaxed);
                slotPeakDb[(size_t) k][0].store (-120.0f, std::memory_order_relaxed);
                slotPeakDb[(size_t) k][1].store (-120.0f, std::memory_order_relaxed);
            }

            inputSilent = ! guardedSound && channelsSilent (buffer, chans, n, 2);

            if (inputSilent && sidechain != nullptr && partCount == 1)
                inputSilent = channelsSilent (*sidechain, sidechain->getNumChannels(), std::min (n, sidechain->getNumSamples()));

            // Sleep on silence.
            const bool maySleep = processed && ! rendering && inputSilent && partCount == 1
                                  && silentSamples >= (int) (2.0 * sampleRate);

            if (maySleep)
            {
                if (! sleeping)
                {
                    if (wetRingsHolding < 0)
                        wetRingsHolding = wetRingsHoldingSound();

                    const int threshold = (int) (sampleRate * (2.0 + 2.3 * std::min (wetRingsHolding, 2)));

                    if (silentSamples >= threshold)
                    {
                        settleForSleep();
                        sleeping = true;
                    }
                }

                if (sleeping)
                {
                    runningSamples.fetch_add (n, std::memory_order_relaxed);
                    sleptBlocks.fetch_add (1, std::memory_order_relaxed);

                    // The fader's level follows its lane while the chain sleeps: the first sound
                    // after the rest starts at the level it is due, not with a glide from the
                    // level the chain fell asleep at.
                    gainRamp.setCurrentAndTargetValue (std::isfinite (s.chainGain) ? s.chainGain : 1.0f);
                }
            }
            else
            {
                sleeping = false;
            }

            if (rendering && position != expectedPosition)
                runningSamples.store (0, std::memory_order_relaxed);

            for (int i = 0; i < kMaxInlineReturns; ++i)
                wetInsertSlot[(size_t) i].store (i < s.inlineReturnCount ? s.inlineReturnSlots[i] + 1 : 0, std::memory_order_relaxed);

            afPool.forEachRecord ([] (AfMem& m) { m.ran = false; });

            expectedPosition = position + n;
        }

        const bool runSteps = processed && ! sleeping;

        if (runSteps)
        {
            if (part == 0)
            {
                gainFrom = gainRamp.getCurrentValue();
                gainRamp.setTargetValue (std::isfinite (s.chainGain) ? s.chainGain : 1.0f);

                if (gainRamp.isSmoothing())
                    gainRamp.applyGain (buffer, n);
                else if (gainRamp.getCurrentValue() != 1.0f)
                    buffer.applyGain (0, n, gainRamp.getCurrentValue());

                gainTo = stemGain = gainRamp.getCurrentValue();
                tapChainBoundary (buffer, n, chans, 0, boundaryDb);
                reseatState();
                handOversSeated = handOvers;
            }
            else
            {
                gainFrom = savedGainFrom;
                gainTo = savedGainTo;
                boundaryDb = savedBoundaryDb;
            }

            for (int k = 0; k < s.stepCount; ++k)
            {
                if (s.tapCount > 0)
                    tapSpectrograms (buffer, n, chans, k, gainFrom, gainTo, playing);

                if (partCount > 1 && s.stepPart[k] != currentPart)
                    continue;

                const float start = s.stepRangeStart[k], end = s.stepRangeEnd[k];
                const bool ranged = start >= 0.0f && (int) rangeMask.size() >= n && rangeScratch.getNumSamples() >= n
                                    && s.stepKind[k] != LinStep::EqBank;
                stepLatencyNow = s.stepLatency[k];
                bool anyInRange = true;

                if (ranged)
                {
                    anyInRange = fillRangeShape (start, end, n, stepLatencyNow);

                    for (int c = 0; c < std::min (2, chans); ++c)
                        rangeScratch.copyFrom (c, 0, buffer, c, 0, n);
                }

                if (beforeStepHook != nullptr)
                    beforeStepHook (*this, buffer, k);

                const int instance = s.stepInstance[k];
                const bool limRanBefore = instance >= 0 ? limRan[instance] : false;

                switch (s.stepKind[k])
                {
                    case LinStep::EqBank:
                        applyEqBank (buffer, s.stepBandFirst[k], s.stepBandLast[k], k);
                        break;

                    case LinStep::Limiter:
                        if (instance >= 0 && instance < s.limCount)
                        {
                            if (auto* mem = limPool.seated (instance))
                            {
                                if (! limActiveLast[instance])
                                    mem->rest();

                                limRan[instance] = true;
                                mem->params = s.limParams[instance];
                                mem->part = s.stepPart[k];
                                mem->armed = mem->params.enabled;

                                if (mem->armed)
                                    applyLookaheadLimiter (*this, buffer, mem->params.enabled, mem->params, instance, *mem);
                            }
                        }
                        break;

                    default:
                        // Every other device kind: dynamics, colour and stereo, then the time-based devices.
                        if (! runDynamicsStep (*this, s.stepKind[k], instance, buffer, sidechain, position, playing)
                            && ! runColourStereoStep (*this, s.stepKind[k], instance, buffer))
                            runTimeDeviceStep (*this, buffer, s.stepKind[k], instance, sidechain, position, playing);
                        break;
                }

                if (ranged)
                {
                    for (int c = 0; c < std::min (2, chans); ++c)
                    {
                        auto* out = buffer.getWritePointer (c);
                        const auto* dry = rangeScratch.getReadPointer (c);

                        for (int i = 0; i < n; ++i)
                            out[i] = dry[i] + (out[i] - dry[i]) * rangeMask[(size_t) i];
                    }

                    // Work wholly outside the range is discarded and does not count as activity.
                    if (! anyInRange && instance >= 0 && s.stepKind[k] == LinStep::Limiter)
                        limRan[instance] = limRanBefore;
                }

                tapChainBoundary (buffer, n, chans, k + 1, boundaryDb);
            }

            // The sends run once, after every device of the chain.
            if (lastPart && s.sendCount > 0)
                applySendReturns (buffer, true, -1);

            if (s.tapCount > 0)
                tapSpectrograms (buffer, n, chans, s.stepCount, gainFrom, gainTo, playing);

            if (! lastPart)
            {
                savedGainFrom = gainFrom;
                savedGainTo = gainTo;
                savedBoundaryDb = boundaryDb;
            }
            else
            {
                for (int i = 0; i < kMaxInstances; ++i)
                    limActiveLast[i] = limRan[i];

                endDynamicsPass (*this);

                if (s.rideCount > 0)
                    applyRides (buffer);
            }
        }
        else if (part == 0 && ! processed)
        {
            tapChainBoundary (buffer, n, chans, 0, boundaryDb);
            applyDynamicEq (*this, buffer, true, -1);

            for (int k = 1; k <= kMaxSteps; ++k)
            {
                slotLevelDb[(size_t) k][0].store (slotLevelDb[0][0].load (std::memory_order_relaxed), std::memory_order_relaxed);
                slotLevelDb[(size_t) k][1].store (slotLevelDb[0][1].load (std::memory_order_relaxed), std::memory_order_relaxed);
            }
        }

        if (! lastPart)
        {
            dropNonFiniteBlock (buffer, n, std::min (2, chans));

            if (part == 0)
                firstPartRan = true;

            nextPart = currentPart + 1;
            return processed;
        }

        settleModulationAfterBlock();

        if (++chunkIndex >= chunkCount)
            firstPartRan = false;

        for (auto& tap : spectrogramTaps)
            tap.fedLastBlock = tap.fedThisBlock;

        // Band solo: a live listening aid, never rendered.
        const bool soloRuns = processed && liveRun && bandSoloOn;

        if (soloRuns)
        {
            if (! bandSolo.valid)
            {
                bandSolo = BandSoloFilter();
                bandSolo.valid = true;
            }

            if (bandSolo.designedHz != bandSoloHz || bandSolo.designedQ != bandSoloQ)
            {
                const float top = std::max (0.45f * (float) sampleRate, 20.0f);
                bandSolo.coeffs = makeBiquad (7, sampleRate, juce::jlimit (20.0f, top, bandSoloHz), juce::jlimit (0.1f, 24.0f, bandSoloQ), 0.0);
                bandSolo.designedHz = bandSoloHz;
                bandSolo.designedQ = bandSoloQ;
            }

            const auto& f = bandSolo.coeffs;

            for (int c = 0; c < std::min (2, chans); ++c)
            {
                auto* d = buffer.getWritePointer (c);

                for (int sec = 0; sec < 3; ++sec)
                {
                    float s1 = bandSolo.state[c][sec][0], s2 = bandSolo.state[c][sec][1];

                    for (int i = 0; i < n; ++i)
                    {
                        const float x = d[i];
                        const float y = f.b0 * x + s1;
                        s1 = f.b1 * x - f.a1 * y + s2;
                        s2 = f.b2 * x - f.a2 * y;
                        d[i] = y;
                    }

                    bandSolo.state[c][sec][0] = s1;
                    bandSolo.state[c][sec][1] = s2;
                }
            }
        }
        else if (! bandSoloOn)
        {
            bandSolo.valid = false;
        }

        // Asleep with band solo off, the block leaves as it came in: silent, checked on the way in.
        const bool untouched = sleeping && ! soloRuns;

        if (! untouched)
            dropNonFiniteBlock (buffer, n, std::min (2, chans));

        // The chain's summary gain reduction.
        chainGrDb[0].store (processed ? chainGainReductionDb (*this) : 0.0f, std::memory_order_relaxed);

        endColourStereoPass (*this, runSteps, sleeping);

        // Which utilities are still running: a removed one is kept in the next chain while it fades.
        for (int i = 0; i < kMaxInstances; ++i)
        {
            const auto* util = i < s.utilCount ? utilPool.seated (i) : nullptr;
            utilityLive[(size_t) i].store (util != nullptr && util->active, std::memory_order_relaxed);
        }

        // Silence bookkeeping for the sleep decision.
        if (inputSilent && (untouched || channelsSilent (buffer, chans, n)))
        {
            silentSamples = (int) std::min<std::int64_t> ((std::int64_t) silentSamples + n, 1073741824);
        }
        else
        {
            silentSamples = 0;
            wetRingsHolding = -1;
        }

        return processed;
    }
    catch (...)
    {
        // A device that throws loses the block, never the program.
        for (int c = 0; c < chans; ++c)
            buffer.clear (c, 0, n);

        resetDspState();
        nonFiniteResets.fetch_add (1, std::memory_order_relaxed);
        firstPartRan = false;
        return false;
    }
}

//==============================================================================
bool DeviceChain::restsOnSamples (const ChainState& s) const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    // Nothing that sounds on its own or listens elsewhere: no returns, sends, rides, taps or band
    // solo, one part, and no scope the chain view draws.
    if (! s.processed || s.partCount != 1 || s.rideCount > 0 || s.tapCount > 0 || s.returnCount > 0 || s.sendCount > 0
        || s.inlineReturnCount > 0 || bandSoloOn || stereoSeatPending || sleeping
        || widthScopeSource.load (relaxed) >= 0 || utilScopeSource.load (relaxed) >= 0)
        return false;

    // The fader exactly at unity and not gliding.
    if (! (s.chainGain == 1.0f) || stemGain != 1.0f || gainRamp.isSmoothing() || gainRamp.getCurrentValue() != 1.0f)
        return false;

    // Every device a width exactly at 1 that has arrived there, with nothing that keeps a memory
    // of the signal for later (the stereoize line) and no audition.
    for (int k = 0; k < s.stepCount; ++k)
    {
        if (s.stepKind[k] != LinStep::Width || s.stepRangeStart[k] >= 0.0f)
            return false;

        const int i = s.stepInstance[k];

        if (i < 0 || i >= std::min (s.widCount, monitorchain::kMaxInstances))
            return false;

        const auto& p = s.widParams[i];

        if (! p.present)
            continue;

        if (! (p.width == 1.0f) || p.stereoize || p.listenMid || p.listenSide)
            return false;

        if (const auto* mem = widPool.seated (i); mem != nullptr && mem->primed && mem->width != 1.0f)
            return false;
    }

    return true;
}

bool DeviceChain::restBlock (const ChainState& s, const juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* sidechain,
                              std::int64_t position, bool inputSound) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const int n = buffer.getNumSamples();

    // A read since the last block starts the count of unread audio again.
    if (const auto reads = meterReads.load (relaxed); reads != meterReadsSeen)
    {
        meterReadsSeen = reads;
        samplesUnread = 0;
        metersReadSincePrepare = true;
    }

    const bool unread = (rendering && ! metersReadSincePrepare) || (double) samplesUnread >= kRestAfterSeconds * sampleRate;
    samplesUnread = std::min<std::int64_t> (samplesUnread + n, std::numeric_limits<std::int32_t>::max());

    if (! unread || handOversSeated != handOvers)
        return false;

    // The devices' state moves only in blocks that run whole, the live state only with the live
    // edits counted: between them the answer holds. The scopes are looked at every block.
    if (const auto edits = liveEdits.load (relaxed); ! restChecked || edits != restCheckedEdits)
    {
        restEligible = restsOnSamples (s);
        restCheckedEdits = edits;
        restChecked = true;
    }

    if (! restEligible || widthScopeSource.load (relaxed) >= 0 || utilScopeSource.load (relaxed) >= 0)
        return false;

    // The silence count goes on as the whole pass keeps it; where the whole pass could fall
    // asleep, it runs and decides.
    const int chans = buffer.getNumChannels();
    bool inputSilent = ! inputSound && channelsSilent (buffer, chans, n, 2);

    if (inputSilent && sidechain != nullptr)
        inputSilent = channelsSilent (*sidechain, sidechain->getNumChannels(), std::min (n, sidechain->getNumSamples()));

    if (inputSilent && ! rendering && silentSamples >= (int) (2.0 * sampleRate))
        return false;

    if (! resting)
        settleForRest();

    resting = true;
    liveRun = ! rendering;
    currentPart = 0;
    bandSolo.valid = false;

    if (rendering && position != expectedPosition)
        runningSamples.store (0, relaxed);

    expectedPosition = position + n;

    if (++chunkIndex >= chunkCount)
        firstPartRan = false;

    if (inputSilent)
    {
        silentSamples = (int) std::min<std::int64_t> ((std::int64_t) silentSamples + n, 1073741824);
    }
    else
    {
        silentSamples = 0;
        wetRingsHolding = -1;
    }

    restedBlocks.store (restedBlocks.load (relaxed) + 1, relaxed);
    return true;
}

void DeviceChain::settleForRest() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    // Nothing is metered while the chain rests: every boundary reads silence, and the widths,
    // which do not run, read as a device that did not run and start afresh when they do.
    for (size_t k = 0; k <= (size_t) kMaxSteps; ++k)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            slotLevelDb[k][c].store (-120.0f, relaxed);
            slotPeakDb[k][c].store (-120.0f, relaxed);
        }

        slotDeltaDb[k].store (0.0f, relaxed);
    }

    beginColourStereoPass (*this);
    endColourStereoPass (*this, true, false);
    chainGrDb[0].store (0.0f, relaxed);

    for (auto& tap : spectrogramTaps)
        tap.fedThisBlock = tap.fedLastBlock = false;
}
