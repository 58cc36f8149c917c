#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Delays a device's dry copy of the block by the latency of its oversampled wet path, in place,
    with a history of at most 128 samples per channel kept by the device: the block becomes the
    stream (history, then block) delayed by min(latency, 128, history length) samples, and the
    history takes the stream's last samples. Handles min(history channels, numChannels)
    channels; nothing happens for an empty block or a latency of 0. Audio thread; never
    allocates. */
void alignDryToLatency (juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& history, int numChannels, int numSamples,
                        int latency) noexcept;
