#include "ColourOverdriveStages.h"
#include "ChainFastMath.h"
#include "MonitorChainWindows.h"

#include <algorithm>
#include <cmath>

using namespace monitorchain;

namespace
{
    // Where each section keeps its two state values in OdMem::filterState: per channel 18
    // sections, so that every model keeps its own and resumes from it when switched back in.
    constexpr int kBand = 0, kPre = 1, kDe = 2, kPostLp = 3, kDcBlock = 4, kAmpIn = 5, kAmpOut = 8;
    constexpr int kPerChannel = 36;
    constexpr double kLog2e = 1.4426950408889634074;

    double* stateOf (OdMem& mem, int channel, int section) noexcept
    {
        return mem.filterState + channel * kPerChannel + 2 * section;
    }

    /** e^-a for 0 <= a (taken as at most 600, where the value is long below any sample). */
    inline double expNegative (double a) noexcept
    {
        return chainmath::exp2Of (-std::min (a, 600.0) * kLog2e);
    }

    /** The classic curve before its make-up: sign(u) (1 - e^-|u|). */
    inline double classicCurve (double u) noexcept
    {
        return std::copysign (1.0 - expNegative (std::abs (u)), u);
    }
}

float odstage::peakOf (const float* x, int n) noexcept
{
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));

    return peak;
}

odstage::Stages::Stages (const OdParams& p, const MonitorChain& chain, OdMem& m) noexcept
    : params (p), mem (m), amp (p.character >= 1 && p.character <= odchar::kAmps ? p.character - 1 : -1)
{
    if (amp < 0)
    {
        shapeGain = p.driveGain;
        shapeScale = (double) p.invDrive * (double) MonitorChain::kOdEb;
        // The curve's own value at the bias point, so that silence maps to exactly 0.
        biasValue = classicCurve (0.2);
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
    {
        const double gain = shapeGain, scale = shapeScale, bias = biasValue;

        for (int i = 0; i < n; ++i)
            v[i] = (float) (scale * (classicCurve (gain * (double) v[i] + 0.2) - bias));

        return;
    }

    const double gain = shapeGain, scale = shapeScale, p = exponent, inverseP = 1.0 / exponent, c = ceiling;
    const double twoJ = 2.0 * asymmetry;
    const bool asymmetric = asymmetry > 0.0;

    for (int i = 0; i < n; ++i)
    {
        double s = gain * (double) v[i];

        // The asymmetry bends the input before the power law: -expm1(-2 J s) / (2 J).
        if (asymmetric)
            s = (1.0 - chainmath::exp2Of (std::min (-twoJ * s, 60.0) * kLog2e)) / twoJ;

        s = std::clamp (s, -1.0e6, 1.0e6);

        // s / (|s / d|^p + 1)^(1/p): d is the positive ceiling for s >= 0 and 1 below.
        const double t = std::max (std::abs (s) / (s >= 0.0 ? c : 1.0), 1.0e-300);
        const double power = chainmath::exp2Of (std::max (p * chainmath::log2Of (t), -1000.0));
        v[i] = (float) (scale * s * chainmath::exp2Of (-chainmath::log2Of (1.0 + power) * inverseP));
    }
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
