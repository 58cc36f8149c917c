#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "daw/mixer/ZeroedPages.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The meter of one mono or stereo signal: K-weighted loudness (momentary, short-term and
    gated integrated), sample and true peaks with an over count, RMS, crest, balance and
    correlation, the 360-point spectra of the mid and side signals and eight band levels,
    published as a snapshot that other threads copy; and sixty seconds of spectrogram and
    band history. `prepare`, `process` and `updateSnapshot` run on one analysing thread (the
    meter drain); `readSnapshotInto`, `readSpectrogram` and `readBandHistory` may be called
    from any thread. */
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

    //==============================================================================
    // The frequency side (LiveMetersSpectrum.cpp)

    /** Edges of the eight bands: band b runs from edge b to edge b + 1. */
    static constexpr float kBandEdgesHz[9] { 20.0f, 60.0f, 150.0f, 400.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 20000.0f };
    /** The bands' names, in order. */
    static constexpr const char* kBandNames[8] { "sub", "bass", "low_mid", "mid", "high_mid", "presence", "brilliance", "air" };
    /** Points of the fine spectrum and rows of a spectrogram column: 120 per decade from 20 Hz. */
    static constexpr int kSpecBins = 360;
    /** Columns of spectrogram history, and the time per column. */
    static constexpr int kSgCols = 1024;
    static constexpr double kSgHopS = 0.06;
    /** The level that maps to spectrogram byte 0 (byte 255 is 0 dB). */
    static constexpr float kSgFloorDb = -84.0f;
    /** Rows of band history, one per quarter second. */
    static constexpr int kBandRows = 240;
    static constexpr double kBandHopS = 0.25;
    static constexpr int fftOrder = 13, fftSize = 1 << fftOrder;

    /** The columns from `since` on (at most the newest 1024), 360 bytes each, row 0 first,
        from the smoothed spectrum or the reassigned rendering; `times` (when given) gets each
        column's time on the meter's clock, -1 when it has none. Returns the column index up to
        which the caller now holds data: pass it as `since` next time. */
    std::int64_t readSpectrogram (std::int64_t since, std::vector<std::uint8_t>& bytes, bool reassigned,
                                  std::vector<double>* times = nullptr) const;
    /** The band history, oldest row first: eight levels per row into `bands`, the momentary
        loudness of each row into `loudness`. Returns the number of rows. */
    std::int64_t readBandHistory (std::vector<float>& bands, std::vector<float>& loudness) const;

    /** The slope in dB per octave of the least-squares line through eight band levels at
        their centres (log2 of the geometric centre); bands at or below -99.5 dB are left out,
        and fewer than three left give 0. */
    static double bandTiltDbPerOct (const double* levels);
    /** The tilt of the means of the last `lastRows` of `rowCount` rows of eight levels; the
        means go into `means` when it is given. 0, and `means` untouched, without rows. */
    static double bandTiltOfRows (const float* rows, int rowCount, int lastRows, double* means);

    /** The centre, log2 Hz, at which a band stands in the tilt. */
    static double bandCentreLog2 (int band) noexcept;
    /** The lower edge of spectrum row j (0..360), Hz. */
    static double rowLowHz (int row) noexcept;
    /** The bins kLo..kHi a spectrum row covers at the rate (both clamped to 1..4096); a row
        spanning fewer than two reads between the bins around its centre, the others take
        their peak bin. */
    static void rowBins (int row, double sampleRate, int& kLo, int& kHi) noexcept;
    /** Bins kLo..kHi of band b at the rate; kHi < kLo when the band holds none. */
    static void bandBins (int band, double sampleRate, int& kLo, int& kHi) noexcept;

    //==============================================================================
    LiveMeters();

    /** Sets the rate and the channel count (1 or 2), sizes the buffers and resets. The
        histories are made when the meter first measures a sound (on the analysing thread),
        and kept from then on. */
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

    /** The statistics and true-peak steps of n samples (of one, in the second form). */
    void accumulateStats (const float* left, const float* right, int n) noexcept;
    void accumulateStats (float left, float right) noexcept;

    double momentaryLufsDb() const noexcept;
    double shortTermLufsDb() const noexcept;
    double integratedLufsDb() const noexcept;

    /** Computes the readings and publishes them. */
    void updateSnapshot();
    /** Computes the spectra on every n-th active update only (1, the default: every one). */
    void setSpectrumEvery (int updates) noexcept       { spectrumEvery = juce::jmax (1, updates); }

    /** With this on, the live mid and side spectra and the true peak (with crest and overs)
        are worked out only while read (`noteSpectraRead` in the last `spectraReadHoldMs`);
        unread, the mid spectrum is worked out only where a band row or a spectrogram column
        falls due, so the histories hold what they hold with it off, and a meter that goes
        quiet first works out what its last active update would have. Off by default. */
    void setSpectraOnRead (bool onlyWhenRead) noexcept  { spectraOnRead = onlyWhenRead; }
    /** With this on, the spectrogram columns are kept only from the first `readSpectrogram`
        on (the band history is kept throughout). Off by default. */
    void setSpectrogramOnRead (bool onlyOnceRead) noexcept  { spectrogramOnRead = onlyOnceRead; }
    /** Any thread: a view shows the snapshot's spectra or true peak (see `setSpectraOnRead`). */
    void noteSpectraRead() const noexcept               { spectraReadMs.store (nowMs(), std::memory_order_relaxed); }
    static constexpr std::int64_t spectraReadHoldMs = 1000;
    /** How many times the mid spectrum was worked out (with the side one, when there is one)
        since the meter was made. */
    std::uint32_t getSpectrumCount() const noexcept     { return spectrumCount.load (std::memory_order_relaxed); }

    /** Copies the published readings under the snapshot lock, reusing out's vectors. */
    void readSnapshotInto (Snapshot& out) const;
    Snapshot readSnapshot() const;

    /** Moves on with every publication of the readings (an update or a prepare): a reader
        holding a copy made at the same count holds what is published. Any thread. */
    std::uint32_t getPublishCount() const noexcept      { return publishes.load (std::memory_order_acquire); }

    /** Told, on the message thread, after any meter that published no activity published
        some: views that stopped following quiet meters start again. */
    struct WakeListener
    {
        virtual ~WakeListener() = default;
        virtual void meterWoke() = 0;
    };
    /** Message thread. */
    static void addWakeListener (WakeListener*);
    static void removeWakeListener (WakeListener*);
    /** How many times meters woke (counted on the analysing thread as each wakes). */
    static std::uint32_t getWakeCount() noexcept;

    /** Sets the meter's clock: the time (s) of the next processed block's first sample, by
        which the spectrogram columns are stamped; `process` advances it. */
    void setNextBlockTime (double seconds) noexcept     { clockSeconds = seconds; clockSet = true; }
    double getNextBlockTime() const noexcept            { return clockSeconds; }

    /** True once further updates would publish the very readings they publish now: the
        meter went inactive and was fed nothing for restingUpdates updates, over which its
        falling peaks and spectra reached their floor. Its drain may leave it alone then. */
    bool isAtRest() const noexcept                      { return restingUpdates >= restingUpdatesToSettle; }
    /** 0.8 to this power, times the widest fall (about 200 dB), is far under the step of a
        float near the floor: the falls stand still well before. */
    static constexpr int restingUpdatesToSettle = 120;

    /** True when samples were measured that no snapshot has published yet. */
    bool isUpdatePending() const noexcept               { return pending.load (std::memory_order_acquire); }

    /** The number of samples measured since prepare or restart (per channel). */
    std::int64_t getSamplesMeasured() const noexcept    { return measured.load (std::memory_order_relaxed); }

    /** The bytes the meter holds: the object and its buffers and histories (not what it
        shares with other meters and its thread: see the two below). */
    std::size_t heldBytes() const noexcept;
    /** The bytes every meter of one rate shares (its windows and bin tables), and those every
        analysing thread holds once for the transforms of all the meters it updates (not what
        the FFT keeps of its own). */
    static std::size_t sharedBytesPerRate() noexcept;
    static std::size_t scratchBytesPerThread() noexcept;

    static constexpr int gatingBins = 751;
    static constexpr int sideRingSize = 8192;

private:
    double sampleRate = 48000.0;
    int channels = 2;
    bool prepared = false;

    // Loudness.
    /** One biquad of the K-weighting, transposed direct form II, with its state. */
    struct WeightingStage
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
    };
    WeightingStage shelf[2], highPass[2];
    /** Both stages over n samples of each channel, from plain into weighted; the sums of the statistics too. */
    void weigh (int numSamples) noexcept;
    /** The loudness windows are whole numbers of short blocks, each the sum of its K-weighted
        squares: the momentary window the last 20, the short-term one the last 150, and a
        gating block (a momentary window) taken after every fifth. The windows move on at the
        meter's own update rate, which is far above the ten a second loudness is read at. */
    static constexpr int momentaryBlocks = 20, shortBlocks = 150, blocksPerGatingStep = 5;
    double blockSums[2][shortBlocks] {};
    double blockSum[2] {};
    int blockLength = 1, blockFill = 0, blockRingPos = 0, blocksTaken = 0, blocksSinceGate = 0;
    double momentarySum[2] {}, shortSum[2] {};
    int momentaryLength = 1, shortLength = 1;
    /** A block is complete: it goes into the ring, the windows are summed afresh from the
        ring (so no rounding carries over from the past) and a gating block is taken when due. */
    void completeBlock() noexcept;
    std::vector<int> binCounts;
    std::vector<double> binPowers;
    // The integrated loudness of the bins as they stand, worked out again only once a
    // gating block changed them (nothing changes them while nothing is fed).
    mutable double integratedOfBins = Snapshot::silentDb;
    mutable bool binsChanged = true;
    double integratedOfBinsNow() const noexcept;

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
    int restingUpdates = 0;
    bool active = false;
    float rmsL = Snapshot::silentDb, rmsR = Snapshot::silentDb, tpL = Snapshot::silentDb, tpR = Snapshot::silentDb;
    float balance = 0.0f, correlation = 0.0f;

    std::atomic<bool> pending { false };
    std::atomic<std::int64_t> measured { 0 };
    std::atomic<std::uint32_t> publishes { 0 };

    mutable juce::SpinLock snapshotLock;
    Snapshot snapshot;

    // Spectrum, bands and the histories.
    std::vector<float> spectrum, sideSpectrum, bands;
    bool sideComputed = false;
    /** Each spectrum row's bins at the prepared rate: its range, or (narrower than two bins)
        the bin its centre falls after and how far past it; empty above the Nyquist frequency. */
    struct SpectrumRow
    {
        int kLo = 1, kHi = 1, bin = 1;
        float frac = 0.0f;
        bool interpolated = false, empty = false;
    };
    /** What every meter of one rate reads alike (the windows, the rows' and the bands' bins),
        made once per rate and shared by those meters. */
    struct SpectrumTables;
    std::shared_ptr<const SpectrumTables> tables;
    static std::shared_ptr<const SpectrumTables> tablesFor (double sampleRate);
    /** The transforms' working buffers, one set per analysing thread: every meter a thread
        updates works in the same ones, which stay in its cache. */
    struct SpectrumScratch;
    static SpectrumScratch& scratch();
    int spectrumEvery = 1, updatesSinceSpectrum = 0;
    bool spectrumFresh = false;
    bool spectraOnRead = false, spectrogramOnRead = false;
    /** Set when an active update left the spectra as they were (nobody read them). */
    bool spectrumStale = false, sideStale = false;
    mutable std::atomic<std::int64_t> spectraReadMs { 0 };
    mutable std::atomic<bool> spectrogramRead { false };
    std::atomic<std::uint32_t> spectrumCount { 0 };
    /** Whether this update's spectra are read, and whether the histories need a spectrum now. */
    bool spectraReadNow (std::int64_t now) const noexcept;
    bool keepsColumns() const noexcept;
    bool historyNeedsSpectrum() const noexcept;
    std::vector<float> reassignedColumn;
    ZeroedPages<std::uint8_t> planeSmoothed, planeReassigned;
    std::vector<double> columnTimes;
    std::vector<float> bandHistory, loudnessHistory;
    std::int64_t columnCount = 0, samplesSinceColumn = 0, bandRowCount = 0, samplesSinceBandRow = 0;
    double clockSeconds = 0.0;
    bool clockSet = false;
    mutable juce::SpinLock historyLock;

    void prepareSpectrum();
    /** Set once the meter has measured a sample above the silence floor: its histories
        exist from then on. */
    bool heardSound = false;
    void makeHistories();
    /** Writes the readings into the published snapshot, under its lock. */
    void publish (float momentary, float shortTerm, float integrated, bool windowHeld);
    /** Counts a wake and has the wake listeners told on the message thread. */
    static void noteWoke();
    void fftRing (const std::vector<float>& ring, float* work);
    void computeSpectrum (std::vector<float>& spectrumOut, std::vector<float>& bandsOut);
    void fineFromFft (const float* magnitudes, std::vector<float>& out);
    void computeSide (std::vector<float>& out);
    void computeReassignedColumn();
    void pushSpectrogramHistory();
    void decaySpectra() noexcept;

    /** The K-weighting runs over chunks of a block into these (on two channels `weighted[0]`
        holds left and right pairs); the loudness is measured from it, the levels from the plain. */
    static constexpr int filterChunk = 1024;
    std::vector<float> plain[2], weighted[2];
    /** The weighted chunk's squares into the loudness blocks. */
    void measureLoudness (int numSamples) noexcept;
    /** The plain chunk's peak and true peak, and the mid and side rings. */
    void measureLevels (const float* left, const float* right, int numSamples) noexcept;
    double windowLufs (const double (&sums)[2], int length) const noexcept;
};
