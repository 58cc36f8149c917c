#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace tracktion::engine
{
    /** A channel's whole-sample output delay of up to maxMs milliseconds. The delay is set
        from the message thread (an atomic store) and read by the audio thread, which keeps
        one ring per channel, allocated in prepare.

        The ring holds maxMs plus one block, but the delay never goes past maxMs whatever the
        length of a block: a longer block than prepared does not shorten a long delay, and
        the next block does not find a changed delay that would flush the ring. A change of
        the delay starts again from a silent ring. */
    class ChannelDelayLine
    {
    public:
        static constexpr double maxMs = 800.0;

        /** Message thread: sizes the rings for the rate and block size (allocates only when
            the length or the channel count changed). */
        void prepare (double sampleRate, int maxBlockSize, int numChannels);
        void release();

        /** Any thread: the delay in milliseconds, clamped to 0 … maxMs. */
        void setDelayMs (double ms) noexcept        { delayMs.store (juce::jlimit (0.0, maxMs, ms)); }
        double getDelayMs() const noexcept          { return delayMs.load(); }

        /** The delay in samples the next block applies at the prepared rate. */
        int delaySamplesFor (double ms) const noexcept;
        /** The delay in samples now in force. */
        int getDelaySamplesNow() const noexcept     { return delayNowSamples; }
        int getRingLength() const noexcept          { return ring.getNumSamples(); }

        /** Audio thread: delays the first two channels of the buffer's region in place. */
        void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

        /** The ring itself, for tests that plant samples in it. */
        juce::AudioBuffer<float>& getRing() noexcept    { return ring; }

    private:
        std::atomic<double> delayMs { 0.0 };
        juce::AudioBuffer<float> ring;
        double rate = 0.0;
        int writePos = 0, delayNowSamples = 0;
    };
}
