#include "ColourOverdriveStages.h"
#include "ChainFastMath.h"
#include "DeviceChainWindows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

using namespace monitorchain;

namespace
{
    // Where each section keeps its two state values in OdMem::filterState: per channel 18
    // sections, so that every model keeps its own and resumes from it when switched back in.
    constexpr int kBand = 0, kPre = 1, kDe = 2, kPostLp = 3, kDcBlock = 4, kAmpIn = 5, kAmpOut = 8;
    constexpr int kPerChannel = 36;

    double* stateOf (OdMem& mem, int channel, int section) noexcept
    {
        return mem.filterState + channel * kPerChannel + 2 * section;
    }

    constexpr float kLog2eF = 1.44269504f;

    /** 2^x in single precision for any x (taken into -126..126): 2^round(x) times a
        polynomial of 2^r, |r| <= 1/2 (relative error about 1e-7). Branch-free, so that the
        loops calling it run in vectors. */
    inline float exp2Fast (float x) noexcept
    {
        x = x < -126.0f ? -126.0f : (x > 126.0f ? 126.0f : x);
        const float whole = (x + 12582912.0f) - 12582912.0f;   // nearest integer
        const float r = (x - whole) * 0.69314718f;
        const float p = 1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f + r * (1.0f / 720.0f))))));
        return p * std::bit_cast<float> ((std::int32_t) ((std::int32_t) whole + 127) << 23);
    }

    /** log2 x in single precision for a positive, normal x: the exponent plus
        2 atanh((m - 1)/(m + 1)) / ln 2 for the mantissa m taken into [sqrt 1/2, sqrt 2). */
    inline float log2Fast (float x) noexcept
    {
        const auto bits = std::bit_cast<std::int32_t> (x);
        const std::int32_t high = (std::int32_t) ((bits & 0x007fffff) > 0x3504f3);   // mantissa above sqrt 2
        const float m = std::bit_cast<float> ((bits & 0x007fffff) | ((127 - high) << 23));
        const float exponent = (float) (((bits >> 23) & 0xff) - 127 + high);
        const float z = (m - 1.0f) / (m + 1.0f), z2 = z * z;
        return exponent + 2.88539008f * z * (1.0f + z2 * (1.0f / 3.0f + z2 * (1.0f / 5.0f + z2 * (1.0f / 7.0f + z2 * (1.0f / 9.0f)))));
    }

    /** The classic curve before its make-up: sign(u) (1 - e^-|u|). */
    inline float classicCurve (float u) noexcept
    {
        const float a = std::min (std::abs (u), 80.0f);
        return std::copysign (1.0f - exp2Fast (-a * kLog2eF), u);
    }

    /** -expm1(x) / (2 J) with x = min(-2 J s, 60): the asymmetry's bend of the input; its
        series near 0, where 1 - e^x would lose the digits. */
    inline float bend (float s, float twoJ, float inverseTwoJ) noexcept
    {
        const float x = std::min (-twoJ * s, 60.0f);
        const float series = x * (1.0f + x * (0.5f + x * (1.0f / 6.0f + x * (1.0f / 24.0f + x * (1.0f / 120.0f + x * (1.0f / 720.0f + x * (1.0f / 5040.0f)))))));
        const float expm1 = std::abs (x) < 0.35f ? series : exp2Fast (x * kLog2eF) - 1.0f;
        return -expm1 * inverseTwoJ;
    }

    QUORVEL_WIDE_VECTORS
    void shapeClassic (float* v, int n, float gain, float scale, float bias) noexcept
    {
        for (int i = 0; i < n; ++i)
            v[i] = scale * (classicCurve (gain * v[i] + 0.2f) - bias);
    }

    /** The amp shaper: s / (|s / d|^p + 1)^(1/p), d the positive ceiling for s >= 0 and 1 below. */
    QUORVEL_WIDE_VECTORS
    void shapeAmp (float* v, int n, float gain, float scale, float p, float ceiling, float twoJ) noexcept
    {
        const float inverseP = 1.0f / p, inverseCeiling = 1.0f / ceiling, inverseTwoJ = twoJ > 0.0f ? 1.0f / twoJ : 0.0f;
        const bool asymmetric = twoJ > 0.0f;

        if (asymmetric)
            for (int i = 0; i < n; ++i)
                v[i] = bend (gain * v[i], twoJ, inverseTwoJ);
        else
            for (int i = 0; i < n; ++i)
                v[i] = gain * v[i];

        for (int i = 0; i < n; ++i)
        {
            const float s = std::min (std::max (v[i], -1.0e6f), 1.0e6f);
            const float t = std::max (std::abs (s) * (s >= 0.0f ? inverseCeiling : 1.0f), 1.0e-30f);
            const float power = exp2Fast (p * log2Fast (t));
            v[i] = scale * s * exp2Fast (-log2Fast (1.0f + power) * inverseP);
        }
    }
}

float odstage::peakOf (const float* x, int n) noexcept
{
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));

    return peak;
}

odstage::Stages::Stages (const OdParams& p, const DeviceChain& chain, OdMem& m) noexcept
    : params (p), mem (m), amp (p.character >= 1 && p.character <= odchar::kAmps ? p.character - 1 : -1)
{
    if (amp < 0)
    {
        shapeGain = p.driveGain;
        shapeScale = p.invDrive * DeviceChain::kOdEb;
        // The curve's own value at the bias point (1 - e^-0.2, kOdF0 as this curve computes
        // it), so that silence maps to exactly 0.
        biasValue = classicCurve (0.2f);
        return;
    }

    const auto& a = odchar::kAmp[amp];
    ampSections = chain.odAmpSections[amp];
    tapDelay = chain.odAmpTapSamples[amp];
    tapGain = a.tapGain;
    tapCount = a.tapCount;
    postGain = chain.odAmpPostGain[amp];
    shapeGain = p.charPreGain;
    shapeScale = p.charOutScale;
    exponent = a.exponent;
    asymmetry = a.asymmetry;
    ceiling = a.ceiling;
}

void odstage::Stages::cascade (float* x, int n, const BiquadD* const* sections, double* const* states, int count) noexcept
{
    if (count <= 0)
        return;

    for (int i = 0; i < n; ++i)
    {
        double v = x[i];

        for (int s = 0; s < count; ++s)
            v = tdf2 (*sections[s], v, states[s]);

        x[i] = (float) v;
    }
}

float odstage::Stages::input (float* x, int n, int channel) noexcept
{
    const BiquadD* sections[4];
    double* states[4];
    int count = 0;

    if (params.filterOn)
    {
        sections[count] = &params.band;
        states[count++] = stateOf (mem, channel, kBand);
    }

    if (amp < 0)
    {
        sections[count] = &params.preEmph;
        states[count++] = stateOf (mem, channel, kPre);
    }
    else
    {
        for (int s = 0; s < odchar::kInputSections; ++s)
        {
            sections[count] = ampSections + s;
            states[count++] = stateOf (mem, channel, kAmpIn + s);
        }
    }

    cascade (x, n, sections, states, count);
    return peakOf (x, n);
}

void odstage::Stages::shape (float* v, int n) const noexcept
{
    if (amp < 0)
        shapeClassic (v, n, shapeGain, shapeScale, biasValue);
    else
        shapeAmp (v, n, shapeGain, shapeScale, exponent, ceiling, 2.0f * asymmetry);
}

float odstage::Stages::output (float* w, int n, int channel, const float* dry, int offset) noexcept
{
    const BiquadD* sections[10];
    double* states[10];
    int count = 0;

    if (amp < 0)
    {
        sections[0] = &params.deEmph;   states[0] = stateOf (mem, channel, kDe);
        sections[1] = &params.postLp;   states[1] = stateOf (mem, channel, kPostLp);
        sections[2] = &params.dcBlock;  states[2] = stateOf (mem, channel, kDcBlock);
        count = 3;
    }
    else
    {
        for (int s = 0; s < odchar::kSections - odchar::kInputSections; ++s)
        {
            sections[s] = ampSections + odchar::kInputSections + s;
            states[s] = stateOf (mem, channel, kAmpOut + s);
        }

        count = odchar::kSections - odchar::kInputSections;
    }

    cascade (w, n, sections, states, count);

    // The amp's taps: each sample is written into the ring, then the taps read behind it.
    auto& ring = mem.tapRing[channel];
    const int length = (int) ring.size();

    if (amp >= 0)
    {
        if (length > 0)
        {
            float* r = ring.data();
            int at = (mem.ringPos + offset) % length;

            for (int i = 0; i < n; ++i)
            {
                double v = w[i];
                r[at] = w[i];

                for (int t = 0; t < tapCount; ++t)
                {
                    const double whole = std::floor (tapDelay[t]);
                    const double frac = tapDelay[t] - whole;
                    int a = at - (int) whole;
                    a += a < 0 ? length : 0;
                    int b = a - 1;
                    b += b < 0 ? length : 0;
                    v += tapGain[t] * ((1.0 - frac) * r[a] + frac * r[b]);
                }

                w[i] = (float) (v * postGain);
                at = at + 1 == length ? 0 : at + 1;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
                w[i] = (float) ((double) w[i] * postGain);
        }
    }

    // Tone: 0 the low-passed signal, 0.5 the signal as it is, 1 the signal plus its high part again.
    const float g = 2.0f * params.tone, outGain = params.outGain, mix = params.mix;
    float* z = mem.toneState[channel];
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const float e = tdf2 (params.toneLp, w[i], z);
        float y = (g == 1.0f ? w[i] : g * (w[i] - e) + e) * outGain;

        if (mix < 1.0f && dry != nullptr)
            y = mix * y + (1.0f - mix) * dry[i];

        w[i] = y;
        peak = std::max (peak, std::abs (y));
    }

    return peak;
}

void odstage::Stages::advanceRing (int n) noexcept
{
    const int length = (int) mem.tapRing[0].size();

    if (length > 0)
        mem.ringPos = (int) (((long long) mem.ringPos + n) % length);
}
