// The sixteen-line feedback-delay-network reverb of a return slot: pre-delay, two chains of four
// input all-passes, eight early reflections, sixteen modulated lines with their loop sections,
// a Hadamard feedback matrix and the output voicing.
#include "ChainFastMath.h"
#include "ChainReturnsRun.h"

#include <cmath>
#include <cstring>

using namespace monitorchain;

namespace
{
    constexpr int kLineChannels = kRevLines;
    constexpr int kDiffLeftChannel = 16, kDiffRightChannel = 20, kDiffusedLeft = 24, kDiffusedRight = 25;
    constexpr double kAllPass = 0.6;

    constexpr double kOutSigns[2][kRevLines] = {
        { -1, -1, 1, -1, -1, 1, -1, -1, 1, 1, -1, 1, 1, -1, 1, 1 },
        { -1, 1, 1, -1, 1, 1, -1, 1, -1, 1, 1, -1, 1, -1, 1, -1 },
    };

    constexpr double kEarlySignsLeft[8] = { 1, 1, 1, -1, -1, -1, 1, -1 };
    constexpr double kEarlySignsRight[8] = { 1, -1, 1, -1, 1, -1, -1, 1 };

    /** Input injection per line: weights of the diffused left and right. */
    constexpr double kInjectLeft[kRevLines]  = { 0.25, 0.25, -0.25, -0.25, -0.25, -0.25, 0.25, 0.25, -0.25, -0.25, 0.25, 0.25, 0.25, -0.25, -0.25, 0.25 };
    constexpr double kInjectRight[kRevLines] = { -0.25, -0.25, -0.25, -0.25, -0.25, -0.25, -0.25, 0.25, 0.25, -0.25, -0.25, -0.25, -0.25, 0.25, -0.25, -0.25 };

    /** The longest stretch of samples worked as one piece: the reads of every line in it
        come from samples written before it. */
    constexpr int kRevSub = 64;

    /** The 16 x 16 Hadamard product (Sylvester order) as a fast Walsh-Hadamard transform, on
        `count` samples of each line at once. */
    void hadamard16 (double (&x)[kRevLines][kRevSub], int count) noexcept
    {
        for (int span = 1; span < kRevLines; span <<= 1)
            for (int i = 0; i < kRevLines; i += span << 1)
                for (int j = i; j < i + span; ++j)
                {
                    double* __restrict a = x[j];
                    double* __restrict b = x[j + span];

                    for (int s = 0; s < count; ++s)
                    {
                        const double u = a[s], v = b[s];
                        a[s] = u + v;
                        b[s] = u - v;
                    }
                }
    }

    /** One sample of the lines' modulation: each line's delay from its phasor, then the
        phasors turned on by a sample. */
    inline void rotateLines (double* __restrict sinNow, double* __restrict cosNow, const double* __restrict sinStep,
                             const double* __restrict cosStep, const double* __restrict baseDelay, double depth,
                             double* __restrict delay) noexcept
    {
        for (int k = 0; k < kRevLines; ++k)
        {
            delay[k] = baseDelay[k] + depth * (1.0 + sinNow[k]);
            const double r = sinNow[k] * cosStep[k] + cosNow[k] * sinStep[k];
            cosNow[k] = cosNow[k] * cosStep[k] - sinNow[k] * sinStep[k];
            sinNow[k] = r;
        }
    }

    /** acc[s] += w x ring[base + s] for `count` samples, the ring positions wrapped. */
    void addRingTap (double* __restrict acc, const float* __restrict ring, int length, int base, int count, double w) noexcept
    {
        if (base < 0)
            base += length;

        const int straight = std::min (count, length - base);

        for (int s = 0; s < straight; ++s)
            acc[s] += w * ring[base + s];

        for (int s = straight; s < count; ++s)
            acc[s] += w * ring[base + s - length];
    }

    using Quad = double __attribute__ ((vector_size (32)));
    using QuadIndex = long long __attribute__ ((vector_size (32)));

    /** Lanes of a and b (b's numbered from 4) picked by index: g++ and clang name the builtin differently. */
    template <int i0, int i1, int i2, int i3>
    [[gnu::always_inline]] inline Quad pickLanes (Quad a, Quad b) noexcept
    {
       #if defined (__clang__)
        return __builtin_shufflevector (a, b, i0, i1, i2, i3);
       #else
        return __builtin_shuffle (a, b, QuadIndex { i0, i1, i2, i3 });
       #endif
    }

    /** dst[c * dstStride + r] = src[r * srcStride + c] for r < rows, c < cols: in blocks of
        four by four turned in registers, the edges one value at a time. It moves values only. */
    [[gnu::always_inline]] inline void transpose (const double* __restrict src, int srcStride, double* __restrict dst, int dstStride,
                                                  int rows, int cols) noexcept
    {
        const int fullRows = rows & ~3, fullCols = cols & ~3;

        for (int r = 0; r < fullRows; r += 4)
            for (int c = 0; c < fullCols; c += 4)
            {
                const double* from = src + r * srcStride + c;
                Quad r0, r1, r2, r3;
                std::memcpy (&r0, from, sizeof r0);
                std::memcpy (&r1, from + srcStride, sizeof r1);
                std::memcpy (&r2, from + 2 * srcStride, sizeof r2);
                std::memcpy (&r3, from + 3 * srcStride, sizeof r3);
                const Quad t0 = pickLanes<0, 4, 2, 6> (r0, r1), t1 = pickLanes<1, 5, 3, 7> (r0, r1);
                const Quad t2 = pickLanes<0, 4, 2, 6> (r2, r3), t3 = pickLanes<1, 5, 3, 7> (r2, r3);
                const Quad c0 = pickLanes<0, 1, 4, 5> (t0, t2), c1 = pickLanes<0, 1, 4, 5> (t1, t3);
                const Quad c2 = pickLanes<2, 3, 6, 7> (t0, t2), c3 = pickLanes<2, 3, 6, 7> (t1, t3);
                double* to = dst + c * dstStride + r;
                std::memcpy (to, &c0, sizeof c0);
                std::memcpy (to + dstStride, &c1, sizeof c1);
                std::memcpy (to + 2 * dstStride, &c2, sizeof c2);
                std::memcpy (to + 3 * dstStride, &c3, sizeof c3);
            }

        for (int r = 0; r < rows; ++r)
            for (int c = r < fullRows ? fullCols : 0; c < cols; ++c)
                dst[c * dstStride + r] = src[r * srcStride + c];
    }

    inline int behind (int index, int back, int length) noexcept
    {
        const int k = index - back;
        return k < 0 ? k + length : k;
    }
}

QUORVEL_WIDE_VECTORS void returnsdsp::runReverb (const SendReturnParams& p, ReturnRun& run, WetRings& rings, const float* const* source,
                            float sourceGain, float* const* wet, int c, int n, double rate) noexcept
{
    const int preLength = rings.reverb.getNumSamples();
    const int lineLength = rings.lines.getNumSamples();
    float* pre[2] = { rings.reverb.getWritePointer (0), rings.reverb.getWritePointer (1) };
    float* lines[26];

    for (int k = 0; k < 26; ++k)
        lines[k] = rings.lines.getWritePointer (k);

    // The line modulation as rotating phasors, set exactly at the block start.
    double sinNow[kRevLines], cosNow[kRevLines], sinStep[kRevLines], cosStep[kRevLines];
    double baseDelay[kRevLines], filterState[2][kRevLines];
    int shortestLine = lineLength;

    for (int k = 0; k < kRevLines; ++k)
    {
        const double phase = p.lineRate[k] * (double) run.lineClock / rate + k;
        sinNow[k] = std::sin (phase);
        cosNow[k] = std::cos (phase);
        sinStep[k] = std::sin (p.lineRate[k] / rate);
        cosStep[k] = std::cos (p.lineRate[k] / rate);
        baseDelay[k] = (double) p.lineLen[k];
        filterState[0][k] = run.lineState[k][0];
        filterState[1][k] = run.lineState[k][1];
        shortestLine = std::min (shortestLine, p.lineLen[k]);
    }

    // The output equaliser's sections with the two sides' states side by side.
    const int eqCount = juce::jlimit (0, 6, p.outEqCount);
    chainmath::Pair eqB0[6], eqB1[6], eqB2[6], eqA1[6], eqA2[6], eqZ[6][2];

    for (int e = 0; e < eqCount; ++e)
    {
        const auto& q = p.outEq[e];
        eqB0[e] = chainmath::Pair { q.b0, q.b0 };
        eqB1[e] = chainmath::Pair { q.b1, q.b1 };
        eqB2[e] = chainmath::Pair { q.b2, q.b2 };
        eqA1[e] = chainmath::Pair { q.a1, q.a1 };
        eqA2[e] = chainmath::Pair { q.a2, q.a2 };

        for (int z = 0; z < 2; ++z)
            eqZ[e][z] = chainmath::Pair { run.outEqState[0][e][z], run.outEqState[1][e][z] };
    }

    // A stretch may not reach the samples its own line reads take (the newest is at least the
    // shortest line less two behind), nor run past the end of the line store.
    const int longestStretch = juce::jlimit (1, kRevSub, shortestLine - 3);
    const int preDelay = p.preDelay;
    const double gain = p.reverbOutGain;
    const double depth = p.lineModDepth;
    int pw = run.preIndex % preLength;
    int li = run.lineIndex % lineLength;

    double yL[kRevSub], yR[kRevSub], outL[kRevSub], outR[kRevSub];
    double delays[kRevLines][kRevSub], xs[kRevLines][kRevSub], turned[kRevSub][kRevLines];
    double fb0[kRevLines], fb1[kRevLines], fb2[kRevLines], fa1[kRevLines], fa2[kRevLines];

    for (int k = 0; k < kRevLines; ++k)
    {
        fb0[k] = p.lineFilter[k].b0;
        fb1[k] = p.lineFilter[k].b1;
        fb2[k] = p.lineFilter[k].b2;
        fa1[k] = p.lineFilter[k].a1;
        fa2[k] = p.lineFilter[k].a2;
    }

    for (int done = 0; done < n;)
    {
        const int count = std::min ({ n - done, longestStretch, lineLength - li });
        const float* inL = source[0] + done;
        const float* inR = source[c > 1 ? 1 : 0] + done;

        // Pre-delay, sample by sample.
        for (int s = 0; s < count; ++s)
        {
            pre[0][pw] = (float) ((double) sourceGain * inL[s]);
            pre[1][pw] = (float) ((double) sourceGain * inR[s]);
            const int pr = behind (pw, preDelay, preLength);
            yL[s] = pre[0][pr];
            yR[s] = pre[1][pr];
            pw = pw + 1 == preLength ? 0 : pw + 1;
        }

        // Input diffusion: each all-pass over the stretch, its reads gathered first where they
        // all come from before it.
        for (int side = 0; side < 2; ++side)
        {
            const int* taps = side == 0 ? p.diffL : p.diffR;
            double* v = side == 0 ? yL : yR;

            for (int a = 0; a < 4; ++a)
            {
                float* line = lines[(side == 0 ? kDiffLeftChannel : kDiffRightChannel) + a];

                if (taps[a] >= count)
                {
                    double d[kRevSub];
                    std::fill (d, d + count, 0.0);
                    addRingTap (d, line, lineLength, li - taps[a], count, 1.0);
                    float* __restrict store = line + li;

                    for (int s = 0; s < count; ++s)
                    {
                        const double stored = v[s] + kAllPass * d[s];
                        store[s] = (float) stored;
                        v[s] = d[s] - kAllPass * stored;
                    }
                }
                else
                {
                    for (int s = 0; s < count; ++s)
                    {
                        const double d = line[behind (li + s, taps[a], lineLength)];
                        const double stored = v[s] + kAllPass * d;
                        line[li + s] = (float) stored;
                        v[s] = d - kAllPass * stored;
                    }
                }
            }
        }

        for (int s = 0; s < count; ++s)
        {
            lines[kDiffusedLeft][li + s] = (float) yL[s];
            lines[kDiffusedRight][li + s] = (float) yR[s];
        }

        // Early reflections.
        std::fill (outL, outL + count, 0.0);
        std::fill (outR, outR + count, 0.0);

        for (int k = 0; k < 8; ++k)
        {
            addRingTap (outL, lines[kDiffusedLeft], lineLength, li - p.erTap[k], count, kEarlySignsLeft[k] * p.erGain[k]);
            addRingTap (outR, lines[kDiffusedRight], lineLength, li - p.erTap[k], count, kEarlySignsRight[k] * p.erGain[k]);
        }

        // The modulated delay of every line at every sample, the sixteen lines of a sample side
        // by side (so that the lines run in vectors), then turned line by line.
        for (int s = 0; s < count; ++s)
            rotateLines (sinNow, cosNow, sinStep, cosStep, baseDelay, depth, turned[s]);

        transpose (&turned[0][0], kRevLines, &delays[0][0], kRevSub, count, kLineChannels);

        for (int k = 0; k < kLineChannels; ++k)
            readRing (lines[k], lineLength, li, delays[k], xs[k], count);

        // Each line's loop section, the lines side by side (turned so that the sixteen values of a
        // sample lie together).
        transpose (&xs[0][0], kRevSub, &turned[0][0], kRevLines, kLineChannels, count);

        for (int s = 0; s < count; ++s)
            for (int k = 0; k < kLineChannels; ++k)
            {
                const double x = turned[s][k];
                const double y = fb0[k] * x + filterState[0][k];
                filterState[0][k] = fb1[k] * x - fa1[k] * y + filterState[1][k];
                filterState[1][k] = fb2[k] * x - fa2[k] * y;
                turned[s][k] = y;
            }

        transpose (&turned[0][0], kRevLines, &xs[0][0], kRevSub, count, kLineChannels);

        // Output taps, then the feedback through the Hadamard matrix with the input injected.
        for (int k = 0; k < kLineChannels; ++k)
            for (int s = 0; s < count; ++s)
            {
                outL[s] += kOutSigns[0][k] * xs[k][s] * 0.25;
                outR[s] += kOutSigns[1][k] * xs[k][s] * 0.25;
            }

        hadamard16 (xs, count);

        for (int k = 0; k < kLineChannels; ++k)
        {
            float* __restrict line = lines[k] + li;

            for (int s = 0; s < count; ++s)
                line[s] = (float) (0.25 * xs[k][s] + kInjectLeft[k] * yL[s] + kInjectRight[k] * yR[s]);
        }

        // Output voicing, both sides at once.
        float* wl = wet[0] + done;
        float* wr = c > 1 ? wet[1] + done : nullptr;

        for (int s = 0; s < count; ++s)
        {
            chainmath::Pair x = { outL[s], outR[s] };

            for (int e = 0; e < eqCount; ++e)
            {
                const chainmath::Pair y = eqB0[e] * x + eqZ[e][0];
                eqZ[e][0] = eqB1[e] * x - eqA1[e] * y + eqZ[e][1];
                eqZ[e][1] = eqB2[e] * x - eqA2[e] * y;
                x = y;
            }

            wl[s] = (float) (gain * x[0]);

            if (wr != nullptr)
                wr[s] = (float) (gain * x[1]);
        }

        li = li + count == lineLength ? 0 : li + count;
        done += count;
    }

    for (int k = 0; k < kRevLines; ++k)
    {
        run.lineState[k][0] = filterState[0][k];
        run.lineState[k][1] = filterState[1][k];
    }

    for (int e = 0; e < eqCount; ++e)
        for (int z = 0; z < 2; ++z)
        {
            run.outEqState[0][e][z] = eqZ[e][z][0];
            run.outEqState[1][e][z] = eqZ[e][z][1];
        }
    run.lineClock += n;
    run.preIndex = pw;
    run.lineIndex = li;
    rings.reverbClear = false;
    rings.linesClear = false;
}
