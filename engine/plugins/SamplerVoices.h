#pragma once

#include "SamplerKit.h"
#include "../model/EngineConstants.h"
#include "../model/PluginRenderContext.h"

#include <array>

namespace tracktion::engine
{

/** The sampler's voices: plays a kit's sounds from the MIDI of a block, each note through
    every sound whose key range holds it, pitched from the sound's key note and fine tune
    (linear interpolation), at the sound's gain and pan times the note's velocity. Note-offs
    fade out the sounds that are not open-ended; a note of a sound in a choke group fades
    out the voices of the group's other sounds. Allocates, locks and waits for nothing. */
class SamplerVoices
{
public:
    static constexpr int maxVoices = constants::samplerMaxVoices;

    /** Message thread, before playing: the output rate sets the fades' lengths. */
    void prepare (double sampleRate) noexcept;
    /** Silences every voice at once. */
    void reset() noexcept;

    /** Adds numSamples of the voices into dest from startSample on, taking the block's MIDI
        at its times (seconds from the block's start). Audio thread. */
    void render (const SamplerKit&, juce::AudioBuffer<float>& dest, int startSample, int numSamples,
                 const MidiMessageArray* midi) noexcept;

    /** The serial of the oldest kit a sounding voice plays from, or `current` when older
        than every voice's. */
    juce::int64 getOldestKitSerial (juce::int64 current) const noexcept;
    int getNumActiveVoices() const noexcept;

private:
    struct Voice
    {
        const SamplerKit::Sound* sound = nullptr;   // null: the voice is free
        juce::int64 kitSerial = 0;
        juce::uint32 startOrder = 0;
        int soundIndex = -1, note = -1, channel = 0, chokeGroup = 0;
        double position = 0.0, increment = 1.0;
        float velocityGain = 1.0f, gainLeft = 0.0f, gainRight = 0.0f;
        float targetGainLeft = 0.0f, targetGainRight = 0.0f, gainStepLeft = 0.0f, gainStepRight = 0.0f;
        int glideSamples = 0;   // above 0 while the gains glide to their targets
        float envelope = 1.0f, envelopeStep = 0.0f;   // a step below 0 fades the voice out
        bool openEnded = false;

        bool isActive() const noexcept   { return sound != nullptr; }
        void stop() noexcept             { sound = nullptr; }
        void fadeOut (int samples) noexcept;
    };

    std::array<Voice, (size_t) maxVoices> voices;
    double sampleRate = 48000.0;
    int noteOffFadeSamples = 240, chokeFadeSamples = 96, gainGlideSamples = 240;
    juce::uint32 nextStartOrder = 0;
    juce::int64 lastKitSerial = -1;

    void adopt (const SamplerKit&) noexcept;
    void handle (const SamplerKit&, const juce::MidiMessage&) noexcept;
    void noteOn (const SamplerKit&, int channel, int note, int velocity) noexcept;
    void noteOff (int channel, int note) noexcept;
    void follow (Voice&, const SamplerKit&, int soundIndex, bool glide) const noexcept;
    void releaseAll() noexcept;
    void silenceAll() noexcept;
    Voice& freeVoice() noexcept;
    void renderVoices (juce::AudioBuffer<float>& dest, int start, int num) noexcept;
    static void renderVoice (Voice&, float* left, float* right, int num) noexcept;
};

} // namespace tracktion::engine
