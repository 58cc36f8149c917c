#pragma once

#include "ChainFastMath.h"
#include "FastDecibels.h"
#include "DeviceChainFilters.h"
#include "DeviceChainMem.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

/** The saturation's static curves, shared by its single-band and three-band paths: the gains of
    a curve at a drive, the shaper itself (single precision) and the output trim. */
namespace satshape
{
    /** One curve at one drive, ready for the per-sample loop. */
    struct Shaper
    {
        float preGain = 1.0f, postGain = 1.0f;
        float p = 1.0f, invP = 1.0f;
        float twoJ = 0.0f, invTwoJ = 0.0f;   // the asymmetry stage, when twoJ > 0
        float ceiling = 1.0f, invCeiling = 1.0f;
        int toneRow = -1;
    };

    inline int curveIndex (int curve) noexcept     { return std::clamp (curve, 0, satchar::kCurves - 1); }

    /** The input gain of the curve at `driveDb`, and the output gain that holds the level: the
        compensation d + a - softmin(d, b), softmin(x, y) = min(x, y) - ln(1 + e^(-k |x - y|)) / k. */
    inline Shaper shaperFor (int curve, float driveDb) noexcept
    {
        const int r = curveIndex (curve);
        const auto& row = satchar::kCurve[r];
        const auto& level = satchar::kLevel[r];
        const double d = driveDb;

        const double pre = std::pow (10.0, (d + row.offsetDb) / 20.0);
        const double softmin = std::min (d, level.bDb) - std::log1p (std::exp (-level.k * std::abs (d - level.bDb))) / level.k;
        const double compensationDb = d + level.aDb - softmin;

        Shaper s;
        s.preGain = (float) pre;
        s.postGain = (float) (std::pow (10.0, compensationDb / 20.0) / pre);
        s.p = (float) row.p;
        s.invP = (float) (1.0 / row.p);
        s.twoJ = (float) (2.0 * row.asymmetry);
        s.invTwoJ = row.asymmetry > 0.0 ? (float) (1.0 / (2.0 * row.asymmetry)) : 0.0f;
        s.ceiling = (float) row.ceiling;
        s.invCeiling = (float) (1.0 / row.ceiling);
        s.toneRow = row.toneRow;
        return s;
    }

    /** The output trim: exactly 1 at 0 dB. */
    inline float outGainFor (float outputDb) noexcept
    {
        return outputDb == 0.0f ? 1.0f : (float) std::pow (10.0, (double) outputDb / 20.0);
    }

    /** The curve on one sample: input gain, the asymmetry stage (its exponent capped at 60), the
        cap at +-1e6, the power-law knee (against the positive ceiling on the positive side), the
        output gain. The powers are taken as exponentials of logarithms by the chain's short
        polynomials in double precision (relative errors near 1e-11, far below the float the
        result is rounded to), with every choice made by masks: a loop of it runs in vectors. */
    template <bool asymmetric>
    inline float shapeWith (const Shaper& k, float x) noexcept
    {
        constexpr double log2e = 1.4426950408889634074;
        double s = (double) (k.preGain * x);

        // 1 - e^a over 2J, a = -2J s capped at 60 (and kept where the polynomial holds; far
        // below, e^a is 0 in double anyway).
        if constexpr (asymmetric)
        {
            const double a = fastdb::atMost (fastdb::atLeast (-(double) k.twoJ * s, -600.0), 60.0);
            s = (1.0 - chainmath::exp2Of (a * log2e)) * (double) k.invTwoJ;
        }

        s = fastdb::atMost (fastdb::atLeast (s, -1.0e6), 1.0e6);

        // s / (u^p + 1)^(1/p), u = |s| (over the ceiling on the positive side); c (s/c) is s.
        const double u = fastdb::atLeast (std::abs (s) * fastdb::choose (s >= 0.0, (double) k.invCeiling, 1.0), 1.0e-30);
        const double up = chainmath::exp2Of ((double) k.p * chainmath::log2Of (u));
        const double knee = s * chainmath::exp2Of (-(double) k.invP * chainmath::log2Of (up + 1.0));
        return k.postGain * (float) knee;
    }

    /** shapeWith on 4 K samples from `in` to `out` (which may be the same), lane by lane the
        same arithmetic, each step taken over all K groups of four before the next so that
        their chains of polynomials overlap. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"   // always inlined: no Quad crosses a call
    template <bool asymmetric, int K>
    [[gnu::always_inline]] inline void shapeLanes (const Shaper& k, const float* in, float* out) noexcept
    {
        using chainmath::Quad;
        using chainmath::chooseQuad;
        using Floats = float __attribute__ ((vector_size (16)));
        constexpr double log2e = 1.4426950408889634074;
        const Quad all {};
        Quad s[K], v[K];

        for (int g = 0; g < K; ++g)
        {
            Floats x;
            std::memcpy (&x, in + 4 * g, sizeof (x));
            s[g] = __builtin_convertvector (k.preGain * x, Quad);
        }

        if constexpr (asymmetric)
        {
            for (int g = 0; g < K; ++g)
            {
                Quad a = -(double) k.twoJ * s[g];
                a = chooseQuad ((Quad) (a < -600.0), all - 600.0, a);
                v[g] = chooseQuad ((Quad) (60.0 < a), all + 60.0, a) * log2e;
            }

            chainmath::exp2Lanes (v);

            for (int g = 0; g < K; ++g)
                s[g] = (1.0 - v[g]) * (double) k.invTwoJ;
        }

        for (int g = 0; g < K; ++g)
        {
            s[g] = chooseQuad ((Quad) (s[g] < -1.0e6), all - 1.0e6, s[g]);
            s[g] = chooseQuad ((Quad) (1.0e6 < s[g]), all + 1.0e6, s[g]);
            const Quad magnitude = (Quad) ((chainmath::QuadBits) s[g] & 0x7fffffffffffffffull);
            const Quad u = magnitude * chooseQuad ((Quad) (s[g] >= 0.0), all + (double) k.invCeiling, all + 1.0);
            v[g] = chooseQuad ((Quad) (u < 1.0e-30), all + 1.0e-30, u);
        }

        chainmath::log2Lanes (v);

        for (int g = 0; g < K; ++g)
            v[g] = (double) k.p * v[g];

        chainmath::exp2Lanes (v);

        for (int g = 0; g < K; ++g)
            v[g] = v[g] + 1.0;

        chainmath::log2Lanes (v);

        for (int g = 0; g < K; ++g)
            v[g] = -(double) k.invP * v[g];

        chainmath::exp2Lanes (v);

        for (int g = 0; g < K; ++g)
        {
            const Floats y = k.postGain * __builtin_convertvector (s[g] * v[g], Floats);
            std::memcpy (out + 4 * g, &y, sizeof (y));
        }
    }
#pragma GCC diagnostic pop

    /** One transposed direct form II step of a section on a left and a right value at once:
        lane by lane the same arithmetic as the step on one double. */
    inline chainmath::Pair tdf2Pair (const DeviceChainBiquadD& f, chainmath::Pair x, chainmath::Pair* z) noexcept
    {
        const chainmath::Pair y = f.b0 * x + z[0];
        z[0] = f.b1 * x - f.a1 * y + z[1];
        z[1] = f.b2 * x - f.a2 * y;
        return y;
    }

    /** The curve over a span in place, in vectors. */
    void shapeSpan (const Shaper& k, float* d, int length) noexcept;

    /** A level in dB for the read-outs: -120 for silence. */
    inline float levelDb (float v) noexcept
    {
        return v > 0.000001f ? std::max (20.0f * std::log10 (v), -120.0f) : -120.0f;
    }

    /** While the plain path runs, keeps an oversampler's filters in step with the input, so that
        the block after it, oversampled again, follows on without a jump: the block (channel 0
        standing in for channels it lacks) runs up, through `wet`, and down in `scratch`, in
        pieces the oversampler takes; the result is dropped. `width`: the oversampler's channels. */
    template <typename Wet>
    void keepOversamplerInStep (monitorchain::Oversampler& os, int width, const juce::AudioBuffer<float>& input, int channels, int n,
                                juce::AudioBuffer<float>& scratch, int maxBlock, Wet&& wet) noexcept
    {
        const int piece = std::min (maxBlock, scratch.getNumSamples());

        if (width < 1 || scratch.getNumChannels() < width || piece < 1 || channels < 1)
            return;

        for (int start = 0; start < n; start += piece)
        {
            const int length = std::min (piece, n - start);

            for (int c = 0; c < width; ++c)
                scratch.copyFrom (c, 0, input, std::min (c, channels - 1), start, length);

            juce::dsp::AudioBlock<float> block (scratch.getArrayOfWritePointers(), (size_t) width, (size_t) length);
            wet (os.processSamplesUp (block));
            os.processSamplesDown (block);
        }
    }
}

