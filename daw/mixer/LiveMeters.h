#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

/** The level meter of one signal: peak and RMS per channel, published as a snapshot that
    other threads copy. `process` and `updateSnapshot` run on one analysing thread (the meter
    drain); `readSnapshotInto` may be called from any thread.

    Loudness, correlation, bands and the spectrogram history come with the mixer's meters; until
    then `readBandHistory` has nothing to give. */
class LiveMeters
{
public:
    /** The published readings. Levels in dB, -100 for silence or nothing measured. */
    struct Snapshot
    {
        static constexpr float silentDb = -100.0f;

        float peakDb[2] { silentDb, silentDb };
        float rmsDb[2] { silentDb, silentDb };
        /** True when a block arrived within the last 250 ms before the update. */
        bool live = false;
    };

    LiveMeters() = default;

    /** Sets the rate and the channel count (1 or 2) and forgets every reading. */
    void prepare (double sampleRate, int numChannels);
    double getSampleRate() const noexcept               { return sampleRate; }
    int getNumChannels() const noexcept                 { return channels; }

    /** Measures samples [start, start + count) of the buffer; a buffer with one channel feeds
        both sides of a stereo meter. */
    void process (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Publishes what was measured since the last update (and the live flag). */
    void updateSnapshot();

    /** Forgets the history (bands, spectrogram) and the readings gathered so far. */
    void restart();

    /** The band history of the spectrogram: empty here, so false. */
    bool readBandHistory (std::vector<float>& levels, std::vector<float>& times) const;

    /** Copies the published readings under the meter's spin lock. */
    void readSnapshotInto (Snapshot& out) const;

    /** The time (s) of the next processed block's first sample, for stamping history. */
    void setNextBlockTime (double seconds) noexcept     { nextBlockTime = seconds; }
    double getNextBlockTime() const noexcept            { return nextBlockTime; }

    /** True when samples were measured that no snapshot has published yet. */
    bool isUpdatePending() const noexcept               { return pending.load (std::memory_order_acquire); }

    /** The number of samples measured since prepare or restart (per channel). */
    std::int64_t getSamplesMeasured() const noexcept    { return measured.load (std::memory_order_relaxed); }

private:
    double sampleRate = 48000.0;
    int channels = 2;
    double nextBlockTime = 0.0;

    // Gathered by the analysing thread between two updates.
    float peak[2] {};
    double sumSquares[2] {};
    std::int64_t gathered = 0;
    double lastBlockMs = -1.0e9;
    std::atomic<bool> pending { false };
    std::atomic<std::int64_t> measured { 0 };

    mutable juce::SpinLock snapshotLock;
    Snapshot snapshot;

    void clearGathered() noexcept;
};
