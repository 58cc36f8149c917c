#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace tracktion::engine
{
    /** A channel's whole-sample output delay of up to maxMs milliseconds. The delay is set
        from the message thread (or another thread that is not the audio thread) and read by
        the audio thread.

        The ring of maxMs plus one block exists only once a delay has been set: most channels
        never get one, and preparing a playback context for hundreds of channels would
        otherwise allocate and zero 800 ms of samples for each. Setting the first delay on a
        prepared line makes its silent ring there, on the setting thread, and hands it to the
        audio thread through an atomic pointer; the ring then stays until the line is
        released (preparing and releasing never run beside processing).

        The delay never goes past maxMs whatever the length of a block: a longer block than
        prepared does not shorten a long delay, and the next block does not find a changed
        delay that would flush the ring. A change of the delay starts again from a silent
        ring. */
    class ChannelDelayLine
    {
    public:
        static constexpr double maxMs = 800.0;

        ChannelDelayLine() = default;
        ~ChannelDelayLine();

        /** Not the audio thread: notes the rate and block size, and sizes and silences the
            ring when a delay is set or a ring exists (allocating only when the length or the
            channel count changed). */
        void prepare (double sampleRate, int maxBlockSize, int numChannels);
        void release();

        /** Not the audio thread: the delay in milliseconds, clamped to 0 … maxMs. The first
            delay above 0 on a prepared line makes its ring. */
        void setDelayMs (double ms);
        double getDelayMs() const noexcept          { return delayMs.load(); }

        /** The delay in samples the next block applies at the prepared rate. */
        int delaySamplesFor (double ms) const noexcept;
        /** The delay in samples now in force. */
        int getDelaySamplesNow() const noexcept     { return delayNowSamples; }
        /** The length of the ring in samples; 0 while the line has none. */
        int getRingLength() const noexcept;

        /** Audio thread: delays the first two channels of the buffer's region in place;
            answers false when the block passed as it came (no delay in force). */
        bool process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

        /** The ring itself, for tests that plant samples in it (only once a delay is set). */
        juce::AudioBuffer<float>& getRing() noexcept;

    private:
        struct Ring
        {
            juce::AudioBuffer<float> samples;
        };

        /** Under setupLock: the ring at the prepared length and channel count, silent. */
        void makeRingFits();

        std::atomic<double> delayMs { 0.0 };
        std::unique_ptr<Ring> ownedRing;            // guarded by setupLock
        std::atomic<Ring*> liveRing { nullptr };    // what the audio thread reads
        juce::CriticalSection setupLock;            // never taken on the audio thread
        double rate = 0.0;
        int preparedLength = 0, preparedChannels = 0;
        int writePos = 0, delayNowSamples = 0;

        JUCE_DECLARE_NON_COPYABLE (ChannelDelayLine)
    };
}
