#include "ChainFastMath.h"
#include "ColourSaturationShaper.h"
#include "ColourStereo.h"
#include "DryAlign.h"
#include "DeviceChain.h"
#include "DeviceChainWindows.h"

#include <algorithm>
#include <cmath>

using namespace monitorchain;

namespace
{
    /** The three bands' curves, tone sections at one rate (null: none) and blend weights: the
        shaped band weighs mix x trim, the band itself 1 - mix. */
    struct BandSet
    {
        satshape::Shaper shaper[3];
        const BiquadD* tone[3] {};
        double wet[3] {}, dry[3] {};

        void toneAt (const BiquadD (&satTone)[satchar::kToneRows][4][4], int rate) noexcept
        {
            for (int b = 0; b < 3; ++b)
                tone[b] = shaper[b].toneRow >= 0 ? satTone[shaper[b].toneRow][rate] : nullptr;
        }
    };

    // Filter state of one channel: twelve crossover sections, then four tone sections per band.
    constexpr int kChannelState = 48;

    using Pair = chainmath::Pair;
    using satshape::tdf2Pair;

    /** Two channels (`left` and `right`, which may be the same channel) through the split, the
        bands' curves and their sum, in place, worked as pairs. `xo` holds the low split's
        low-pass and high-pass, then the high split's, at the rate the channels run at. The low
        band runs through the high split's all-pass (its low-pass plus its high-pass), so that
        the bands add up to the input with a flat magnitude. `state`: kChannelState doubles per
        channel, twelve crossover sections then four tone sections per band. */
    void runBands (float* left, float* right, int length, const BiquadD* xo, const BandSet& set, double* state,
                   float (&peaks)[3]) noexcept
    {
        constexpr int kSpan = 128;
        const auto& lpLo = xo[0];
        const auto& hpLo = xo[1];
        const auto& lpHi = xo[2];
        const auto& hpHi = xo[3];

        Pair z[kChannelState];

        for (int k = 0; k < kChannelState; ++k)
            z[k] = Pair { state[k], state[kChannelState + k] };

        // In spans: the split of every sample, then each band's curve over the span (in
        // vectors), then the tones and the sum.
        for (int start = 0; start < length; start += kSpan)
        {
            const int count = std::min (kSpan, length - start);
            Pair band[3][kSpan];
            float shaped[3][2 * kSpan];

            for (int i = 0; i < count; ++i)
            {
                const Pair x { (double) left[start + i], (double) right[start + i] };
                const Pair low0 = tdf2Pair (lpLo, tdf2Pair (lpLo, x, z), z + 2);
                const Pair rest = tdf2Pair (hpLo, tdf2Pair (hpLo, x, z + 4), z + 6);
                band[0][i] = tdf2Pair (lpHi, tdf2Pair (lpHi, low0, z + 16), z + 18) + tdf2Pair (hpHi, tdf2Pair (hpHi, low0, z + 20), z + 22);
                band[1][i] = tdf2Pair (lpHi, tdf2Pair (lpHi, rest, z + 8), z + 10);
                band[2][i] = tdf2Pair (hpHi, tdf2Pair (hpHi, rest, z + 12), z + 14);
            }

            for (int b = 0; b < 3; ++b)
            {
                for (int i = 0; i < count; ++i)
                {
                    shaped[b][2 * i] = (float) band[b][i][0];
                    shaped[b][2 * i + 1] = (float) band[b][i][1];
                    peaks[b] = std::max ({ peaks[b], std::abs (shaped[b][2 * i]), std::abs (shaped[b][2 * i + 1]) });
                }

                satshape::shapeSpan (set.shaper[b], shaped[b], 2 * count);
            }

            for (int i = 0; i < count; ++i)
            {
                Pair out { 0.0, 0.0 };

                for (int b = 0; b < 3; ++b)
                {
                    Pair w { (double) shaped[b][2 * i], (double) shaped[b][2 * i + 1] };

                    if (const auto* tone = set.tone[b])
                        for (int s = 0; s < 4; ++s)
                            w = tdf2Pair (tone[s], w, z + 24 + 8 * b + 2 * s);

                    out += set.wet[b] * w + set.dry[b] * band[b][i];
                }

                right[start + i] = (float) out[1];
                left[start + i] = (float) out[0];
            }
        }

        for (int k = 0; k < kChannelState; ++k)
        {
            state[k] = z[k][0];
            state[kChannelState + k] = z[k][1];
        }
    }
}

float DeviceChain::applyMultibandSaturation (juce::AudioBuffer<float>& buffer, int slot, SatMem& mem) noexcept
{
    const auto& p = live().satParams[slot];
    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);
    const int index = oversamplingClass (p.oversample);
    auto* os = index >= 0 ? mem.oversamplers[index].get() : nullptr;
    const int width = std::min ({ numChannels, 2, dryScratch.getNumChannels() });
    const int piece = std::min (maxBlockSize, dryScratch.getNumSamples());

    // Three bands always run oversampled (the reader makes the factor 4 or 8).
    if (n < 1 || channels < 1 || os == nullptr || width < 1 || piece < 1)
        return -120.0f;

    const float mix = juce::jlimit (0.0f, 1.0f, p.mix);
    BandSet set;

    for (int b = 0; b < 3; ++b)
    {
        const auto& band = p.band[b];
        set.shaper[b] = satshape::shaperFor (band.curve, band.driveDb);
        const double bandMix = juce::jlimit (0.0f, 1.0f, band.mix);
        set.wet[b] = bandMix * std::pow (10.0, (double) band.outputDb / 20.0);
        set.dry[b] = 1.0 - bandMix;
    }

    // The tone variants run at x1, x2, x4 and x8: the oversampled rate is variant index + 1.
    set.toneAt (satTone, index + 1);

    float inPeak = 0.0f, outPeak = 0.0f, bandPeak[3] {};

    for (int c = 0; c < channels; ++c)
        inPeak = std::max (inPeak, buffer.getMagnitude (c, 0, n));

    // The wet signal is made in the scratch, the dry one is the block itself delayed by the
    // oversampler's latency. A block the oversampler cannot take as it is (another channel
    // count, or longer than the prepared block) runs the same way in pieces, channel 0 standing
    // in for a channel the block lacks: it keeps the latency the chain reports, and the bands'
    // filters, the oversampler and the dry history stay in step with the blocks around it.
    const bool silent = buffer.hasBeenCleared();
    mem.latency = osLatency[index];
    mem.dryClear = false;

    for (int start = 0; start < n; start += piece)
    {
        const int length = std::min (piece, n - start);

        for (int c = 0; c < width; ++c)
        {
            if (silent)
                dryScratch.clear (c, 0, length);
            else
                dryScratch.copyFrom (c, 0, buffer, std::min (c, channels - 1), start, length);
        }

        juce::dsp::AudioBlock<float> wet (dryScratch.getArrayOfWritePointers(), (size_t) width, (size_t) length);
        auto up = os->processSamplesUp (wet);

        runBands (up.getChannelPointer (0), up.getChannelPointer ((size_t) width - 1), (int) up.getNumSamples(), p.xo + 4, set,
                  mem.filterState, bandPeak);

        os->processSamplesDown (wet);

        float* pieceChannels[2] = { buffer.getWritePointer (0, start), buffer.getWritePointer (channels - 1, start) };
        juce::AudioBuffer<float> dry (pieceChannels, channels, length);
        alignDryToLatency (dry, mem.dryDelay, channels, length, mem.latency);

        for (int c = 0; c < channels; ++c)
        {
            float* d = pieceChannels[c];

            // A channel the oversampler does not have (a stereo block on a mono chain) passes dry.
            if (c >= width)
                continue;

            const float* w = dryScratch.getReadPointer (c);

            for (int i = 0; i < length; ++i)
                d[i] = mix < 1.0f ? mix * w[i] + (1.0f - mix) * d[i] : w[i];
        }
    }

    for (int c = 0; c < channels; ++c)
        outPeak = std::max (outPeak, buffer.getMagnitude (c, 0, n));

    constexpr auto relaxed = std::memory_order_relaxed;
    const auto at = (size_t) slot;
    satInDb[at].store (satshape::levelDb (inPeak), relaxed);
    satOutDb[at].store (satshape::levelDb (outPeak), relaxed);

    for (int b = 0; b < 3; ++b)
        satBandDb[at][(size_t) b].store (satshape::levelDb (bandPeak[b]), relaxed);

    return satshape::levelDb (bandPeak[2]);
}
