/*
 * Runs equaliser bands whose boost or cut follows the level in the band. runDynEqBand band-passes
 * the block into the chain's shared scratch buffer, follows that signal's level, maps it through a
 * soft knee to a change in decibels, and filters the audio in place with a bell from dynEqBell.
 * The bell moves in steps of 0.1 dB, each designed on first use and kept in the band's cache.
 * applyDynamicEq checks the buffers and runs one band or all in turn, so a later band hears what
 * an earlier one changed.
 */
#include "DeviceChainDynEq.h"
#include "EqLaw.h"
#include "DeviceChain.h"
#include "DeviceChainWindows.h"

#include <algorithm>
#include <cmath>

using namespace monitorchain;

BiquadD monitorchain::dynEqBell (double freqHz, double q, int p, int direction, double rate) noexcept
{
    // G is the square root of the peak gain, because n1 / d1, the prototype's gain at its centre,
    // is G squared: 60 steps of boost give G = 1.4125 and a gain of 1.995, or +6 dB. A cut by the
    // same step swaps numerator and denominator, so it mirrors the boost, and step 0 is flat.
    const double G = std::pow (10.0, direction * p * 0.1 / 40.0);
    const double Qa = 0.7071 * juce::jlimit (0.1, 40.0, q);

    eqlaw::Analog a;
    a.n2 = 1.0; a.n1 = G / Qa; a.n0 = 1.0;
    a.d2 = 1.0; a.d1 = 1.0 / (G * Qa); a.d0 = 1.0;

    const auto d = eqlaw::matchedSection (a, juce::jlimit (2.0, 0.49 * rate, freqHz), rate);
    return { d.b0, d.b1, d.b2, d.a1, d.a2 };
}

namespace
{
    void runDynEqBand (DeviceChain& chain, juce::AudioBuffer<float>& buffer, bool detectOnly, int index, int n) noexcept
    {
        auto& s = chain.live();
        const auto& band = s.dynEq[index];
        auto& st = chain.dynEqState[index];

        if (! band.present || band.gainDb == 0.0f || ! std::isfinite (band.gainDb))
        {
            chain.dynEqGainDb[(size_t) index].store (0.0f, std::memory_order_relaxed);
            chain.dynEqLevelDb[(size_t) index].store (-120.0f, std::memory_order_relaxed);
            return;
        }

        if (! detectOnly)
        {
            // A band that ran neither in the last block nor yet in this one starts from a fresh
            // state, so old filter tails are not heard. Detect-only runs neither reset nor mark.
            if (! st.seenLast && ! st.seenThis)
                st = DynEqSlot();

            st.seenThis = true;
        }

        const double rate = chain.sampleRate;
        const int chans = std::min ({ 2, buffer.getNumChannels(), chain.dryScratch.getNumChannels() });
        const int dir = band.gainDb > 0.0f ? 1 : -1;
        const double o = std::min ((double) std::abs (band.gainDb), 30.0);
        // Half the knee's width in dB, growing with the range: 6 dB gives 2.92.
        const double K = 2.08 + 0.02336 * o * o;
        // 6 dB allows 60 steps; the 1e-9 keeps a quotient that rounds just under a whole number
        // from losing one.
        const int A = std::min ((int) std::floor (o / 0.1 + 1.0e-9), 300);

        // The detector: the band-pass into the scratch buffer.
        if (chans == 2)
        {
            // Both channels side by side, so that each one's recursion overlaps the other's.
            const auto* inL = buffer.getReadPointer (0);
            const auto* inR = buffer.getReadPointer (1);
            auto* outL = chain.dryScratch.getWritePointer (0);
            auto* outR = chain.dryScratch.getWritePointer (1);

            const BiquadD f = band.band;
            double zL[2] { st.detector[0][0], st.detector[0][1] }, zR[2] { st.detector[1][0], st.detector[1][1] };

            for (int i = 0; i < n; ++i)
            {
                outL[i] = (float) tdf2 (f, (double) inL[i], zL);
                outR[i] = (float) tdf2 (f, (double) inR[i], zR);
            }

            std::copy (zL, zL + 2, st.detector[0]);
            std::copy (zR, zR + 2, st.detector[1]);
        }
        else if (chans == 1)
        {
            const auto* in = buffer.getReadPointer (0);
            auto* out = chain.dryScratch.getWritePointer (0);

            for (int i = 0; i < n; ++i)
                out[i] = (float) tdf2 (band.band, (double) in[i], st.detector[0]);
        }

        const auto c = [rate] (double ms) noexcept { return std::exp (-1000.0 / (rate * ms)); };
        // The tiny lower bounds keep a time of 0 from dividing by zero; the factor then becomes 0
        // and the follower jumps at once.
        const double detAttack = c (0.01), detRelease = c (std::max (0.13 * band.releaseMs, 1.0e-6));
        const double rise = c (std::max ((double) band.attackMs, 1.0e-6)), fall = c (std::max ((double) band.releaseMs, 1.0e-6));

        auto* cache = s.dynEqCache[index].get();
        float* audio[2] { buffer.getWritePointer (0), chans > 1 ? buffer.getWritePointer (1) : nullptr };
        const float* det[2] { chain.dryScratch.getReadPointer (0), chans > 1 ? chain.dryScratch.getReadPointer (1) : nullptr };
        double smoothed = st.gainDb, extreme = 0.0, largestEnvelope = 0.0;

        // Below the knee the band wants no change: those samples skip the logarithm. The margin
        // keeps every envelope whose level could round to the knee's foot on the exact path.
        const double kneeFoot = std::pow (10.0, (band.thresholdDb - K) / 20.0) * (1.0 - 1.0e-6);

        // The bell holds one section for runs of up to 32 samples: each run is filtered when its
        // section changes (and at the block's end), both channels side by side.
        const bool filters = ! detectOnly && cache != nullptr;
        const BiquadD* section = filters ? &cache->sections[st.currentStep] : nullptr;
        int runStart = 0;

        // Works in place; the detector is not disturbed, as it reads the scratch copy made before
        // any of this filtering.
        const auto filterRun = [&] (int from, int to) noexcept
        {
            if (section == nullptr || from >= to)
                return;

            const BiquadD f = *section;

            // The states stay in registers over the run.
            double zL[2] { st.band[0][0], st.band[0][1] }, zR[2] { st.band[1][0], st.band[1][1] };

            if (chans == 2)
            {
                for (int i = from; i < to; ++i)
                {
                    audio[0][i] = (float) tdf2 (f, (double) audio[0][i], zL);
                    audio[1][i] = (float) tdf2 (f, (double) audio[1][i], zR);
                }
            }
            else
            {
                for (int i = from; i < to; ++i)
                    audio[0][i] = (float) tdf2 (f, (double) audio[0][i], zL);
            }

            std::copy (zL, zL + 2, st.band[0]);
            std::copy (zR, zR + 2, st.band[1]);
        };

        for (int i = 0; i < n; ++i)
        {
            const double x = chans > 1 ? std::max (std::abs (det[0][i]), std::abs (det[1][i])) : std::abs (det[0][i]);
            const double kd = x > st.envelope ? detAttack : detRelease;
            st.envelope = st.envelope * kd + x * (1.0 - kd);

            largestEnvelope = std::max (largestEnvelope, st.envelope);
            double soft = 0.0;

            if (! (st.envelope < kneeFoot))
            {
                const double over = dbOf (st.envelope, 1.0e-12) - band.thresholdDb;
                // The knee joins both sides smoothly: 0 at over = -K, K / 4 at the threshold and K
                // at over = K, where the straight line takes on. With K = 2.92 the threshold
                // itself gives 0.73 dB.
                soft = over <= -K ? 0.0 : over < K ? (over + K) * (over + K) / (4.0 * K) : over;
            }

            // The change is kept as a size without sign; direction enters only in the bell and the
            // read-out.
            const double t = std::min (o, soft);
            const double k = smoothed < t ? rise : fall;
            smoothed = smoothed * k + t * (1.0 - k);

            if (std::abs (smoothed) > std::abs (extreme))
                extreme = smoothed;

            if (! filters)
                continue;

            if (st.stepCounter == 0)
            {
                // 2.34 dB gives floor (23.9) = 23, the 2.3 dB bell. The step is chosen once every
                // 32 samples, and the counter runs on across blocks, so block length does not
                // shift the choice.
                const int p = juce::jlimit (0, A, (int) std::floor (smoothed / 0.1 + 0.5));

                // Nothing here compares a cached section with the band's frequency, Q or
                // direction, so a cache is valid for one setting only.
                if (! cache->built[p])
                {
                    cache->sections[p] = dynEqBell (band.freqHz, band.q, p, dir, rate);
                    cache->built[p] = true;
                }

                // The run up to here must be filtered with the old section before `section` moves
                // on.
                filterRun (runStart, i);
                runStart = i;
                st.currentStep = p;
                section = &cache->sections[p];
            }

            st.stepCounter = (st.stepCounter + 1) & 31;
        }

        filterRun (runStart, n);

        st.gainDb = (float) smoothed;
        chain.dynEqGainDb[(size_t) index].store (detectOnly ? 0.0f : (float) (dir * extreme), std::memory_order_relaxed);
        chain.dynEqLevelDb[(size_t) index].store ((float) dbOf (largestEnvelope, 1.0e-12), std::memory_order_relaxed);
    }
}

void monitorchain::applyDynamicEq (DeviceChain& chain, juce::AudioBuffer<float>& buffer, bool detectOnly, int band) noexcept
{
    const auto& s = chain.live();
    const int n = std::min (buffer.getNumSamples(), chain.dryScratch.getNumSamples());

    if (n <= 0 || buffer.getNumChannels() <= 0 || chain.dryScratch.getNumChannels() <= 0 || s.dynEqCount <= 0)
        return;

    if (band >= 0)
    {
        if (band < std::min (s.dynEqCount, kMaxDynEq))
            runDynEqBand (chain, buffer, detectOnly, band, n);

        return;
    }

    for (int b = 0; b < std::min (s.dynEqCount, kMaxDynEq); ++b)
        runDynEqBand (chain, buffer, detectOnly, b, n);
}
