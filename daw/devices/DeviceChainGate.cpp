/*
 * Turns a gate entry into parameters, derives the constants for one block from them, and runs the
 * gate over the audio in place. Each sample goes through the side-chain filters to a peak
 * detector, an open or shut decision with hysteresis, a target gain, a hold and two followers, and
 * ends as one gain for both channels. What must last between blocks lives in the caller's GateMem,
 * so a record has to stay with its gate and see the blocks in order.
 */
#include "DeviceChainGate.h"
#include "DeviceChain.h"
#include "DeviceChainDesign.h"
#include "DeviceChainRead.h"
#include "DeviceChainWindows.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace monitorchain;

void monitorchain::readGateParams (const juce::var& entry, GateParams& p, double sr)
{
    p = GateParams();
    p.present = true;
    p.thresholdDb = (float) chainread::plain (entry, "threshold_db", -40.0);
    p.ratio = (float) chainread::plain (entry, "ratio", 4.0);
    p.attackMs = (float) chainread::plain (entry, "attack_ms", 1.0);
    p.releaseMs = (float) chainread::plain (entry, "release_ms", 100.0);
    p.holdMs = (float) chainread::plain (entry, "hold_ms", 0.0);
    p.rangeDb = (float) chainread::plain (entry, "range_db", -80.0);
    p.hysteresisDb = (float) chainread::plain (entry, "hysteresis_db", 0.0);

    const double hpf = chainread::plain (entry, "sc_hpf_hz", 0.0), lpf = chainread::plain (entry, "sc_lpf_hz", 20000.0);
    p.scHpfHz = (float) hpf;
    p.scLpfHz = (float) lpf;
    p.scHpfOn = hpf >= 20.0;
    p.scLpfOn = lpf < 20000.0;

    // Corners are capped at 0.45 of the sample rate to stay under Nyquist: at 44100 Hz a low-pass
    // set to 19900 Hz is built at 19845 Hz.
    if (p.scHpfOn)
        p.scHpf = DeviceChain::makeBiquad ("hpf2", sr, std::min (0.45 * sr, hpf), 0.0, 0.0);

    if (p.scLpfOn)
        p.scLpf = DeviceChain::makeBiquad ("lpf2", sr, std::min (0.45 * sr, lpf), 0.0, 0.0);

    setGateCharacter (p, (int) juce::jlimit<juce::int64> (-1000000, 1000000, chainread::integer (entry, "character", 0)), sr);
}

// Worked for character 0 with 1 ms attack, 100 ms release, 10 ms hold, a -40 dB threshold and no
// hysteresis at 48 kHz: the opening time is 0.3849 ms, the closing time about 39.6 ms, the hold
// 250 samples and the closing threshold -47.266 dB. The values are positional, so their order must
// match GateCoefficients and the structured binding in applyGate.
GateCoefficients monitorchain::gateCoefficients (const GateParams& p, double rate) noexcept
{
    const auto& k = gatelaw::kCharacters[juce::jlimit (0, 3, p.character)];
    const auto e = [rate] (double ms) noexcept { return poleMs (ms, rate); };
    const double riseMs = k.riseFactor * p.attackMs + k.riseBaseMs;
    const double T = p.thresholdDb;

    return { e (k.detectorDecayMs),
             e (riseMs),
             e (k.fallMs),
             e (k.openFactor * p.attackMs + k.openBaseMs),
             e (k.closingFactor * std::pow (std::max ((double) p.releaseMs, 0.0), k.closingExponent)),
             e (k.followerFactor * p.releaseMs + k.followerBaseMs),
             riseMs > 0.0 || k.fallMs > 0.0,
             (int) std::trunc (rate * p.holdMs * k.holdFactor / 1000.0),
             T,
             T - (std::max ((double) p.hysteresisDb, 0.0) + k.extraHysteresisDb) };
}

void monitorchain::applyGate (DeviceChain& chain, juce::AudioBuffer<float>& buffer, int slot, GateMem& mem) noexcept
{
    const auto& s = chain.live();

    if (slot < 0 || slot >= std::min (s.gateCount, kMaxInstances))
        return;

    const auto& p = s.gateParams[slot];
    const float range = std::min (p.rangeDb, 0.0f);

    // Written as negated comparisons so that NaN also leaves here. A ratio above 1 is needed
    // further down, where ratio - 1 is a divisor.
    if (! (p.ratio > 1.0f) || ! (range < 0.0f))
        return;

    const int n = buffer.getNumSamples();
    const int chans = std::min (2, buffer.getNumChannels());
    const double rate = chain.sampleRate;

    if (n <= 0 || chans <= 0 || ! (rate > 0.0))
        return;

    const auto& k = gatelaw::kCharacters[juce::jlimit (0, 3, p.character)];
    const auto [d, ar, af, h, l, m, smoothLevel, holdSamples, T, Tc] = gateCoefficients (p, rate);
    const int holdCap = std::max (0, (int) mem.hold.values.size() - 2);
    const int P = std::min (holdSamples, holdCap);
    const int domain = k.linear ? 1 : 0;
    const double floor = k.linear ? std::pow (10.0, range / 20.0) : (double) range;

    // A new record starts shut, with both followers at the floor.
    if (mem.first)
    {
        mem.gainFollower = mem.outFollower = floor;
        mem.first = false;
        mem.domain = domain;
    }
    else if (mem.domain != domain)
    {
        // A change of character can switch the followers between decibels and linear gain.
        // Converting the running values keeps the gain where it was: -20 dB becomes 0.1 and the
        // other way round.
        const auto convert = [domain] (double x) { return domain == 1 ? std::pow (10.0, x / 20.0) : 20.0 * std::log10 (std::max (x, 1.0e-9)); };
        mem.gainFollower = convert (mem.gainFollower);
        mem.outFollower = convert (mem.outFollower);
        mem.domain = domain;
    }

    // Per block: detector levels past which a sample's outcome is known without its level in
    // decibels, a thousandth of a decibel inside each bound so that no rounding can cross it. At
    // or above `openFrom` / `openFromShut` the gate is (or becomes) open; at or below `shutTo` it
    // is (or stays) shut with its target at the floor. Only where the level drives the gate
    // directly: a smoothed level needs every sample's decibels.
    constexpr double margin = 1.0e-3;
    const bool direct = ! smoothLevel;
    const auto linearOf = [] (double db) noexcept { return std::pow (10.0, db / 20.0); };
    const double openFrom = linearOf (Tc + margin), openFromShut = linearOf (T + margin);
    // Level at which the shut gate's slope reaches the range. With ratio 4, range -80 dB,
    // threshold -40 dB and character 0 it is -40 + (-80 - 8) / 3, about -69.33 dB. It may not lie
    // above Tc, since an open gate stays open down to there.
    const double floorFrom = std::min (T + (range - k.closedOffsetDb) / (p.ratio - 1.0), Tc) - margin;
    // Levels are clamped at -120 dB in the loop, so a bound under that cannot be used. The
    // detector is never negative, which makes -1 a bound that no sample meets.
    const double shutTo = direct && floorFrom >= -120.0 ? linearOf (floorFrom) : -1.0;
    const double openTarget = std::max (k.openTargetDb, (double) range);

    float* io[2] { buffer.getWritePointer (0), chans > 1 ? buffer.getWritePointer (1) : nullptr };
    double largestY = -120.0;
    float knownPeak = 0.0f;
    float gainDb = mem.gainDb;

    // The last conversions, reused while their inputs repeat (a settled gate repeats them).
    float gainDbDone = std::numeric_limits<float>::quiet_NaN(), gain = 1.0f;
    double targetDone = std::numeric_limits<double>::quiet_NaN(), targetGain = 1.0;
    double followerDone = std::numeric_limits<double>::quiet_NaN(), followerDb = 0.0;

    for (int i = 0; i < n; ++i)
    {
        // Side chain: the filters in use, then the character's shelves.
        float c = 0.0f;

        // The louder channel drives the gate and both get the same gain, which keeps the stereo
        // image in place.
        for (int ch = 0; ch < chans; ++ch)
            c = std::max (c, std::abs (gateSideChain (p, io[ch][i], mem.filterState, ch)));

        mem.detector = std::max (c, (float) d * mem.detector);
        const double det = mem.detector;
        double target;

        if (direct && det >= (mem.open ? openFrom : openFromShut))
        {
            mem.open = true;
            target = openTarget;
            knownPeak = std::max (knownPeak, mem.detector);
        }
        else if (det <= shutTo)
        {
            mem.open = false;
            target = range;
            knownPeak = std::max (knownPeak, mem.detector);
        }
        else
        {
            double Y = std::max (dbOf (det, 1.0e-12), -120.0);
            largestY = std::max (largestY, Y);

            if (smoothLevel)
            {
                mem.level = Y + (mem.level - Y) * (Y > mem.level ? ar : af);
                Y = mem.level;
            }

            // With thresholds of -40 and -47.266 dB, a level of -45 dB keeps an open gate open but
            // does not open a shut one. For the shut one, ratio 4 and an 8 dB offset give a target
            // of 3 * -5 + 8 = -7 dB.
            mem.open = Y >= (mem.open ? Tc : T);
            target = mem.open ? k.openTargetDb : std::min ((p.ratio - 1.0) * (Y - T) + k.closedOffsetDb, k.openTargetDb);
            target = std::max (target, (double) range);
        }

        if (P >= 1)
        {
            const auto t = mem.sampleClock;
            // The hold is the largest target of the last P samples and this one, so a shutting
            // gate keeps its open target for P samples more.
            target = pushWindowMax (mem.hold, (float) target, t, t - P);
        }

        ++mem.sampleClock;

        if (k.linear)
        {
            if (target != targetDone)
            {
                targetDone = target;
                targetGain = gainOfDb (target);
            }

            target = targetGain;
        }

        auto& U = mem.gainFollower;
        auto& Wf = mem.outFollower;
        // One pole towards the target, with h while rising and l while falling. The second
        // follower rises with it at once but falls behind it through m, so only closing is
        // smoothed twice.
        U = target + (U - target) * (U < target ? h : l);
        Wf = Wf < U ? U : U + (Wf - U) * m;

        if (k.linear && Wf != followerDone)
        {
            followerDone = Wf;
            followerDb = 20.0 * std::log10 (std::max (Wf, 1.0e-9));
        }

        // Open targets can lie above 0 dB, which brings the followers to unity sooner; the limit
        // here keeps the gate from amplifying.
        gainDb = (float) juce::jlimit ((double) range, 0.0, k.linear ? followerDb : Wf);

        if (gainDb != gainDbDone)
        {
            gainDbDone = gainDb;
            gain = gainOfDb (gainDb);
        }

        for (int ch = 0; ch < chans; ++ch)
            io[ch][i] *= gain;
    }

    // The samples whose decibels were not needed still count for the input meter.
    largestY = std::max (largestY, std::max (dbOf (knownPeak, 1.0e-12), -120.0));
    mem.gainDb = gainDb;
    chain.gateGrDb[(size_t) slot].store (gainDb, std::memory_order_relaxed);
    chain.gateInDb[(size_t) slot].store ((float) largestY, std::memory_order_relaxed);
    chain.gateOpen[(size_t) slot].store (mem.open ? 1.0f : 0.0f, std::memory_order_relaxed);
    chain.gateRan[(size_t) slot].store (1.0f, std::memory_order_relaxed);
}
