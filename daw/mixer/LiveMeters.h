#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <vector>

/** The meter of one mono or stereo signal: K-weighted loudness (momentary, short-term and
    gated integrated), sample and true peaks with an over count, RMS, crest, balance and
    correlation, published as a snapshot that other threads copy. `prepare`, `process` and
    `updateSnapshot` run on one analysing thread (the meter drain); `readSnapshotInto` may be
    called from any thread. */
class LiveMeters
{
public:
    /** The published readings, in this order. Levels in dB, -100 for silence. */
    struct Snapshot
    {
        static constexpr float silentDb = -100.0f;

        std::vector<float> spectrum;        // 360 points of the mid signal, dB
        std::vector<float> sideSpectrum;    // 360 points of the side signal; empty on one channel
        std::vector<float> bands;           // eight band levels of the mid signal, dB
        float momentaryLufs = silentDb;     // -100 whenever the meter is not active
        float shortTermLufs = silentDb;     // kept while inactive
        float integratedLufs = silentDb;    // kept while inactive
        float peakDb = silentDb;            // largest sample of both channels since the last update
        float peakDbL = silentDb;
        float peakDbR = silentDb;
        bool active = false;                // audio measured less than 250 ms ago
        float rmsDbL = silentDb;            // over the statistics window
        float rmsDbR = silentDb;
        float crestDb = 0.0f;               // held maximum of true peak minus RMS
        float truePeakDbL = silentDb;
        float truePeakDbR = silentDb;
        int overs = 0;                      // interpolation steps above full scale
        float balance = 0.0f;               // -1..+1, positive when the right is louder
        float correlation = 0.0f;           // -1..+1, 0 when either side is silent
    };

    /** The wall clock of the meter in milliseconds; tests set their own. */
    using Clock = std::int64_t (*)();
    static void setClock (Clock clockOrNullForTheSystemOne) noexcept;
    static std::int64_t nowMs() noexcept;

    LiveMeters();

    /** Sets the rate and the channel count (1 or 2), sizes everything and resets. */
    void prepare (double sampleRate, int numChannels);
    double getSampleRate() const noexcept               { return sampleRate; }
    int getNumChannels() const noexcept                 { return channels; }

    /** Clears the measuring state; the published snapshot stays. */
    void reset() noexcept;

    /** `reset`, and forgets when the meter was last fed. */
    void restart();

    /** Measures samples [start, start + count) of channel 0 and, when present, channel 1; a
        buffer with one channel feeds both sides of a stereo meter. */
    void process (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** The per-sample statistics and true-peak step. */
    void accumulateStats (float left, float right) noexcept;

    double momentaryLufsDb() const noexcept;
    double shortTermLufsDb() const noexcept;
    double integratedLufsDb() const noexcept;

    /** Computes the readings and publishes them. */
    void updateSnapshot();

    /** The band history of the spectrogram: none is kept yet, so false. */
    bool readBandHistory (std::vector<float>& levels, std::vector<float>& times) const;

    /** The spectrogram columns from `sinceColumn` on (and their times in seconds when asked):
        none are kept yet, so both come back empty and the answer is 0. */
    std::int64_t readSpectrogram (std::int64_t sinceColumn, std::vector<std::uint8_t>& columns, bool secondRing,
                                  std::vector<double>* columnTimes = nullptr) const;

    /** Copies the published readings under the snapshot lock, reusing out's vectors. */
    void readSnapshotInto (Snapshot& out) const;
    Snapshot readSnapshot() const;

    /** The time (s) of the next processed block's first sample, for stamping history. */
    void setNextBlockTime (double seconds) noexcept     { nextBlockTime = seconds; }
    double getNextBlockTime() const noexcept            { return nextBlockTime; }

    /** True when samples were measured that no snapshot has published yet. */
    bool isUpdatePending() const noexcept               { return pending.load (std::memory_order_acquire); }

    /** The number of samples measured since prepare or restart (per channel). */
    std::int64_t getSamplesMeasured() const noexcept    { return measured.load (std::memory_order_relaxed); }

    static constexpr int gatingBins = 751;
    static constexpr int sideRingSize = 8192;

private:
    double sampleRate = 48000.0;
    int channels = 2;
    double nextBlockTime = 0.0;
    bool prepared = false;

    // Loudness.
    juce::dsp::IIR::Filter<float> shelf[2], highPass[2];
    std::vector<float> momentaryRing[2], shortRing[2];
    double momentarySum[2] {}, shortSum[2] {};
    int momentaryLength = 1, shortLength = 1, momentaryPos = 0, shortPos = 0;
    bool momentaryFilled = false;
    int blockHop = 0, blockHopLength = 1;
    std::vector<int> binCounts;
    std::vector<double> binPowers;

    // Levels.
    float updatePeak = 0.0f, updatePeakL = 0.0f, updatePeakR = 0.0f;
    double sumLL = 0.0, sumRR = 0.0, sumLR = 0.0;
    int statCount = 0;
    float truePeakL = 0.0f, truePeakR = 0.0f;
    float historyL[4] {}, historyR[4] {};
    float crest = 0.0f;
    int overs = 0;
    float displayPeak = Snapshot::silentDb, displayPeakL = Snapshot::silentDb, displayPeakR = Snapshot::silentDb;
    std::vector<float> midRing, sideRing;
    int midSidePos = 0;
    std::int64_t lastFedMs = 0;
    std::int64_t silentSamples = 0;
    bool active = false;
    float rmsL = Snapshot::silentDb, rmsR = Snapshot::silentDb, tpL = Snapshot::silentDb, tpR = Snapshot::silentDb;
    float balance = 0.0f, correlation = 0.0f;

    std::atomic<bool> pending { false };
    std::atomic<std::int64_t> measured { 0 };

    mutable juce::SpinLock snapshotLock;
    Snapshot snapshot;

    void measureSample (float left, float right) noexcept;
    double windowLufs (const double (&sums)[2], int length) const noexcept;
    static float stepEstimate (float (&history)[4], float x) noexcept;
};
