#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tracktion::engine::fourosc
{
    /** The synth's effect chain on its stereo sum: drive, chorus, tempo-synced delay and
        reverb, each with its own power. Buffers are made in prepare; process allocates
        nothing. */
    class Effects
    {
    public:
        struct Settings
        {
            bool driveOn = false, chorusOn = false, delayOn = false, reverbOn = false;
            float distortion = 0.25f;
            float chorusSpeedHz = 0.9f, chorusDepthMs = 3.0f, chorusWidth = 0.6f, chorusMix = 0.3f;
            double delaySeconds = 0.5;
            float delayFeedbackDb = -24.0f, delayCrossfeedDb = -100.0f, delayMix = 0.25f;
            float reverbSize = 0.55f, reverbDamping = 0.5f, reverbWidth = 1.0f, reverbMix = 0.25f;
        };

        /** Message thread: sizes the delay lines for a sample rate. */
        void prepare (double sampleRate);
        void reset() noexcept;
        void process (float* left, float* right, int numSamples, const Settings&) noexcept;

    private:
        double sampleRate = 48000.0;

        juce::AudioBuffer<float> chorusLine, delayLine;
        int chorusWrite = 0, delayWrite = 0;
        double chorusPhase = 0.0;
        juce::Reverb reverb;
        bool reverbWasOn = false, delayWasOn = false, chorusWasOn = false;

        void drive (float* l, float* r, int n, float amount) noexcept;
        void chorus (float* l, float* r, int n, const Settings&) noexcept;
        void delay (float* l, float* r, int n, const Settings&) noexcept;
        void reverberate (float* l, float* r, int n, const Settings&) noexcept;
    };
} // namespace tracktion::engine::fourosc
