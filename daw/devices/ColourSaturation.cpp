#include "ColourSaturationShaper.h"
#include "ColourStereo.h"
#include "DryAlign.h"
#include "DeviceChain.h"
#include "DeviceChainRead.h"
#include "DeviceChainWindows.h"

#include <algorithm>
#include <cmath>

using namespace monitorchain;

// The shaper's lane groups are vectors of four doubles in always-inlined functions: none is
// passed across a call, so the warning about how they would be is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
    /** A curve given as a number (its whole value, 0..3) or a word ("warm", "tube", "hard");
        anything else is "tanh". */
    int curveFrom (const juce::var& value) noexcept
    {
        if (value.isInt() || value.isInt64() || value.isDouble())
        {
            const double v = static_cast<double> (value);
            return std::isnan (v) ? 0 : (int) std::clamp (v, 0.0, 3.0);
        }

        if (value.isString())
        {
            const auto word = value.toString();
            return word == "warm" ? 1 : word == "tube" ? 2 : word == "hard" ? 3 : 0;
        }

        return 0;
    }

    /** The crossover sections of one rate: Butterworth low-pass and high-pass at the low split,
        then the same at the high split. */
    void designCrossovers (BiquadD* out, double rate, double lo, double hi) noexcept
    {
        out[0] = DeviceChain::makeBiquadD (5, rate, lo, 0.0, 0.0);
        out[1] = DeviceChain::makeBiquadD (6, rate, lo, 0.0, 0.0);
        out[2] = DeviceChain::makeBiquadD (5, rate, hi, 0.0, 0.0);
        out[3] = DeviceChain::makeBiquadD (6, rate, hi, 0.0, 0.0);
    }
}

void monitorchain::readSaturationParams (const juce::var& entry, SatParams& p, double sr)
{
    using namespace chainread;

    p = SatParams();
    p.present = true;
    p.driveDb = (float) plain (entry, "drive_db", 3.0, 1.0, 12.0);
    p.outputDb = (float) plain (entry, "output_db", 0.0, -12.0, 12.0);
    p.curve = has (entry, "curve") ? curveFrom (entry["curve"]) : 0;
    p.mix = (float) plain (entry, "mix", 1.0, 0.0, 1.0);
    p.multiband = entry["low"].isObject();

    const auto factor = integer (entry, "oversample", 4);
    p.oversample = factor < 2 ? 1 : factor < 4 ? 2 : factor < 8 ? 4 : 8;

    if (! p.multiband)
        return;

    // A band's drive defaults to the entry's own drive as written, beyond the single-band range.
    const double entryDrive = plain (entry, "drive_db", 3.0);
    const char* const names[3] = { "low", "mid", "high" };

    for (int b = 0; b < 3; ++b)
    {
        const auto& object = entry[names[b]];
        auto& band = p.band[b];
        band.driveDb = (float) juce::jlimit (0.0, 24.0, plain (object, "drive_db", entryDrive));
        band.outputDb = (float) plain (object, "output_db", 0.0, -12.0, 12.0);
        band.mix = (float) plain (object, "mix", 1.0, 0.0, 1.0);
        band.curve = ! has (object, "curve") || object["curve"].isVoid() ? p.curve : curveFrom (object["curve"]);
    }

    const double lo = plain (entry, "crossover_lo_hz", 150.0, 30.0, 4000.0);
    double hi = plain (entry, "crossover_hi_hz", 2000.0, 200.0, 16000.0);

    if (lo >= hi)
        hi = 1.5 * lo;

    p.lowSplitF = DeviceChain::makeBiquad ("lpf2", sr, lo, 0.0, 0.0);
    p.highSplitF = DeviceChain::makeBiquad ("hpf2", sr, hi, 0.0, 0.0);

    // Three bands always run oversampled, at 4x or 8x.
    if (p.oversample < 5)
        p.oversample = 4;

    designCrossovers (p.xo, sr, lo, hi);
    designCrossovers (p.xo + 4, sr * p.oversample, lo, hi);
}

//==============================================================================
namespace
{
    constexpr int kSpan = 256;   // samples the plain path shapes at a time

    float blockPeak (const juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
    {
        float peak = 0.0f;

        for (int c = 0; c < channels; ++c)
            peak = std::max (peak, buffer.getMagnitude (c, 0, n));

        return peak;
    }

    constexpr int kShapeGroups = 8;   // groups of four samples the shaper works at once

    // The shaper over a span, one form for the asymmetric curve and one for the rest: 32
    // samples at a time in groups of four lanes, the rest one by one (the shaper is taken by
    // value: no store can change it).
    template <bool asymmetric>
    [[gnu::always_inline]] inline void shapeSpanWith (const satshape::Shaper& shaper, float* __restrict d, int length) noexcept
    {
        int i = 0;

        for (; i + 4 * kShapeGroups <= length; i += 4 * kShapeGroups)
            satshape::shapeLanes<asymmetric, kShapeGroups> (shaper, d + i, d + i);

        for (; i < length; ++i)
            d[i] = satshape::shapeWith<asymmetric> (shaper, d[i]);
    }

    QUORVEL_WIDE_VECTORS void shapeSpanAsymmetric (const satshape::Shaper shaper, float* __restrict d, int length) noexcept
    {
        shapeSpanWith<true> (shaper, d, length);
    }

    QUORVEL_WIDE_VECTORS void shapeSpanSymmetric (const satshape::Shaper shaper, float* __restrict d, int length) noexcept
    {
        shapeSpanWith<false> (shaper, d, length);
    }

    void shapeBlock (const satshape::Shaper& shaper, juce::dsp::AudioBlock<float> up) noexcept
    {
        for (size_t c = 0; c < up.getNumChannels(); ++c)
            satshape::shapeSpan (shaper, up.getChannelPointer (c), (int) up.getNumSamples());
    }

    /** The output trim and the blend with the dry sample. */
    inline float trimAndBlend (float y, float dry, float outGain, float mix) noexcept
    {
        y *= outGain;
        return mix < 1.0f ? mix * y + (1.0f - mix) * dry : y;
    }

    /** After the shaper, at the base rate: the tone sections of the curve (when it has them),
        the output trim and the blend with the dry sample. */
    inline float finishSample (float y, float dry, const BiquadD* tone, double* z, float outGain, float mix) noexcept
    {
        if (tone != nullptr)
        {
            double t = y;

            for (int s = 0; s < 4; ++s)
                t = tdf2 (tone[s], t, z + 2 * s);

            y = (float) t;
        }

        return trimAndBlend (y, dry, outGain, mix);
    }

    /** finishSample on two channels at once, the tone sections worked as pairs (left, right)
        with the state of the left channel at z and the right's at z + 8. */
    void finishTwoChannels (float* left, float* right, const float* dryLeft, const float* dryRight, int n,
                            const BiquadD* tone, double* z, float outGain, float mix) noexcept
    {
        using chainmath::Pair;
        Pair state[8];

        for (int k = 0; k < 8; ++k)
            state[k] = Pair { z[k], z[8 + k] };

        for (int i = 0; i < n; ++i)
        {
            Pair t { (double) left[i], (double) right[i] };

            for (int s = 0; s < 4; ++s)
                t = satshape::tdf2Pair (tone[s], t, state + 2 * s);

            left[i] = trimAndBlend ((float) t[0], dryLeft[i], outGain, mix);
            right[i] = trimAndBlend ((float) t[1], dryRight[i], outGain, mix);
        }

        for (int k = 0; k < 8; ++k)
        {
            z[k] = state[k][0];
            z[8 + k] = state[k][1];
        }
    }
}

void satshape::shapeSpan (const Shaper& shaper, float* d, int length) noexcept
{
    if (shaper.twoJ > 0.0f)
        shapeSpanAsymmetric (shaper, d, length);
    else
        shapeSpanSymmetric (shaper, d, length);
}

float DeviceChain::applySaturation (juce::AudioBuffer<float>& buffer, int slot, SatMem& mem) noexcept
{
    const auto& p = live().satParams[slot];

    if (p.multiband)
        return applyMultibandSaturation (buffer, slot, mem);

    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);
    const auto shaper = satshape::shaperFor (p.curve, p.driveDb);
    const float outGain = satshape::outGainFor (p.outputDb);
    const float mix = juce::jlimit (0.0f, 1.0f, p.mix);
    const int index = oversamplingClass (p.oversample);
    auto* os = index >= 0 ? mem.oversamplers[index].get() : nullptr;

    if (n < 1 || channels < 1)
    {
        satInDb[(size_t) slot].store (-120.0f, std::memory_order_relaxed);
        return -120.0f;
    }

    const float peak = blockPeak (buffer, channels, n);
    const BiquadD* tone = shaper.toneRow >= 0 ? satTone[shaper.toneRow][0] : nullptr;

    if (os != nullptr && channels == numChannels && n <= maxBlockSize && n <= dryScratch.getNumSamples())
    {
        for (int c = 0; c < channels; ++c)
        {
            if (buffer.hasBeenCleared())
                dryScratch.clear (c, 0, n);
            else
                dryScratch.copyFrom (c, 0, buffer, c, 0, n);
        }

        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
        auto up = os->processSamplesUp (block);

        shapeBlock (shaper, up);
        os->processSamplesDown (block);

        mem.latency = osLatency[index];
        alignDryToLatency (dryScratch, mem.dryDelay, channels, n, mem.latency);
        mem.dryClear = false;

        if (channels == 2 && tone != nullptr)
        {
            finishTwoChannels (buffer.getWritePointer (0), buffer.getWritePointer (1), dryScratch.getReadPointer (0),
                               dryScratch.getReadPointer (1), n, tone, mem.filterState, outGain, mix);
        }
        else
        {
            for (int c = 0; c < channels; ++c)
            {
                float* d = buffer.getWritePointer (c);
                const float* dry = dryScratch.getReadPointer (c);
                double* z = mem.filterState + 8 * c;

                for (int i = 0; i < n; ++i)
                    d[i] = finishSample (d[i], dry[i], tone, z, outGain, mix);
            }
        }
    }
    else
    {
        // The plain path keeps the latency the chain reports for this oversampling: the input
        // runs through the same history the oversampled path keeps, so a block that falls back
        // lines up with the blocks around it, and the oversampler hears the block too, so the
        // next oversampled block follows on without a jump.
        if (os != nullptr)
        {
            satshape::keepOversamplerInStep (*os, numChannels, buffer, channels, n, dryScratch, maxBlockSize,
                                             [&shaper] (juce::dsp::AudioBlock<float> up) { shapeBlock (shaper, up); });
            mem.latency = osLatency[index];
            alignDryToLatency (buffer, mem.dryDelay, channels, n, mem.latency);
            mem.dryClear = false;
        }
        else if (mem.latency != 0)
        {
            mem.dryDelay.clear();
            mem.dryClear = true;
            mem.latency = 0;
        }

        for (int c = 0; c < channels; ++c)
        {
            float* d = buffer.getWritePointer (c);
            double* z = mem.filterState + 8 * c;

            for (int start = 0; start < n; start += kSpan)
            {
                const int length = std::min (kSpan, n - start);
                float shaped[kSpan];
                std::copy (d + start, d + start + length, shaped);
                satshape::shapeSpan (shaper, shaped, length);

                for (int i = 0; i < length; ++i)
                    d[start + i] = finishSample (shaped[i], d[start + i], tone, z, outGain, mix);
            }
        }
    }

    const float inDb = satshape::levelDb (peak);
    satInDb[(size_t) slot].store (inDb, std::memory_order_relaxed);
    return inDb;
}
