// The auto filter: a resonant state-variable filter (12 or 24 dB) whose cutoff follows an LFO
// (free or tied to the tempo) and an envelope follower, which may listen to the chain's
// sidechain instead of its own input.
#include "ChainFastMath.h"
#include "FastDecibels.h"
#include "MonitorChain.h"

#include <cmath>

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

    /** One trapezoidal state-variable stage; `den` is 1 / (1 + g (g + k)). Answers the output
        of the filter type. */
    inline double afStage (double x, double g, double k, double den, double (&z)[2], int type) noexcept
    {
        const double u = (z[0] + g * (x - z[1])) * den;
        const double w = z[1] + g * u;
        z[0] = 2.0 * u - z[0];
        z[1] = 2.0 * w - z[1];

        switch (type)
        {
            case 1:  return x - k * u - w;
            case 2:  return k * u;
            case 3:  return x - k * u;
            default: return w;
        }
    }

    /** The filter and the mix over a piece of C channels: the cutoff's coefficients of channel
        ch are g[ch][s], den1[ch][s] and den2[ch][s]. The states stay in registers over the piece
        (stores to the device's memory would sit in each recursion's path). */
    template <int C>
    void afFilterPiece (float* const* out, int done, int count, const double* const* g, const double* const* den1,
                        const double* const* den2, double k1, double k2, int type, bool fourPole, double mix, double mixStep,
                        AfMem& mem, double& inPeak) noexcept
    {
        double z[C][2][2];

        for (int ch = 0; ch < C; ++ch)
            for (int st = 0; st < 2; ++st)
                for (int e = 0; e < 2; ++e)
                    z[ch][st][e] = mem.svf[ch][st][e];

        double smoothedMix = mem.smoothedMix, peak = inPeak;

        for (int s = 0; s < count; ++s)
        {
            if (smoothedMix < mix)
                smoothedMix = std::min (mix, smoothedMix + mixStep);
            else if (smoothedMix > mix)
                smoothedMix = std::max (mix, smoothedMix - mixStep);

            const double sm = smoothedMix;

            for (int ch = 0; ch < C; ++ch)
            {
                const double x = out[ch][done + s];
                peak = std::max (peak, std::abs (x));
                double h = afStage (x, g[ch][s], k1, den1[ch][s], z[ch][0], type);

                if (fourPole)
                    h = afStage (h, g[ch][s], k2, den2[ch][s], z[ch][1], type);

                out[ch][done + s] = (float) (sm >= 1.0 ? h : sm * h + (1.0 - sm) * x);
            }
        }

        for (int ch = 0; ch < C; ++ch)
            for (int st = 0; st < 2; ++st)
                for (int e = 0; e < 2; ++e)
                    mem.svf[ch][st][e] = z[ch][st][e];

        mem.smoothedMix = smoothedMix;
        inPeak = peak;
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

    /** The samples an auto filter works out at once. */
    constexpr int kAfPiece = 64;
}

double MonitorChain::autoFilterLfo (double phase, int shape) noexcept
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

void MonitorChain::applyAutoFilter (juce::AudioBuffer<float>& buffer, int slot, AfMem& mem, const juce::AudioBuffer<float>* sidechain,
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
    for (int done = 0; done < n; done += kAfPiece)
    {
        const int count = std::min (kAfPiece, n - done);
        double envTerm[kAfPiece], heard[kAfPiece], f[2][kAfPiece], g[2][kAfPiece], den1[2][kAfPiece], den2[2][kAfPiece];

        // 7.1 The key's level and the envelope.
        for (int s = 0; s < count; ++s)
        {
            double peak = 0.0;

            for (int k = 0; k < keyChannels; ++k)
                peak = std::max (peak, (double) std::abs (key[k][done + s]));

            heard[s] = fastdb::choose (peak > 0.001, 1.0, 0.0);
            envTerm[s] = fastdb::choose (peak > 0.001, peak, 0.001);
        }

        afLevels (envTerm, heard, count);

        double env = mem.env;

        for (int s = 0; s < count; ++s)
        {
            const double level = envTerm[s];
            env = (env < level ? attack : release) * (env - level) + level;
            envTerm[s] = envOctaves * env;
        }

        mem.env = env;

        // 7.2, 7.4 The LFO and the cutoff of each side that has its own, held in range.
        for (int ch = 0; ch < sides; ++ch)
        {
            double* v = f[ch];

            if (sine)
            {
                for (int s = 0; s < count; ++s)
                {
                    v[s] = sinNow[ch];
                    const double r = sinNow[ch] * cosStep + cosNow[ch] * sinStep;
                    cosNow[ch] = cosNow[ch] * cosStep - sinNow[ch] * sinStep;
                    sinNow[ch] = r;
                }
            }
            else
            {
                for (int s = 0; s < count; ++s)
                {
                    const int i = done + s;
                    const double y = p.lfoSync ? (beatsPerSample * i + beat0) / quarters : p.lfoRateHz * (pos + i) / rate;
                    v[s] = autoFilterLfo (y + phaseOffset + (ch == 1 ? stereoOffset : 0.0), p.lfoShape);
                }
            }

            afCutoffs (v, envTerm, count, p.lfoAmountOct, p.cutoffHz, lowest, highest);

            // A glide, and the block's last cutoff, in log2 Hz.
            for (int s = 0; s < count; ++s)
            {
                const int i = done + s;
                const int left = std::max (0, glideFirst - i);
                const bool gliding = left > 0, starts = glideStarts && i == 0;

                if (! (gliding || starts || i == n - 1))
                    continue;

                double lf = std::log2 (v[s]);

                if (starts)
                    mem.cutoffGlide[ch] = mem.lastCutoffLog2[ch] - lf;

                if (gliding)
                {
                    lf = juce::jlimit (lowestLog, highestLog, lf + mem.cutoffGlide[ch] * left / mem.glideLen);
                    v[s] = std::exp2 (lf);
                }

                mem.lastCutoffLog2[ch] = lf;
            }

            // 7.5 The filter's coefficients.
            afCoefficients (v, g[ch], den1[ch], den2[ch], count, turnPerHz, k1, k2);
        }

        // Sides that start alike with no stereo offset share one cutoff.
        const int second = sides - 1;

        if (c > 1 && sides == 1)
        {
            mem.lastCutoffLog2[1] = mem.lastCutoffLog2[0];
            mem.cutoffGlide[1] = mem.cutoffGlide[0];
        }

        // 7.3, 7.5, 7.6 The filter and the mix.
        const double* gs[2] { g[0], g[second] };
        const double* d1[2] { den1[0], den1[second] };
        const double* d2[2] { den2[0], den2[second] };

        if (c > 1)
            afFilterPiece<2> (out, done, count, gs, d1, d2, k1, k2, p.filterType, p.slope == 24, p.mix, mixStepNow, mem, inPeak);
        else
            afFilterPiece<1> (out, done, count, gs, d1, d2, k1, k2, p.filterType, p.slope == 24, p.mix, mixStepNow, mem, inPeak);

        if (done + count == n)
        {
            lastCutoff[0] = f[0][count - 1];
            lastCutoff[1] = f[second][count - 1];
        }
    }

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
