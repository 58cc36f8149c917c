#pragma once

#include "ChainModDelayLine.h"
#include "ColourOversampler.h"
#include "DeviceChainState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Running state of the chain's devices: one record per device, built off the audio thread,
    parked in pools and seated onto devices by their state key. Each record knows its fresh
    values (`rest`) and keeps its allocations across rests. */
namespace monitorchain
{
    /** Storage of a monotonic sliding-extreme queue: values with their sample stamps. */
    struct PeakWindow
    {
        std::vector<float> values;
        std::vector<std::int64_t> stamps;
        int head = 0, count = 0;

        void allocate (int entries, float fill);
        void clear (float fill) noexcept;
    };

    /** The largest of the last `width` values pushed, worked in blocks of `width` (van Herk and
        Gil-Werman): the window's largest is the larger of the running largest of the block being
        filled and the largest of the block before from the same place on. Constant time per
        value, no branch that depends on the values; the same values as a PeakWindow over the
        same width for values of at least 0 (an empty window counts 0). */
    struct BlockWindowMax
    {
        std::vector<float> block, suffix;
        float prefix = 0.0f;
        int at = 0;

        void allocate (int width);
        void clear() noexcept;
        int width() const noexcept     { return (int) block.size(); }
    };

    /** True when every sample of the buffer is 0 (so that clearing it again can be skipped). */
    bool isSilent (const juce::AudioBuffer<float>& buffer) noexcept;

    struct GateMem
    {
        float gainDb = -80.0f;
        bool open = false;
        float filterState[4][2][2] {};
        float detector = 0.0f;
        double level = -120.0;
        double gainFollower = 0.0, outFollower = 0.0;
        int domain = -1;
        bool first = true;
        PeakWindow hold;
        std::int64_t sampleClock = 0;
        bool seated = false;

        void rest() noexcept;
    };

    struct TransMem
    {
        float fastEnv = 0.0f, slowEnv = 0.0f;
        PeakWindow peaks;
        std::int64_t sampleClock = 0;
        bool seated = false;

        void rest() noexcept;
    };

    struct DuckMem
    {
        int hitIndex = -1;
        std::uint64_t hitsSeen = 0;
        std::int64_t lastPos = std::numeric_limits<std::int64_t>::min();
        double keyState[2][4] {};
        double peak = 0.0, average = 1e-9;
        bool wasHot = false, armed = true;
        std::int64_t sampleCount = 0;
        std::int64_t lastTrigger = -(std::int64_t (1) << 62);
        bool playing = false;
        double phase = 0.0;
        int hint = 0;
        bool gliding = false;
        int glideCount = 0;
        double glideFrom = 1.0, value = 1.0;
        double lowState[2][2] {};
        int syncHint = 0, hitHint = 0;
        double beatClock = 0.0;
        float depthDb = 0.0f;
        int mode = 0;
        double marker = -2.0;

        void rest() noexcept;
    };

    struct LimMem
    {
        float fastGain[2] { 1.0f, 1.0f };
        float windowMin[2] { 1.0f, 1.0f };
        float slowGain[2] { 1.0f, 1.0f };
        juce::AudioBuffer<float> delay, gainRing;
        bool delayClear = false;
        int ringIndex = 0;
        PeakWindow window[2], hold[2];
        float minRing[2][16], avgRing[2][16];
        std::int64_t sampleClock = 0;
        float tpHistory[2][33] {}, tpPrev[2] {};
        float loudnessState[2][2][2] {};
        double blockEnergy[30] {};
        int blockSamples[30] {};
        int blockIndex = 0;
        double energyAccum = 0.0;
        int sampleAccum = 0;
        LimParams params;
        int part = 0;
        bool armed = false;
        bool seated = false;

        void rest() noexcept;
    };

    using Oversampler = ColourOversampler;

    /** A half-band equiripple oversampler of the given factor (2, 4 or 8), maximum quality,
        integer latency, ready for blocks of up to `blockSize` samples. */
    std::unique_ptr<Oversampler> makeOversampler (int channels, int factor, int blockSize);

    struct ClipMem
    {
        std::unique_ptr<Oversampler> oversamplers[3];
        juce::AudioBuffer<float> dryDelay;
        bool dryClear = false;
        int latency = 0;
        float tpHistory[2][33] {}, tpPrev[2] {};
        double filterState[8] {};
        int blockCounter = 0;
        int modeKey = -2;
        bool seated = false;
        bool plainRan = false;   // the last block took the plain path while the oversampled one's latency held

        void rest() noexcept;
    };

    struct SatMem
    {
        std::unique_ptr<Oversampler> oversamplers[3];
        juce::AudioBuffer<float> dryDelay;
        bool dryClear = false;
        int latency = 0;
        double filterState[96] {};
        int counter = 0;
        bool activeLast = false;
        int osClass = -2;

        void rest() noexcept;
    };

    struct OdMem
    {
        std::unique_ptr<Oversampler> oversamplers[3];
        juce::AudioBuffer<float> dryDelay;
        bool dryClear = false;
        int latency = 0;
        float toneState[2][2] {};
        double filterState[72] {};
        std::vector<float> tapRing[2];
        int ringPos = 0;
        int blockCounter = 0;
        bool activeLast = false;
        int osClass = -2;

        void rest() noexcept;
    };

    struct ChoMem
    {
        ModDelayLine line { 16384 };
        bool resetPending = true, primed = false, glidePending = false;
        double expectedPos = 0.0;
        int glideLeft = 0, glideLen = 1;
        std::int64_t counter = 0;
        double lastDelay[2][2] {}, glideOffset[2][2] {};
        double filterState[2][2][2] {};
        double meanLR = 0.0, meanLL = 0.0, meanRR = 0.0;
        bool ran = false;

        /** Modulation and filter memories 0; the delay line is left. */
        void settle() noexcept;
    };

    struct FlaMem
    {
        ModDelayLine line { 16384 };
        bool resetPending = true, primed = false, glidePending = false;
        double expectedPos = 0.0;
        int glideLeft = 0, glideLen = 1;
        std::int64_t counter = 0;
        double lastDelay[2] {}, glideOffset[2] {};
        bool ran = false;
    };

    struct AfMem
    {
        double svf[2][2][2] {};
        double env = 0.0, smoothedMix = 0.0;
        std::int64_t counter = 0;
        double beatCounter = 0.0;
        bool ran = false, ranLast = false, lfoRunning = false, lastPlaying = false;
        double expectedPos = 0.0, expectedBeat = 0.0;
        float gain = 1.0f;
        int lastSlope = 12, lastNote = 8;
        double smoothed[7] { 1000.0, 0.3, 1.0, 0.5, 10.0, 200.0, 1.0 };
        bool first = true;
        double lastCutoffLog2[2] {}, cutoffGlide[2] {};
        int glideLeft = 0, glideLen = 1;
        AutoFilterParams lastParams;   // the settings of the last block, to tell a change

        void rest() noexcept;
    };

    struct MbMem
    {
        float filterState[2][12][2] {};
        float gainDb[3] {}, upEnv[3] {};
        bool upSeen[3] {};
        bool seated = false;

        void rest() noexcept { *this = MbMem(); }
    };

    struct OttMem
    {
        float filterState[2][12][2];
        double ring[3][2048];
        double ringSum[3], env1[3], env2[3];
        int ringIndex[3];
        float levelDb[3], lastLevel[3], lastGain[3];
        int versionSeen = -1;
        bool seated = false;

        OttMem() { rest(); }
        void rest() noexcept;
    };

    struct WidMem
    {
        float width = 1.0f;
        bool primed = false;
        double meanLR = 0.0, meanLL = 0.0, meanRR = 0.0;
        float ring[8192] {};
        int writeIndex = 0;
        int tapCount = 0;
        float tapsForMs = 0.0f;
        double tapsForRate = 0.0;
        int tapDelay[64] {};
        double tapGain[64] {};
        bool stereoizeRan = false;
        int lastIndex = -1;

        void rest() noexcept;
    };

    struct ImgMem
    {
        double paths[96] {};
        float widthLow = 1.0f, widthMid = 1.0f, widthHigh = 1.0f;
        bool primed = false;
        double means[3][3] {};

        void rest() noexcept { *this = ImgMem(); }
    };

    struct UtilMem
    {
        double crossover[2][2][4][2] {};
        float dcState[2][2] {};
        float gainDb = 0.0f, width = 1.0f, leftSign = 1.0f, rightSign = 1.0f, balance = 0.0f, bassMono = 0.0f, dc = 0.0f;
        float gain = 1.0f, gainPair[2] { 1.0f, 1.0f };
        bool primed = false, active = false;
        double meanLR = 0.0, meanLL = 0.0, meanRR = 0.0;

        void rest() noexcept { *this = UtilMem(); }
    };

    /** One of the four de-esser states: lookahead lines, band ring, level windows, followers. */
    struct DeessMem
    {
        std::vector<float> lines[3];
        int lineMask = 0;
        std::vector<float> bandRing;
        int writeIndex = 0;
        PeakWindow bandPeaks, vocalPeaks;
        BlockWindowMax bandMax;
        std::int64_t sampleClock = 0;
        double filterState[16] {};
        double vocalLevel = -120.0, referenceLevel = -120.0;
        double smoothX = 0.0, smoothW = 0.0, smoothZ = 0.0, smoothY = 0.0;
        float grDb = 0.0f;
        bool wasActive = false;
        int lastPart = 0;

        void allocate (int lineLength, int bandWindow, int vocalWindow);
        void rest() noexcept;
    };

    struct CompEnv { float e1 = 0.0f, e2 = 0.0f, e3 = 0.0f, gainDb = 0.0f, hold = 0.0f; };

    struct CompSlot { CompEnv env[2]; bool flag = false; };

    struct DynEqSlot
    {
        double detector[2][2] {}, band[2][2] {};
        double envelope = 0.0;
        float gainDb = 0.0f;
        int stepCounter = 0, currentStep = 0;
        bool seenLast = false, seenThis = false;
    };

    struct EqBandMemory { double z[kEqSections][2][2] {}; };

    struct BwSlot
    {
        double sections[96] {};
        double means[3] {};
        float width = 1.0f;
    };

    /** The rings of one return slot; an empty buffer (0 channels) means not built. */
    struct WetRings
    {
        juce::AudioBuffer<float> delay, reverb, lines;
        bool delayClear = true, reverbClear = true, linesClear = true;
    };

    /** One spectrogram tap: its ring, published with a release store once built. */
    struct SgTap
    {
        static constexpr int kRingBytes = 0x100000;
        static constexpr int kRingSamples = 131072;   // per channel: left, then right
        static constexpr int kRecords = 512;
        std::atomic<float*> ring { nullptr };
        std::unique_ptr<float[]> owner;
        bool fedThisBlock = false, fedLastBlock = false;

        /** One written block: its sample count, the time of its first sample and the stream
            generation it belongs to (a new generation starts where the stream was broken). */
        struct BlockRecord { std::uint32_t count = 0; double timeS = 0.0; int generation = 0; };

        // Single producer (the audio thread), single consumer (the reader); whole blocks are
        // dropped, and counted, when either queue is full.
        juce::AbstractFifo sampleFifo { kRingSamples };
        BlockRecord records[kRecords];
        juce::AbstractFifo blockFifo { kRecords };
        std::atomic<int> overflowCount { 0 };
        int generation = 0, lastPosition = -1;   // audio thread only
    };
}
