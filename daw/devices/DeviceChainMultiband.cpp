/*
 * Splits audio into three bands and changes each band's level by its own measured level, in two
 * forms: a peak compressor that works downward or upward per band, and one that does both at once
 * from smoothed power. The read functions turn a JSON entry into parameters and crossover filters.
 * Both processors then run splitThreeBands per sample and channel, derive one gain per band shared
 * by the channels, and sum the bands back in place. Filter and envelope memory lives in the
 * caller's record, one per device, and each block ends by publishing meter values to the chain.
 */
#include "DeviceChainMultiband.h"
#include "DeviceChain.h"
#include "DeviceChainDesign.h"
#include "DeviceChainRead.h"
#include "DeviceChainWindows.h"

#include <algorithm>
#include <cmath>

using namespace monitorchain;

namespace
{
    // The order fixes the band index used throughout: 0 low, 1 mid, 2 high, as splitThreeBands
    // delivers them.
    const char* const kBandKeys[3] = { "low", "mid", "high" };
}

// The order of the four filters is a contract with splitThreeBands: 0 and 2 are the low- and
// high-pass at lo, 3 and 1 those at hi. Crossed frequencies are pulled apart, so lo 4000 with hi
// 200 gives hi 6000.
void monitorchain::designCrossover (Biquad (&out)[4], double lo, double hi, double sr)
{
    if (lo >= hi)
        hi = 1.5 * lo;

    out[0] = DeviceChain::makeBiquad ("lpf2", sr, lo, 0.0, 0.0);
    out[1] = DeviceChain::makeBiquad ("hpf2", sr, hi, 0.0, 0.0);
    out[2] = DeviceChain::makeBiquad ("hpf2", sr, lo, 0.0, 0.0);
    out[3] = DeviceChain::makeBiquad ("lpf2", sr, hi, 0.0, 0.0);
}

void monitorchain::readMbParams (const juce::var& entry, MbParams& p, double sr)
{
    p = MbParams();
    p.present = true;

    for (int b = 0; b < 3; ++b)
    {
        const auto& band = entry[kBandKeys[b]];
        const juce::var none;
        // A band that is missing or not an object is read through an empty var, so it gets the
        // defaults. Ratio 1 and makeup 0 leave its level unchanged.
        const auto& src = band.getDynamicObject() != nullptr ? band : none;
        p.band[b].thresholdDb = (float) chainread::plain (src, "threshold_db", 0.0);
        p.band[b].ratio = (float) chainread::plain (src, "ratio", 1.0, 1.0, 1.0e9);
        p.band[b].makeupDb = (float) chainread::plain (src, "makeup_db", 0.0);
        p.band[b].up = chainread::flag (src, "up", false);
    }

    p.attackMs = (float) chainread::plain (entry, "attack_ms", 2.0, 0.01, 1.0e9);
    p.releaseMs = (float) chainread::plain (entry, "release_ms", 85.0, 1.0, 1.0e9);
    designCrossover (p.crossover, chainread::plain (entry, "crossover_lo_hz", 150.0, 30.0, 4000.0),
                     chainread::plain (entry, "crossover_hi_hz", 2000.0, 200.0, 16000.0), sr);
}

void monitorchain::readOttParams (const juce::var& entry, OttParams& p, double sr)
{
    p = OttParams();
    p.present = true;
    // The absence of upward_pct marks an entry in the older format, which has a different default
    // depth, a makeup correction and remapped crossovers below.
    const bool legacy = ! chainread::has (entry, "upward_pct");

    p.depth = chainread::present (entry, "depth", legacy ? 0.5 : 1.0, 0.0, 1.0);
    p.time = chainread::present (entry, "time", 1.0, 0.0, 10.0);
    p.upwardPct = chainread::present (entry, "upward_pct", 100.0, 0.0, 200.0);
    p.downwardPct = chainread::present (entry, "downward_pct", 100.0, 0.0, 100.0);
    p.inGain = (float) std::pow (10.0, chainread::present (entry, "in_gain_db", 0.0, -12.0, 12.0) / 20.0);
    p.outGain = (float) std::pow (10.0, chainread::present (entry, "out_gain_db", 0.0, -12.0, 12.0) / 20.0);

    for (int b = 0; b < 3; ++b)
    {
        const auto& band = entry[kBandKeys[b]];
        const juce::var none;
        const auto& src = band.getDynamicObject() != nullptr ? band : none;
        auto& o = p.band[b];
        o.up = chainread::present (src, "up", 1.0, 0.0, 1.0);
        o.down = chainread::present (src, "down", 1.0, 0.0, 1.0);
        o.thresholdPct = chainread::present (src, "threshold_pct", 100.0, 0.0, 200.0);
        double gainDb = chainread::present (src, "gain_db", 0.0, -12.0, 12.0);

        // An older band switched off both ways gives back the makeup its law would add.
        if (legacy && o.up <= 0.0 && o.down <= 0.0)
            gainDb = juce::jlimit (-12.0, 12.0, gainDb - ottlaw::kMakeupDb[b] * p.depth);

        o.bandGain = (float) std::pow (10.0, gainDb / 20.0);
    }

    // Has to come after the depth, time, percentages and bands are filled, since p and the rate
    // are all it is given.
    deriveOtt (p, sr);

    double lo = chainread::present (entry, "crossover_lo_hz", 88.3, 30.0, 4000.0);
    double hi = chainread::present (entry, "crossover_hi_hz", 2500.0, 200.0, 16000.0);

    // In an older entry exactly 150 and 2000 are replaced, each judged on its own; 151 would stay
    // as it is.
    if (legacy && lo == 150.0)
        lo = 88.3;

    if (legacy && hi == 2000.0)
        hi = 2500.0;

    designCrossover (p.crossover, lo, hi <= lo ? 1.5 * lo : hi, sr);
}

// z must hold 12 state pairs for one channel, one for each filter pass; sharing a pair between
// passes would mix their histories. Running every filter twice makes each slope fourth order.
void monitorchain::splitThreeBands (const Biquad (&x)[4], float in, float (*z)[2], float& low, float& mid, float& high) noexcept
{
    // Low: the low-split low-pass twice, then the high split's all-pass (its low-pass and
    // high-pass outputs summed, each twice).
    const float lp = tdf2 (x[0], tdf2 (x[0], in, z[0]), z[1]);
    // The all-pass gives the low band the phase shift that mid and high pick up at the upper
    // split; without it the three would not add up evenly. The two halves use separate state, so
    // their order of evaluation does not matter.
    low = tdf2 (x[3], tdf2 (x[3], lp, z[2]), z[3]) + tdf2 (x[1], tdf2 (x[1], lp, z[4]), z[5]);

    const float hp = tdf2 (x[2], tdf2 (x[2], in, z[6]), z[7]);
    mid = tdf2 (x[3], tdf2 (x[3], hp, z[8]), z[9]);
    high = tdf2 (x[1], tdf2 (x[1], hp, z[10]), z[11]);
}

// Returns the high band's largest peak of the block in dB, or -120 when it is silent or the slot
// is out of range, in which case the buffer is untouched. Channels past the second are not
// processed.
float monitorchain::applyMultibandComp (DeviceChain& chain, juce::AudioBuffer<float>& buffer, int slot, MbMem& mem) noexcept
{
    const auto& s = chain.live();
    const int n = buffer.getNumSamples();
    const int chans = std::min (2, buffer.getNumChannels());

    if (n <= 0 || chans <= 0 || slot < 0 || slot >= std::min (s.mbCount, kMaxInstances))
        return -120.0f;

    const auto& p = s.mbParams[slot];
    const double rate = chain.sampleRate;

    // A band whose direction flipped starts from 0 dB.
    for (int b = 0; b < 3; ++b)
    {
        if (mem.upSeen[b] != p.band[b].up)
            mem.gainDb[b] = mem.upEnv[b] = 0.0f;

        mem.upSeen[b] = p.band[b].up;
    }

    // One-pole coefficients: 2 ms at 48 kHz is 96 samples, so a is exp(-1/96), about 0.9896, and a
    // step is 63 % covered after those 96 samples.
    const float a = (float) std::exp (-1.0 / (rate * p.attackMs / 1000.0));
    const float r = (float) std::exp (-1.0 / (rate * p.releaseMs / 1000.0));
    float makeup[3], q[3], extreme[3] { 0.0f, 0.0f, 0.0f }, largestPeak[3] {};

    for (int b = 0; b < 3; ++b)
    {
        makeup[b] = (float) std::pow (10.0, p.band[b].makeupDb / 20.0);
        // The share of the overshoot to remove: ratio 4 gives 0.75, so 8 dB over the threshold
        // aims at -6 dB. Ratio 1 gives 0 and no change.
        q[b] = 1.0f - 1.0f / std::max (p.band[b].ratio, 1.0f);
    }

    float* io[2] { buffer.getWritePointer (0), chans > 1 ? buffer.getWritePointer (1) : nullptr };

    for (int i = 0; i < n; ++i)
    {
        float bands[2][3] {};
        float peak[3] {};

        for (int ch = 0; ch < chans; ++ch)
        {
            splitThreeBands (p.crossover, io[ch][i], mem.filterState[ch], bands[ch][0], bands[ch][1], bands[ch][2]);

            // The louder channel sets the level for both, so they get the same gain and the stereo
            // balance holds.
            for (int b = 0; b < 3; ++b)
                peak[b] = std::max (peak[b], std::abs (bands[ch][b]));
        }

        float gain[3];

        for (int b = 0; b < 3; ++b)
        {
            const auto& band = p.band[b];
            auto& g = mem.gainDb[b];
            largestPeak[b] = std::max (largestPeak[b], peak[b]);

            if (! band.up)
            {
                // Downward, the gain itself is smoothed, in dB. With a threshold of -20 dB and
                // ratio 4, a peak of 0.5 (-6 dB) is 14 dB over and aims at about -10.5 dB. The
                // floor keeps the logarithm finite on silence.
                const float over = 20.0f * std::log10 (std::max (peak[b], 1.0e-12f)) - band.thresholdDb;
                const float target = over > 0.0f ? -over * q[b] : 0.0f;
                // A target below the present gain means more reduction, hence the attack time.
                const float c = target < g ? a : r;
                g = g * c + target * (1.0f - c);
                extreme[b] = std::min (extreme[b], g);
            }
            else
            {
                auto& env = mem.upEnv[b];
                const float c = peak[b] > env ? a : r;
                env = env * c + peak[b] * (1.0f - c);
                // Upward, the peak envelope is smoothed and the gain follows it directly. With a
                // threshold of -30 dB and ratio 2, an envelope of 0.001 (-60 dB) is 30 dB under;
                // half of that is 15, capped at 12 dB.
                const float under = band.thresholdDb - 20.0f * std::log10 (std::max (env, 1.0e-6f));
                g = under > 0.0f ? std::min (under * q[b], 12.0f) : 0.0f;
                extreme[b] = std::max (extreme[b], g);
            }

            gain[b] = makeup[b] * gainOfDb (g);
        }

        for (int ch = 0; ch < chans; ++ch)
            io[ch][i] = bands[ch][0] * gain[0] + bands[ch][1] * gain[1] + bands[ch][2] * gain[2];
    }

    for (int b = 0; b < 3; ++b)
    {
        // The published gain is the block's furthest excursion from 0 dB, without makeup.
        chain.mbGainDb[(size_t) slot][(size_t) b].store (extreme[b], std::memory_order_relaxed);
        chain.mbLevelDb[(size_t) slot][(size_t) b].store (largestPeak[b] > 1.0e-6f ? std::max (20.0f * std::log10 (largestPeak[b]), -120.0f) : -120.0f,
                                                           std::memory_order_relaxed);
    }

    return largestPeak[2] > 1.0e-6f ? 20.0f * std::log10 (largestPeak[2]) : -120.0f;
}

// Takes the band's mean square for one sample and returns a linear gain, makeup included. The
// power passes an optional moving average and one or two envelope stages before the gain law.
// windowLen must not exceed the ring's 2048 entries.
double monitorchain::ottBandGain (const OttBandP& band, OttMem& mem, int b, double m) noexcept
{
    double x = m;
    const int W = band.windowLen;

    if (W > 1)
    {
        auto* ring = mem.ring[b];
        int& index = mem.ringIndex[b];
        // The window may have become shorter since the last call: index 1500 with W at 1000
        // becomes 999 instead of running past the window.
        index = juce::jlimit (0, W - 1, index);
        mem.ringSum[b] += m - ring[index];
        ring[index] = m;

        // Once per lap the sum is rebuilt from the ring, which removes the rounding error that
        // adding and subtracting builds up, and any remainder from another window length.
        if (++index >= W)
        {
            index = 0;
            double exact = 0.0;

            for (int k = 0; k < W; ++k)
                exact += ring[k];

            mem.ringSum[b] = exact;
        }

        // Rounding can leave the running sum slightly below 0, which no mean square can be.
        x = mem.ringSum[b] > 0.0 ? mem.ringSum[b] / W : 0.0;
    }

    auto& e1 = mem.env1[b];
    auto& e2 = mem.env2[b];
    const double c1 = x > e1 ? band.attackCoef : band.releaseCoef;
    e1 = e1 * c1 + x * (1.0 - c1);

    if (band.stage2On != 0)
    {
        const double c2 = e1 > e2 ? band.stage2AttackCoef : band.stage2ReleaseCoef;
        e2 = e2 * c2 + e1 * (1.0 - c2);
    }
    else
    {
        // Keeps e2 on the current level, since the code below reads it either way and the second
        // stage then starts without a jump.
        e2 = e1;
    }

    const double last = mem.lastLevel[b];

    // Within a factor of 1.00115, about 0.005 dB of power, the last gain is reused and the
    // logarithm and exponential are skipped. The comparison is with the level that gain was
    // computed from, so a slow drift still triggers a new one.
    if (last >= 0.0 && e2 <= 1.00115 * last && last <= 1.00115 * e2)
        return mem.lastGain[b];

    mem.lastLevel[b] = (float) e2;
    // The factor is 10 because e2 is a power: 0.01 gives -20 dB. Silence gives -300 dB rather than
    // minus infinity.
    const double L = 10.0 * std::log10 (e2 + 1.0e-30);
    mem.levelDb[b] = (float) L;

    const auto soft = [] (double u, double k) noexcept
    {
        if (k <= 1.0e-6)
            return std::max (u, 0.0);

        // A rounded version of max(u, 0): at u = 0 with a knee of 6 it gives 6 * ln 2, about 4.2
        // dB. Beyond 20 knees either way the curve is practically u or 0, and stopping there keeps
        // exp from overflowing.
        const double r = u / k;
        return r > 20.0 ? u : r < -20.0 ? 0.0 : k * std::log1p (std::exp (r));
    };

    const double up = std::min (soft (band.upThrDb - L, band.upKneeDb) * band.upSlope, band.upCapDb);
    const double down = std::min (soft (L - band.downThrDb, band.downKneeDb) * band.downSlope, band.downCapDb);
    // The constant is ln(10) / 20, so exp turns dB into a linear factor: 6 dB gives about 1.995.
    const double gain = std::exp ((up + band.makeupDb - down) * 0.115129255);
    mem.lastGain[b] = (float) gain;
    return gain;
}

void monitorchain::applyOtt (DeviceChain& chain, juce::AudioBuffer<float>& buffer, int slot, OttMem& mem) noexcept
{
    const auto& s = chain.live();
    const int n = buffer.getNumSamples();
    const int chans = std::min (2, buffer.getNumChannels());

    if (n <= 0 || chans <= 0 || slot < 0 || slot >= std::min (s.ottCount, kMaxInstances))
        return;

    const auto& p = s.ottParams[slot];

    // Applied before the split, so the detectors see the input gain too. The cleared test has to
    // precede getWritePointer, which drops the buffer's cleared mark.
    if (p.inGain != 1.0f && ! buffer.hasBeenCleared())
        for (int ch = 0; ch < chans; ++ch)
            buffer.applyGain (ch, 0, n, p.inGain);

    // New parameters make every stored gain stale. Without this, a steady level would keep passing
    // the reuse test in ottBandGain and hold the old gain.
    if (mem.versionSeen != p.version)
    {
        for (auto& level : mem.lastLevel)
            level = -1.0f;

        mem.versionSeen = p.version;
    }

    float* io[2] { buffer.getWritePointer (0), chans > 1 ? buffer.getWritePointer (1) : nullptr };
    double lowest[3] { 1.0, 1.0, 1.0 }, highest[3] { 1.0, 1.0, 1.0 };

    for (int i = 0; i < n; ++i)
    {
        float bands[2][3] {};
        double meanSquare[3] {};

        for (int ch = 0; ch < chans; ++ch)
        {
            splitThreeBands (p.crossover, io[ch][i], mem.filterState[ch], bands[ch][0], bands[ch][1], bands[ch][2]);

            for (int b = 0; b < 3; ++b)
                meanSquare[b] += (double) bands[ch][b] * bands[ch][b];
        }

        float gain[3];

        for (int b = 0; b < 3; ++b)
        {
            // Dividing by the channel count makes 0.5 on both channels read the same 0.25 as 0.5
            // in mono.
            const double g = ottBandGain (p.band[b], mem, b, meanSquare[b] / chans);
            lowest[b] = std::min (lowest[b], g);
            highest[b] = std::max (highest[b], g);
            gain[b] = (float) g * p.band[b].bandGain;
        }

        for (int ch = 0; ch < chans; ++ch)
            io[ch][i] = p.outGain * (bands[ch][0] * gain[0] + bands[ch][1] * gain[1] + bands[ch][2] * gain[2]);
    }

    for (int b = 0; b < 3; ++b)
    {
        // The larger deviation from unity is shown: gains between 0.5 and 1.5 are -6.0 and +3.5
        // dB, so -6.0 is stored. Both extremes start at 1, and the band and output gains are not
        // part of them.
        const double cut = 20.0 * std::log10 (std::max (lowest[b], 1.0e-6)), boost = 20.0 * std::log10 (std::max (highest[b], 1.0e-6));
        chain.ottGainDb[(size_t) slot][(size_t) b].store ((float) (std::abs (cut) > std::abs (boost) ? cut : boost), std::memory_order_relaxed);
        chain.ottLevelDb[(size_t) slot][(size_t) b].store (std::max (mem.levelDb[b], -120.0f), std::memory_order_relaxed);
    }
}
