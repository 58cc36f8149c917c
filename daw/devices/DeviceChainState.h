/*
 * Lays out a parsed chain as a flat table of steps over arrays of device records. A step gives its
 * kind and an instance index, and the index selects the record and its state key in the arrays of
 * that kind; a count for each kind tells how many entries are in use. ChainStatePlain holds all
 * that can be copied as bytes, while ChainState adds the duck hits and dynamic-EQ caches, which
 * live on the heap. SendReturnParams is the slot that the return readers and designers fill.
 */
#pragma once

#include "DeviceChainFilters.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

/** Everything a parsed device chain holds: the step list, the parameter records of every device
    kind, the state keys by which running state follows each device, and the chain-wide values.
    One fixed-size record; nothing in it grows. The engine keeps two of them and hands a new one
    to the audio thread by swapping which one is live. */
namespace monitorchain
{
    inline constexpr int kMaxSteps = 128;
    // Instance indices are kept in std::int8_t (stepInstance), whose largest value is 127, so this
    // cannot grow without widening that type.
    inline constexpr int kMaxInstances = 128;
    inline constexpr int kMaxEqBands = 32;
    inline constexpr int kEqSections = 8;
    inline constexpr int kMaxDynEq = 6;
    inline constexpr int kDynEqCacheSteps = 301;
    inline constexpr int kMaxBandWidth = 8;
    inline constexpr int kMaxDeess = 4;
    inline constexpr int kMaxTaps = 4;
    // The sum of the two limits below: 3 in-line returns and 12 sends.
    inline constexpr int kMaxReturnSlots = 15;
    inline constexpr int kMaxInlineReturns = 3;
    inline constexpr int kMaxSends = 12;
    inline constexpr int kMaxRides = 64;
    inline constexpr int kMaxTilts = 4;
    inline constexpr int kMaxParts = 16;
    inline constexpr int kEntryTableSize = 512;
    inline constexpr int kEntrySlots = 128;
    inline constexpr int kRevLines = 16;

    /** What a step runs. */
    enum class LinStep : std::uint8_t
    {
        EqBank = 0, DynEq = 1, Gate = 2, Deess = 3, Comp = 4, MbComp = 5, Sat = 6, Trans = 7, Duck = 8,
        Utility = 9, Limiter = 10, SendReturn = 11, Ott = 12, Overdrive = 13, BandWidth = 14, Imager = 15,
        Width = 16, Clip = 17, Chorus = 18, Flanger = 19, AutoFilter = 20
    };

    using BiquadD = DeviceChainBiquadD;
    using Biquad = DeviceChainBiquad;

    // Times are in seconds. A fresh ride has both at -1 and a gain of 1, which changes nothing.
    struct Ride { double startS = -1.0, endS = -1.0; float gain = 1.0f; };

    struct BandSpec { int shape = 6; float freqHz = 1000.0f, q = 1.0f, gainDb = 0.0f; int slopeDbOct = 6; };

    // Only the first sectionCount entries of sections belong to the band. The spec keeps the
    // settings beside the filters, so they need not be worked back from coefficients.
    struct EqBand
    {
        BiquadD sections[kEqSections];
        int sectionCount = 0;
        BandSpec spec;
        int channelMode = 0;
        float startS = -1.0f, endS = -1.0f;
        // All bits set stands for no entry position, as 0 is a valid one.
        std::uint32_t entryPosition = 0xFFFFFFFFu;
        float outputGain = 1.0f;
        // 0 means not assigned, because stateKeyFor never returns 0.
        std::uint32_t key = 0;
    };

    // firstBand is -1 while the tilt has no band in the EQ bank.
    struct TiltRecord { int firstBand = -1; double tiltDb = 0.0, pivotHz = 1000.0, q = 0.5; float outputGain = 1.0f; };

    struct CompParams
    {
        bool present = false;
        float thresholdDb = 0.0f, ratio = 1.0f, attackMs = 10.0f, releaseMs = 120.0f, makeupDb = 0.0f, mix = 1.0f;
        int channel = 0, style = 0;
        float kneeDb = 0.0f;
    };

    struct LimParams
    {
        bool enabled = false;
        float ceilingDb = -1.0f, makeupDb = 0.0f, gainDb = 0.0f, releaseMs = 500.0f, lookaheadMs = 1.5f, channelLink = 1.0f;
        int style = 0;
    };

    /** The gain-step sections of one dynamic-EQ band, filled by the audio side. Kept outside the
        state record and pointed to, so that a hand-over moves it instead of copying it. */
    struct DynEqCache
    {
        BiquadD sections[kDynEqCacheSteps];
        // sections[i] may be used only while built[i] is true. Clearing the flags drops the whole
        // cache without touching the coefficients.
        bool built[kDynEqCacheSteps] {};
    };

    struct DynEqBand
    {
        Biquad detector;
        BiquadD band;
        float thresholdDb = 0.0f, attackMs = 10.0f, releaseMs = 120.0f, gainDb = 0.0f, freqHz = 1000.0f, q = 1.0f;
        bool present = false;
        double rate = 0.0;
    };

    struct MbBandP { float thresholdDb = 0.0f, ratio = 1.0f, makeupDb = 0.0f; bool up = false; };

    struct MbParams
    {
        bool present = false;
        Biquad crossover[4];
        MbBandP band[3];
        float attackMs = 2.0f, releaseMs = 85.0f;
    };

    struct OttBandP
    {
        double up = 1.0, down = 1.0, thresholdPct = 100.0, makeupDb = 0.0;
        double upThrDb = 0.0, upSlope = 0.0, upKneeDb = 0.0, upCapDb = 0.0;
        double downThrDb = 0.0, downSlope = 0.0, downKneeDb = 0.0, downCapDb = 0.0;
        double attackCoef = 0.0, releaseCoef = 0.0, stage2AttackCoef = 0.0, stage2ReleaseCoef = 0.0;
        int stage2On = 0, windowLen = 1;
        float bandGain = 1.0f;
    };

    struct OttParams
    {
        bool present = false;
        Biquad crossover[4];
        float inGain = 1.0f, outGain = 1.0f;
        double depth = 1.0, time = 1.0, upwardPct = 100.0, downwardPct = 100.0;
        int version = 0;
        OttBandP band[3];
    };

    struct SatBandP { float driveDb = 3.0f, outputDb = 0.0f, mix = 1.0f; int curve = 0; };

    struct SatParams
    {
        bool present = false;
        float driveDb = 3.0f, outputDb = 0.0f;
        int curve = 0;
        bool multiband = false;
        Biquad lowSplitF, highSplitF;
        BiquadD xo[8];
        SatBandP band[3];
        float mix = 1.0f;
        int oversample = 4;
    };

    struct OdParams
    {
        bool present = false, filterOn = false;
        Biquad bandF, toneLp;
        BiquadD band, preEmph, deEmph, postLp, dcBlock;
        // driveGain and invDrive are the 12 dB of driveDb as a factor, 10^(12/20) = 3.981, and its
        // inverse 0.2512. The three describe one setting and have to change together.
        float freqHz = 800.0f, q = 0.7f, driveGain = 3.9810717f, invDrive = 0.25118864f, tone = 0.5f, outGain = 1.0f, mix = 1.0f;
        int oversample = 8, character = 0;
        float driveDb = 12.0f, charPreGain = 1.0f, charOutScale = 1.0f;
    };

    struct ChorusParams { bool present = false; int mode = 0; float stereo = 1.0f, mix = 0.5f, outputDb = 0.0f; };

    struct FlangerParams
    {
        bool present = false;
        float rateHz = 0.5f, depth = 0.6f, delayMs = 3.0f, feedback = 0.0f, mix = 0.5f, stereoDeg = 0.0f;
    };

    struct AutoFilterParams
    {
        bool present = false, lfoSync = false, keyed = false;
        int filterType = 0, slope = 12, lfoShape = 0, lfoRateNote = 8;
        double cutoffHz = 1000.0, resonance = 0.3, lfoAmountOct = 1.0, lfoRateHz = 0.5, lfoPhaseDeg = 0.0,
               lfoStereoDeg = 0.0, envAmountOct = 0.0, envAttackMs = 10.0, envReleaseMs = 200.0, mix = 1.0;
    };

    struct ClipParams
    {
        bool present = false;
        float gainDb = 0.0f, clipPct = 100.0f, softness = 0.0f;
        int oversample = 1;
        bool delta = false;
    };

    struct DeessParams
    {
        bool present = false;
        float thresholdDb = -20.0f, freqHz = 6000.0f, topHz = 20000.0f, range = 6.0f;
        int mode = 0;
        bool wide = false, listen = false;
        BiquadD detector[5];
        // How many of the five detector sections are in use.
        int detectorCount = 0;
        BiquadD vocal[3];
        float splitDecay = 0.0f, splitNorm = 1.0f;
        int splitTaps = 0;
    };

    struct GateParams
    {
        bool present = false;
        float thresholdDb = -40.0f, ratio = 4.0f, attackMs = 1.0f, releaseMs = 100.0f, holdMs = 0.0f,
              rangeDb = -80.0f, hysteresisDb = 0.0f;
        bool scHpfOn = false, scLpfOn = false;
        Biquad scHpf, scLpf;
        float scHpfHz = 0.0f, scLpfHz = 20000.0f;
        int character = 0, sectionCount = 0;
        Biquad sections[2];
    };

    struct TransParams { bool present = false; float attackDb = 0.0f, sustainDb = 0.0f, speed = 1.0f, outputDb = 0.0f; };

    struct DuckParams
    {
        bool present = false;
        int trigger = 0, curve = 1, length = 1;
        float mix = 1.0f;
        bool band = false;
        float bandHz = 320.0f;
    };

    struct BandWidthParams
    {
        float width = 1.0f;
        double lo = 2000.0, hi = 4000.0;
        BiquadD sections[8];
        bool present = false;
    };

    // A position of -1 means the tap is not placed.
    struct TapPlacement { std::uint8_t part = 0; std::int16_t position = -1; };

    struct ImagerParams
    {
        bool present = false;
        float widthLow = 1.0f, widthMid = 1.0f, widthHigh = 1.0f;
        double crossLo = 150.0, crossHi = 2000.0;
        BiquadD sections[8];
    };

    struct WidthParams
    {
        bool present = false;
        float width = 1.0f;
        bool stereoize = false;
        float stereoizeMs = 6.0f;
        bool listenMid = false, listenSide = false;
    };

    struct UtilityParams
    {
        bool active = false;
        float gain = 1.0f, gainDb = 0.0f, width = 1.0f;
        bool mono = false, invert = false, invertLeft = false, invertRight = false, bassMono = false;
        BiquadD crossover[4];
        float bassMonoHz = 120.0f;
        bool dcFilter = false;
        Biquad dcLp;
        float balance = 0.0f;
    };

    // One return slot. Delay, reverb and convolution have separate flags and fields, so a single
    // slot can hold all three when several items are read into it. Gains are linear, and
    // returnGain must start at 1 because gain items multiply into it.
    struct SendReturnParams
    {
        bool present = false;
        int identity = 0;
        float sendGain = 1.0f, returnGain = 1.0f;
        bool isSend = false;
        float mix = 1.0f;
        bool hasConvolution = false;
        // Identifies the settings of the response. 0 means none was read, and the hash that fills
        // it never gives 0.
        std::int64_t irKey = 0;
        bool hasDelay = false;
        // Samples the delay ring must hold for the delay, its modulation and the interpolation
        // margin; 0 until a delay is designed.
        int delayRingNeed = 0;
        float feedback = 0.25f;
        // delay and modDepth are in samples at the design rate and may be fractional. tone runs
        // from 0 to 1 and must be set before the delay is designed.
        double delay = 0.0, modDepth = 0.0, tone = 0.5;
        // The first is the high-pass; the other two are the same low-pass, run twice.
        BiquadD delayFilter[3];
        float delayOutGain = 0.69984f;
        bool pingPong = false;
        bool hasReverb = false;
        // In samples, with the fixed extra wait of the reverb already included, so it is longer
        // than the time asked for.
        int preDelay = 0;
        double decay = 1.8, reverbTone = 0.5;
        // Line lengths in samples, at least 1 once the topology is set. The loop filters are
        // designed from these values, so a new length calls for a new design.
        int lineLen[kRevLines] {};
        // Diffuser lengths and early tap positions, also in samples, and so tied to the sample
        // rate. The tap gains below are not.
        int diffL[4] {}, diffR[4] {}, erTap[8] {};
        float erGain[8] { 0.0787302f, 0.0706704f, 0.0611926f, 0.0538405f, 0.0451516f, 0.0387847f, 0.0307542f, 0.0247797f };
        BiquadD lineFilter[kRevLines];
        // Four fixed voicing sections, then the high and low shelf of the tone. The design fills
        // all six.
        BiquadD outEq[6];
        int outEqCount = 0;
        double lineModDepth = 0.0;
        double lineRate[kRevLines] {};
        float reverbOutGain = 0.864968f;
        // The longest band decay plus the pre-delay, in samples.
        int reverbTailSamples = 0;
        // The convolution's settings as read: character (0 room, 1 plate, 2 hall and any other
        // word), decay (s), tone and pre-delay (ms); the response is built from these.
        int irMode = 2;
        // The same defaults that the reader uses for absent keys. The decay is limited to 0.2 to 8
        // s when read, a shorter range than the reverb's 0.2 to 12 s.
        double irDecay = 2.0, irTone = 0.5, irPreDelayMs = 10.0;
    };

    /** Plain part of a chain state: copied bytewise, compared bytewise, never holds a pointer. */
    struct ChainStatePlain
    {
        // From here on, a field whose empty value is not zero needs an initialiser or a fill in
        // the constructor, because a reset copies a freshly constructed record.
        bool processed = false;
        float chainGain = 1.0f;
        Ride rides[kMaxRides];
        int rideCount = 0;

        // EQ bank
        int eqBandCount = 0;
        int eqEntryCount = 0;
        // The band of each EQ occurrence, or -1 for none.
        std::int8_t eqOccurrenceBand[kMaxEqBands];
        EqBand eqBands[kMaxEqBands];
        TiltRecord tilts[kMaxTilts];
        int tiltCount = 0;

        int compCount = 0;
        // These four arrays share one index: entry i of each describes the same compressor. The
        // other device kinds pair their records and keys in the same way.
        CompParams compParams[kMaxInstances];
        CompParams compSideParams[kMaxInstances];
        bool compSplit[kMaxInstances] {};
        std::uint32_t compKeys[kMaxInstances] {};

        int limCount = 0;
        LimParams limParams[kMaxInstances];
        std::uint32_t limKeys[kMaxInstances] {};

        int dynEqCount = 0;
        // Index i here matches dynEqCache[i] in ChainState, which is why both are sized by
        // kMaxDynEq.
        DynEqBand dynEq[kMaxDynEq];
        std::uint32_t dynEqKeys[kMaxDynEq] {};

        int mbCount = 0;
        MbParams mbParams[kMaxInstances];
        std::uint32_t mbKeys[kMaxInstances] {};

        int ottCount = 0;
        OttParams ottParams[kMaxInstances];
        std::uint32_t ottKeys[kMaxInstances] {};

        int satCount = 0, odCount = 0;
        SatParams satParams[kMaxInstances];
        std::uint32_t satKeys[kMaxInstances] {};
        OdParams odParams[kMaxInstances];
        std::uint32_t odKeys[kMaxInstances] {};

        int choCount = 0, flaCount = 0, afCount = 0;
        ChorusParams choParams[kMaxInstances];
        std::uint32_t choKeys[kMaxInstances] {};
        FlangerParams flaParams[kMaxInstances];
        std::uint32_t flaKeys[kMaxInstances] {};
        AutoFilterParams afParams[kMaxInstances];
        std::uint32_t afKeys[kMaxInstances] {};

        int clipCount = 0;
        ClipParams clipParams[kMaxInstances];
        std::uint32_t clipKeys[kMaxInstances] {};

        int deessCount = 0;
        std::uint32_t deessKeys[kMaxDeess] {};
        DeessParams deessParams[kMaxDeess];

        int gateCount = 0, transCount = 0, duckCount = 0;
        GateParams gateParams[kMaxInstances];
        TransParams transParams[kMaxInstances];
        DuckParams duckParams[kMaxInstances];
        std::uint32_t gateKeys[kMaxInstances] {};
        std::uint32_t transKeys[kMaxInstances] {};
        std::uint32_t duckKeys[kMaxInstances] {};

        int bwCount = 0;
        BandWidthParams bwParams[kMaxBandWidth];
        std::uint32_t bwKeys[kMaxBandWidth] {};

        int tapCount = 0;
        TapPlacement taps[kMaxTaps];
        std::int16_t lastTapPosition = -1;

        int imgCount = 0;
        ImagerParams imgParams[kMaxInstances];
        std::uint32_t imgKeys[kMaxInstances] {};

        int widCount = 0;
        WidthParams widParams[kMaxInstances];
        std::uint32_t widKeys[kMaxInstances] {};

        int utilCount = 0;
        UtilityParams utilParams[kMaxInstances];
        std::uint32_t utilKeys[kMaxInstances] {};

        int returnCount = 0, inlineReturnCount = 0, sendCount = 0;
        SendReturnParams returns[kMaxReturnSlots];
        // Indices into returns, -1 when unused. The -1 is spelled out for each element: one added
        // by a larger kMaxInlineReturns would start at 0, which is a valid slot.
        std::int8_t inlineReturnSlots[kMaxInlineReturns] { -1, -1, -1 };

        // Step table
        int stepCount = 0;
        // Unused entries are zero, which reads as EqBank, so only those below stepCount have a
        // meaning.
        LinStep stepKind[kMaxSteps] {};
        // The offset of one lets zeroed memory mean none: step 0 is stored as 1 and step 5 as 6.
        // Subtract 1 before using it as an index.
        std::int16_t stepOfEntry[kEntrySlots] {};   // per entry position: its step + 1, 0 none
        // The constructor fills both range arrays with -1, so a step has no time range until one
        // is written.
        float stepRangeStart[kMaxSteps];
        float stepRangeEnd[kMaxSteps];
        // An index into the records of the step's own kind; the same number under another kind is
        // a different device.
        std::int8_t stepInstance[kMaxSteps] {};
        // First and last band of a step, both -1 when it has none; 0 is a real band.
        int stepBandFirst[kMaxSteps];
        int stepBandLast[kMaxSteps];
        // This and stepFadeGain start at 1 through the constructor. Zeroed memory would silence
        // the step.
        float stepGain[kMaxSteps];
        float stepFadeGain[kMaxSteps];
        std::uint8_t stepPart[kMaxSteps] {};
        int stepLatency[kMaxSteps] {};
        // Stores the step itself and uses -1 for none, unlike stepOfEntry with its offset of one.
        // The two tables cannot be read the same way.
        std::int16_t entryStep[kEntryTableSize];   // EQ-bank entries: position to step, -1 none
        // One -1 for each tilt, so the list has to grow with kMaxTilts.
        std::int16_t tiltStep[kMaxTilts] { -1, -1, -1, -1 };

        // Starts at 1, so even an empty chain has one part, and the zeroed part tables point to
        // it.
        int partCount = 1;
        std::uint8_t deessPart[kMaxDeess] {};
        std::uint8_t satPart[kMaxInstances] {};
        std::uint8_t limPart[kMaxInstances] {};
        std::uint8_t odPart[kMaxInstances] {};
        std::uint8_t clipPart[kMaxInstances] {};

        int droppedCount = 0;

        ChainStatePlain();
    };

    // A string, vector or smart pointer among the members stops the build here. A raw pointer
    // would still pass, so that part of the rule is kept by hand.
    static_assert (std::is_trivially_copyable_v<ChainStatePlain>, "the plain part is copied bytewise");

    /** The hits a track-triggered duck follows: times in seconds and positions in quarter notes. */
    struct DuckHits
    {
        std::vector<double> times, quarters;
        // 0 until a number is drawn. nextGeneration starts at 1, so a record that has drawn one
        // differs from a fresh one.
        std::uint64_t generation = 0;

        /** A process-wide counter that tells one record from the next. */
        static std::uint64_t nextGeneration();
    };

    /** A whole parsed chain: the plain part, then what is pointed to. */
    struct ChainState : ChainStatePlain
    {
        // Allocates each dynamic-EQ cache up front, so the audio side can fill sections without
        // allocating.
        ChainState();

        // Shared and const: several states can refer to the same hits, and nobody changes them
        // through these pointers.
        std::shared_ptr<const DuckHits> duckHits[kMaxInstances];
        std::unique_ptr<DynEqCache> dynEqCache[kMaxDynEq];

        /** Back to the empty chain, keeping the dynamic-EQ cache blocks (their flags cleared);
            releases the duck hits. Off the audio thread only. */
        void resetToEmpty();

        // The caches have a single owner, so a whole state cannot be copied. The plain part can
        // still be assigned through its base type.
        ChainState (const ChainState&) = delete;
        ChainState& operator= (const ChainState&) = delete;
    };

    /** The state key of a device: by its uid when it has one, else by its occurrence. Never 0. */
    std::uint32_t stateKeyFor (std::int64_t uid, int occurrence) noexcept;
}
