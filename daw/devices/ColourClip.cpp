#include "ColourClipLaw.h"
#include "ColourStereo.h"
#include "ChainBlockMath.h"
#include "ChainFastMath.h"
#include "DryAlign.h"
#include "DeviceChain.h"
#include "DeviceChainLimiter.h"
#include "DeviceChainRead.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace monitorchain;

monitorchain::ClipParams cliplaw::fromLegacy (double thresholdDb, double hardness, double outputDb, juce::int64 oversample)
{
    ClipParams p;
    const double level = thresholdDb < -12.0 ? 0.251188643150958 : std::pow (10.0, std::min (thresholdDb, 0.0) / 20.0);
    const double output = juce::jlimit (-12.0, 12.0, outputDb);
    const double driven = level * std::pow (10.0, output / 20.0);
    const bool drives = output > 0.0 && driven <= 1.0;

    p.gainDb = drives ? (float) output : 0.0f;
    p.clipPct = (float) (100.0 * (drives ? driven : level));
    p.softness = (float) (hardness < 0.0 ? 1.0 : 1.0 - std::min (hardness, 1.0));
    p.oversample = oversample > 1 ? 2 : 1;
    return p;
}

void monitorchain::readClipParams (const juce::var& entry, ClipParams& p)
{
    using namespace chainread;

    const bool older = (has (entry, "threshold_db") || has (entry, "hardness") || has (entry, "output_db"))
                       && ! has (entry, "gain_db") && ! has (entry, "clip_pct") && ! has (entry, "softness");
    double gainDb = 0.0, clipPct = 100.0, softness = 0.0;
    int oversample = 1;

    if (older)
    {
        const auto legacy = cliplaw::fromLegacy (plain (entry, "threshold_db", -3.0), plain (entry, "hardness", 0.5),
                                                 plain (entry, "output_db", 0.0), integer (entry, "oversample", 1));
        gainDb = legacy.gainDb;
        clipPct = legacy.clipPct;
        softness = legacy.softness;
        oversample = legacy.oversample;
    }
    else
    {
        gainDb = plain (entry, "gain_db", 0.0);
        clipPct = plain (entry, "clip_pct", 100.0);
        softness = plain (entry, "softness", 0.0);
        oversample = integer (entry, "oversample", 1) > 1 ? 2 : 1;
    }

    p = ClipParams();
    p.present = true;
    p.gainDb = (float) (std::isfinite (gainDb) ? juce::jlimit (0.0, 12.0, gainDb) : 0.0);
    p.clipPct = (float) (std::isfinite (clipPct) ? juce::jlimit (0.0, 100.0, clipPct) : 100.0);
    p.softness = (float) (std::isfinite (softness) ? juce::jlimit (0.0, 1.0, softness) : 0.0);
    p.oversample = oversample;
    p.delta = flag (entry, "delta", false);
}

namespace
{
    using Quad = float __attribute__ ((vector_size (16)));
    using QuadBits = std::uint32_t __attribute__ ((vector_size (16)));
    using Octet = float __attribute__ ((vector_size (32)));
    using OctetBits = std::uint32_t __attribute__ ((vector_size (32)));

    /** The clip law's constants for threshold T and softness S: the knee runs from T(1 - S) to
        T(1 + S) and bends by 1/(4ST) (0 for a hard clip or a zero threshold). */
    struct Knee
    {
        float lo, hi, bend;

        Knee (float threshold, float softness) noexcept
            : lo (threshold * (1.0f - softness)), hi (threshold * (1.0f + softness)),
              bend (softness > 0.0f && threshold > 0.0f ? 1.0f / (4.0f * softness * threshold) : 0.0f)
        {
        }
    };

    /** The clip law on a vector of samples, without branches: the magnitude is held at the
        knee's top, the part above the knee's foot bends it quadratically, the sign is restored
        from the input's bits. Below the foot a sample comes out unchanged to the bit. */
    template <typename V, typename Bits>
    [[gnu::always_inline]] inline void clipLaw (V& x, const V& lo, const V& hi, const V& bend) noexcept
    {
        const auto bits = (Bits) x;
        const Bits sign = bits & 0x80000000u;
        const auto magnitude = (V) (bits & 0x7FFFFFFFu);
        const V zero {};
        const V top = magnitude < hi ? magnitude : hi;
        const V over = top - lo;
        const V past = over > zero ? over : zero;
        const V y = top - past * past * bend;
        x = (V) ((Bits) y | sign);
    }

    template <typename V, typename Bits>
    [[gnu::always_inline]] inline void clipRunWith (float* d, int n, const Knee& k) noexcept
    {
        constexpr int lanes = (int) (sizeof (V) / sizeof (float));
        V lo, hi, bend;

        for (int j = 0; j < lanes; ++j)
        {
            lo[j] = k.lo;
            hi[j] = k.hi;
            bend[j] = k.bend;
        }

        int i = 0;

        for (; i + lanes <= n; i += lanes)
        {
            V x;
            std::memcpy (&x, d + i, sizeof x);
            clipLaw<V, Bits> (x, lo, hi, bend);
            std::memcpy (d + i, &x, sizeof x);
        }

        if (i < n)
        {
            V x {};
            const auto rest = sizeof (float) * (size_t) (n - i);
            std::memcpy (&x, d + i, rest);
            clipLaw<V, Bits> (x, lo, hi, bend);
            std::memcpy (d + i, &x, rest);
        }
    }

    QUORVEL_AVX2_TARGET void clipRunWide (float* d, int n, const Knee& k) noexcept   { clipRunWith<Octet, OctetBits> (d, n, k); }
    void clipRunPlain (float* d, int n, const Knee& k) noexcept                       { clipRunWith<Quad, QuadBits> (d, n, k); }

    /** The clip law over n samples in place (vectors of eight where the processor has AVX2;
        the same values either way). */
    void clipRun (float* d, int n, const Knee& k) noexcept
    {
        if (chainmath::avx2Present)
            clipRunWide (d, n, k);
        else
            clipRunPlain (d, n, k);
    }

    float toDb (double v, double floor) noexcept    { return (float) (20.0 * std::log10 (std::max (v, floor))); }

    /** Lowers a pending true-peak request by one, never below 0. */
    void lowerRequest (std::atomic<int>& request) noexcept
    {
        int now = request.load (std::memory_order_relaxed);

        while (now > 0 && ! request.compare_exchange_weak (now, now - 1, std::memory_order_relaxed)) {}
    }

    /** The oversampler picks up after plain blocks: its filters restart from the input history
        the plain blocks left (the last `latency` driven input samples), so the oversampled
        output continues where the delayed plain output stopped instead of replaying old
        samples. */
    void warmOversampler (Oversampler& os, const juce::AudioBuffer<float>& history, int latency, const Knee& knee) noexcept
    {
        os.reset();
        const int L = std::min ({ latency, 128, history.getNumSamples() });

        if (L <= 0 || history.getNumChannels() < 2)
            return;

        float warm[2][128];
        float* channels[2] { warm[0], warm[1] };

        for (int c = 0; c < 2; ++c)
            std::memcpy (warm[c], history.getReadPointer (c), sizeof (float) * (size_t) L);

        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) L);
        auto up = os.processSamplesUp (block);

        for (size_t c = 0; c < 2; ++c)
            clipRun (up.getChannelPointer (c), (int) up.getNumSamples(), knee);

        os.processSamplesDown (block);
    }

    /** The first oversampled block after plain ones: its first samples (where the restarted
        filters still lack their past) fade from the plain clip of the aligned dry copy, which
        continues the plain blocks exactly, into the oversampled output. */
    void fadeInFromPlain (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& dry, int n, int latency,
                          const Knee& knee) noexcept
    {
        const int fade = std::min ({ n, latency, 128 });
        float plain[128];

        for (int c = 0; c < 2; ++c)
        {
            std::memcpy (plain, dry.getReadPointer (c), sizeof (float) * (size_t) fade);
            clipRun (plain, fade, knee);
            float* out = buffer.getWritePointer (c);

            for (int k = 0; k < fade; ++k)
                out[k] = plain[k] + (out[k] - plain[k]) * ((float) (k + 1) / (float) (fade + 1));
        }
    }
}

void DeviceChain::applyClip (juce::AudioBuffer<float>& buffer, int slot, ClipMem& mem) noexcept
{
    if (slot < 0 || slot >= kMaxInstances)
        return;

    const auto& p = live().clipParams[slot];
    const int N = std::min ({ buffer.getNumChannels(), 2, dryScratch.getNumChannels() });
    const int n = std::min (buffer.getNumSamples(), dryScratch.getNumSamples());

    if (N <= 0 || n <= 0)
        return;

    const Knee knee (p.clipPct / 100.0f, p.softness);

    // Drive, then the dry copy (what the delta audition subtracts from).
    if (p.gainDb != 0.0f && ! buffer.hasBeenCleared())
        for (int c = 0; c < N; ++c)
            buffer.applyGain (c, 0, n, (float) std::pow (10.0, p.gainDb / 20.0));

    for (int c = 0; c < N; ++c)
        dryScratch.copyFrom (c, 0, buffer, c, 0, n);

    // The chain reports the oversampler's latency for a stereo-prepared chain; every path then
    // carries it, so the track stays where the latency compensation expects it.
    const bool reportsLatency = p.oversample > 1 && numChannels > 1;
    auto* os = mem.oversamplers[0].get();

    if (reportsLatency && N == 2 && os != nullptr)
    {
        const bool resumes = mem.plainRan;

        if (resumes)
            warmOversampler (*os, mem.dryDelay, mem.latency, knee);

        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, (size_t) n);
        auto up = os->processSamplesUp (block);

        for (size_t c = 0; c < 2; ++c)
            clipRun (up.getChannelPointer (c), (int) up.getNumSamples(), knee);

        os->processSamplesDown (block);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::clip (buffer.getWritePointer (c), buffer.getReadPointer (c), -1.0f, 1.0f, n);

        alignDryToLatency (dryScratch, mem.dryDelay, 2, n, clipOsLatency);
        mem.dryClear = false;
        mem.latency = clipOsLatency;
        mem.plainRan = false;

        if (resumes)
            fadeInFromPlain (buffer, dryScratch, n, clipOsLatency, knee);
    }
    else
    {
        if (reportsLatency)
        {
            // Plain path of an oversampling clipper (a buffer of another channel count): the
            // input is delayed by the same latency through the same history.
            alignDryToLatency (dryScratch, mem.dryDelay, N, n, clipOsLatency);
            mem.dryClear = false;
            mem.latency = clipOsLatency;
            mem.plainRan = true;

            for (int c = 0; c < N; ++c)
                buffer.copyFrom (c, 0, dryScratch, c, 0, n);
        }
        else if (mem.latency != 0)
        {
            if (! mem.dryClear)
                mem.dryDelay.clear();

            mem.dryClear = true;
            mem.latency = 0;
            mem.plainRan = false;
        }

        for (int c = 0; c < N; ++c)
            clipRun (buffer.getWritePointer (c), n, knee);
    }

    // Meters: the input measured on the (aligned) dry copy, so that both sides describe the same
    // samples.
    float inPeak = 0.0f, outPeak = 0.0f;
    double inRms = 0.0, outRms = 0.0;

    for (int c = 0; c < N; ++c)
    {
        double squares = 0.0;
        float peak = 0.0f;
        chainblock::squaresAndPeak (dryScratch.getReadPointer (c), n, squares, peak);
        inPeak = std::max (inPeak, peak);
        inRms = std::max (inRms, std::sqrt (squares / n));
        chainblock::squaresAndPeak (buffer.getReadPointer (c), n, squares, peak);
        outPeak = std::max (outPeak, peak);
        outRms = std::max (outRms, std::sqrt (squares / n));
    }

    // The output true peak over the whole block while a reader asks for it; otherwise only the
    // estimator's history is kept current.
    auto& request = clipTpRequest[(size_t) slot];
    const bool measure = request.load (std::memory_order_relaxed) >= 1;
    float truePeak = outPeak;

    {
        float estimate[256];
        float best = 0.0f;

        for (int c = 0; c < N; ++c)
        {
            const float* out = buffer.getReadPointer (c);
            const int from = measure ? 0 : n - std::min (n, 35);

            for (int start = from; start < n; start += 256)
            {
                const int len = std::min (256, n - start);
                tpBlock (mem.tpHistory[c], mem.tpPrev[c], out + start, len, estimate);

                for (int k = 0; k < len; ++k)
                    best = std::max (best, estimate[k]);
            }
        }

        if (measure)
        {
            truePeak = best;
            lowerRequest (request);
        }
    }

    constexpr auto relaxed = std::memory_order_relaxed;
    const auto at = (size_t) slot;
    clipInPeakDb[at].store (toDb (inPeak, 1.0e-6), relaxed);
    clipInRmsDb[at].store (toDb (inRms, 1.0e-6), relaxed);
    clipOutRmsDb[at].store (toDb (outRms, 1.0e-6), relaxed);
    clipOutPeakDb[at].store (toDb (truePeak, 1.0e-6), relaxed);
    clipGrDb[at].store (std::min (toDb (std::max ((double) outPeak, 1.0e-12) / std::max ((double) inPeak, 1.0e-12), 0.0), 0.0f),
                        relaxed);

    // Delta audition (live only): what the clipper removed, drive included.
    if (p.delta && liveRun)
        for (int c = 0; c < N; ++c)
            juce::FloatVectorOperations::subtract (buffer.getWritePointer (c), dryScratch.getReadPointer (c),
                                                   buffer.getReadPointer (c), n);
}
