#pragma once

#include "daw/mixer/LiveMeters.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

#include <semaphore.h>

class DeviceChain;

namespace tracktion::engine
{
    class ChainMeterFeed;

    /** The one thread "daw-meter-feed" that empties every chain plug-in's meter FIFO every
        20 ms and runs the meters there, so that the audio thread only copies samples. It lives
        while at least one feed holds it: the first feed makes it, the last one to go ends it.

        A sweep passes over every feed that nothing was written to since it was last drained
        and whose meters are at rest. When a sweep finds every feed so, the thread rests
        until a writer rings (`ring`, which never blocks: a semaphore post, and only while the
        thread listens for it): the sweep then comes at once, and so does the next one if more is
        written within the period (a block's taps are written before its main meters). */
    class ChainMeterDrain : public juce::Thread
    {
    public:
        static constexpr const char* threadName = "daw-meter-feed";
        static constexpr int periodMs = 20;

        ChainMeterDrain();
        ~ChainMeterDrain() override;

        /** The running drain, made (and started) when none exists. */
        static std::shared_ptr<ChainMeterDrain> acquire();
        /** True while some feed holds a drain. */
        static bool exists();

        /** Registers a feed (once). */
        void add (ChainMeterFeed*);
        /** Takes a feed out; it is never drained while this runs or afterwards. */
        void remove (ChainMeterFeed*);

        /** One sweep over every feed, as the thread runs it every period; answers whether a
            feed's meters still move with nothing more written (they need the next sweep). */
        bool sweep();

        /** Any thread, the audio thread too: something was written for the drain to read.
            Wakes a resting drain; otherwise does nothing. Never blocks or allocates. */
        void ring() noexcept;

        /** How many times the thread went to rest, and whether it rests now. */
        int restCount() const noexcept              { return rests.load (std::memory_order_acquire); }
        bool isResting() const noexcept             { return resting.load (std::memory_order_acquire); }

        /** The longest sweep so far and the total time spent sweeping, in milliseconds. */
        double longestSweepMs() const noexcept      { return longestSweep.load (std::memory_order_relaxed); }
        double totalSweepMs() const noexcept        { return totalSweep.load (std::memory_order_relaxed); }
        int sweepCount() const noexcept             { return sweeps.load (std::memory_order_relaxed); }

        void run() override;

        juce::CriticalSection lock;
        juce::Array<ChainMeterFeed*> feeds;

    private:
        std::atomic<double> longestSweep { 0.0 }, totalSweep { 0.0 };
        std::atomic<int> sweeps { 0 }, rests { 0 };
        std::atomic<bool> resting { false };

        // A writer marks its feed, then looks at `listening`; the thread sets `listening`,
        // then looks at every feed's mark (both in sequential order), so that a write is
        // always either seen or rung. Whoever takes `listening` back posts or takes the bell.
        sem_t bell;
        std::atomic<bool> listening { false };

        /** Listens for a ring for timeoutMs (< 0: until one comes); answers whether one came
            (or something was written already). */
        bool waitForWriter (int timeoutMs);
        bool anyWritten();
        void takeBell();
    };

    /** One chain plug-in's meter feed: a lock-free FIFO the audio thread fills with its
        post-chain block, the plug-in's main meters, and up to four tap meters fed from the
        chain engine's spectrogram taps. */
    class ChainMeterFeed
    {
    public:
        static constexpr int kTaps = 4;

        ChainMeterFeed();
        ~ChainMeterFeed();

        /** Message thread: sizes the FIFO for one second or eight blocks (whichever is
            larger), prepares the main meters and registers with the drain. */
        void start (double sampleRate, int numChannels, int blockSize);
        /** Message thread: unregisters from the drain and empties the FIFO. */
        void stop();

        /** Audio thread: copies the block into the FIFO, channel 0 scaled by gainLeft and
            the others by gainRight (a mono block feeds both); the surplus of a block that
            does not fit is dropped. Never allocates, locks or waits. */
        void push (const juce::AudioBuffer<float>& block, float gainLeft, float gainRight) noexcept;

        /** Drain thread: runs the meters over what the FIFO holds, publishes their
            snapshots, then drains the chain engine's taps. */
        void drainOnce();
        /** Drain thread: `drainOnce` (after `mapPagesIfOwed`) when something was written
            since the last call or the meters still move; otherwise nothing. Answers whether
            the meters still move. */
        bool drainIfOwed();

        /** Audio thread (whoever wrote into the FIFO or the chain engine's taps): marks the
            feed written and rings the drain. Never blocks or allocates. */
        void noteWritten() noexcept;
        bool isWritten() const noexcept                 { return written.load(); }
        /** Drain thread: maps in the memory of a FIFO that start() sized anew (it is not
            cleared there), so that the audio thread's writes meet no page fault. */
        void mapPagesIfOwed();

        /** Tap 0..3's meters, or null while that tap was never fed. */
        LiveMeters* getTapMeters (int tap) const noexcept;
        /** Drain thread (or while the feed is not registered): tap 0..3's meters, made and
            prepared for two channels at the chain's rate when missing, prepared again when
            the rate changed. */
        LiveMeters& tapMetersFor (int tap);

        /** Samples the FIFO holds now, and its usable size. */
        int getNumReady() const noexcept                { return fifo.getNumReady(); }
        int getFreeSpace() const noexcept               { return fifo.getFreeSpace(); }

        std::shared_ptr<ChainMeterDrain> drain;
        juce::AbstractFifo fifo { 1 };
        juce::AudioBuffer<float> fifoBuffer;
        float* writeChannels[2] { nullptr, nullptr };
        LiveMeters meters;
        int numChannels = 2;
        DeviceChain* monitor = nullptr;
        double sampleRate = 48000.0;
        std::array<std::unique_ptr<LiveMeters>, kTaps> tapMeters;
        std::array<std::atomic<LiveMeters*>, kTaps> tapMetersLive {};
        std::array<int, kTaps> tapGeneration {};
        /** Set when start() gave the FIFO new memory that is not mapped in yet. */
        std::atomic<bool> pagesOwed { false };
        /** Set by every write, taken back by the drain before it reads. */
        std::atomic<bool> written { false };

    private:
        /** Drain thread: the meters stood at rest after the last drain, with no tap update
            pending. */
        bool settled = false;

        void feedTap (int tap, const float* left, const float* right, int start, int length, int generation, double timeS);

        JUCE_DECLARE_NON_COPYABLE (ChainMeterFeed)
    };
}
