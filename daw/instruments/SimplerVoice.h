#pragma once

#include <cstdint>

namespace tracktion::engine::simpler
{
    /** A linear ADSR envelope. Times are in seconds; rates are per sample. */
    struct Envelope
    {
        enum class State { idle, attack, decay, sustain, release };

        State state = State::idle;
        double attackS = 0.1, decayS = 0.1, sustainLevel = 1.0, releaseS = 0.1;
        double rate = 44100.0, level = 0.0;
        double attackRate = 0.0, decayRate = 0.0, releaseRate = 0.0;

        /** Sets the times and recomputes the rates. While in release, the rate computed at
            the note-off is kept (it falls from the level the note was released at); only a
            new release time recomputes it, from the level at that moment. */
        void setTimes (double attack, double decay, double sustain, double release) noexcept
        {
            const bool releaseChanged = release != releaseS;
            attackS = attack;
            decayS = decay;
            sustainLevel = sustain;
            releaseS = release;
            attackRate = attack > 0.0 ? 1.0 / (attack * rate) : -1.0;
            decayRate = decay > 0.0 ? (1.0 - sustain) / (decay * rate) : -1.0;

            if (state == State::release)
            {
                if (releaseChanged)
                    releaseRate = release > 0.0 ? level / (release * rate) : -1.0;
            }
            else
            {
                releaseRate = release > 0.0 ? sustain / (release * rate) : -1.0;
            }

            if (state == State::attack && attackRate <= 0.0)
            {
                // An attack of no length is over at once: the envelope is at full level.
                level = 1.0;
                state = decayRate > 0.0 ? State::decay : toSustain();
            }
            if (state == State::decay && (decayRate <= 0.0 || level <= sustainLevel))
                state = toSustain();
            if (state == State::release && releaseRate <= 0.0)
                reset();
        }

        void noteOn() noexcept
        {
            if (attackRate > 0.0)
                state = State::attack;
            else if (decayRate > 0.0)
            {
                state = State::decay;
                level = 1.0;
            }
            else
                state = toSustain();
        }

        void noteOff() noexcept
        {
            if (releaseS > 0.0)
            {
                releaseRate = level / (releaseS * rate);
                state = State::release;
            }
            else
                reset();
        }

        double next() noexcept
        {
            switch (state)
            {
                case State::attack:
                    level += attackRate;
                    if (level >= 1.0)
                    {
                        level = 1.0;
                        state = decayRate > 0.0 ? State::decay : toSustain();
                    }
                    break;
                case State::decay:
                    level -= decayRate;
                    if (level <= sustainLevel)
                        state = toSustain();
                    break;
                case State::sustain:
                    level = sustainLevel;
                    break;
                case State::release:
                    level -= releaseRate;
                    if (level <= 0.0)
                        reset();
                    break;
                case State::idle:
                    break;
            }
            return level;
        }

        bool isIdle() const noexcept    { return state == State::idle; }
        void reset() noexcept           { state = State::idle; level = 0.0; }

    private:
        State toSustain() noexcept      { level = sustainLevel; return State::sustain; }
    };


    /** One of the sampler's 32 voice records. */
    struct Voice
    {
        bool active = false;
        int pitchNote = 0, key = 0;
        float velocity = 0.0f;
        double position = 0.0, currentPitch = 0.0, targetPitch = 0.0, glideSpan = 0.0;
        double endPosition = -1.0;
        const void* layerSample = nullptr;  // the layer's sample; null for the main sample
        int layerRoot = 60;
        float layerGain = 1.0f;
        int startOffset = 0, releaseOffset = -1;
        int killStart = -1, killLength = 0, killRemaining = 0;
        uint64_t serial = 0, rendered = 0;
        double lfoPhase = 0.0;
        bool stolen = false;
        Envelope amp, filter;
        float filterState[4] {};
    };
}
