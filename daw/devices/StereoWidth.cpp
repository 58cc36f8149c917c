/*
 * Reads a width device's settings from its chain entry and applies them to a stereo block in
 * place. The block is cut into short runs; in each, the mid signal enters a delay ring, the taps
 * from stereoizelaw read it back as a decorrelated signal, and the side is scaled by the ramped
 * width before left and right are rebuilt. Ring, tap table, ramp position and correlation means
 * live in WidMem, so a slot needs the same memory from block to block.
 */
#include "ColourStereo.h"
#include "DeviceChain.h"
#include "DeviceChainRead.h"
#include "StereoMeters.h"
#include "StereoizeLaw.h"

#include <cmath>
#include <limits>

using namespace monitorchain;

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    constexpr int kRingMask = 8191;
}

void monitorchain::readWidthParams (const juce::var& entry, WidthParams& p)
{
    constexpr double unbounded = std::numeric_limits<double>::max();

    p = WidthParams();
    p.present = true;
    p.width = (float) chainread::finite (entry, "width", 1.0, 0.0, 2.0);
    p.stereoize = chainread::flag (entry, "stereoize", false);

    // Whole milliseconds, halves up; a negative length counts as 0, then 1 to 20.
    const double ms = chainread::finite (entry, "stereoize_ms", 6.0, -unbounded, unbounded);
    p.stereoizeMs = (float) std::clamp (ms < 0.0 ? 0.0 : std::trunc (ms + 0.5), 1.0, 20.0);

    p.listenMid = chainread::flag (entry, "listen_mid", false);
    p.listenSide = chainread::flag (entry, "listen_side", false);
}

float DeviceChain::applyWidth (juce::AudioBuffer<float>& buffer, int slot, WidMem& mem) noexcept
{
    const auto at = (size_t) slot;
    const int n = buffer.getNumSamples();

    // Width needs two channels: a mono block is left as it is.
    if (buffer.getNumChannels() < 2 || n <= 0)
        return widthCorr[at].load (relaxed);

    const auto& p = live().widParams[slot];
    widthRan[at].store (true, relaxed);

    if (! mem.primed)
    {
        mem.width = 1.0f;
        mem.meanLR = mem.meanLL = mem.meanRR = 0.0;
        std::fill (std::begin (mem.ring), std::end (mem.ring), 0.0f);
        mem.writeIndex = 0;
        mem.primed = true;
    }

    // The listen switches are auditions: an offline render ignores them. Mid wins over side.
    const bool listenMid = liveRun && p.listenMid;
    const bool listenSide = liveRun && p.listenSide && ! listenMid;
    const bool stereoize = p.stereoize;

    if (stereoize)
    {
        const int ms = stereoizelaw::lengthOf (p.stereoizeMs);

        // The table depends on length and rate alone, so it is rebuilt just when one of them
        // differs from the pair it was made for.
        if ((float) ms != mem.tapsForMs || sampleRate != mem.tapsForRate)
        {
            mem.tapCount = stereoizelaw::taps (ms, sampleRate, mem.tapDelay, mem.tapGain);

            // Ring reads are masked to 8192 samples, so a longer delay would wrap onto newer
            // audio. 20 ms at 192 kHz is 3840 samples and fits; the limit bites above roughly 409
            // kHz.
            for (int k = 0; k < mem.tapCount; ++k)
                mem.tapDelay[k] = std::clamp (mem.tapDelay[k], 0, kRingMask);

            mem.tapsForMs = (float) ms;
            mem.tapsForRate = sampleRate;
        }

        // While stereoize is off nothing is written to the ring, so switching it on would
        // otherwise replay audio from before.
        if (! mem.stereoizeRan)
        {
            std::fill (std::begin (mem.ring), std::end (mem.ring), 0.0f);
            mem.writeIndex = 0;
        }
    }

    mem.stereoizeRan = stereoize;

    const float target = std::isfinite (p.width) ? p.width : 1.0f;
    const float step = stereometer::rampStep (2.0f, sampleRate);
    // At rest at unity the samples stay untouched, which avoids the rounding of a mid/side round
    // trip; the ring, the sums and the scope still run.
    const bool passes = target == 1.0f && mem.width == 1.0f && ! listenMid && ! listenSide;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const bool scope = widthScopeSource.load (relaxed) == slot;
    int inputAt = widthInputIndex.load (relaxed), scopeAt = widthScopeIndex.load (relaxed);

    // The taps read the ring in runs: a run is short enough that no sample of it is overwritten
    // before the last tap has read it.
    constexpr int kRun = 256;
    int longest = 0;

    for (int k = 0; k < (stereoize ? mem.tapCount : 0); ++k)
        longest = std::max (longest, mem.tapDelay[k]);

    // A run is written whole before the taps read it, so the longest delay plus the run length
    // must not exceed 8192. With a longest delay of 8000 the run shrinks to 192.
    const int run = std::max (1, std::min (kRun, kRingMask + 1 - longest));
    float decorrelated[kRun];
    float w = mem.width;
    double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0;

    for (int start = 0; start < n; start += run)
    {
        const int len = std::min (run, n - start);
        float* l = left + start;
        float* r = right + start;

        if (scope)
            for (int i = 0; i < len; ++i)
            {
                widthInput[(size_t) (2 * inputAt)].store (l[i], relaxed);
                widthInput[(size_t) (2 * inputAt + 1)].store (r[i], relaxed);
                inputAt = (inputAt + 1) & 2047;
            }

        // The stereoize signal: the mid through the taps. Only a width above 1 lets it in.
        bool addsTaps = false;

        if (stereoize)
        {
            const int first = mem.writeIndex;

            for (int i = 0; i < len; ++i)
                mem.ring[(first + i) & kRingMask] = 0.5f * (l[i] + r[i]);

            // Both ends are tested because the ramp may cross 1 inside the block, going up or
            // down.
            addsTaps = ! passes && ! listenMid && (w > 1.0f || target > 1.0f);

            if (addsTaps)
            {
                std::fill (decorrelated, decorrelated + len, 0.0f);

                for (int k = 0; k < mem.tapCount; ++k)
                {
                    const float g = (float) mem.tapGain[k];
                    // The mask also wraps negative positions: with first at 10 and a delay of 100,
                    // from is 8102, so up to 90 samples are read to the ring's end and the rest
                    // from index 0.
                    const int from = (first - mem.tapDelay[k]) & kRingMask;
                    const int straight = std::min (len, kRingMask + 1 - from);

                    for (int i = 0; i < straight; ++i)
                        decorrelated[i] += g * mem.ring[from + i];

                    for (int i = straight; i < len; ++i)
                        decorrelated[i] += g * mem.ring[i - straight];
                }
            }

            mem.writeIndex = (first + len) & kRingMask;
        }

        if (! passes)
        {
            for (int i = 0; i < len; ++i)
            {
                w = stereometer::rampToward (w, target, step);
                const float m = 0.5f * (l[i] + r[i]);
                float s = w * 0.5f * (l[i] - r[i]);

                // Scaled by the excess over 1, so the taps come in without a step: nothing at 1,
                // half at 1.5, full at 2.
                if (addsTaps && w > 1.0f)
                    s += decorrelated[i] * (w - 1.0f);

                if (listenMid)
                {
                    l[i] = r[i] = m;
                }
                else if (listenSide)
                {
                    l[i] = r[i] = s;
                }
                else
                {
                    l[i] = m + s;
                    r[i] = m - s;
                }
            }
        }

        for (int i = 0; i < len; ++i)
        {
            sumLR += (double) l[i] * r[i];
            sumLL += (double) l[i] * l[i];
            sumRR += (double) r[i] * r[i];
        }

        // Keeps to every 8th sample counted from the block's start even when the run length is not
        // a multiple of 8: a run starting at 100 first takes i = 4, which is sample 104.
        if (scope)
            for (int i = (8 - (start & 7)) & 7; i < len; i += 8)
            {
                widthScope[(size_t) (2 * scopeAt)].store (l[i], relaxed);
                widthScope[(size_t) (2 * scopeAt + 1)].store (r[i], relaxed);
                scopeAt = (scopeAt + 1) & 255;
            }
    }

    mem.width = w;

    if (scope)
    {
        widthInputIndex.store (inputAt, relaxed);
        widthScopeIndex.store (scopeAt, relaxed);
    }

    const float corr = stereometer::correlation (mem.meanLR, mem.meanLL, mem.meanRR, sumLR, sumLL, sumRR, n, sampleRate);
    widthCorr[at].store (corr, relaxed);
    return corr;
}
