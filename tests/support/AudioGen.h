#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

namespace qtest::audio
{
    /** A sine of the given frequency and peak amplitude on every channel. */
    juce::AudioBuffer<float> sine (double frequency, float amplitude, double seconds,
                                   double sampleRate, int channels = 2, double phase = 0.0);

    /** Uniform white noise in [-amplitude, amplitude], the same for a given seed. */
    juce::AudioBuffer<float> noise (float amplitude, double seconds, double sampleRate,
                                    int channels = 2, juce::int64 seed = 1);

    /** Pink noise (Paul Kellet's filter over uniform white noise) of a peak near amplitude. */
    juce::AudioBuffer<float> pink (float amplitude, double seconds, double sampleRate,
                                   int channels = 2, juce::int64 seed = 1);

    /** The parts one after the other, as many channels as the widest (the others silent there). */
    juce::AudioBuffer<float> joined (std::initializer_list<juce::AudioBuffer<float>> parts);

    juce::AudioBuffer<float> silence (double seconds, double sampleRate, int channels = 2);

    /** Silence with single-sample clicks of the given height at the given sample positions. */
    juce::AudioBuffer<float> clicks (const std::vector<juce::int64>& positions, float height,
                                     juce::int64 lengthInSamples, int channels = 2);

    enum class Format { wav, aiff, flac };

    /** Writes the buffer as a file of the given format, rate and bit depth (16, 24, or 32
        for float WAV/AIFF). Answers false when the file could not be written. */
    bool write (const juce::File& file, const juce::AudioBuffer<float>& buffer,
                double sampleRate, int bitDepth = 24, Format format = Format::wav);

    /** Reads a whole audio file; the rate goes to sampleRateOut when given. */
    juce::AudioBuffer<float> read (const juce::File& file, double* sampleRateOut = nullptr);

    /** Peak and RMS of a channel or of all channels (channel -1). */
    float peak (const juce::AudioBuffer<float>& b, int channel = -1);
    float rms (const juce::AudioBuffer<float>& b, int channel = -1);
}
