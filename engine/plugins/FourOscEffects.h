#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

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

        /** Message thread: sizes the chorus line and the reverb for a sample rate, and the
            delay line when the delay is on or its line was made before. */
        void prepare (double sampleRate, bool delayOn);
        /** Message thread, before the delay is switched on: makes its line when it has none.
            Eight seconds of stereo are most of what a synth holds, and most synths never
            switch the delay on. */
        void ensureDelayLine();
        void reset() noexcept;
        void process (float* left, float* right, int numSamples, const Settings&) noexcept;

    private:
        double sampleRate = 48000.0;

        juce::AudioBuffer<float> chorusLine;
        /** The delay line, made on the message thread and never replaced once made; the audio
            thread reads it through the pointer, and skips the delay while there is none. */
        std::unique_ptr<juce::AudioBuffer<float>> delayStore;
        std::atomic<juce::AudioBuffer<float>*> delayLine { nullptr };
        bool prepared = false;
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
