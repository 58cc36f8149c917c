/*
 * Works out how many samples a chain delays the audio and how many seconds it rings on, both from
 * one ChainState. The same sums serve applyDeviceChain, before a state goes live, and the two
 * getters, which read the live state if the state lock is free and fall back on the last stored
 * value if not. Part names are kept apart from this, under a lock of their own.
 */
#include "DeviceChain.h"

#include <cmath>

using namespace monitorchain;

namespace
{
    // Maps the factor to one of three entries: 2 and 3 give the first, 4 to 7 the second, 8 and
    // more the third, so a factor of 6 is charged as 4.
    int oversamplerLatencyFor (const int (&latency)[3], int factor) noexcept
    {
        if (factor <= 1) return 0;
        if (factor <= 3) return latency[0];
        if (factor <= 7) return latency[1];
        return latency[2];
    }
}

void DeviceChain::setChainParts (const juce::StringArray& names)
{
    juce::StringArray kept;

    for (const auto& name : names)
        if (name.isNotEmpty() && kept.size() < 15)
            kept.add (name);

    // The list is filtered beforehand, so the spin lock covers just the assignment.
    const juce::SpinLock::ScopedLockType sl (partsLock);
    chainParts = kept;
}

juce::StringArray DeviceChain::getChainParts() const
{
    const juce::SpinLock::ScopedLockType sl (partsLock);
    return chainParts;
}

// A negative part sums the whole chain. With fewer than two parts, part 0 does so too and higher
// parts give 0. With three parts, a limiter in part 1 and a de-esser in part 2, part 1 gives
// limLatency, part 0 gives 0 and -1 gives both together.
int DeviceChain::latencyOf (const ChainState& s, int part) const
{
    if (part > 0 && s.partCount < 2)
        return 0;

    auto counts = [&] (int devicePart) { return part < 0 || s.partCount < 2 || devicePart == part; };
    int total = 0;

    for (int i = 0; i < std::min (s.limCount, kMaxInstances); ++i)
        if (s.limParams[i].enabled && counts (s.limPart[i]))
            total += limLatency;

    for (int i = 0; i < std::min (s.clipCount, kMaxInstances); ++i)
        if (s.clipParams[i].present && s.clipParams[i].oversample > 1 && numChannels > 1 && counts (s.clipPart[i]))
            total += clipOsLatency;

    for (int i = 0; i < std::min (s.satCount, kMaxInstances); ++i)
        if (s.satParams[i].present && counts (s.satPart[i]))
            total += oversamplerLatencyFor (osLatency, s.satParams[i].oversample);

    for (int i = 0; i < std::min (s.odCount, kMaxInstances); ++i)
        if (s.odParams[i].present && counts (s.odPart[i]))
            total += oversamplerLatencyFor (odLatency, s.odParams[i].oversample);

    for (int i = 0; i < std::min (s.deessCount, kMaxDeess); ++i)
        if (s.deessParams[i].present && counts (s.deessPart[i]))
            total += deessDelay;

    return total;
}

// Uses the same conditions per device as latencyOf; a change to one has to be made in the other,
// or the steps no longer add up to the total.
int DeviceChain::stepLatencyOf (const ChainState& s, int step) const
{
    if (step < 0 || step >= s.stepCount)
        return 0;

    const int i = s.stepInstance[step];

    if (i < 0)
        return 0;

    switch (s.stepKind[step])
    {
        case LinStep::Deess:     return i < std::min (s.deessCount, kMaxDeess) && s.deessParams[i].present ? deessDelay : 0;
        case LinStep::Sat:       return i < s.satCount && s.satParams[i].present ? oversamplerLatencyFor (osLatency, s.satParams[i].oversample) : 0;
        case LinStep::Limiter:   return i < s.limCount && s.limParams[i].enabled ? limLatency : 0;
        case LinStep::Overdrive: return i < s.odCount && s.odParams[i].present ? oversamplerLatencyFor (odLatency, s.odParams[i].oversample) : 0;
        case LinStep::Clip:      return i < s.clipCount && s.clipParams[i].present && s.clipParams[i].oversample > 1 && numChannels > 1 ? clipOsLatency : 0;
        default:                 return 0;
    }
}

double DeviceChain::tailSecondsOf (const ChainState& s) const
{
    const double sr = sampleRate;

    if (! (sr > 0.0))
        return 0.0;

    double series = 0.0, parallel = 0.0;

    for (int j = 0; j < std::min (s.returnCount, kMaxReturnSlots); ++j)
    {
        const auto& slot = s.returns[j];

        if (! slot.present)
            continue;

        double e = 0.0;

        if (slot.hasDelay)
        {
            const double f = std::min ((double) std::abs (slot.feedback), 0.999);
            // Repeats until the echo is 60 dB down: feedback 0.5 loses about 6.02 dB each time, so
            // 9.97 is later rounded up to 10. The cap at 0.999 keeps the divisor from reaching
            // zero.
            const double repeats = f <= 0.0001 ? 1.0 : 60.0 / (-20.0 * std::log10 (f));
            const double bufferLength = std::ceil (1.01 * slot.delay + slot.modDepth) + 3.0;
            e = std::ceil (repeats) * bufferLength;
        }

        if (slot.hasReverb)
            e += slot.reverbTailSamples;

        if (slot.hasConvolution)
            e = std::max (e, (double) returnIrLengths[j]);

        // Sends run side by side, so the longest counts; the others follow one another and add up.
        if (slot.isSend)
            parallel = std::max (parallel, e);
        else
            series += e;
    }

    double filterSeconds = 0.0;

    for (int i = 0; i < std::min (s.afCount, kMaxInstances); ++i)
    {
        const auto& p = s.afParams[i];

        if (! p.present)
            continue;

        double q = autoFilterQ (p.filterType, p.slope, p.resonance, 0);

        if (p.slope == 24)
            q = std::max (q, autoFilterQ (p.filterType, 24, p.resonance, 1));

        // Lowest cutoff the modulation can reach, where the filter rings longest: 800 Hz with one
        // octave from each source gives 200 Hz, and a Q of 1 then rings for about 11 ms.
        const double lowest = std::max (p.cutoffHz * std::pow (2.0, -(p.lfoAmountOct + std::abs (p.envAmountOct))), 20.0);
        filterSeconds += 6.907755 * q / (juce::MathConstants<double>::pi * lowest);
    }

    return filterSeconds + (series + parallel) / sr;
}

int DeviceChain::getLatencySamplesFor (int part)
{
    if (part < 0 || part >= kMaxParts)
        return 0;

    int expected = 0;

    // One try without waiting, so a caller is not held up by a swap; the cached value answers
    // instead.
    if (! stateLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        return part == 0 ? wholeLatency.load (std::memory_order_relaxed) : partLatency[(size_t) part].load (std::memory_order_relaxed);

    const int latency = latencyOf (*liveState, part);
    exitStateLock();

    if (part == 0)
        wholeLatency.store (latency, std::memory_order_relaxed);
    else
        partLatency[(size_t) part].store (latency, std::memory_order_relaxed);

    return latency;
}

double DeviceChain::getTailSeconds()
{
    int expected = 0;

    if (! stateLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        return tailSeconds.load (std::memory_order_relaxed);

    const double tail = tailSecondsOf (*liveState);
    exitStateLock();
    tailSeconds.store (tail, std::memory_order_relaxed);
    return tail;
}
