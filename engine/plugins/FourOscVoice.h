#pragma once

#include "FourOscDsp.h"
#include "FourOscModulation.h"

#include <array>

namespace tracktion::engine::fourosc
{
    /** The knob indices the voice reads (the order of constants::fourOscKnobs). */
    namespace knob
    {
        inline constexpr int oscBase = 0, perOsc = 7;
        inline constexpr int tune = 0, fineTune = 1, level = 2, pulseWidth = 3, detune = 4, spread = 5, pan = 6;
        inline constexpr int lfoBase = 28, perLfo = 2, lfoRate = 0, lfoDepth = 1;
        inline constexpr int modEnvBase = 32, perModEnv = 4;
        inline constexpr int ampAttack = 40, ampDecay = 41, ampSustain = 42, ampRelease = 43, ampVelocity = 44;
        inline constexpr int filterAttack = 45, filterDecay = 46, filterSustain = 47, filterRelease = 48;
        inline constexpr int filterFreq = 49, filterResonance = 50, filterAmount = 51, filterKey = 52, filterVelocity = 53;
        inline constexpr int distortion = 54, reverbSize = 55, reverbDamping = 56, reverbWidth = 57, reverbMix = 58;
        inline constexpr int delayFeedback = 59, delayCrossfeed = 60, delayMix = 61;
        inline constexpr int chorusSpeed = 62, chorusDepth = 63, chorusWidth = 64, chorusMix = 65;
        inline constexpr int legato = 66, masterLevel = 67;
        inline constexpr int numVoiceKnobs = 54;   // the knobs before the effects: the modulation targets

        inline constexpr int osc (int o, int which) noexcept     { return oscBase + o * perOsc + which; }
        inline constexpr int lfo (int l, int which) noexcept     { return lfoBase + l * perLfo + which; }
        inline constexpr int modEnv (int e, int stage) noexcept  { return modEnvBase + e * perModEnv + stage; }
    }

    /** What every voice reads during one block: the knob values, the switches, the routes
        and the MIDI controllers as they stand. Filled by the plug-in on the audio thread. */
    struct BlockState
    {
        double sampleRate = 48000.0;
        double bpm = 120.0;

        std::array<float, constants::fourOscNumKnobs> knobs {};
        std::array<Wave, constants::fourOscNumOscillators> waves {};
        std::array<int, constants::fourOscNumOscillators> unison {};
        FilterMode filterMode = FilterMode::lowPass;
        bool filter24 = false;
        bool analog = true;
        std::array<LfoShape, constants::fourOscNumLfos> lfoShapes {};
        std::array<bool, constants::fourOscNumLfos> lfoSync {};
        std::array<float, constants::fourOscNumLfos> lfoBeats {};
        bool smoothPitchMod = false;
        bool phaseReset = false;
        float bendSemitones = 2.0f;

        /** Each controller's value minus its rest value, −1..1. */
        std::array<float, 128> controllerOffsets {};
        /** Per MIDI channel (0..15): pitch wheel −1..1, pressure and timbre 0..1. */
        std::array<float, 16> pitchWheel {}, pressure {}, timbre {};

        std::array<Route, (size_t) RouteHandover::maxRoutes> routes {};
        int numRoutes = 0;
        /** Whether any route reads each LFO (an unread LFO is not run). */
        std::array<bool, constants::fourOscNumLfos> lfoUsed {};
    };

    /** One voice: four oscillators with unison, the filter, the amplifier and filter
        envelopes, two LFOs and two modulation envelopes, all moved by the routes. */
    class Voice
    {
    public:
        /** Starts a note. retrigger false keeps the envelopes running (legato); glideSeconds
            > 0 slides the pitch from where it is. */
        void start (int note, float velocity, int channel, bool retrigger, double glideSeconds,
                    const BlockState&, Random& parentRandom, juce::int64 age);
        void release() noexcept;
        /** Stops at once (the notes of a stop or a panic). */
        void kill() noexcept;

        /** Adds the voice's next samples to two channels. */
        void render (const BlockState&, float* left, float* right, int numSamples) noexcept;

        bool isActive() const noexcept          { return active; }
        bool isReleased() const noexcept        { return released; }
        int getNote() const noexcept            { return note; }
        int getChannel() const noexcept         { return channel; }
        juce::int64 getAge() const noexcept     { return age; }
        /** The pitch sounding now, as a note number with bend and glide (for tests and views). */
        double getCurrentPitch() const noexcept { return currentPitch; }

        bool heldByPedal = false;
        bool keyDown = false;
        /** The note's own pressure (polyphonic aftertouch), 0..1; below 0 the channel's is read. */
        float notePressure = -1.0f;

    private:
        static constexpr int numOsc = constants::fourOscNumOscillators;
        static constexpr int maxUnison = constants::fourOscMaxUnison;

        bool active = false, released = false;
        int note = 60, channel = 0;
        float velocity = 1.0f;
        juce::int64 age = 0;
        Random random;

        double glideFrom = 60.0, glideTo = 60.0, glidePos = 1.0, glideStep = 1.0;
        double currentPitch = 60.0;

        std::array<std::array<double, maxUnison>, numOsc> phases {};
        std::array<std::array<double, maxUnison>, numOsc> increments {};
        std::array<std::array<float, maxUnison>, numOsc> gainsL {}, gainsR {};
        std::array<float, numOsc> pulseWidths {};
        std::array<std::array<double, 6>, numOsc> oscCache {};
        std::array<bool, numOsc> oscStereo {};
        double lastCutoff = -1.0, lastQ = -1.0, resonanceQ = 0.70710678;
        float lastResonance = -1.0f;
        std::array<Wave, numOsc> waves {};
        std::array<int, numOsc> unisonCount {};
        bool stereo = false;

        Envelope ampEnv, filterEnv;
        std::array<Envelope, constants::fourOscNumModEnvs> modEnvs;
        std::array<Lfo, constants::fourOscNumLfos> lfos;
        std::array<float, constants::fourOscNumLfos> lfoOut {};
        std::array<StateVariableFilter, 4> filters;   // left, right; a second pair for 24 dB
        FilterMode filterMode = FilterMode::off;
        bool filter24 = false;

        float analogTimeScale = 1.0f, analogGain = 1.0f;
        float velocityGain = 1.0f, lastVelocityGain = 1.0f;
        int controlCountdown = 0;
        bool controlStarted = false;

        std::array<float, constants::fourOscNumKnobs> modulated {};

        float sourceValue (const BlockState&, int source) const noexcept;
        void updateControl (const BlockState&) noexcept;
        void computeModulation (const BlockState&) noexcept;
        void resetPhases (const BlockState&) noexcept;
    };
} // namespace tracktion::engine::fourosc
