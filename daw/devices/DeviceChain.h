#pragma once

#include "ChainReturnsRun.h"
#include "ColourOverdriveAmps.h"
#include "InstancePool.h"
#include "DeviceChainMem.h"
#include "DeviceChainState.h"

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

namespace tracktion::engine { class ChainMeterFeed; }

/*  The chain engine of every audio track and of the master: it turns a chain description into one
    fixed-size ChainState, hands it to the audio thread, keeps each device's running state across
    edits by its state key, and answers latency and tail questions.

    One engine, one set of members. Where the documents describing the parse side and the audio
    side name the same member twice, the engine uses the first name:

      stateLock = chainLock;  liveState = live;  gainRamp = the output gain smoother;
      stemGain = appliedGain (the chain gain reached at the end of the last ramp);
      InstancePool seats/seatKeys/seatCount/spare/spareCount/adopted
          = slots/keys/activeCount/spares/spareCount/population;
      limLatency = limiterLatency;  deessDelay = deessLatency;  wetRingsHolding = ringsHoldingCache;
      blockStartSeconds = blockStartS;
      entrySlot (engine member, the level read-out's "tap numbers") is the copy, made after the
          hand-over, of the state's entry-to-step column stepOfEntry (which keepUtilityFading shifts
          under the lock); both are kept;
      osLatency/odLatency = satOsLatency/odOsLatency;  duckGlide = the duck's span;
      hostPosition = blockTempo (the duck's transport snapshot; quarter-note beats, ppqStart/ppqEnd).
      Read-outs: limGrDb = limiterGrDb, duckDepthDb = duckAttenDb, dynEqGainDb/dynEqLevelDb =
          dynEqMoveDb/dynEqBandDb, mbGainDb = mbGrDb, ottGainDb = ottGrDb, transAmount/transGainDb =
          transientAmount/transientShapeDb, utilCorr = utilityCorr, bwCorr = bandWidthCorr.
      Record types: BwParams = BandWidthParams, WidParams = WidthParams, ImgParams = ImagerParams,
          AfParams = AutoFilterParams, ChoParams/FlaParams = ChorusParams/FlangerParams,
          DynEqParams = DynEqBand.
      The enabled flag of an enabled device: active = present (enabled in LimParams); one flag.
      UtilityParams: enabled and the fade flag are one `active`: false for a disabled utility and
          for one kept only to fade out.
      SendReturnParams: active/generation/impulse-response identity/delay on/reverb on/convolution
          on/is send = present/identity/irKey/hasDelay/hasReverb/hasConvolution/isSend. Beware: the
          parse side's "identity" is the impulse response's key; here `identity` is the slot
          generation and `irKey` the response's key.
      DeessParams: depth = range.
      The step instance is 8-bit signed (stepInstance); "none" (255) is -1.
      Compressor read-outs: compGrDb (2 x 128) = compGrDb and compSideGrDb.
      OTT derived values: upThresholdDb/downThresholdDb = upThrDb/downThrDb; upAmount/downAmount =
          upSlope/downSlope; windowSamples = windowLen; floorCoef = releaseCoef; fastCoef =
          stage2AttackCoef; the release coefficient made from kReleaseK x time = stage2ReleaseCoef;
          releaseOn = stage2On. The state uses these (second) names only, so that the two OTT time
          constants never swap.
      Reverb line modulation: the 16 line phases pi(0.62 + 0.088 i) are lineRate[k] =
          2 pi (0.31 + 0.044 k) rad/s (same numbers); each line's phase offset is k radians.
*/
class DeviceChain : public juce::Thread
{
public:
    using LinStep = monitorchain::LinStep;
    using ChainState = monitorchain::ChainState;
    using BiquadD = monitorchain::BiquadD;
    using Biquad = monitorchain::Biquad;
    using GateMem = monitorchain::GateMem;
    using TransMem = monitorchain::TransMem;
    using DuckMem = monitorchain::DuckMem;
    using LimMem = monitorchain::LimMem;
    using ClipMem = monitorchain::ClipMem;
    using SatMem = monitorchain::SatMem;
    using OdMem = monitorchain::OdMem;
    using ChoMem = monitorchain::ChoMem;
    using FlaMem = monitorchain::FlaMem;
    using AfMem = monitorchain::AfMem;
    using MbMem = monitorchain::MbMem;
    using OttMem = monitorchain::OttMem;
    using WidMem = monitorchain::WidMem;
    using ImgMem = monitorchain::ImgMem;
    using UtilMem = monitorchain::UtilMem;
    using DeessMem = monitorchain::DeessMem;
    using WetRings = monitorchain::WetRings;
    using UtilityParams = monitorchain::UtilityParams;
    using SendReturnParams = monitorchain::SendReturnParams;

    static constexpr int kPools = 15;
    static constexpr int kReturnSlots = monitorchain::kMaxReturnSlots;

    DeviceChain();
    ~DeviceChain() override;

    /** True when the text names a live parameter of some chain: exactly when a write of 0 to
        an empty chain is accepted. Message thread (it builds a whole chain state). */
    static bool isLiveParamTarget (const juce::String& target);

    /** Writes one live value into a chain state: "type.param", "type#n.param" (n from 0),
        "gain.gain_db", "eq#n.param", "send#r.send_db". False for names that are no target and
        for values that are not finite; true (and nothing written) for devices that are absent. */
    static bool writeLiveParam (ChainState& state, const juce::String& target, float value, double sampleRate);

    /** The targets a parsed chain offers, in the order the chain view lists them. */
    static juce::StringArray liveTargetsOf (const ChainState& state);

    /** Audio thread: writes into the live state when the state lock is free at once; a write
        that finds the lock held is dropped (true): callers send their values every block. */
    bool setLiveParam (const juce::String& target, float value) noexcept;

    //==============================================================================
    // Lifecycle
    void prepare (double sampleRate, int numChannels, int maxBlockSize, bool startMonitorThread);
    void release();
    void run() override;

    juce::var getChain() const;
    void setStemName (const juce::String&);
    juce::String getStemName() const;
    juce::StringArray getLiveParamTargets() const;

    /** Parses a description into the state that is not live and hands it to the audio thread. */
    void applyDeviceChain (const juce::var& description, bool fresh);
    void applyMonitorChain (const juce::var& description, bool fresh)   { applyDeviceChain (description, fresh); }   // its earlier name

    /** The EQ bank's bands a chain description uses, reading its "entries": one per "eq",
        two per "tilt", a "match_eq" as many as its "bands" array holds (0 without one). A
        chain without entries uses 0; the bank holds 32. */
    static int bankBandsUsed (const juce::var& chain);
    static constexpr int kBankBands = 32;

    /** Reads a description into `state` (which must be empty) without touching the engine's
        running state; the return-slot bookkeeping of the engine is written as for a chain that
        is applied. */
    void parseChain (const juce::var& description, ChainState& state);

    /** The side channel (dormant in this system: nothing starts the monitor thread). */
    bool fetchChain (int port);
    bool fetchDuckKey (int port, const juce::String& stemId);

    //==============================================================================
    // The audio side's hold of the state lock: one try, then retries for at most 0.1 ms.
    bool tryEnterStateLockForBlock() noexcept;
    void exitStateLock() noexcept   { stateLock.store (0, std::memory_order_release); }

    /** Re-seats every pool and every inline table onto the live state's keys, in the order the
        audio pass uses. Audio thread, under the state lock. */
    void reseatState() noexcept;
    /** Puts the output gain where the chain in force sets it, with no glide, and has the first
        block seat its utilities, widths and imagers on their parameters: for a chain taken
        before processing starts (a track prepared at -6 dB and width 0 starts at -6 dB and
        mono). Not while blocks run. */
    void settleGainToChain() noexcept;

    void remapCompMemory() noexcept;
    void remapDeessMemory() noexcept;
    void remapDynMemory() noexcept;
    void remapBwMemory() noexcept;
    void remapEqMemory() noexcept;
    void remapPools() noexcept;
    void seatPendingParams() noexcept;
    static void seatUtility (const UtilityParams& params, UtilMem& mem) noexcept;

    void settleForSleep() noexcept;
    void resetDspState() noexcept;
    void restInstanceMeters() noexcept;
    int wetRingsHoldingSound() const noexcept;

    //==============================================================================
    // The audio pass
    /** Runs part `part` of the chain over one block, in place. Returns the live state's processed
        flag when the state lock was taken, false for an empty block, a missed lock or a block
        that had to be dropped. Audio thread; never allocates, locks or waits. */
    bool process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* sidechain,
                  std::int64_t position, bool playing, int part) noexcept;

    /** Band-solo listening filter: frequency clamped to 20..20000 Hz, Q x 0.70710678 to 0.1..24. */
    void setBandSolo (bool on, float freqHz, float q) noexcept;

    /** The width in octaves of the band-solo filter for a band's Q: between the half-power points
        of its three cascaded band-pass sections (each section at about -1 dB there). */
    static double soloBandwidthOctaves (double bandQ) noexcept;

    /** Runs only the lookahead delay lines of the de-essers of `part` that were active. */
    void deessDelayOnly (juce::AudioBuffer<float>& buffer, int part) noexcept;

    /** Runs only the lookahead delay lines of the armed limiters of `part`, from their own
        parameter copies (no lock needed: the records belong to the audio thread). */
    void limiterDelayOnly (juce::AudioBuffer<float>& buffer, int part) noexcept;

    /** Clears the block and resets every device when a non-finite sample is in it. */
    bool dropNonFiniteBlock (juce::AudioBuffer<float>& buffer, int samples, int channels) noexcept;

    void applyEqBank (juce::AudioBuffer<float>& buffer, int firstBand, int endBand, int stepIndex) noexcept;
    bool fillRangeShape (float startS, float endS, int numSamples, int offsetSamples) noexcept;
    bool inRange (float startS, float endS) const noexcept;
    void applyRides (juce::AudioBuffer<float>& buffer) noexcept;
    float tapChainBoundary (const juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, int boundary, float& prevLevelDb) noexcept;

    /** Copies the block into every spectrogram tap at `stepPosition` of the running part, with
        the fader ramp from `gainStart` to `gainEnd` taken out. Drops whole blocks (counted) when
        a tap's queues are full. Audio thread; nothing unless `enabled` and not rendering. */
    void tapSpectrograms (const juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, int stepPosition,
                          float gainStart, float gainEnd, bool enabled) noexcept;

    /** A reader of a spectrogram tap: the ring's two channels, the start and length of one
        region in it, the stream generation and the time (s) of the region's first sample. */
    using SpectrogramReader = std::function<void (const float* left, const float* right, int start, int length,
                                                  int generation, double timeS)>;

    /** Hands every block queued in tap `tap` to the reader (one call per ring region) and frees
        it; answers the number of blocks read. The one consumer of the tap (meter thread). */
    int drainSpectrogramTap (int tap, const SpectrogramReader& reader);

    /** Test seam: called before every step the pass runs (with the lock held). May throw or
        write into device state, so that failure paths can be driven from tests. */
    void (*beforeStepHook) (DeviceChain&, juce::AudioBuffer<float>&, int step) = nullptr;

    //==============================================================================
    // State records
    std::unique_ptr<GateMem> makeGateMem() const;
    std::unique_ptr<TransMem> makeTransMem() const;
    std::unique_ptr<LimMem> makeLimMem() const;
    std::unique_ptr<ClipMem> makeClipMem() const;
    std::unique_ptr<SatMem> makeSatMem() const;
    std::unique_ptr<OdMem> makeOdMem() const;
    std::unique_ptr<ChoMem> makeChoMem() const;
    std::unique_ptr<FlaMem> makeFlaMem() const;
    std::unique_ptr<juce::dsp::Convolution> makeConvolver();

    void buildMissingRings (const ChainState& state, std::array<WetRings, kReturnSlots>& out) const;
    void adoptRings (std::array<WetRings, kReturnSlots>& built);

    //==============================================================================
    // Latency and tails
    void setChainParts (const juce::StringArray& names);
    juce::StringArray getChainParts() const;
    int getLatencySamplesFor (int part);
    int latencyOf (const ChainState& state, int part) const;
    int stepLatencyOf (const ChainState& state, int step) const;
    double tailSecondsOf (const ChainState& state) const;
    double getTailSeconds();
    void setProcessed (bool on);
    static double autoFilterQ (int filterType, int slope, double resonance, int stage) noexcept;

    //==============================================================================
    // Filters
    static BiquadD makeBiquadD (int shape, double rate, double freq, double q, double gainDb) noexcept;
    static Biquad makeBiquad (int shape, double rate, double freq, double q, double gainDb) noexcept;
    static Biquad makeBiquad (const juce::String& shape, double rate, double freq, double q, double gainDb) noexcept;

    /** The biquad shape a text names (exact): "peak" 0, "low_shelf" 1, "high_shelf" 2, "lpf" 3,
        "hpf" 4, "lpf2" 5, "hpf2" 6, "bandpass" 7, "notch" 8, "tilt_shelf" 9; anything else 0. */
    static int shapeFromString (const juce::String& text) noexcept;

    /** An EQ band's sections by the filter law (up to eight; `count` may be 0: no filtering). */
    static void makeBandCascade (const monitorchain::BandSpec& spec, double rate, BiquadD (&out)[monitorchain::kEqSections], int& count) noexcept;

    //==============================================================================
    // Send and return designs (message thread at parse time; live writes redesign in place)
    /** The reverb's line lengths, diffusers, early taps, line modulation and pre-delay (the
        asked pre-delay plus 6.5 ms, within the pre-delay ring) at `rate`. */
    static void reverbTopology (SendReturnParams& params, double preDelayMs, double rate) noexcept;

    /** Loop sections, output voicing and tail from the slot's decay and tone; answers the
        longest band decay in samples. */
    static double designReverb (SendReturnParams& params, double rate) noexcept;

    /** The low, mid and high band decay times (s) of a reverb. */
    static void reverbDecays (double decayS, double tone, double& tLow, double& tMid, double& tHigh) noexcept;

    /** The decay time (s) at a frequency as the reverb's loop actually decays there. */
    static double reverbT60At (double decayS, double tone, double freqHz, double rate) noexcept;

    /** The delay's length (20..2000 ms), modulation depth, ring need, feedback filters and wet gain. */
    static void designDelay (SendReturnParams& params, double delayMs, double rate) noexcept;

    /** The level (dB) of one delay repeat at a frequency, wet gain not included. */
    static double delayPassDb (double freqHz, double tone, double rate) noexcept;

    /** The impulse-response mode a value names: numbers pick "room" (0), "plate" (2) or
        "hall"; other texts pass through; empty is "hall". */
    static juce::String irModeFrom (const juce::var& ir);

    /** The key of a convolution's response, never 0. */
    static int irHash (const juce::String& mode, double decay, double tone, double preDelayMs) noexcept;

    //==============================================================================
    // Time-based devices (audio thread unless told otherwise)
    /** With `sends` false runs the in-line return in `slot`; with `sends` true and slot -1 runs
        every send slot in slot order, adding their wet signals. */
    void applySendReturns (juce::AudioBuffer<float>& buffer, bool sends, int slot) noexcept;
    /** One convolution slot: mixes it into the buffer and answers its wet peak (times the mix
        of an insert); 0 while the slot loads or is skipped. */
    float applyConvSend (juce::AudioBuffer<float>& buffer, int slot) noexcept;
    /** Silences a slot's rings and both convolution engines (slots 0 to 14). */
    void clearWetSlot (int slot) noexcept;
    /** Input and wet output levels (dB) of the i-th in-line return (0 to 2); -120 otherwise. */
    float getWetInsertInDb (int i) const noexcept;
    float getWetInsertWetDb (int i) const noexcept;

    void applyChorus (juce::AudioBuffer<float>& buffer, int slot, ChoMem& mem, long long position, bool playing) noexcept;
    void applyFlanger (juce::AudioBuffer<float>& buffer, int slot, FlaMem& mem, long long position, bool playing) noexcept;
    void applyAutoFilter (juce::AudioBuffer<float>& buffer, int slot, AfMem& mem, const juce::AudioBuffer<float>* sidechain,
                          long long position, bool playing) noexcept;
    /** The auto filter's LFO at a phase in cycles, -1..1, for shapes 0 to 5. */
    static double autoFilterLfo (double phase, int shape) noexcept;
    /** The auto filter's synced LFO cycle in quarter notes, by note value 0 to 16. */
    static constexpr double kAfNoteQuarters[17] = { 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 3.0 / 8, 1.0 / 2, 2.0 / 3, 3.0 / 4, 1.0,
                                                    4.0 / 3, 3.0 / 2, 2.0, 3.0, 4.0, 8.0, 16.0, 32.0 };

    /** A "hall", "room" or "plate" response (any other word builds the hall): one channel of
        the pre-delay's zeros, then the shaped, normalised and tone-filtered noise. */
    static juce::AudioBuffer<float> proceduralIr (const juce::String& mode, double decay, double tone, double preDelayMs, double rate);

    /** Message thread, before the hand-over: builds the responses whose key or rate changed,
        makes the convolvers they need and fills `loads` (in slot order). */
    void prepareImpulseResponses (const ChainState& next, bool fresh, std::vector<monitorchain::IrLoad>& loads,
                                  std::array<std::unique_ptr<juce::dsp::Convolution>, kReturnSlots>& madeA,
                                  std::array<std::unique_ptr<juce::dsp::Convolution>, kReturnSlots>& madeB);
    /** Under the state lock: seats the convolvers made and hands each response to the playing
        or the idle engine of its slot. */
    void loadImpulseResponses (bool fresh, std::vector<monitorchain::IrLoad>& loads,
                               std::array<std::unique_ptr<juce::dsp::Convolution>, kReturnSlots>& madeA,
                               std::array<std::unique_ptr<juce::dsp::Convolution>, kReturnSlots>& madeB) noexcept;
    /** After the lock of a fresh application: prepares the engines that took a response. */
    void prepareLoadedConvolvers (const std::vector<monitorchain::IrLoad>& loads);
    /** End of a block: chorus and flanger states that did not run start clean next time; the
        auto filters remember whether they ran. */
    void settleModulationAfterBlock() noexcept;

    //==============================================================================
    // Colour and stereo devices (audio thread)
    /** The clipper: drive, hard or soft-knee clip at the base rate or at twice it, meters and
        the delta audition. */
    void applyClip (juce::AudioBuffer<float>& buffer, int slot, ClipMem& mem) noexcept;
    /** The saturation; a multiband one is handed to applyMultibandSaturation. Answers the input
        level in dB. */
    float applySaturation (juce::AudioBuffer<float>& buffer, int slot, SatMem& mem) noexcept;
    /** The three-band saturation; answers the high band's level in dB. */
    float applyMultibandSaturation (juce::AudioBuffer<float>& buffer, int slot, SatMem& mem) noexcept;
    /** The overdrive, classic or one of the amp characters; answers the output level in dB. */
    float applyOverdrive (juce::AudioBuffer<float>& buffer, int slot, OdMem& mem) noexcept;
    /** The classic overdrive curve's value at its bias point (1 - e^-0.2) and the make-up that
        undoes it (e^0.2 = 1 / (1 - kOdF0)); set when the program starts. */
    static const float kOdF0, kOdEb;
    /** The utility: ramped gain, width, mono, polarity, bass mono, DC filter and balance. */
    void applyUtility (juce::AudioBuffer<float>& buffer, int slot, UtilMem& mem) noexcept;
    /** The width with its stereoize taps and listen modes; answers the correlation. */
    float applyWidth (juce::AudioBuffer<float>& buffer, int slot, WidMem& mem) noexcept;
    /** The three-band imager. */
    void applyImager (juce::AudioBuffer<float>& buffer, int slot, ImgMem& mem) noexcept;
    /** The band width of band-width index `index`; answers the correlation. */
    float applyBandWidth (juce::AudioBuffer<float>& buffer, int index) noexcept;

    //==============================================================================
    /** The state the audio thread runs. Read and written only under `stateLock`. */
    ChainState& live() noexcept                 { return *liveState; }
    const ChainState& live() const noexcept     { return *liveState; }

    /** Longest and latest hold of the state lock by a chain hand-over, in seconds. */
    double lastHandOverHoldSeconds() const noexcept     { return lastHoldSeconds.load (std::memory_order_relaxed); }
    double longestHandOverHoldSeconds() const noexcept  { return longestHoldSeconds.load (std::memory_order_relaxed); }

    //==============================================================================
    juce::CriticalSection targetsLock;
    juce::StringArray liveTargets { "gain.gain_db" };
    double sampleRate = 44100.0;

    // Inline device state
    monitorchain::EqBandMemory eqBankState[monitorchain::kMaxEqBands];
    std::uint32_t eqBankKeys[monitorchain::kMaxEqBands] {};
    monitorchain::DynEqSlot dynEqState[monitorchain::kMaxDynEq];
    std::uint32_t dynEqSeatKeys[monitorchain::kMaxDynEq] {};
    int dynEqSeatCount = 0;
    DeessMem deessMem[monitorchain::kMaxDeess];
    std::uint32_t deessSeatKeys[monitorchain::kMaxDeess] {};
    int deessSeatCount = 0;
    monitorchain::CompSlot compState[monitorchain::kMaxInstances];
    std::uint32_t compSeatKeys[monitorchain::kMaxInstances] {};
    int compSeatCount = 0;
    monitorchain::BwSlot bwState[monitorchain::kMaxBandWidth];
    std::uint32_t bwSeatKeys[monitorchain::kMaxBandWidth] {};
    int bwSeatCount = 0;
    std::atomic<float> bwScope[monitorchain::kMaxBandWidth][512];

    InstancePool<GateMem> gatePool;
    InstancePool<TransMem> transPool;
    InstancePool<DuckMem> duckPool;
    InstancePool<LimMem> limPool;
    InstancePool<MbMem> mbPool;
    InstancePool<OttMem> ottPool;
    InstancePool<ClipMem> clipPool;
    InstancePool<WidMem> widPool;
    InstancePool<ImgMem> imgPool;
    InstancePool<UtilMem> utilPool;
    InstancePool<SatMem> satPool;
    InstancePool<OdMem> odPool;
    InstancePool<ChoMem> choPool;
    InstancePool<FlaMem> flaPool;
    InstancePool<AfMem> afPool;

    monitorchain::SgTap spectrogramTaps[monitorchain::kMaxTaps];
    /** The meter feed that reads the taps: told after the taps took a block, so that its
        drain, resting while nothing was written, reads them at once. Set and cleared by the
        feed (message thread); the audio thread only loads it. */
    std::atomic<tracktion::engine::ChainMeterFeed*> tapFeed { nullptr };

    juce::AudioBuffer<float> dryScratch, sendScratch, idleScratch, rangeScratch, soloScratch, fadeScratch;
    std::vector<float> rangeMask;

    std::atomic<double> blockStartSeconds { 0.0 };
    std::atomic<std::int64_t> blockStartSample { 0 };

    std::array<WetRings, kReturnSlots> wetRings;
    int delayRingLength = 0, reverbRingLength = 0, reverbLineLength = 0;
    std::array<std::unique_ptr<juce::dsp::Convolution>, kReturnSlots> convolversA, convolversB;
    bool convolverBActive[kReturnSlots] {};
    std::unique_ptr<juce::dsp::ConvolutionMessageQueue> convolutionQueue;
    std::uint8_t returnKinds[kReturnSlots] {};
    int returnGenerations[kReturnSlots] {};
    std::int64_t returnIrKeys[kReturnSlots] {};
    double returnIrRates[kReturnSlots] {};
    int returnIrLengths[kReturnSlots] {};
    int returnPendingSize[kReturnSlots] {};
    int returnSwapCountdown[kReturnSlots] {};
    int returnLastMode[kReturnSlots] {};
    int servedGeneration[kReturnSlots] {};
    float servedMix[kReturnSlots] {};
    double returnMemory[kReturnSlots][64] {};
    float mixStep = 0.0f;
    monitorchain::ReturnRun returnRun[kReturnSlots];
    int returnBuiltLength[kReturnSlots] {};
    int returnLoadedLength[kReturnSlots][2] {};
    std::atomic<float> sendBusInDb { -120.0f }, sendBusOutDb { -120.0f };
    std::array<std::atomic<int>, monitorchain::kMaxInlineReturns> wetInsertSlot {};

    int numChannels = 2;
    int maxBlockSize = 0;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainRamp;

    // Latency constants and caches
    int limLatency = 0, deessDelay = 0, clipOsLatency = 0;
    int osLatency[3] {}, odLatency[3] {};
    int duckGlide = 1;
    std::atomic<int> wholeLatency { 0 };
    std::atomic<int> partLatency[monitorchain::kMaxParts];
    int wetRingsHolding = -1;
    mutable juce::SpinLock partsLock;
    juce::StringArray chainParts;
    std::atomic<int> livePartCount { 1 };   // read by the plug-in's block to hold the sidechain for tails

    // Per-block context
    bool rendering = false;
    int chunkCount = 0, chunkIndex = 0;
    struct HostPosition { double ppqStart = 0.0, ppqEnd = 0.0, beatsPerSecond = 0.0; bool valid = false; };
    HostPosition hostPosition;
    /** When set, called with the block's first sample and length before a block whose devices
        run, to write hostPosition (a block that rests or only delays needs none). */
    using HostPositionWriter = void (*) (void* owner, std::int64_t startSample, int numSamples) noexcept;
    HostPositionWriter hostPositionWriter = nullptr;
    void* hostPositionOwner = nullptr;
    float stemGain = 1.0f;
    bool firstPartRan = false, liveRun = true;
    int nextPart = 0, currentPart = 0, stepLatencyNow = 0;
    std::int64_t expectedPosition = 0;
    float savedGainFrom = 1.0f, savedGainTo = 1.0f, savedBoundaryDb = -120.0f;
    bool bandSoloOn = false;
    float bandSoloHz = 1000.0f, bandSoloQ = 0.70710678f;
    struct BandSoloFilter { Biquad coeffs; float designedHz = -1.0f, designedQ = -1.0f; bool valid = false; float state[2][3][2] {}; };
    BandSoloFilter bandSolo;
    std::atomic<std::int64_t> runningSamples { 0 };

    // Rest: while every device of the chain is exactly at rest (it changes no sample and holds
    // nothing that still sounds) and nothing has read the chain's meters for kRestAfterSeconds
    // of audio, a block passes untouched and meters nothing. Input keeps it as it is; a device
    // moved off rest, a chain handed over or a meter read makes the next block run whole.
    // An offline render runs many times faster than its audio, so those seconds would stand for
    // a moment no reader could have filled: until something reads the meters after the chain
    // was prepared, a rendering chain rests from the block after the one that seats it.
    static constexpr double kRestAfterSeconds = 2.0;
    /** Every reader of the chain's meters calls this on each read. Any thread. The audio
        thread only asks whether the count moved, so a plain load and store serve (a locked
        increment would cost each read more than the rest of it): two readers at one instant
        may count once, and either wakes the chain. */
    void noteMeterRead() const noexcept
    {
        meterReads.store (meterReads.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    /** Whether the chain may rest at all; off (the default) every block runs whole. Its owner
        (the device-chain plug-in) switches it on. */
    std::atomic<bool> restAllowed { false };
    /** Blocks that rested (audio thread writes, anyone reads). */
    std::atomic<int> restedBlocks { 0 };
    /** Moves on with every change of the live state made in place (a live parameter, the
        processed flag, the band solo, the settled gain): the chain then looks again at
        whether it may rest. */
    std::atomic<std::uint32_t> liveEdits { 0 };
    /** The live state's devices are all exactly at rest and nothing keeps sounding. Audio
        thread, under the state lock. */
    bool restsOnSamples (const ChainState& s) const noexcept;
    /** After a block that rested: the sums of its squared samples (first two channels, as
        chainblock::sumsOfSquares gives them), when the input guard worked them out; the block
        left as the guard left it. Audio thread. */
    bool restedBlockSums (double& sumA, double& sumB) const noexcept
    {
        if (! restSumsReady)
            return false;

        sumA = restSums[0];
        sumB = restSums[1];
        return true;
    }

    // Per-block ran flags, by instance.
    bool limRan[monitorchain::kMaxInstances] {};
    bool limActiveLast[monitorchain::kMaxInstances] {};
    std::atomic<double> tailSeconds { 0.0 };

    // Read-outs written by the audio thread and read without a lock.
    using Meter = std::atomic<float>;
    using Meters = std::array<Meter, monitorchain::kMaxInstances>;
    Meters gateGrDb, gateInDb, gateOpen, gateRan;
    Meters transInDb, transGainDb, transAmount;
    Meters limGrDb, limGrHoldDb, limSlowGrDb, limSlowGrHoldDb, limInTpDb, limInTpHoldDb, limOutPeakDb, limLoudnessLufs;
    Meters widthCorr, utilCorr;
    std::array<std::array<Meter, 2>, monitorchain::kMaxInstances> utilInDb, utilOutDb;
    Meters clipInPeakDb, clipGrDb, clipInRmsDb, clipOutRmsDb, clipOutPeakDb;
    Meters compGrDb, compInDb, compSideGrDb, compSideInDb;
    Meters duckDepthDb, duckKeyDb, duckPhase, duckRan, duckHitCount;
    Meters afEnv, afPhase, afInDb, afRan;
    std::array<std::array<Meter, 2>, monitorchain::kMaxInstances> afCutoffHz;
    Meters satInDb, satOutDb, odInDb, odDriveDb, odOutDb;
    Meters chorusWetDb, chorusInDb, chorusOutDb, chorusCorr, flangerPhase, flangerWetDb;
    std::array<std::atomic<double>, monitorchain::kMaxInstances> chorusTime;
    std::array<std::array<Meter, 3>, monitorchain::kMaxInstances> mbGainDb, mbLevelDb, ottGainDb, ottLevelDb, satBandDb, imagerCorr;
    std::array<Meter, monitorchain::kMaxDeess> deessGrDb, deessInDb;
    std::array<Meter, monitorchain::kMaxDynEq> dynEqGainDb, dynEqLevelDb;
    std::array<Meter, monitorchain::kMaxBandWidth> bwCorr;
    std::array<std::array<Meter, 2>, monitorchain::kMaxSteps + 1> slotLevelDb, slotPeakDb;
    std::array<Meter, monitorchain::kMaxSteps + 1> slotDeltaDb;
    std::array<Meter, monitorchain::kMaxSteps> chainGrDb;
    std::array<Meter, 6> outputLevelDb;
    std::array<std::atomic<float>, monitorchain::kMaxReturnSlots> returnInDb, returnOutDb;
    std::array<std::atomic<int>, monitorchain::kMaxInstances> clipTpRequest;
    std::array<std::atomic<std::int16_t>, monitorchain::kEntrySlots> entrySlot;
    std::array<std::atomic<bool>, monitorchain::kMaxInstances> utilityLive;

    // Colour and stereo devices: ran flags of this block, and the scope rings of the chain view.
    bool satRan[monitorchain::kMaxInstances] {}, odRan[monitorchain::kMaxInstances] {}, clipRan[monitorchain::kMaxInstances] {};
    std::array<std::atomic<bool>, monitorchain::kMaxInstances> utilRan, widthRan, imagerRan;
    int colourCountsLast[3] {};   // utility, width, imager instances of the last block
    // Saturation, overdrive and clipper instances whose read-outs the last block settled: those
    // past it never ran since and keep their neutral read-outs, so a block settles no more.
    int colourRanLast = monitorchain::kMaxInstances;
    /** The utility and the width whose scope the chain view shows (slot index; -1 none). */
    std::atomic<int> utilScopeSource { -1 }, widthScopeSource { -1 };
    /** Scope rings: interleaved left/right pairs; each write index counts pairs and wraps. */
    std::array<std::atomic<float>, 512> utilScope, widthScope;
    std::array<std::atomic<float>, 4096> widthInput;
    std::atomic<int> utilScopeIndex { 0 }, widthScopeIndex { 0 }, widthInputIndex { 0 };
    std::atomic<int> bwScopeIndex[monitorchain::kMaxBandWidth] {};

    // Designs made by prepare
    BiquadD satTone[satchar::kToneRows][4][4];     // voicing, rate x1/x2/x4/x8, section
    BiquadD odAmpSections[odchar::kAmps][odchar::kSections];
    double odAmpTapSamples[odchar::kAmps][odchar::kMaxTaps] {};   // tap delays in samples, fractional
    float odAmpPostGain[odchar::kAmps] {};
    Biquad loudnessFilter[2];
    int loudnessBlock = 4800;

    std::atomic<int> stateLock { 0 };
    std::atomic<int> appliedRev { -1 };
    std::atomic<int> chainApplyCount { 0 };
    std::atomic<int> nonFiniteResets { 0 };
    std::atomic<int> sleptBlocks { 0 };
    int silentSamples = 0;
    bool sleeping = false;
    bool inBlock = false;
    std::atomic<bool> hasLimiter { false };
    bool stereoSeatPending = false;
    /** Hand-overs of a new state (under the state lock), and the count the last whole block
        seated its devices for: a chain rests only on devices seated for the state in force. */
    int handOvers = 0, handOversSeated = -1;

    mutable juce::SpinLock chainVarLock;
    juce::var chainVar;
    mutable juce::CriticalSection stemLock;
    juce::String stemName;
    std::atomic<bool> perStem { false }, stemExists { false };
    juce::SpinLock duckKeyLock;
    std::vector<float> duckKeyEnvDb;
    double duckKeyBlockS = 0.005, duckKeyStartS = 0.0;
    juce::String duckKeyStemId;
    int duckKeyRev = -2;

private:
    /** A part-0 block of a one-part chain: rests it (true) when the chain may rest now. */
    bool restBlock (const ChainState& s, const juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* sidechain,
                    std::int64_t position, bool inputSound) noexcept;
    /** The read-outs of a pass in which no device ran, once when a rest begins. */
    void settleForRest() noexcept;

    mutable std::atomic<std::uint32_t> meterReads { 0 };
    std::uint32_t meterReadsSeen = 0, restCheckedEdits = 0;
    std::int64_t samplesUnread = 0;
    bool metersReadSincePrepare = false;
    bool resting = false;
    bool restSumsReady = false;
    double restSums[2] {};
    /** restsOnSamples as last worked out, for the live edits counted then; any block that runs
        whole asks again. */
    bool restChecked = false, restEligible = false;

    void enterStateLockSpinning() noexcept;
    void keepUtilityFading (ChainState& next) const noexcept;
    void designForRate();
    void rebuildPools (const ChainState& forChain, int stage);

    std::unique_ptr<ChainState> stateBlocks[2];
    ChainState* liveState = nullptr;
    std::atomic<double> lastHoldSeconds { 0.0 }, longestHoldSeconds { 0.0 };


    JUCE_DECLARE_NON_COPYABLE (DeviceChain)
    JUCE_DECLARE_NON_MOVEABLE (DeviceChain)
};

using MonitorChain = DeviceChain;   // its earlier name
