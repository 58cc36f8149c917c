#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace tracktion::engine
{
    /** A channel's whole-sample output delay of up to maxMs milliseconds. The delay is set
        from the message thread (an atomic store) and read by the audio thread, which keeps
        one ring per channel, allocated in prepare. */
    class ChannelDelayLine
    {
    public:
        static constexpr double maxMs = 800.0;

        /** Message thread: sizes the rings for the rate and block size (allocates). */
        void prepare (double sampleRate, int maxBlockSize, int numChannels);
        void release();

        /** Any thread: the delay in milliseconds, clamped to 0 … maxMs. */
        void setDelayMs (double ms) noexcept        { delayMs.store (juce::jlimit (0.0, maxMs, ms)); }
        double getDelayMs() const noexcept          { return delayMs.load(); }

        /** Audio thread: delays the buffer's region in place. */
        void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    private:
        std::atomic<double> delayMs { 0.0 };
        juce::AudioBuffer<float> ring;
        double rate = 0.0;
        int writePos = 0;
        bool ringHoldsSound = false;
    };
}
