/*
 * A lookahead limiter that works on estimated peaks between samples. tpBlock() interpolates three
 * points between neighbouring samples and returns one peak per sample; applyLookaheadLimiter()
 * turns the peaks into required gains, smooths them over the lookahead and multiplies them onto
 * the delayed audio. It then publishes gain reduction, peaks and short-term loudness through
 * atomics. The state lives in one LimMem per limiter, so consecutive blocks of a stream must pass
 * through the same one in order.
 */
#include "DeviceChainLimiter.h"
#include "DeviceChain.h"
#include "DeviceChainRead.h"
#include "DeviceChainWindows.h"
#include "ChainFastMath.h"
#include "ChainParams.h"

#include <algorithm>
#include <cmath>

#include <cstring>

using namespace monitorchain;

const limiterlaw::Character limiterlaw::kLimCharacters[3] = {
    { 1.0,  300.0, 10.0 },   // clean
    { 30.0, 100.0, 10.0 },   // glue
    { 1.0,  30.0,  0.0 },    // loud
};

// Windowed-sinc interpolation filters for the points 1/4, 1/2 and 3/4 of the way between two
// samples. They are worked out on the first call and shared afterwards; the last entry of each row
// stays zero, which is why the loops stop at kTpTaps - 1.
const float (&limiterlaw::tpPhaseRows())[3][kTpTaps]
{
    struct Rows
    {
        float rows[3][kTpTaps] {};

        Rows()
        {
            const double pi = juce::MathConstants<double>::pi;

            for (int r = 0; r < 3; ++r)
            {
                const double phase = 0.25 * (r + 1);
                double taps[kTpTaps - 1] {}, sum = 0.0;

                for (int j = 0; j < kTpTaps - 1; ++j)
                {
                    // The filter is centred 16 - phase samples back, so the points belong between
                    // samples k - 16 and k - 15 when sample k is the newest.
                    const double x = j - (16.0 - phase);
                    const double sinc = std::abs (x) < 1.0e-12 ? 1.0 : std::sin (pi * x) / (pi * x);
                    taps[j] = sinc * (0.42 + 0.5 * std::cos (pi * x / 16.0) + 0.08 * std::cos (pi * x / 8.0));
                    sum += taps[j];
                }

                // Dividing by the sum gives each row unity gain for a constant signal, up to the
                // rounding to six decimals.
                for (int j = 0; j < kTpTaps - 1; ++j)
                    rows[r][j] = (float) (std::round (taps[j] / sum * 1.0e6) / 1.0e6);
            }
        }
    };

    static const Rows rows;
    return rows.rows;
}

namespace
{
    /** The interpolated points and the estimate of one piece: `w` holds the 33 samples before
        the piece and then its `len` samples; `prev` is the last point of the sample before.
        V is a vector of floats; G of them side by side make the outputs worked at once. */
    template <typename V, int G>
    [[gnu::always_inline]] inline void tpPieceWith (const float* w, int len, float& prev, float* out) noexcept
    {
        constexpr int taps = limiterlaw::kTpTaps, piece = 256, width = (int) (sizeof (V) / sizeof (float)), lanes = width * G;
        const auto& h = limiterlaw::tpPhaseRows();

        // y[2] keeps the last point of the sample before the piece in front of its own.
        float y0[piece], y1[piece], y2[piece + 1];
        // Shifted by one, so that y2[k] is the last point before sample k's own three, also for k
        // = 0.
        float* const f2 = y2 + 1;
        y2[0] = prev;
        int k0 = 0;

        // Each output sums its taps in the same order as a one-output-at-a-time loop would (so
        // the result is the same to the bit); `lanes` outputs side by side.
        for (; k0 + lanes <= len; k0 += lanes)
        {
            V a0[G] {}, a1[G] {}, a2[G] {};

            for (int j = 0; j < taps - 1; ++j)
            {
                const float h0 = h[0][j], h1 = h[1][j], h2 = h[2][j];

                for (int g = 0; g < G; ++g)
                {
                    V x;
                    // Copied through memcpy because the address moves by one sample per tap and is
                    // rarely aligned for a vector.
                    std::memcpy (&x, w + taps - j + k0 + g * width, sizeof x);
                    a0[g] += h0 * x;
                    a1[g] += h1 * x;
                    a2[g] += h2 * x;
                }
            }

            for (int g = 0; g < G; ++g)
            {
                std::memcpy (y0 + k0 + g * width, &a0[g], sizeof (V));
                std::memcpy (y1 + k0 + g * width, &a1[g], sizeof (V));
                std::memcpy (f2 + k0 + g * width, &a2[g], sizeof (V));
            }
        }

        // The remainder when len is no multiple of eight: of 100 samples, 96 go through the
        // vectors and 4 through here.
        for (; k0 < len; ++k0)
        {
            float acc[3] {};

            for (int r = 0; r < 3; ++r)
                for (int j = 0; j < taps - 1; ++j)
                    acc[r] += h[r][j] * w[taps + k0 - j];

            y0[k0] = acc[0];
            y1[k0] = acc[1];
            f2[k0] = acc[2];
        }

        // The vertex of the parabola through three points of one sign when the middle one is a
        // local maximum of magnitude, taken where it is larger: worked for every sample and
        // chosen by masks, so that no branch depends on the signal.
        const auto vertex = [] (float l, float m, float r, float best) noexcept
        {
            // For 0.6, 0.9, 0.8: q = -0.2, s = 0.1 and the vertex is 0.9 + 0.01/0.8 = 0.9125, a
            // peak none of the three points shows.
            const float al = std::abs (l), am = std::abs (m), ar = std::abs (r);
            const float q = 0.5f * (al + ar) - am;
            const float s = 0.5f * (ar - al);
            const float v = am - s * s / (4.0f * q);
            // With q at zero the division above gives no usable number; the q test discards it, so
            // it never reaches the result.
            const bool skip = (l * m <= 0.0f) | (m * r <= 0.0f) | (am < al) | (am < ar) | (q >= 0.0f);
            return ! skip & (v > best) ? v : best;
        };

        for (int k = 0; k < len; ++k)
        {
            // In time the points run b, a, c, d, f, e, where a and e are real samples. The
            // estimate for k therefore describes the signal 16 samples earlier, which the
            // limiter's ring offsets allow for.
            const float a = w[taps + k - 16], e = w[taps + k - 15], b = y2[k], c = y0[k], d = y1[k], f = f2[k];
            float best = std::max (std::max (std::abs (a), std::abs (c)), std::max (std::abs (d), std::abs (f)));
            best = vertex (b, a, c, best);
            best = vertex (a, c, d, best);
            best = vertex (c, d, f, best);
            best = vertex (d, f, e, best);
            out[k] = best;
        }

        // Carried into the next piece as its first left neighbour, so a peak across the border is
        // found. It needs len to be at least 1.
        prev = f2[len - 1];
    }

    using TpQuad = float __attribute__ ((vector_size (16)));
    using TpOctet = float __attribute__ ((vector_size (32)));

    // The same sums in vectors of eight where the processor has AVX2 (no fused operations, so
    // every point rounds as in vectors of four), chosen when the program starts.
    QUORVEL_AVX2_TARGET void tpPieceWide (const float* w, int len, float& prev, float* out) noexcept
    {
        // The shared body is forced inline so that it is compiled with this function's instruction
        // set.
        tpPieceWith<TpOctet, 1> (w, len, prev, out);
    }

    void tpPiecePlain (const float* w, int len, float& prev, float* out) noexcept
    {
        tpPieceWith<TpQuad, 2> (w, len, prev, out);
    }
}

void tpBlock (float* history, float& prev, const float* input, int n, float* out) noexcept
{
    tpBlockInForm (chainmath::avx2Present, history, prev, input, n, out);
}

// Both forms continue the same history and prev, so the stream can be cut into blocks of any size
// without changing the estimates.
void tpBlockInForm (bool wide, float* history, float& prev, const float* input, int n, float* out) noexcept
{
    constexpr int taps = limiterlaw::kTpTaps, piece = 256;

    for (int start = 0; start < n; start += piece)
    {
        const int len = std::min (piece, n - start);
        float w[taps + piece];
        std::copy (history, history + taps, w);
        std::copy (input + start, input + start + len, w + taps);

        if (wide)
            tpPieceWide (w, len, prev, out + start);
        else
            tpPiecePlain (w, len, prev, out + start);

        // Keeps the newest 33 samples, also when the piece is shorter: after 10 samples, 23 old
        // ones and the 10 new remain.
        std::copy (w + len, w + len + taps, history);
    }
}

// Overwrites out completely, so nothing of an earlier entry survives.
void monitorchain::readLimiterParams (const juce::var& entry, LimParams& out)
{
    out = LimParams();
    out.enabled = true;
    const double ceiling = chainread::plain (entry, "ceiling_dbtp", -1.0);
    // A ceiling above 0 dB is pulled down to 0.
    out.ceilingDb = (float) std::min (ceiling, 0.0);
    out.makeupDb = (float) chainread::plain (entry, "makeup_db", 0.0, -24.0, 24.0);
    out.gainDb = (float) chainread::plain (entry, "gain_db", 0.0, 0.0, 24.0);
    // Read before the times, because the style picks the preset that supplies their defaults. A
    // style of 7 becomes 2.
    out.style = (int) juce::jlimit<juce::int64> (0, 2, chainread::integer (entry, "style", 0));
    const auto& preset = kLimiterStylePresets[out.style];
    out.releaseMs = (float) chainread::plain (entry, "release_ms", preset.releaseMs);
    out.lookaheadMs = (float) chainread::plain (entry, "lookahead_ms", preset.lookaheadMs);
    out.channelLink = (float) chainread::plain (entry, "channel_link", 1.0);
}

namespace
{
    void lowerTo (std::atomic<float>& meter, float value) noexcept
    {
        auto now = meter.load (std::memory_order_relaxed);
        // A failed exchange reloads now, so the loop ends as soon as another thread has stored
        // something as low. A value that is not a number fails the comparison and is ignored.
        while (value < now && ! meter.compare_exchange_weak (now, value, std::memory_order_relaxed)) {}
    }

    void raiseTo (std::atomic<float>& meter, float value) noexcept
    {
        auto now = meter.load (std::memory_order_relaxed);
        while (value > now && ! meter.compare_exchange_weak (now, value, std::memory_order_relaxed)) {}
    }

    // A peak of 2.0 under a ceiling of 0.5 needs a gain of 0.25. Silence takes the other branch,
    // so there is no division by zero as long as the ceiling is not negative.
    float requiredGain (float peak, float ceiling) noexcept { return peak > ceiling ? ceiling / peak : 1.0f; }
}

// Works in place and delays the audio by R samples, the ring length, whether enabled or not, so
// switching the limiter does not shift the signal in time.
void monitorchain::applyLookaheadLimiter (DeviceChain& chain, juce::AudioBuffer<float>& buffer, bool enabled,
                                          const LimParams& params, int slot, LimMem& mem) noexcept
{
    const int n = buffer.getNumSamples();
    const int chans = std::min (buffer.getNumChannels(), 2);
    const int R = mem.delay.getNumSamples();

    if (n < 1)
        return;

    // Without usable channels or memory the ring position and the clock still advance by n, as
    // they would have done in the normal path.
    if (chans < 1 || R < 1 || mem.delay.getNumChannels() < 2)
    {
        mem.ringIndex = R > 0 ? (int) (((std::int64_t) mem.ringIndex + n) % R) : 0;
        mem.sampleClock += n;
        return;
    }

    const auto s = (size_t) juce::jlimit (0, kMaxInstances - 1, slot);
    const double rate = chain.sampleRate;

    // Per block setup.
    const float J = enabled ? (float) std::pow (10.0, ((double) params.makeupDb + params.gainDb) / 20.0) : 1.0f;
    const float c = enabled ? (float) std::pow (10.0, params.ceilingDb / 20.0) : 1.0f;
    const auto& character = limiterlaw::kLimCharacters[juce::jlimit (0, 2, params.style)];

    const double lookahead = std::isfinite (params.lookaheadMs) ? std::max ((double) params.lookaheadMs, 0.0) : 0.0;
    int G = (int) std::lround (rate * lookahead / 1000.0);
    // At most R - 20: 16 samples are taken by the peak estimate's delay and 4 by the final
    // smoothing. With a ring of 144 the longest lookahead is 124 samples.
    G = G < 1 ? 1 : std::min (G, std::max (1, R - 20));

    const int holdCap = (int) mem.hold[0].values.size() - 2;
    const int H = juce::jlimit (0, std::max (0, holdCap), (int) std::lround (rate * character.holdMs / 1000.0));
    const bool holdRuns = H > 0 && holdCap > 0;

    // After G samples of attack only exp(-6), about 0.25 %, of the distance to the target is left,
    // so the gain is practically down when the peak arrives.
    const float aF = (float) std::exp (-6.0 / G);
    const float rF = (float) std::exp (-1.0 / (rate * character.fastReleaseMs / 1000.0));
    const float aS = (float) std::exp (-1.0 / (rate * character.slowAttackMs / 1000.0));
    const double release = std::isfinite (params.releaseMs) ? std::max ((double) params.releaseMs, 1.0) : 1.0;
    const float rS = (float) std::exp (-1.0 / (rate * release / 1000.0));
    const float L = std::isfinite (params.channelLink) ? juce::jlimit (0.0f, 1.0f, params.channelLink) : 1.0f;

    const bool ringReady = mem.gainRing.getNumSamples() >= R && mem.gainRing.getNumChannels() >= 2;
    // At least 24 slots are required because the loop further down reads up to 22 ahead of the
    // current one.
    const bool full = enabled && R >= 24 && ringReady && (int) mem.window[0].values.size() >= G + 2;

    float* io[2] { buffer.getWritePointer (0), chans > 1 ? buffer.getWritePointer (1) : nullptr };
    float* line[2] { mem.delay.getWritePointer (0), mem.delay.getWritePointer (1) };
    float* ring[2] { ringReady ? mem.gainRing.getWritePointer (0) : nullptr, ringReady ? mem.gainRing.getWritePointer (1) : nullptr };

    float tp[2][256];
    float minGain = 1.0f, minSlow = 1.0f, maxTp = 0.0f, maxOut = 0.0f;

    for (int idx = 0; idx < n; ++idx)
    {
        const int inPiece = idx & 255;

        if (inPiece == 0)
        {
            // Peaks are worked out a piece ahead, before the loop overwrites those samples with
            // output. This also runs while disabled, which keeps the history and the input meter
            // current.
            const int len = std::min (256, n - idx);
            float scaled[256];

            for (int k = 0; k < chans; ++k)
            {
                for (int j = 0; j < len; ++j)
                    scaled[j] = io[k][idx + j] * J;

                tpBlock (mem.tpHistory[k], mem.tpPrev[k], scaled, len, tp[k]);
            }
        }

        const int i = mem.ringIndex;
        const std::int64_t t = mem.sampleClock;
        const float peak = std::max ({ tp[0][inPiece], chans > 1 ? tp[1][inPiece] : 0.0f, 0.0f });
        const float linked = requiredGain (peak, c);

        for (int k = 0; k < chans; ++k)
        {
            const float tpk = tp[k][inPiece];
            maxTp = std::max (maxTp, tpk);
            // With a ceiling of 1.0, peaks of 2.0 left and 0.8 right and a link of 0.5, the left
            // gain is 0.5 and the right 0.5 x 0.5 + 0.5 x 1.0 = 0.75.
            const float req = enabled ? L * linked + (1.0f - L) * requiredGain (tpk, c) : 1.0f;
            float gain = 1.0f;

            // Written before the window reads the ring: at the longest lookahead, the slot read
            // below is this very one.
            if (ringReady)
                ring[k][i] = req;

            if (full)
            {
                // The lookahead window's minimum of the required gains.
                const int ahead = i + G + 20;   // below 2R: G + 20 <= R
                const float v = ring[k][ahead >= R ? ahead - R : ahead];
                // The slot read was written R - G - 20 samples ago and describes audio sample t -
                // R + 4 + G. The window thus spans the G + 1 samples from t - R + 4 onwards.
                const float o = pushWindowMin (mem.window[k], v, t - R + 4 + G, t - R + 4);
                mem.windowMin[k] = o;

                mem.fastGain[k] += (o - mem.fastGain[k]) * (o < mem.fastGain[k] ? 1.0f - aF : 1.0f - rF);

                // The slow stage follows the lowest value of the last H samples, so its release
                // waits until the hold has run out.
                const float held = holdRuns ? pushWindowMin (mem.hold[k], o, t, t - H) : o;
                mem.slowGain[k] += (held - mem.slowGain[k]) * (held < mem.slowGain[k] ? 1.0f - aS : 1.0f - rS);

                float z = std::min (mem.slowGain[k], mem.fastGain[k]);

                // The smoothed gains may not have reached their target yet, so the raw
                // requirements of the five samples around t - R + 4 also cap the result.
                for (int d = 18; d <= 22; ++d)
                    z = std::min (z, ring[k][i + d >= R ? i + d - R : i + d]);

                // c0 is the audio sample leaving the delay now. It is negative for the first R
                // samples, but the mask with 15 still gives a valid index.
                const std::int64_t c0 = t - R;
                auto* mins = mem.minRing[k];
                auto* avgs = mem.avgRing[k];
                mins[(c0 + 4) & 15] = z;
                float w = mins[c0 & 15];

                for (int d = 1; d <= 4; ++d)
                    w = std::min (w, mins[(c0 + d) & 15]);

                avgs[(c0 + 2) & 15] = w;
                float sum = 0.0f;

                // Each of the five averaged values is a minimum over a span that includes sample
                // c0, so the mean cannot exceed the gain c0 needs. This rounds the corners of the
                // curve without letting the peak through.
                for (int d = -2; d <= 2; ++d)
                    sum += avgs[(c0 + d) & 15];

                gain = sum * 0.2f;
            }
            else
            {
                gain = req;
                // Resting at 1 here means that the smoothed path, once it runs again, starts from
                // no reduction.
                mem.fastGain[k] = mem.slowGain[k] = mem.windowMin[k] = 1.0f;

                if (ringReady)
                    ring[k][i] = 1.0f;
            }

            const float x = io[k][idx] * J;
            // The old sample is read before the new one takes its slot, which gives the delay of
            // exactly R samples.
            float y = line[k][i];
            line[k][i] = x;

            if (enabled)
            {
                // The clamp holds sample values to the ceiling even where the gain was not low
                // enough.
                y = juce::jlimit (-c, c, y * gain);
                minGain = std::min (minGain, gain);
                minSlow = std::min (minSlow, mem.slowGain[k]);
                maxOut = std::max (maxOut, std::abs (y));
            }

            io[k][idx] = y;
        }

        mem.ringIndex = i + 1 == R ? 0 : i + 1;
        ++mem.sampleClock;
    }

    mem.delayClear = false;

    // Read-outs.
    constexpr auto relaxed = std::memory_order_relaxed;
    // Peak readings fall by 60 dB per second: 0.6 dB for a block of 480 samples at 48 kHz.
    const float fall = (float) (60.0 * n / rate);
    const float grDb = enabled ? (float) (20.0 * std::log10 (std::max (minGain, 1.0e-4f))) : 0.0f;
    const float slowDb = enabled ? (float) (20.0 * std::log10 (std::max (minSlow, 1.0e-4f))) : 0.0f;
    chain.limGrDb[s].store (grDb, relaxed);
    lowerTo (chain.limGrHoldDb[s], grDb);
    chain.limSlowGrDb[s].store (slowDb, relaxed);
    lowerTo (chain.limSlowGrHoldDb[s], slowDb);

    const float inTpDb = (float) (20.0 * std::log10 (std::max (maxTp, 1.0e-6f)));
    chain.limInTpDb[s].store (std::max (inTpDb, chain.limInTpDb[s].load (relaxed) - fall), relaxed);
    raiseTo (chain.limInTpHoldDb[s], inTpDb);

    if (! enabled)
    {
        // The clearing sets the reading to -70, so later disabled blocks skip it.
        if (chain.limLoudnessLufs[s].load (relaxed) > -70.0f)
        {
            std::fill (std::begin (mem.blockEnergy), std::end (mem.blockEnergy), 0.0);
            std::fill (std::begin (mem.blockSamples), std::end (mem.blockSamples), 0);
            std::fill (&mem.loudnessState[0][0][0], &mem.loudnessState[0][0][0] + 8, 0.0f);
            mem.blockIndex = 0;
            mem.energyAccum = 0.0;
            mem.sampleAccum = 0;
            chain.limLoudnessLufs[s].store (-70.0f, relaxed);
            chain.limOutPeakDb[s].store (-120.0f, relaxed);
        }

        return;
    }

    const float outDb = (float) (20.0 * std::log10 (std::max (maxOut, 1.0e-6f)));
    chain.limOutPeakDb[s].store (std::max (outDb, chain.limOutPeakDb[s].load (relaxed) - fall), relaxed);

    // Short-term loudness of the output: K-weighted energy over the last 30 loudness blocks.
    for (int k = 0; k < chans; ++k)
    {
        const float* d = io[k];
        double energy = 0.0;

        for (int idx = 0; idx < n; ++idx)
        {
            float v = d[idx];

            for (int sec = 0; sec < 2; ++sec)
            {
                const auto& f = chain.loudnessFilter[sec];
                auto& z = mem.loudnessState[k][sec];
                // Two biquads in series, each with two state values carried from block to block;
                // the shelf's output feeds the high-pass.
                const float y = f.b0 * v + z[0];
                z[0] = f.b1 * v - f.a1 * y + z[1];
                z[1] = f.b2 * v - f.a2 * y;
                v = y;
            }

            energy += (double) v * v;
        }

        mem.energyAccum += energy;
    }

    mem.sampleAccum += n;

    // A loudness block closes only at the end of an audio buffer and can run longer than 100 ms,
    // so its sample count is stored beside its energy.
    if (mem.sampleAccum >= chain.loudnessBlock)
    {
        mem.blockEnergy[mem.blockIndex] = mem.energyAccum;
        mem.blockSamples[mem.blockIndex] = mem.sampleAccum;
        mem.blockIndex = (mem.blockIndex + 1) % 30;
        mem.energyAccum = 0.0;
        mem.sampleAccum = 0;

        double energy = 0.0;
        std::int64_t count = 0;

        // Entries not yet filled add neither energy nor samples, so early readings average just
        // what has been heard.
        for (int b = 0; b < 30; ++b)
        {
            energy += mem.blockEnergy[b];
            count += mem.blockSamples[b];
        }

        // Channel energies are summed, but samples are counted once for both. A mean of 0.5 gives
        // -3.01 - 0.69 = -3.70; silence is held at -70.
        const double mean = count < 1 ? 0.0 : energy / (double) count;
        chain.limLoudnessLufs[s].store ((float) std::max (10.0 * std::log10 (std::max (mean, 1.0e-10)) - 0.691, -70.0), relaxed);
    }
}
