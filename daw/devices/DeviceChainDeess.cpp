#include "DeviceChainDeess.h"
#include "ChainFastMath.h"
#include "FastDecibels.h"
#include "DeviceChain.h"
#include "DeviceChainDesign.h"
#include "DeviceChainRead.h"
#include "DeviceChainWindows.h"

#include <algorithm>
#include <cmath>

#include <cstring>

using namespace monitorchain;

namespace
{
    /** Samples a piece of the de-esser's block holds, the smoothing taps it keeps on each side
        (3 ms of taps up to 384 kHz), and the linear window a piece's outputs read. */
    constexpr int kDeessPiece = 256, kDeessMaxTaps = 1200, kDeessWindow = kDeessPiece + 2 * kDeessMaxTaps;

    /** The two-sided exponential smoothing of `len` outputs: x[k] plus weights[j] (x[k - j] +
        x[k + j]) for j from 1 to `taps`, summed in that order from the nearest out, so that
        every output is the same to the bit however many are worked side by side (G vectors V). */
    template <typename V, int G>
    [[gnu::always_inline]] inline void deessSmoothWith (const float* x, const float* weights, int taps, int len, float* lp) noexcept
    {
        constexpr int width = (int) (sizeof (V) / sizeof (float)), lanes = width * G;
        int k0 = 0;

        for (; k0 + lanes <= len; k0 += lanes)
        {
            V acc[G];

            for (int g = 0; g < G; ++g)
                std::memcpy (&acc[g], x + k0 + g * width, sizeof (V));

            for (int j = 1; j <= taps; ++j)
            {
                const float wj = weights[j];

                for (int g = 0; g < G; ++g)
                {
                    V before, after;
                    std::memcpy (&before, x + k0 + g * width - j, sizeof (V));
                    std::memcpy (&after, x + k0 + g * width + j, sizeof (V));
                    acc[g] += wj * (before + after);
                }
            }

            for (int g = 0; g < G; ++g)
                std::memcpy (lp + k0 + g * width, &acc[g], sizeof (V));
        }

        for (; k0 < len; ++k0)
        {
            float acc = x[k0];

            for (int j = 1; j <= taps; ++j)
                acc += weights[j] * (x[k0 - j] + x[k0 + j]);

            lp[k0] = acc;
        }
    }

    /** The reduction of each peak in decibels: none below the threshold's foot `quietBelow`,
        else range (L - T) / -T limited to [0, range], with the peak's level L = 20 log10 by the
        polynomial logarithm (within 1e-8 dB of the library's). Worked for every peak and chosen
        after, so that the loop runs in vectors. */
    QUORVEL_WIDE_VECTORS void deessReductions (const float* __restrict peaks, int len, double quietBelow, double range, double T,
                                               double* __restrict out) noexcept
    {
        for (int k = 0; k < len; ++k)
        {
            const double peak = peaks[k];
            const double level = 6.0205999132796239 * chainmath::log2Of (fastdb::atLeast (peak, 1.0e-12));
            const double r = fastdb::atMost (fastdb::atLeast (range * (level - T) / -T, 0.0), range);
            out[k] = fastdb::choose (peak < quietBelow, 0.0, r);
        }
    }

    /** Turns reductions in decibels into gain factors in place; answers whether any is below 1. */
    QUORVEL_WIDE_VECTORS bool deessGains (float* __restrict gains, int len) noexcept
    {
        int below = 0;

        for (int k = 0; k < len; ++k)
        {
            gains[k] = fastdb::gain (gains[k]);
            below |= (int) (gains[k] < 0.999999999f);
        }

        return below != 0;
    }

    using DeessQuad = float __attribute__ ((vector_size (16)));
    using DeessOctet = float __attribute__ ((vector_size (32)));

    QUORVEL_AVX2_TARGET void deessSmoothWide (const float* x, const float* weights, int taps, int len, float* lp) noexcept
    {
        deessSmoothWith<DeessOctet, 1> (x, weights, taps, len, lp);
    }

    void deessSmoothPlain (const float* x, const float* weights, int taps, int len, float* lp) noexcept
    {
        deessSmoothWith<DeessQuad, 2> (x, weights, taps, len, lp);
    }

    void deessSmooth (const float* x, const float* weights, int taps, int len, float* lp) noexcept
    {
        if (chainmath::avx2Present)
            deessSmoothWide (x, weights, taps, len, lp);
        else
            deessSmoothPlain (x, weights, taps, len, lp);
    }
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

bool monitorchain::applyDeess (DeviceChain& chain, juce::AudioBuffer<float>& buffer, int slot, juce::AudioBuffer<float>* dry) noexcept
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
    const bool blockMax = mem.bandMax.width() == bandWindow;   // else the deque, over the same window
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
    float gains[kDeessPiece], heard[kDeessPiece], peaks[kDeessPiece];
    double reductions[kDeessPiece], bands[kDeessPiece], inputs[kDeessPiece];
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

    // The gain smoothing's stages and the clock, in locals over the block (stores through the
    // device's memory would sit in the recursion's path).
    double smoothX = mem.smoothX, smoothW = mem.smoothW, smoothZ = mem.smoothZ, smoothY = mem.smoothY;
    std::int64_t clock = mem.sampleClock;

    for (int start = 0; start < n; start += piece)
    {
        const int len = std::min (piece, n - start);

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

            const auto t = clock++;
            const float peak = blockMax ? pushBlockWindowMax (mem.bandMax, (float) std::abs (b))
                                        : pushWindowMax (mem.bandPeaks, (float) std::abs (b), t, t - bandWindow + 1);
            peaks[k] = peak;

            if (p.mode != 0)
            {
                bands[k] = b;
                inputs[k] = in;
            }

            if (listening)
                heard[k] = haveBandRing ? mem.bandRing[(size_t) ((i - D) & mask)] : (float) b;
        }

        // The reduction each peak asks for, over the whole piece at once.
        for (int k = 0; k < len; ++k)
            largestPeak = std::max (largestPeak, (double) peaks[k]);

        deessReductions (peaks, len, quietBelow, range, T, reductions);

        if (p.mode != 0)
        {
            // Only where the band stands out from the voice.
            for (int k = 0; k < len; ++k)
            {
                const auto t = clock - len + k;
                const double v = tdf2 (p.vocal[0], bands[k], z + 10);
                const float vPeak = pushWindowMax (mem.vocalPeaks, (float) std::abs (v), t, t - vocalWindow + 1);
                const double Lv = 20.0 * std::log10 (vPeak + 1.0e-9);
                mem.vocalLevel = Lv + (mem.vocalLevel - Lv) * vocalSmooth;

                const double ref = tdf2 (p.vocal[2], tdf2 (p.vocal[1], inputs[k], z + 12), z + 14);
                const double Lr = 20.0 * std::log10 (std::abs (ref) + 1.0e-9);
                mem.referenceLevel = Lr + (mem.referenceLevel - Lr) * refSmooth;

                if (! (mem.vocalLevel >= T - 1.223 && mem.vocalLevel - mem.referenceLevel >= 19.176))
                    reductions[k] = 0.0;
            }
        }

        // Gain smoothing: a fast follower, then three gentler stages.
        const auto stage = [stageDown, stageUp] (double x, double& y) noexcept { y = x + (y - x) * (x < y ? stageDown : stageUp); };

        for (int k = 0; k < len; ++k)
        {
            const double g = -reductions[k];
            smoothX = g + (smoothX - g) * (smoothX > g ? xDown : xUp);
            stage (smoothX, smoothW);
            stage (smoothW, smoothZ);
            stage (smoothZ, smoothY);
            gains[k] = (float) smoothY;
        }

        // The reductions as gain factors, over the whole piece at once (10^(0/20) is exactly 1).
        const bool reduces = deessGains (gains, len);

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
                float lp[kDeessPiece];
                deessSmooth (x, weights, taps, len, lp);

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

    mem.smoothX = smoothX;
    mem.smoothW = smoothW;
    mem.smoothZ = smoothZ;
    mem.smoothY = smoothY;
    mem.sampleClock = clock;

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
