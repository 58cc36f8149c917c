#include "MonitorChainDeess.h"
#include "FastDecibels.h"
#include "MonitorChain.h"
#include "MonitorChainDesign.h"
#include "MonitorChainRead.h"
#include "MonitorChainWindows.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

using namespace monitorchain;

namespace
{
    /** Samples a piece of the de-esser's block holds, the smoothing taps it keeps on each side
        (3 ms of taps up to 384 kHz), and the linear window a piece's outputs read. */
    constexpr int kDeessPiece = 256, kDeessMaxTaps = 1200, kDeessWindow = kDeessPiece + 2 * kDeessMaxTaps;
}

void monitorchain::readDeessParams (const juce::var& entry, DeessParams& p, double sr)
{
    p = DeessParams();
    p.present = true;
    p.thresholdDb = (float) chainread::plain (entry, "threshold_db", -20.0);
    p.freqHz = juce::jlimit (20.0f, (float) std::max (20.0, 0.45 * sr), (float) chainread::plain (entry, "freq_hz", 6000.0));
    p.topHz = (float) chainread::plain (entry, "top_hz", 20000.0);

    const double range = chainread::plain (entry, "range_db", -6.0);
    p.range = range > 0.0 ? 0.0f : range < -24.0 ? 24.0f : (float) -range;
    p.mode = chainread::integer (entry, "mode", 0) > 0 ? 1 : 0;
    p.wide = chainread::flag (entry, "wide", false);
    p.listen = chainread::flag (entry, "listen", false);
    setDeessFilters (p, sr);
}

bool monitorchain::applyDeess (MonitorChain& chain, juce::AudioBuffer<float>& buffer, int slot, juce::AudioBuffer<float>* dry) noexcept
{
    const auto& s = chain.live();
    const int n = buffer.getNumSamples();
    const int chans = std::min (2, buffer.getNumChannels());

    if (n <= 0 || chans <= 0 || slot < 0 || slot >= kMaxDeess)
        return false;

    auto& mem = chain.deessMem[slot];

    if (mem.lines[0].empty() || mem.lineMask <= 0)
        return false;

    const auto& p = s.deessParams[slot];
    const double rate = chain.sampleRate;
    const int D = chain.deessDelay, mask = mem.lineMask;
    const double T = std::min ((double) p.thresholdDb, -0.5);
    const double range = p.range;
    const auto e = [rate] (double ms) noexcept { return poleMs (ms, rate); };
    const double xDown = e (0.611), xUp = e (2.496), stageDown = e (2.439), stageUp = e (2.753);
    const double vocalSmooth = e (2.512), refSmooth = e (1.805);
    const int bandWindow = std::max (1, (int) std::trunc (rate * 5.312 / 1000.0));
    const int vocalWindow = std::max (1, (int) std::trunc (rate * 4.142 / 1000.0));
    const bool listening = p.listen && chain.liveRun;
    const bool haveBandRing = (int) mem.bandRing.size() > mask;
    const int taps = std::min ({ p.splitTaps, mask / 2, kDeessMaxTaps });
    const float c = p.splitDecay, norm = p.splitNorm > 0.0f ? p.splitNorm : 1.0f;

    double* z = mem.filterState;
    float* io[2] { buffer.getWritePointer (0), chans > 1 ? buffer.getWritePointer (1) : nullptr };
    float* dryOut[2] { nullptr, nullptr };

    if (dry != nullptr && dry->getNumSamples() >= n)
        for (int ch = 0; ch < std::min (chans, dry->getNumChannels()); ++ch)
            dryOut[ch] = dry->getWritePointer (ch);

    // Below the threshold the band adds no reduction: those samples skip the logarithm. The
    // margin keeps every sample whose level could round to the threshold on the exact path.
    const double quietBelow = std::pow (10.0, T / 20.0) * (1.0 - 1.0e-6);
    double largestPeak = 0.0;

    // The block runs in pieces: the detector and the gain of each sample first, then the
    // delayed audio. A piece is short enough that its writes to the rings never reach what its
    // outputs read (the rings hold the delay, the smoothing taps and a margin), so both passes
    // see the samples one sample at a time would.
    const int ringSize = mask + 1;
    const int piece = std::max (1, std::min ({ kDeessPiece, ringSize - D - taps, kDeessWindow - 2 * taps }));
    float gains[kDeessPiece], heard[kDeessPiece];
    float weights[kDeessMaxTaps + 1];
    float weight = 1.0f;

    for (int j = 1; j <= taps; ++j)
    {
        weight *= c;
        weights[j] = weight;
    }

    // The band's sections and their states, kept in registers over the block.
    const int topSections = std::min (p.detectorCount, 3);
    const BiquadD d0 = p.detector[0], d1 = p.detector[1], d2 = p.detector[2], d3 = p.detector[3], d4 = p.detector[4];
    double z0[2] { z[0], z[1] }, z1[2] { z[2], z[3] }, z2[2] { z[4], z[5] }, z3[2] { z[6], z[7] }, z4[2] { z[8], z[9] };

    for (int start = 0; start < n; start += piece)
    {
        const int len = std::min (piece, n - start);
        bool reduces = false;

        for (int k = 0; k < len; ++k)
        {
            const int i = (mem.writeIndex + k) & mask;
            double sum = 0.0;

            for (int ch = 0; ch < chans; ++ch)
            {
                mem.lines[ch][(size_t) i] = io[ch][start + k];
                sum += io[ch][start + k];
            }

            const double in = sum / chans;

            // The sibilance band: the high-pass pair, then the top's sections.
            double b = tdf2 (d0, in, z0);
            b = tdf2 (d1, b, z1);

            if (topSections > 0)
                b = tdf2 (d2, b, z2);

            if (topSections > 1)
                b = tdf2 (d3, b, z3);

            if (topSections > 2)
                b = tdf2 (d4, b, z4);

            if (haveBandRing)
                mem.bandRing[(size_t) i] = (float) b;

            const auto t = mem.sampleClock++;
            const float peak = pushWindowMax (mem.bandPeaks, (float) std::abs (b), t, t - bandWindow + 1);
            largestPeak = std::max (largestPeak, (double) peak);

            double r = 0.0;

            if (! ((double) peak < quietBelow))
                r = juce::jlimit (0.0, range, range * (dbOf (peak, 1.0e-12) - T) / -T);

            if (p.mode != 0)
            {
                const double v = tdf2 (p.vocal[0], b, z + 10);
                const float vPeak = pushWindowMax (mem.vocalPeaks, (float) std::abs (v), t, t - vocalWindow + 1);
                const double Lv = 20.0 * std::log10 (vPeak + 1.0e-9);
                mem.vocalLevel = Lv + (mem.vocalLevel - Lv) * vocalSmooth;

                const double ref = tdf2 (p.vocal[2], tdf2 (p.vocal[1], in, z + 12), z + 14);
                const double Lr = 20.0 * std::log10 (std::abs (ref) + 1.0e-9);
                mem.referenceLevel = Lr + (mem.referenceLevel - Lr) * refSmooth;

                if (! (mem.vocalLevel >= T - 1.223 && mem.vocalLevel - mem.referenceLevel >= 19.176))
                    r = 0.0;
            }

            // Gain smoothing: a fast follower, then three gentler stages.
            const double g = -r;
            mem.smoothX = g + (mem.smoothX - g) * (mem.smoothX > g ? xDown : xUp);
            const auto stage = [stageDown, stageUp] (double x, double& y) noexcept { y = x + (y - x) * (x < y ? stageDown : stageUp); };
            stage (mem.smoothX, mem.smoothW);
            stage (mem.smoothW, mem.smoothZ);
            stage (mem.smoothZ, mem.smoothY);
            gains[k] = mem.smoothY == 0.0 ? 1.0f : fastdb::gain ((float) mem.smoothY);
            reduces = reduces || gains[k] < 0.999999999f;

            if (listening)
                heard[k] = haveBandRing ? mem.bandRing[(size_t) ((i - D) & mask)] : (float) b;
        }

        // The delayed audio of the piece, reduced by its gains.
        const int at0 = (mem.writeIndex - D) & mask;
        const bool smooths = reduces && ! listening && ! p.wide;

        for (int ch = 0; ch < chans; ++ch)
        {
            const auto& line = mem.lines[ch];
            float window[kDeessWindow];
            const int span = len + 2 * taps;

            for (int m = 0; m < span; ++m)
                window[m] = line[(size_t) ((at0 - taps + m) & mask)];

            const float* x = window + taps;   // x[k] is the delayed sample of output k
            float* out = io[ch] + start;

            if (dryOut[ch] != nullptr)
                std::copy (x, x + len, dryOut[ch] + start);

            if (listening)
            {
                std::copy (heard, heard + len, out);
            }
            else if (p.wide)
            {
                for (int k = 0; k < len; ++k)
                    out[k] = gains[k] * x[k];
            }
            else if (smooths)
            {
                // The two-sided exponential smoothing of each output, its taps summed in order
                // from the nearest out (eight outputs side by side in registers).
                float lp[kDeessPiece];
                constexpr int lanes = 8;
                int k0 = 0;

#if defined(__SSE2__)
                // Each lane adds, multiplies and adds on its own, rounding as the scalar sum does.
                for (; k0 + lanes <= len; k0 += lanes)
                {
                    __m128 lo = _mm_loadu_ps (x + k0), hi = _mm_loadu_ps (x + k0 + 4);

                    for (int j = 1; j <= taps; ++j)
                    {
                        const __m128 wj = _mm_set1_ps (weights[j]);
                        lo = _mm_add_ps (lo, _mm_mul_ps (wj, _mm_add_ps (_mm_loadu_ps (x + k0 - j), _mm_loadu_ps (x + k0 + j))));
                        hi = _mm_add_ps (hi, _mm_mul_ps (wj, _mm_add_ps (_mm_loadu_ps (x + k0 + 4 - j), _mm_loadu_ps (x + k0 + 4 + j))));
                    }

                    _mm_storeu_ps (lp + k0, lo);
                    _mm_storeu_ps (lp + k0 + 4, hi);
                }
#else
                for (; k0 + lanes <= len; k0 += lanes)
                {
                    float acc[lanes];
                    std::copy (x + k0, x + k0 + lanes, acc);

                    for (int j = 1; j <= taps; ++j)
                    {
                        const float wj = weights[j];

                        for (int t = 0; t < lanes; ++t)
                            acc[t] += wj * (x[k0 + t - j] + x[k0 + t + j]);
                    }

                    std::copy (acc, acc + lanes, lp + k0);
                }
#endif

                for (; k0 < len; ++k0)
                {
                    float acc = x[k0];

                    for (int j = 1; j <= taps; ++j)
                        acc += weights[j] * (x[k0 - j] + x[k0 + j]);

                    lp[k0] = acc;
                }

                for (int k = 0; k < len; ++k)
                {
                    const float a = gains[k];
                    out[k] = a < 0.999999999f ? x[k] - (1.0f - a) * (x[k] - lp[k] / norm) : x[k];
                }
            }
            else
            {
                std::copy (x, x + len, out);
            }
        }

        mem.writeIndex = (mem.writeIndex + len) & mask;
    }

    double* back = mem.filterState;

    for (const auto* state : { z0, z1, z2, z3, z4 })
    {
        back[0] = state[0];
        back[1] = state[1];
        back += 2;
    }

    const double largestL = dbOf (largestPeak, 1.0e-12);

    mem.grDb = (float) mem.smoothY;
    chain.deessGrDb[(size_t) slot].store ((float) mem.smoothY, std::memory_order_relaxed);
    chain.deessInDb[(size_t) slot].store ((float) std::max (largestL, -120.0), std::memory_order_relaxed);
    return true;
}
