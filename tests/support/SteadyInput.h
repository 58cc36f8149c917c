#pragma once

#include "tests/support/FakeAudioDevice.h"

namespace qtest
{
    /** A fresh fake device with two inputs, at the rate in blocks of 480 samples. */
    inline FakeAudioIODevice* openFakeStereoInputDevice (juce::AudioDeviceManager& manager, double sampleRate)
    {
        FakeAudioDeviceOptions o;
        o.sampleRate = sampleRate;
        o.blockSize = 480;
        o.numInputChannels = 2;
        return openFakeAudioDevice (manager, o);
    }

    /** Runs the fake device for a while with every input channel at a steady level. */
    inline void runWithSteadyInput (FakeAudioIODevice& fake, double seconds, double sampleRate, float level = 0.5f)
    {
        auto& in = fake.getInputBuffer();
        for (int c = 0; c < in.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (in.getWritePointer (c), level, in.getNumSamples());
        fake.processSamples ((int64_t) (seconds * sampleRate));
    }
}
