// The auto filter: a resonant state-variable filter (12 or 24 dB) whose cutoff follows an LFO
// (free or tied to the tempo) and an envelope follower, which may listen to the chain's
// sidechain instead of its own input.
#include "ChainFastMath.h"
#include "FastDecibels.h"
#include "DeviceChain.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

using namespace monitorchain;

namespace
{
    constexpr double kAfPi = juce::MathConstants<double>::pi;

    double afFrac (double x) noexcept   { return x - std::floor (x); }

    /** The smoothed random shape's value of cycle n, -1..1. */
    double afRandomOf (std::int64_t cycle) noexcept
    {
        std::uint32_t x = 1095127633u - (std::uint32_t) cycle * 1640531535u;
        x ^= x >> 16;
        x *= 2146121005u;
        x ^= x >> 15;
        x *= 2221713035u;
        return (double) ((x >> 8) ^ (x >> 24)) * (1.0 / 8388608.0) - 1.0;
    }

    bool afSettingsDiffer (const AutoFilterParams& a, const AutoFilterParams& b) noexcept
    {
        return a.cutoffHz != b.cutoffHz || a.lfoAmountOct != b.lfoAmountOct || a.lfoRateHz != b.lfoRateHz
               || a.lfoShape != b.lfoShape || a.lfoSync != b.lfoSync || a.lfoRateNote != b.lfoRateNote
               || a.lfoPhaseDeg != b.lfoPhaseDeg || a.lfoStereoDeg != b.lfoStereoDeg || a.envAmountOct != b.envAmountOct;
    }

    void afRestart (AfMem& mem, double mix) noexcept
    {
        mem.lfoRunning = false;
        mem.glideLeft = 0;
        std::fill (&mem.svf[0][0][0], &mem.svf[0][0][0] + 8, 0.0);
        mem.smoothedMix = mix;
    }

    /** The samples an auto filter works out at once. */
    constexpr int kAfPiece = 64;

    /** What the auto filter works out for a piece before its filter runs. */
    struct AfPieceWork
    {
        int done = 0, count = 0;
        double envTerm[kAfPiece], heard[kAfPiece], f[2][kAfPiece], g[2][kAfPiece], den1[2][kAfPiece], den2[2][kAfPiece];
    };

    /** The auto filter's recursions other than the filter: the envelope, and the sine LFO of
        each side that has its own as a rotating phasor. Copied into the loop that runs them, so
        that their values stay in registers. */
    struct AfRecursions
    {
        double env, sinNow[2], cosNow[2];
        double attack, release, envOctaves, sinStep, cosStep;
        int sides;
        bool sine, attackFaster;

        /** Sample s of a piece: its key level (dB above -60) becomes the envelope's octaves, and
            the LFO's value is written as the sides' cutoff values. */
        [[gnu::always_inline]] inline void step (AfPieceWork& q, int s) noexcept
        {
            // (env < level ? attack : release) (env - level) + level: of the two candidates, the
            // larger where the attack's factor is the smaller (below the level the difference is
            // negative and the smaller factor gives the larger value; above it the larger factor
            // does) and the smaller otherwise. The same value, with no comparison in the
            // envelope's path from one sample to the next.
            const double level = q.envTerm[s], difference = env - level;
            const double viaAttack = attack * difference + level, viaRelease = release * difference + level;
            env = attackFaster ? std::max (viaAttack, viaRelease) : std::min (viaAttack, viaRelease);
            q.envTerm[s] = envOctaves * env;

            if (sine)
            {
                rotate<0> (q, s);

                if (sides > 1)
                    rotate<1> (q, s);
            }
        }

        /** One side's phasor (a fixed index keeps its values in registers). */
        template <int Ch>
        [[gnu::always_inline]] inline void rotate (AfPieceWork& q, int s) noexcept
        {
            q.f[Ch][s] = sinNow[Ch];
            const double r = sinNow[Ch] * cosStep + cosNow[Ch] * sinStep;
            cosNow[Ch] = cosNow[Ch] * cosStep - sinNow[Ch] * sinStep;
            sinNow[Ch] = r;
        }
    };

    /** The key's peak of each sample of a piece over its first two channels (`right` is
        `left` for one), with 1 in `heard` where it is above -60 dB, else 0. */
    QUORVEL_WIDE_VECTORS void afKeyPeaks (const float* __restrict left, const float* __restrict right, int count,
                                          double* __restrict peakOut, double* __restrict heard) noexcept
    {
        for (int s = 0; s < count; ++s)
        {
            // std::max's values, as choices that vectorise.
            const double l = std::abs (left[s]), r = std::abs (right[s]);
            double peak = fastdb::choose (0.0 < l, l, 0.0);
            peak = fastdb::choose (peak < r, r, peak);
            heard[s] = fastdb::choose (peak > 0.001, 1.0, 0.0);
            peakOut[s] = fastdb::choose (peak > 0.001, peak, 0.001);
        }
    }

    /** One trapezoidal state-variable stage with states z0, z1; `den` is 1 / (1 + g (g + k)).
        Answers the output of the filter type. T is a double, or a pair of them worked lane by
        lane with the same arithmetic (both channels at once). */
    template <int Type, typename T>
    inline T afStage (T x, T g, T k, T den, T& z0, T& z1) noexcept
    {
        const T u = (z0 + g * (x - z1)) * den;
        const T w = z1 + g * u;
        z0 = 2.0 * u - z0;
        z1 = 2.0 * w - z1;

        if constexpr (Type == 1)
            return x - k * u - w;
        else if constexpr (Type == 2)
            return k * u;
        else if constexpr (Type == 3)
            return x - k * u;
        else
            return w;
    }

    /** |x| of each lane (its sign bit cleared, as std::abs does). */
    inline chainmath::Pair afPairAbs (chainmath::Pair x) noexcept
    {
        using Bits = std::uint64_t __attribute__ ((vector_size (16)));
        constexpr std::uint64_t magnitude = 0x7fffffffffffffffull;
        return (chainmath::Pair) ((Bits) x & Bits { magnitude, magnitude });
    }

    /** The filter and the mix over a piece of C channels: the cutoff's coefficients of channel
        ch are g[ch][s], den1[ch][s] and den2[ch][s]. The states stay in registers over the piece
        (stores to the device's memory would sit in each recursion's path), each in a variable
        of its own. The first `besideCount` samples of the next piece's recursions run beside
        the filter, so that their chains overlap the filter's. */
    template <int C, int Type, bool FourPole, bool Wet>
    void afFilterRun (float* const* out, int done, int count, const double* const* g, const double* const* den1,
                      const double* const* den2, double k1, double k2, double mix, double mixStep, AfMem& mem, double& inPeak,
                      AfRecursions& recursions, AfPieceWork& next, int besideCount) noexcept
    {
        AfRecursions r = recursions;
        double a0 = mem.svf[0][0][0], a1 = mem.svf[0][0][1], b0 = mem.svf[0][1][0], b1 = mem.svf[0][1][1];
        double c0 = mem.svf[1][0][0], c1 = mem.svf[1][0][1], d0 = mem.svf[1][1][0], d1 = mem.svf[1][1][1];
        double smoothedMix = mem.smoothedMix, peak = inPeak;
        float* left = out[0] + done;
        float* right = out[C - 1] + done;

        const auto smoothMix = [&]
        {
            if (smoothedMix < mix)
                smoothedMix = std::min (mix, smoothedMix + mixStep);
            else if (smoothedMix > mix)
                smoothedMix = std::max (mix, smoothedMix - mixStep);

            return smoothedMix;
        };

        if constexpr (C > 1)
        {
            // Both channels side by side in pairs: lane 0 the left, lane 1 the right.
            using chainmath::Pair;
            Pair z0 { a0, c0 }, z1 { a1, c1 }, y0 { b0, d0 }, y1 { b1, d1 }, peaks { peak, peak };
            const Pair kk1 { k1, k1 }, kk2 { k2, k2 };

            for (int s = 0; s < count; ++s)
            {
                if (s < besideCount)
                    r.step (next, s);

                const Pair x { (double) left[s], (double) right[s] };
                const Pair magnitude = afPairAbs (x);
                peaks = peaks < magnitude ? magnitude : peaks;
                const Pair gs { g[0][s], g[1][s] };
                Pair h = afStage<Type> (x, gs, kk1, Pair { den1[0][s], den1[1][s] }, z0, z1);

                if constexpr (FourPole)
                    h = afStage<Type> (h, gs, kk2, Pair { den2[0][s], den2[1][s] }, y0, y1);

                Pair o = h;

                if constexpr (! Wet)
                {
                    const double sm = smoothMix();
                    o = sm >= 1.0 ? h : sm * h + (1.0 - sm) * x;
                }

                left[s] = (float) o[0];
                right[s] = (float) o[1];
            }

            a0 = z0[0]; c0 = z0[1]; a1 = z1[0]; c1 = z1[1];
            b0 = y0[0]; d0 = y0[1]; b1 = y1[0]; d1 = y1[1];
            peak = std::max (peaks[0], peaks[1]);
        }
        else
        {
            for (int s = 0; s < count; ++s)
            {
                if (s < besideCount)
                    r.step (next, s);

                const double x = left[s];
                peak = std::max (peak, std::abs (x));
                double h = afStage<Type> (x, g[0][s], k1, den1[0][s], a0, a1);

                if constexpr (FourPole)
                    h = afStage<Type> (h, g[0][s], k2, den2[0][s], b0, b1);

                if constexpr (! Wet)
                {
                    const double sm = smoothMix();
                    h = sm >= 1.0 ? h : sm * h + (1.0 - sm) * x;
                }

                left[s] = (float) h;
            }
        }

        mem.svf[0][0][0] = a0; mem.svf[0][0][1] = a1; mem.svf[0][1][0] = b0; mem.svf[0][1][1] = b1;

        if constexpr (C > 1)
        {
            mem.svf[1][0][0] = c0; mem.svf[1][0][1] = c1; mem.svf[1][1][0] = d0; mem.svf[1][1][1] = d1;
        }

        mem.smoothedMix = smoothedMix;
        inPeak = peak;
        recursions = r;
    }

    /** afFilterRun for the piece's channel count, filter type and slope. */
    void afFilterPiece (int channels, int type, bool fourPole, float* const* out, int done, int count, const double* const* g,
                        const double* const* den1, const double* const* den2, double k1, double k2, double mix, double mixStep,
                        AfMem& mem, double& inPeak, AfRecursions& recursions, AfPieceWork& next, int besideCount) noexcept
    {
        // Fully wet with the mix settled there, the piece has no mix to smooth or blend.
        const bool wet = mem.smoothedMix == mix && mix >= 1.0;
        const auto run = [&] (auto channelsOf, auto typeOf, auto fourOf)
        {
            if (wet)
                afFilterRun<decltype (channelsOf)::value, decltype (typeOf)::value, decltype (fourOf)::value, true>
                    (out, done, count, g, den1, den2, k1, k2, mix, mixStep, mem, inPeak, recursions, next, besideCount);
            else
                afFilterRun<decltype (channelsOf)::value, decltype (typeOf)::value, decltype (fourOf)::value, false>
                    (out, done, count, g, den1, den2, k1, k2, mix, mixStep, mem, inPeak, recursions, next, besideCount);
        };
        const auto withType = [&] (auto channelsOf, auto fourOf)
        {
            switch (type)
            {
                case 1:  run (channelsOf, std::integral_constant<int, 1> {}, fourOf); break;
                case 2:  run (channelsOf, std::integral_constant<int, 2> {}, fourOf); break;
                case 3:  run (channelsOf, std::integral_constant<int, 3> {}, fourOf); break;
                default: run (channelsOf, std::integral_constant<int, 0> {}, fourOf); break;
            }
        };
        const auto withSlope = [&] (auto channelsOf)
        {
            if (fourPole)
                withType (channelsOf, std::true_type {});
            else
                withType (channelsOf, std::false_type {});
        };

        if (channels > 1)
            withSlope (std::integral_constant<int, 2> {});
        else
            withSlope (std::integral_constant<int, 1> {});
    }

    /** 20 log10 2: the key's level in dB from its log2. */
    constexpr double kAfDbPerOctave = 6.0205999132796239;

    /** The cutoffs of a piece: the LFO values in `v` become cutoffs in Hz, held in range. */
    QUORVEL_WIDE_VECTORS void afCutoffs (double* __restrict v, const double* __restrict envTerm, int count, double amount,
                                         double cutoff, double lowest, double highest) noexcept
    {
        for (int s = 0; s < count; ++s)
            v[s] = fastdb::atMost (fastdb::atLeast (cutoff * chainmath::exp2Of (amount * v[s] + envTerm[s]), lowest), highest);
    }

    /** The filter's coefficients of a piece from its cutoffs. */
    QUORVEL_WIDE_VECTORS void afCoefficients (const double* __restrict f, double* __restrict g, double* __restrict den1,
                                              double* __restrict den2, int count, double turnPerHz, double k1, double k2) noexcept
    {
        for (int s = 0; s < count; ++s)
        {
            const double gs = chainmath::tanOfAcute (turnPerHz * f[s]);
            g[s] = gs;
            den1[s] = 1.0 / (1.0 + gs * (gs + k1));
            den2[s] = 1.0 / (1.0 + gs * (gs + k2));
        }
    }

    /** The key's levels of a piece in dB above -60: `level` holds its peaks held at or above
        -60 dB, `heard` 1 where the peak was above -60 dB, else 0. */
    QUORVEL_WIDE_VECTORS void afLevels (double* __restrict level, const double* __restrict heard, int count) noexcept
    {
        for (int s = 0; s < count; ++s)
            level[s] = heard[s] * (kAfDbPerOctave * chainmath::log2Of (level[s]) + 60.0);
    }


}

double DeviceChain::autoFilterLfo (double phase, int shape) noexcept
{
    if (! std::isfinite (phase))
        phase = 0.0;

    const double P = afFrac (phase);

    switch (shape)
    {
        case 0:
            return std::sin (2.0 * kAfPi * P);

        case 1:
            return 4.0 * std::abs (afFrac (P + 0.75) - 0.5) - 1.0;

        case 2:
        case 3:
        {
            const double Q = afFrac (P + 0.5);
            double m = 2.0 * Q - 1.0;

            if (Q < 0.01)
                m = 0.98 - 1.96 * (1.0 - std::cos (kAfPi * (Q + 0.01) / 0.02)) / 2.0;
            else if (Q > 0.99)
                m = 0.98 - 1.96 * (1.0 - std::cos (kAfPi * (Q - 0.99) / 0.02)) / 2.0;

            return shape == 2 ? m : -m;
        }

        case 4:
            if (P < 0.01 || P > 0.99)
                return -std::cos (kAfPi * afFrac (P + 0.01) / 0.02);
            if (std::abs (P - 0.5) < 0.01)
                return std::cos (kAfPi * (P - 0.49) / 0.02);
            return P < 0.5 ? 1.0 : -1.0;

        default:
        {
            const auto cycle = (std::int64_t) std::floor (phase);
            const double now = afRandomOf (cycle);

            if (P >= 0.02)
                return now;

            const double before = afRandomOf (cycle - 1);
            const double w = (1.0 - std::cos (kAfPi * P / 0.02)) / 2.0;
            return before + (now - before) * w;
        }
    }
}

void DeviceChain::applyAutoFilter (juce::AudioBuffer<float>& buffer, int slot, AfMem& mem, const juce::AudioBuffer<float>* sidechain,
                                    long long position, bool playing) noexcept
{
    const int n = buffer.getNumSamples();
    const int chans = buffer.getNumChannels();
    const double rate = sampleRate;

    if (n <= 0 || chans <= 0 || ! (rate > 0.0))
        return;

    const auto& p = liveState->afParams[slot];

    // 1. A filter that missed the last block starts afresh.
    if (! mem.ranLast)
        afRestart (mem, p.mix);

    mem.ran = true;

    // 2. Where the LFO stands.
    const double pos = playing ? (double) position : (double) mem.counter;
    const bool tempoKnown = hostPosition.valid && hostPosition.beatsPerSecond > 0.0;
    double beat0 = 0.0, beatsPerSample = 0.0;
    bool jumped;

    if (p.lfoSync)
    {
        if (tempoKnown && playing)
        {
            beatsPerSample = (hostPosition.ppqEnd - hostPosition.ppqStart) / n;
            beat0 = hostPosition.ppqStart - beatsPerSample * stepLatencyNow;
        }
        else
        {
            beat0 = mem.beatCounter;
            beatsPerSample = (tempoKnown ? hostPosition.beatsPerSecond : 2.0) / rate;
        }

        jumped = std::abs (beat0 - mem.expectedBeat) > std::max (std::abs (beat0), 1.0) * 1.0e-9;
    }
    else
    {
        jumped = pos != mem.expectedPos;
    }

    // 3, 4. A change, a jump or a start or stop glides the cutoff; an offline jump restarts.
    const bool changed = afSettingsDiffer (p, mem.lastParams);
    const bool playingChanged = playing != mem.lastPlaying;
    bool glideStarts = false;

    if (mem.lfoRunning && ! liveRun && (playingChanged || jumped))
    {
        afRestart (mem, p.mix);
    }
    else if (mem.lfoRunning && (jumped || changed || playingChanged))
    {
        mem.glideLen = mem.glideLeft = std::max (1, (int) std::lround (0.03 * rate));
        glideStarts = true;
    }

    // 5. Coefficients.
    const double attack = std::exp (-1000.0 * std::log (10.0) / (p.envAttackMs * rate));
    const double release = std::exp (-1000.0 * std::log (10.0) / (p.envReleaseMs * rate));
    const double k1 = 1.0 / autoFilterQ (p.filterType, p.slope, p.resonance, 0);
    const double k2 = 1.0 / autoFilterQ (p.filterType, p.slope, p.resonance, 1);
    const double mixStepNow = 1.0 / std::max (0.03 * rate, 1.0);
    const double lowest = 20.0, highest = 0.49 * rate;
    const double lowestLog = std::log2 (lowest), highestLog = std::log2 (highest);

    // 6. The key.
    const int c = std::min (chans, 2);
    const float* key[2] = { nullptr, nullptr };
    int keyChannels = 0;

    if (p.keyed)
    {
        if (sidechain != nullptr && sidechain->getNumChannels() >= 1 && sidechain->getNumSamples() >= n)
        {
            keyChannels = std::min (sidechain->getNumChannels(), 2);

            for (int k = 0; k < keyChannels; ++k)
                key[k] = sidechain->getReadPointer (k);
        }
    }
    else
    {
        keyChannels = c;

        for (int k = 0; k < c; ++k)
            key[k] = buffer.getReadPointer (k);
    }

    const double quarters = kAfNoteQuarters[juce::jlimit (0, 16, p.lfoRateNote)];
    const bool sharedSides = p.lfoStereoDeg == 0.0 && mem.lastCutoffLog2[0] == mem.lastCutoffLog2[1]
                             && mem.cutoffGlide[0] == mem.cutoffGlide[1];
    const double phaseOffset = p.lfoPhaseDeg / 360.0, stereoOffset = p.lfoStereoDeg / 360.0;
    const double envOctaves = p.envAmountOct / 60.0, turnPerHz = kAfPi / rate;
    double inPeak = 0.0, lastPhase = 0.0, lastCutoff[2] { p.cutoffHz, p.cutoffHz };

    // The LFO's position at the start and per sample; the sine shape as rotating phasors set
    // exactly at the block start.
    const double y0 = p.lfoSync ? beat0 / quarters : p.lfoRateHz * pos / rate;
    const double yStep = p.lfoSync ? beatsPerSample / quarters : p.lfoRateHz / rate;
    const bool sine = p.lfoShape == 0;
    const double turnStep = 2.0 * kAfPi * yStep, sinStep = std::sin (turnStep), cosStep = std::cos (turnStep);
    double sinNow[2], cosNow[2];

    for (int ch = 0; ch < 2; ++ch)
    {
        const double turn = 2.0 * kAfPi * afFrac (y0 + phaseOffset + (ch == 1 ? stereoOffset : 0.0));
        sinNow[ch] = sine ? std::sin (turn) : 0.0;
        cosNow[ch] = sine ? std::cos (turn) : 1.0;
    }

    float* out[2] = { buffer.getWritePointer (0), buffer.getWritePointer (c - 1) };
    const int sides = c > 1 && ! sharedSides ? 2 : 1;
    const int glideFirst = mem.glideLeft;

    // The block in pieces: the key's levels, the cutoffs and the filter coefficients of a piece
    // are worked out sample by sample in loops of their own, then the filter runs through it.
    // The envelope and the sine LFO are recursions from one sample to the next, as is the
    // filter: the recursions of the next piece run in the loop of this piece's filter, so that
    // their chains overlap instead of following one another.
    AfPieceWork work[2];
    AfRecursions recursions { mem.env, { sinNow[0], sinNow[1] }, { cosNow[0], cosNow[1] }, attack, release, envOctaves, sinStep, cosStep,
                              sides, sine, attack <= release };
    const int second = sides - 1;
    const int pieceCount = (n + kAfPiece - 1) / kAfPiece;

    // 7.1 The key's peaks of a piece as levels in dB above -60 (0 where unheard).
    const auto levelsOf = [&] (AfPieceWork& q)
    {
        if (keyChannels > 0)
            afKeyPeaks (key[0] + q.done, key[keyChannels - 1] + q.done, q.count, q.envTerm, q.heard);
        else
            for (int s = 0; s < q.count; ++s)
            {
                q.heard[s] = 0.0;
                q.envTerm[s] = 0.001;
            }

        afLevels (q.envTerm, q.heard, q.count);
    };

    // 7.2, 7.4, 7.5 The other LFO shapes, the cutoffs held in range, a glide, and the filter's
    // coefficients of a piece.
    const auto cutoffsOf = [&] (AfPieceWork& q)
    {
        const int done = q.done, count = q.count;

        for (int ch = 0; ch < sides; ++ch)
        {
            double* v = q.f[ch];

            if (! sine)
            {
                for (int s = 0; s < count; ++s)
                {
                    const int i = done + s;
                    const double y = p.lfoSync ? (beatsPerSample * i + beat0) / quarters : p.lfoRateHz * (pos + i) / rate;
                    v[s] = autoFilterLfo (y + phaseOffset + (ch == 1 ? stereoOffset : 0.0), p.lfoShape);
                }
            }

            afCutoffs (v, q.envTerm, count, p.lfoAmountOct, p.cutoffHz, lowest, highest);

            // A glide, and the block's last cutoff, in log2 Hz: the samples still gliding, the
            // first of a glide that starts and the block's last.
            const auto glideAt = [&] (int s)
            {
                const int i = done + s;
                const int left = std::max (0, glideFirst - i);
                const bool gliding = left > 0, starts = glideStarts && i == 0;
                double lf = std::log2 (v[s]);

                if (starts)
                    mem.cutoffGlide[ch] = mem.lastCutoffLog2[ch] - lf;

                if (gliding)
                {
                    lf = juce::jlimit (lowestLog, highestLog, lf + mem.cutoffGlide[ch] * left / mem.glideLen);
                    v[s] = std::exp2 (lf);
                }

                mem.lastCutoffLog2[ch] = lf;
            };

            const int glidingUpTo = std::max (juce::jlimit (0, count, glideFirst - done), glideStarts && done == 0 ? 1 : 0);
            const int last = n - 1 - done;

            for (int s = 0; s < glidingUpTo; ++s)
                glideAt (s);

            if (last >= glidingUpTo && last < count)
                glideAt (last);

            afCoefficients (v, q.g[ch], q.den1[ch], q.den2[ch], count, turnPerHz, k1, k2);
        }

        // Sides that start alike with no stereo offset share one cutoff.
        if (c > 1 && sides == 1)
        {
            mem.lastCutoffLog2[1] = mem.lastCutoffLog2[0];
            mem.cutoffGlide[1] = mem.cutoffGlide[0];
        }
    };

    const auto start = [&] (AfPieceWork& q, int piece)
    {
        q.done = piece * kAfPiece;
        q.count = std::min (kAfPiece, n - q.done);
        levelsOf (q);
    };

    start (work[0], 0);

    for (int s = 0; s < work[0].count; ++s)
        recursions.step (work[0], s);

    cutoffsOf (work[0]);

    for (int piece = 0; piece < pieceCount; ++piece)
    {
        auto& q = work[piece & 1];
        auto& next = work[(piece + 1) & 1];
        const bool more = piece + 1 < pieceCount;

        if (more)
            start (next, piece + 1);

        const int besideCount = more ? next.count : 0;   // never more than this piece's count

        // 7.3, 7.5, 7.6 The filter and the mix.
        const double* gs[2] { q.g[0], q.g[second] };
        const double* d1[2] { q.den1[0], q.den1[second] };
        const double* d2[2] { q.den2[0], q.den2[second] };

        afFilterPiece (c, p.filterType, p.slope == 24, out, q.done, q.count, gs, d1, d2, k1, k2, p.mix, mixStepNow, mem, inPeak, recursions, next, besideCount);

        if (q.done + q.count == n)
        {
            lastCutoff[0] = q.f[0][q.count - 1];
            lastCutoff[1] = q.f[second][q.count - 1];
        }

        if (more)
            cutoffsOf (next);
    }

    mem.env = recursions.env;
    mem.glideLeft = std::max (0, glideFirst - n);
    lastPhase = (p.lfoSync ? (beatsPerSample * (n - 1) + beat0) / quarters : p.lfoRateHz * (pos + n - 1) / rate) + phaseOffset;

    // 8. After the block.
    mem.lfoRunning = true;
    mem.lastPlaying = playing;
    mem.lastParams = p;
    mem.expectedPos = pos + n;
    mem.expectedBeat = p.lfoSync ? beat0 + beatsPerSample * n : 0.0;
    mem.counter += n;
    mem.beatCounter += (tempoKnown ? hostPosition.beatsPerSecond : 2.0) * n / rate;

    afCutoffHz[(size_t) slot][0].store ((float) lastCutoff[0], std::memory_order_relaxed);
    afCutoffHz[(size_t) slot][1].store ((float) lastCutoff[c > 1 ? 1 : 0], std::memory_order_relaxed);
    afPhase[(size_t) slot].store ((float) afFrac (lastPhase), std::memory_order_relaxed);
    afEnv[(size_t) slot].store ((float) (mem.env / 60.0), std::memory_order_relaxed);
    afInDb[(size_t) slot].store (inPeak <= 0.000001 ? -120.0f : (float) (20.0 * std::log10 (inPeak)), std::memory_order_relaxed);
    afRan[(size_t) slot].store (1.0f, std::memory_order_relaxed);
}
