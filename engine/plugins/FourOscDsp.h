#pragma once

#include "../model/EngineConstants.h"

#include <array>
#include <cmath>
#include <cstdint>

/** The building blocks of the four-oscillator synth's voices: band-limited oscillator waves,
    envelopes, the state-variable filter and LFOs. Plain values, no allocation: they run on the
    audio thread. */
namespace tracktion::engine::fourosc
{
    inline constexpr double twoPi = 6.283185307179586476925;

    /** A small fast generator (xorshift64*) for noise, free phases and analog drift. */
    struct Random
    {
        uint64_t state = 0x9e3779b97f4a7c15ull;

        void seed (uint64_t s) noexcept      { state = s != 0 ? s : 0x9e3779b97f4a7c15ull; }

        uint64_t next() noexcept
        {
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            return state * 0x2545f4914f6cdd1dull;
        }

        /** 0 (inclusive) to 1 (exclusive). */
        double nextUnit() noexcept           { return (double) (next() >> 11) * (1.0 / 9007199254740992.0); }
        /** −1 to 1. */
        float nextBipolar() noexcept         { return (float) (nextUnit() * 2.0 - 1.0); }
    };

    /** The wave shapes of an oscillator, in their stored numbering. */
    enum class Wave { off = 0, sine, square, saw, triangle, noise };

    /** The smoothing residual of a unit step at phase 0 (PolyBLEP), for phase increment dt. */
    inline double polyBlep (double t, double dt) noexcept
    {
        if (t < dt)
        {
            t /= dt;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - dt)
        {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }

    /** The smoothing residual of a unit slope change at phase 0 (PolyBLAMP). */
    inline double polyBlamp (double t, double dt) noexcept
    {
        if (t < dt)
        {
            t = t / dt - 1.0;
            return -t * t * t / 3.0;
        }
        if (t > 1.0 - dt)
        {
            t = (t - 1.0) / dt + 1.0;
            return t * t * t / 3.0;
        }
        return 0.0;
    }

    /** One sample of a band-limited wave at a phase 0..1 with a phase increment dt (< 0.5). */
    inline float waveSample (Wave w, double phase, double dt, double pulseWidth, Random& rng) noexcept
    {
        switch (w)
        {
            case Wave::sine:
                return (float) std::sin (twoPi * phase);

            case Wave::saw:
                return (float) (2.0 * phase - 1.0 - polyBlep (phase, dt));

            case Wave::square:
            {
                auto second = phase - pulseWidth;
                if (second < 0.0)
                    second += 1.0;
                auto v = (phase < pulseWidth ? 1.0 : -1.0) + polyBlep (phase, dt) - polyBlep (second, dt);
                return (float) (v - (2.0 * pulseWidth - 1.0));   // no DC at any width
            }

            case Wave::triangle:
            {
                auto half = phase + 0.5;
                if (half >= 1.0)
                    half -= 1.0;
                auto v = 1.0 - 4.0 * std::abs (phase - 0.5);
                return (float) (v + 8.0 * dt * (polyBlamp (phase, dt) - polyBlamp (half, dt)));
            }

            case Wave::noise:
                return rng.nextBipolar();

            case Wave::off:
            default:
                return 0.0f;
        }
    }

    //==============================================================================
    /** An ADSR envelope, 0..1: a straight attack, then decay and release that fall
        exponentially, reaching −60 dB of their span in their set time. */
    struct Envelope
    {
        enum class Stage { idle, attack, decay, sustain, release };

        Stage stage = Stage::idle;
        float level = 0.0f;
        float attackStep = 1.0f, decayCoeff = 0.0f, sustain = 1.0f, releaseCoeff = 0.0f;
        float decayBlockCoeff = 0.0f, releaseBlockCoeff = 0.0f;   // over one control block
        std::array<float, 4> lastSettings { -1.0f, -1.0f, -1.0f, -1.0f };
        double lastRate = 0.0;

        /** Sets times in seconds and sustain 0..1 for a sample rate (at once when unchanged). */
        void setParameters (double sampleRate, float attack, float decay, float sustainLevel, float release) noexcept
        {
            const std::array<float, 4> settings { attack, decay, sustainLevel, release };
            if (settings == lastSettings && sampleRate == lastRate)
                return;
            lastSettings = settings;
            lastRate = sampleRate;

            attackStep = attack > 0.0f ? (float) (1.0 / (attack * sampleRate)) : 2.0f;
            decayCoeff = coefficientFor (decay, sampleRate);
            sustain = sustainLevel;
            releaseCoeff = coefficientFor (release, sampleRate);
            decayBlockCoeff = std::pow (decayCoeff, (float) constants::fourOscControlBlock);
            releaseBlockCoeff = std::pow (releaseCoeff, (float) constants::fourOscControlBlock);
        }

        /** Moves on by one control block at once (for envelopes read at the control rate). */
        void advanceBlock() noexcept
        {
            advance (attackStep * (float) constants::fourOscControlBlock, decayBlockCoeff, releaseBlockCoeff);
        }

        static float coefficientFor (float seconds, double sampleRate) noexcept
        {
            if (seconds <= 0.0f)
                return 0.0f;
            // level × c^(t × rate) = level × 10^(−60/20) at t = seconds.
            return (float) std::exp (-std::log (10.0) * constants::fourOscEnvelopeSpanDb / 20.0 / (seconds * sampleRate));
        }

        void noteOn (bool fromZero) noexcept
        {
            if (fromZero)
                level = 0.0f;
            stage = Stage::attack;
        }

        void noteOff() noexcept
        {
            if (stage != Stage::idle)
                stage = Stage::release;
        }

        void reset() noexcept            { stage = Stage::idle; level = 0.0f; }
        bool isActive() const noexcept   { return stage != Stage::idle; }

        float next() noexcept
        {
            advance (attackStep, decayCoeff, releaseCoeff);
            return level;
        }

    private:
        /** One step of the stages: the attack rises by attackAdd, decay and release move by
            their coefficients. */
        void advance (float attackAdd, float decayBy, float releaseBy) noexcept
        {
            switch (stage)
            {
                case Stage::attack:
                    level += attackAdd;
                    if (level >= 1.0f)
                    {
                        level = 1.0f;
                        stage = Stage::decay;
                    }
                    break;

                case Stage::decay:
                    level = sustain + (level - sustain) * decayBy;
                    if (std::abs (level - sustain) < 1.0e-6f)
                    {
                        level = sustain;
                        stage = Stage::sustain;
                    }
                    break;

                case Stage::sustain:
                    level = sustain;
                    break;

                case Stage::release:
                    level *= releaseBy;
                    if (level < constants::fourOscSilenceLevel)
                    {
                        level = 0.0f;
                        stage = Stage::idle;
                    }
                    break;

                case Stage::idle:
                default:
                    break;
            }
        }
    };

    //==============================================================================
    /** The filter modes, in their stored numbering. */
    enum class FilterMode { off = 0, lowPass, highPass, bandPass, notch };

    /** A trapezoidal state-variable filter (2-pole, 12 dB/octave), stable under fast
        modulation of its cut-off. */
    struct StateVariableFilter
    {
        float g = 0.0f, k = 1.41421356f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        float ic1 = 0.0f, ic2 = 0.0f;

        void setCoefficients (double sampleRate, double hz, double q) noexcept
        {
            hz = std::clamp (hz, 1.0, sampleRate * 0.49);
            g = (float) std::tan (3.14159265358979323846 * hz / sampleRate);
            k = (float) (1.0 / q);
            a1 = 1.0f / (1.0f + g * (g + k));
            a2 = g * a1;
            a3 = g * a2;
        }

        void reset() noexcept    { ic1 = ic2 = 0.0f; }

        float process (float x, FilterMode mode) noexcept
        {
            auto v3 = x - ic2;
            auto v1 = a1 * ic1 + a2 * v3;
            auto v2 = ic2 + a2 * ic1 + a3 * v3;
            ic1 = 2.0f * v1 - ic1;
            ic2 = 2.0f * v2 - ic2;

            switch (mode)
            {
                case FilterMode::lowPass:   return v2;
                case FilterMode::highPass:  return x - k * v1 - v2;
                case FilterMode::bandPass:  return k * v1;   // unity gain at the centre
                case FilterMode::notch:     return x - k * v1;
                case FilterMode::off:
                default:                    return x;
            }
        }
    };

    //==============================================================================
    /** The LFO shapes, in their stored numbering. */
    enum class LfoShape { off = 0, sine, triangle, sawUp, sawDown, square, random };

    /** A low-frequency oscillator, −1..1. */
    struct Lfo
    {
        double phase = 0.0;
        float held = 0.0f;

        void reset (double startPhase, Random& rng) noexcept
        {
            phase = startPhase;
            held = rng.nextBipolar();
        }

        /** Moves on by a number of samples at a rate in Hz and answers the value there. */
        float advance (LfoShape shape, double hz, int numSamples, double sampleRate, Random& rng) noexcept
        {
            phase += hz * numSamples / sampleRate;
            if (phase >= 1.0)
            {
                phase -= std::floor (phase);
                held = rng.nextBipolar();   // sample-and-hold takes a new value each cycle
            }
            return valueAt (shape);
        }

        float valueAt (LfoShape shape) const noexcept
        {
            switch (shape)
            {
                case LfoShape::sine:      return (float) std::sin (twoPi * phase);
                case LfoShape::triangle:  return (float) (phase < 0.25 ? 4.0 * phase : phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0);
                case LfoShape::sawUp:     return (float) (2.0 * phase - 1.0);
                case LfoShape::sawDown:   return (float) (1.0 - 2.0 * phase);
                case LfoShape::square:    return phase < 0.5 ? 1.0f : -1.0f;
                case LfoShape::random:    return held;
                case LfoShape::off:
                default:                  return 0.0f;
            }
        }
    };

    /** The frequency of a note number (A4 = 69 = 440 Hz). */
    inline double noteToHz (double note) noexcept     { return 440.0 * std::exp2 ((note - 69.0) / 12.0); }

    /** A level in dB as a gain; −100 dB and below is silence. */
    inline float dbToGain (float db) noexcept         { return db <= -100.0f ? 0.0f : std::pow (10.0f, db * 0.05f); }
} // namespace tracktion::engine::fourosc
