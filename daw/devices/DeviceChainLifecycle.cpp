/*
 * Builds, prepares and tears down a DeviceChain: its two state blocks, the memories of its
 * effects, the delay and reverb rings, the convolvers and the meters. prepare() is the centre: it
 * stops the monitor thread, works out lengths, latencies and filters for the new rate, fills the
 * pools in four stages from the live state's counts, then hands over to an empty state and may
 * start the thread again. The live state is a pointer to one of the two blocks, exchanged under
 * stateLock. Later steps of prepare() read values set by earlier ones, so their order matters.
 */
#include "DeviceChain.h"
#include "ColourOverdriveRates.h"
#include "daw/mixer/KWeighting.h"

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

using namespace monitorchain;

// The first block goes live and the second stays spare for the next hand-over. Level meters start
// at -120 dB and gain changes at 0 dB, so a reading taken before the first audio block shows
// silence.
DeviceChain::DeviceChain() : juce::Thread ("pelvaron-monitor")
{
    stateBlocks[0] = std::make_unique<ChainState>();
    stateBlocks[1] = std::make_unique<ChainState>();
    liveState = stateBlocks[0].get();

    for (auto& p : partLatency) p.store (0);
    for (auto& e : entrySlot) e.store (0);
    for (auto& u : utilityLive) u.store (false);
    for (auto& r : returnInDb) r.store (-120.0f);
    for (auto& r : returnOutDb) r.store (-120.0f);
    for (auto& c : chorusTime) c.store (0.0);
    for (auto& scope : bwScope) for (auto& v : scope) v.store (0.0f);
    for (auto& v : chainGrDb) v.store (0.0f);
    for (auto& v : outputLevelDb) v.store (-120.0f);

    // The bound is inclusive: the slot meters have kMaxSteps + 1 rows.
    for (int k = 0; k <= kMaxSteps; ++k)
    {
        slotLevelDb[(size_t) k][0].store (-120.0f); slotLevelDb[(size_t) k][1].store (-120.0f);
        slotPeakDb[(size_t) k][0].store (-120.0f);  slotPeakDb[(size_t) k][1].store (-120.0f);
        slotDeltaDb[(size_t) k].store (0.0f);
    }

    restInstanceMeters();
}

DeviceChain::~DeviceChain()
{
    release();
}

// Runs from the destructor and as the first step of prepare(), so it also has to work when no
// thread was ever started.
void DeviceChain::release()
{
    // The flag goes up before the wake-up call, so a thread sleeping in wait() finds it set as it
    // wakes. stopThread() then gives it up to two seconds to leave.
    signalThreadShouldExit();
    notify();
    stopThread (2000);

    for (auto* side : { &convolversA, &convolversB })
        for (auto& c : *side)
            if (c != nullptr)
                c->reset();
}

// Takes stateLock (0 free, 1 held) however long that takes. The lock keeps no count of entries: a
// thread that enters twice without leaving spins forever.
void DeviceChain::enterStateLockSpinning() noexcept
{
    for (int spins = 0;; ++spins)
    {
        // A failed exchange writes the value it found into expected. Left at 1, the next exchange
        // would succeed on a lock somebody else holds.
        int expected = 0;

        if (stateLock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            return;

        // The first 21 failures retry at once; each later one gives up the time slice, so that a
        // holder waiting for this core can finish.
        if (spins > 20)
            juce::Thread::yield();
    }
}

// Waits about 0.1 ms at most, so a block is not stalled by a longer holder. On false the caller
// does not own the lock and must not leave it either.
bool DeviceChain::tryEnterStateLockForBlock() noexcept
{
    int expected = 0;

    // The strong form has no spurious failures, so a free lock is taken here without reading the
    // clock.
    if (stateLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        return true;

    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (juce::Time::getMillisecondCounterHiRes() - start < 0.1)
    {
        expected = 0;

        if (stateLock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            return true;
    }

    return false;
}

// Returns a deep copy made under the lock, so the caller can change or keep it without sharing
// objects with the chain's own copy.
juce::var DeviceChain::getChain() const
{
    const juce::SpinLock::ScopedLockType sl (chainVarLock);
    return chainVar.clone();
}

// Counts the filter bands a chain description asks for. One eq, one tilt and a match_eq with five
// bands give 1 + 2 + 5 = 8; other types add nothing, and a chain without an entries array gives 0.
int DeviceChain::bankBandsUsed (const juce::var& chain)
{
    int used = 0;

    if (const auto* entries = chain.getProperty ("entries", {}).getArray())
        for (const auto& entry : *entries)
        {
            const auto type = entry.getProperty ("type", {}).toString();

            if (type == "eq")
                used += 1;
            else if (type == "tilt")
                used += 2;
            else if (type == "match_eq")
                if (const auto* bands = entry.getProperty ("bands", {}).getArray())
                    used += bands->size();
        }

    return used;
}

// The name is made legal as a file name first and compared in that form, so two spellings that
// clean up to the same text count as no change.
void DeviceChain::setStemName (const juce::String& name)
{
    const auto legal = juce::File::createLegalFileName (name).trim();

    {
        const juce::ScopedLock sl (stemLock);

        if (legal == stemName)
            return;

        stemName = legal;
    }

    // Reached only after a real change. It is the same value prepare() stores, so no revision
    // counts as applied under the new name.
    appliedRev.store (-1);
}

juce::String DeviceChain::getStemName() const
{
    const juce::ScopedLock sl (stemLock);
    return stemName;
}

juce::StringArray DeviceChain::getLiveParamTargets() const
{
    const juce::ScopedLock sl (targetsLock);
    return liveTargets;
}

//==============================================================================
std::unique_ptr<GateMem> DeviceChain::makeGateMem() const
{
    auto m = std::make_unique<GateMem>();
    // Room for 500 x 2.325 = 1162.5 ms: at 48 kHz 55800 samples, plus two spare.
    m->hold.allocate ((int) (sampleRate * 500.0 * 2.325 / 1000.0) + 2, 0.0f);
    m->rest();
    return m;
}

std::unique_ptr<TransMem> DeviceChain::makeTransMem() const
{
    auto m = std::make_unique<TransMem>();
    m->peaks.allocate ((int) (0.010 * sampleRate) + 2, 0.0f);
    return m;
}

std::unique_ptr<LimMem> DeviceChain::makeLimMem() const
{
    auto m = std::make_unique<LimMem>();
    // limLatency has to be set for the current rate before this runs, and it also fixes the delay
    // the limiter adds. The floor of 1 keeps the ring from being empty.
    const int length = std::max (1, limLatency);
    m->delay.setSize (2, length);
    m->delay.clear();
    m->gainRing.setSize (2, length);

    for (int c = 0; c < 2; ++c)
    {
        // The limiter checks this size against its lookahead plus two, and takes the size of the
        // hold less two as the longest hold it can run.
        m->window[c].allocate (length + 2, 1.0f);
        m->hold[c].allocate ((int) (0.010 * sampleRate) + 2, 1.0f);
    }

    m->delayClear = false;
    m->rest();
    return m;
}

std::unique_ptr<ClipMem> DeviceChain::makeClipMem() const
{
    auto m = std::make_unique<ClipMem>();
    // Same shape (two channels, factor 2) as the one measured for clipOsLatency in prepare();
    // change both together or the stated latency no longer fits.
    m->oversamplers[0] = makeOversampler (2, 2, maxBlockSize);
    m->dryDelay.setSize (2, 128);
    m->dryDelay.clear();
    m->dryClear = true;
    m->modeKey = -2;
    return m;
}

std::unique_ptr<SatMem> DeviceChain::makeSatMem() const
{
    auto m = std::make_unique<SatMem>();

    // Factors 2, 4 and 8, in the order in which prepare() fills osLatency.
    for (int i = 0; i < 3; ++i)
        m->oversamplers[i] = makeOversampler (numChannels, 2 << i, maxBlockSize);

    // Two channels at least: a stereo block on a mono chain keeps the latency on both sides.
    m->dryDelay.setSize (std::max (numChannels, 2), 128);
    m->dryDelay.clear();
    m->dryClear = true;
    return m;
}

std::unique_ptr<OdMem> DeviceChain::makeOdMem() const
{
    auto m = std::make_unique<OdMem>();

    for (int i = 0; i < 3; ++i)
        m->oversamplers[i] = makeOversampler (numChannels, 2 << i, maxBlockSize);

    // Two channels of dry history, then two of the drive signal's (the overdrive runs at most
    // two channels).
    m->dryDelay.setSize (4, 128);
    m->dryDelay.clear();
    m->dryClear = true;

    // 12 ms of history per tap, with four extra samples as margin for reading between two samples.
    for (auto& ring : m->tapRing)
        ring.assign ((size_t) std::ceil (0.012 * sampleRate) + 4, 0.0f);

    m->rest();
    return m;
}

namespace
{
    template <typename Mem>
    std::unique_ptr<Mem> makeModulationMem (double rate, int block, int channels)
    {
        auto m = std::make_unique<Mem>();
        m->line.prepare ({ rate, (juce::uint32) std::max (block, 1), (juce::uint32) std::max (channels, 1) });
        // Room for 105 ms plus eight samples, about 5048 at 48 kHz. A longer modulation delay
        // needs a larger figure here.
        m->line.setMaximumDelayInSamples ((int) (0.105 * rate) + 8);
        m->resetPending = true;
        return m;
    }
}

std::unique_ptr<ChoMem> DeviceChain::makeChoMem() const  { return makeModulationMem<ChoMem> (sampleRate, maxBlockSize, numChannels); }
std::unique_ptr<FlaMem> DeviceChain::makeFlaMem() const  { return makeModulationMem<FlaMem> (sampleRate, maxBlockSize, numChannels); }

std::unique_ptr<juce::dsp::Convolution> DeviceChain::makeConvolver()
{
    // The queue is made with the first convolver and shared by the later ones, so they use one
    // background loader. It must outlive every convolver built on it.
    if (convolutionQueue == nullptr)
        convolutionQueue = std::make_unique<juce::dsp::ConvolutionMessageQueue>();

    return std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::Latency { 0 }, *convolutionQueue);
}

//==============================================================================
void DeviceChain::buildMissingRings (const ChainState& state, std::array<WetRings, kReturnSlots>& out) const
{
    // The length is zero until prepare() has set it, and there is nothing to size the rings by.
    if (delayRingLength == 0)
        return;

    for (int j = 0; j < std::min (state.returnCount, kReturnSlots); ++j)
    {
        const auto& slot = state.returns[j];

        if (! slot.present)
            continue;

        // Only a ring the engine lacks is built, and it goes to the caller's array: the allocation
        // and clearing are done here, leaving adoptRings() just swaps.
        if (slot.hasDelay && wetRings[(size_t) j].delay.getNumChannels() == 0)
        {
            out[(size_t) j].delay.setSize (2, delayRingLength);
            out[(size_t) j].delay.clear();
        }

        if (slot.hasReverb && wetRings[(size_t) j].reverb.getNumChannels() == 0)
        {
            out[(size_t) j].reverb.setSize (2, reverbRingLength);
            out[(size_t) j].reverb.clear();
            out[(size_t) j].lines.setSize (26, reverbLineLength);
            out[(size_t) j].lines.clear();
        }
    }
}

void DeviceChain::adoptRings (std::array<WetRings, kReturnSlots>& built)
{
    // Moves freshly built rings into the engine by swapping, without allocating. What is not taken
    // stays in the caller's array and is freed there.
    for (size_t j = 0; j < (size_t) kReturnSlots; ++j)
    {
        auto take = [] (juce::AudioBuffer<float>& engine, juce::AudioBuffer<float>& made, bool& engineClear)
        {
            // An existing engine ring wins over a new one, so a tail that is still sounding is not
            // cut off by a second build.
            if (made.getNumChannels() > 0 && made.getNumSamples() > 0 && engine.getNumChannels() == 0)
            {
                std::swap (engine, made);
                // The new ring was zeroed when it was built, so it can be marked clear without
                // another pass.
                engineClear = true;
            }
        };

        take (wetRings[j].delay, built[j].delay, wetRings[j].delayClear);
        take (wetRings[j].reverb, built[j].reverb, wetRings[j].reverbClear);
        take (wetRings[j].lines, built[j].lines, wetRings[j].linesClear);
    }
}

//==============================================================================
void DeviceChain::rebuildPools (const ChainState& chain, int stage)
{
    // Empties a pool and fills it with up to kMaxInstances new memories; a count beyond that limit
    // gets no more.
    auto refill = [] (auto& pool, int count, auto&& make)
    {
        pool.clear();
        using Ptr = decltype (make());
        std::vector<Ptr> made;

        for (int i = 0; i < std::min (count, kMaxInstances); ++i)
            made.push_back (make());

        pool.adopt (made);
    };

    // The stages follow what the makers read: stage 1 builds oversamplers for the current channels
    // and block size, and the last stage needs limLatency, which prepare() sets just before it.
    if (stage == 0)
    {
        refill (gatePool, chain.gateCount, [this] { return makeGateMem(); });
        refill (transPool, chain.transCount, [this] { return makeTransMem(); });
        refill (duckPool, chain.duckCount, [] { return std::make_unique<DuckMem>(); });
        restInstanceMeters();
        refill (mbPool, chain.mbCount, [] { return std::make_unique<MbMem>(); });
        refill (ottPool, chain.ottCount, [] { return std::make_unique<OttMem>(); });
    }
    else if (stage == 1)
    {
        refill (satPool, chain.satCount, [this] { return makeSatMem(); });
        refill (odPool, chain.odCount, [this] { return makeOdMem(); });
        refill (clipPool, chain.clipCount, [this] { return makeClipMem(); });
        refill (choPool, chain.choCount, [this] { return makeChoMem(); });
        refill (flaPool, chain.flaCount, [this] { return makeFlaMem(); });
        refill (afPool, chain.afCount, [] { return std::make_unique<AfMem>(); });
    }
    else if (stage == 2)
    {
        refill (widPool, chain.widCount, [] { return std::make_unique<WidMem>(); });
        refill (imgPool, chain.imgCount, [] { return std::make_unique<ImgMem>(); });
        refill (utilPool, chain.utilCount, [] { return std::make_unique<UtilMem>(); });
    }
    else
    {
        refill (limPool, chain.limCount, [this] { return makeLimMem(); });
    }
}

namespace
{
    void sizeScratch (juce::AudioBuffer<float>& buffer, int samples)
    {
        // The last argument keeps an allocation that is already large enough, old samples
        // included, hence the clear that follows.
        buffer.setSize (2, samples, false, false, true);
        buffer.clear();
    }

    /** The latency of an oversampler of that shape. Building one to ask costs more than
        the rest of a chain's preparation, and every chain of an edit asks the same few
        shapes, so each shape is measured once per process. */
    int measureOversamplerLatency (int channels, int factor, int block)
    {
        static std::mutex lock;
        static std::map<std::tuple<int, int, int>, int> measured;
        const auto shape = std::make_tuple (channels, factor, block);

        {
            const std::lock_guard<std::mutex> held (lock);

            if (auto found = measured.find (shape); found != measured.end())
                return found->second;
        }

        // Built with the lock released, so a slow build does not hold up other shapes. Two threads
        // may measure the same shape at once; both get the same number and emplace() keeps the
        // first.
        auto os = monitorchain::makeOversampler (channels, factor, block);
        const int latency = (int) std::lround (os->getLatencyInSamples());

        const std::lock_guard<std::mutex> held (lock);
        measured.emplace (shape, latency);
        return latency;
    }
}

void DeviceChain::designForRate()
{
    const double sr = sampleRate;

    // Overdrive amps: per amp the row of the nearest reference rate in log distance (a later
    // rate replaces the choice only when strictly nearer), its sections designed at this rate.
    for (int amp = 0; amp < odchar::kAmps; ++amp)
    {
        const odchar::RateRow* best = &odchar::kAmpRate[amp][odchar::nearestRateIndex (sr)];

        for (int s = 0; s < odchar::kSections; ++s)
        {
            const auto& sec = best->sections[s];
            // Keeps the frequency below half the rate: a 20 kHz section at 32 kHz is designed at
            // 15.68 kHz.
            const double f = std::min (sec.freq, 0.49 * sr);
            int shape;

            // The position limits the shapes: the first section can be any of four, sections 1 to
            // 10 high-pass, high shelf or shape 0, and from 11 on whatever is not high-pass
            // becomes shape 5, the low-pass.
            if (s == 0)                 shape = sec.type == odchar::kHighPass ? 6 : sec.type == odchar::kLowPass ? 5 : sec.type == odchar::kHighShelf ? 2 : 0;
            else if (s < 11)            shape = sec.type == odchar::kHighPass ? 6 : sec.type == odchar::kHighShelf ? 2 : 0;
            else                        shape = sec.type == odchar::kHighPass ? 6 : 5;

            odAmpSections[amp][s] = makeBiquadD (shape, sr, f, sec.width, sec.gainDb);
        }

        // The taps keep their fractional delays: the audio path reads between two samples.
        const auto& a = odchar::kAmp[amp];

        // Unused taps are written as zero, so no entry keeps a value from an earlier rate. A 1.5
        // ms tap at 48 kHz is 72 samples.
        for (int t = 0; t < odchar::kMaxTaps; ++t)
            odAmpTapSamples[amp][t] = t < a.tapCount ? a.tapMs[t] * 0.001 * sr : 0.0;

        odAmpPostGain[amp] = (float) std::pow (10.0, a.postGainDb / 20.0);
    }

    // Saturation voicings at the rate and its 2x, 4x and 8x multiples.
    for (int row = 0; row < satchar::kToneRows; ++row)
    {
        // A row holds the high-pass frequency, then three groups of frequency, gain in dB and Q;
        // the second group is t[4], t[5] and t[6].
        const auto* t = satchar::kTone[row];

        for (int m = 0; m < 4; ++m)
        {
            const double rate = sr * (1 << m);
            auto limit = [rate] (double f) { return juce::jlimit (2.0, 0.49 * rate, f); };

            // One-pole high-pass by the bilinear transform. Its two feed-forward terms cancel at
            // DC and the gain at half the rate is exactly 1; the zero second-order terms let it
            // share the biquad layout.
            const double k = std::tan (juce::MathConstants<double>::pi * limit (t[0]) / rate);
            auto& hp = satTone[row][m][0];
            hp = { 1.0 / (1.0 + k), -1.0 / (1.0 + k), 0.0, (k - 1.0) / (k + 1.0), 0.0 };

            for (int p = 0; p < 3; ++p)
            {
                const double f = limit (t[1 + 3 * p]);
                // The floor on Q keeps alpha finite when a table entry is zero.
                const double gain = t[2 + 3 * p], q = std::max (t[3 + 3 * p], 0.1);
                // Dividing by 40 gives the square root of the linear gain, since the peak's centre
                // gain is A squared. At 0 dB A is 1, numerator and denominator match, and the
                // section passes the signal unchanged.
                const double A = std::pow (10.0, gain / 40.0);
                const double w = 2.0 * juce::MathConstants<double>::pi * f / rate;
                const double alpha = std::sin (w) / (2.0 * q), cw = std::cos (w);
                const double a0 = 1.0 + alpha / A;
                satTone[row][m][1 + p] = { (1.0 + alpha * A) / a0, -2.0 * cw / a0, (1.0 - alpha * A) / a0,
                                           -2.0 * cw / a0, (1.0 - alpha / A) / a0 };
            }
        }
    }
}

namespace
{
    // K-weighting of the loudness meter for one rate: the high-shelf stage, then the high-pass.
    void designLoudness (double sr, DeviceChain::Biquad (&out)[2])
    {
        const auto stages = kweighting::design (sr);
        for (int i = 0; i < 2; ++i)
            out[i] = { (float) stages[(size_t) i].b0, (float) stages[(size_t) i].b1, (float) stages[(size_t) i].b2,
                       (float) stages[(size_t) i].a1, (float) stages[(size_t) i].a2 };
    }
}

// Must not overlap with audio processing: pools, rings and filters are replaced here without
// holding stateLock, which covers only the hand-over near the end.
void DeviceChain::prepare (double newRate, int channels, int blockSize, bool startMonitorThread)
{
    release();

    // A rate of zero or less falls back to 44.1 kHz, and channels and block size are at least 1,
    // so the sizes below cannot be zero or negative.
    sampleRate = newRate > 0.0 ? newRate : 44100.0;
    numChannels = channels >= 2 ? channels : 1;
    maxBlockSize = blockSize >= 2 ? blockSize : 1;

    for (auto* b : { &dryScratch, &sendScratch, &idleScratch, &rangeScratch, &soloScratch, &fadeScratch })
        sizeScratch (*b, maxBlockSize);

    rangeMask.assign ((size_t) maxBlockSize, 0.0f);
    // The loop above gave this buffer two channels; it needs the chain's own count, and is cleared
    // again because added space is not zeroed.
    dryScratch.setSize (numChannels, maxBlockSize, false, false, true);
    dryScratch.clear();

    // Inline memories and the chain's level readings.
    for (auto& band : eqBankState) band = {};
    std::fill (std::begin (eqBankKeys), std::end (eqBankKeys), 0u);
    for (auto& slot : dynEqState) slot = {};
    std::fill (std::begin (dynEqSeatKeys), std::end (dynEqSeatKeys), 0u);
    dynEqSeatCount = 0;

    for (auto& v : outputLevelDb) v.store (-120.0f);

    for (int k = 0; k <= kMaxSteps; ++k)
    {
        slotLevelDb[(size_t) k][0].store (-120.0f); slotLevelDb[(size_t) k][1].store (-120.0f);
        slotPeakDb[(size_t) k][0].store (-120.0f);  slotPeakDb[(size_t) k][1].store (-120.0f);
        slotDeltaDb[(size_t) k].store (0.0f);
    }

    // Counts and widths come from the state still live. The reference must not be used past the
    // hand-over below, where that block is emptied.
    const auto& chainInForce = *liveState;
    rebuildPools (chainInForce, 0);

    deessDelay = (int) std::lround (0.012 * sampleRate);
    duckGlide = std::max (1, (int) std::lround (0.006 * sampleRate));
    {
        // At 48 kHz 576 + 144 + 4 = 724, rounded up to a line of 1024.
        const int need = deessDelay + (int) std::lround (0.003 * sampleRate) + 4;
        const int lineLength = (int) juce::nextPowerOfTwo (need);

        for (auto& mem : deessMem)
            mem.allocate (lineLength, (int) (sampleRate * 5.312 / 1000.0) + 2, (int) (sampleRate * 4.142 / 1000.0) + 2);

        for (int i = 0; i < kMaxDeess; ++i)
        {
            deessGrDb[(size_t) i].store (0.0f);
            deessInDb[(size_t) i].store (-120.0f);
            deessMem[i].grDb = 0.0f;
            deessMem[i].wasActive = false;
        }
    }

    clipOsLatency = measureOversamplerLatency (2, 2, maxBlockSize);

    // Saturation and overdrive build the same three shapes, so one measurement serves both.
    for (int i = 0; i < 3; ++i)
        osLatency[i] = odLatency[i] = measureOversamplerLatency (numChannels, 2 << i, maxBlockSize);

    designForRate();
    rebuildPools (chainInForce, 1);

    designLoudness (sampleRate, loudnessFilter);
    // Blocks of 100 ms; the limiter averages 30 of them, about three seconds.
    loudnessBlock = std::max (1, (int) (sampleRate / 10.0));

    {
        const juce::SpinLock::ScopedLockType sl (duckKeyLock);
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<float>().swap (duckKeyEnvDb);
        duckKeyBlockS = 0.005;
        duckKeyStartS = 0.0;
    }

    duckKeyStemId = {};
    duckKeyRev = -2;

    for (int j = 0; j < kMaxBandWidth; ++j)
    {
        bwState[j] = {};
        bwSeatKeys[j] = j < chainInForce.bwCount ? chainInForce.bwKeys[j] : 0u;
        // The width starts at the chain's own setting, not at the default a fresh state holds.
        bwState[j].width = chainInForce.bwParams[j].width;
    }

    bwSeatCount = chainInForce.bwCount;
    rebuildPools (chainInForce, 2);
    stereoSeatPending = chainInForce.widCount > 0 || chainInForce.imgCount > 0 || chainInForce.utilCount > 0;

    delayRingLength = (int) (2.022 * sampleRate) + 8;
    reverbRingLength = (int) (0.257 * sampleRate) + 2;
    reverbLineLength = (int) (0.082 * sampleRate) + 8;

    // buildMissingRings() skips a return that already has rings, so the old ones, sized for the
    // previous rate, have to go first.
    for (auto& rings : wetRings)
        rings = WetRings();

    {
        std::array<WetRings, kReturnSlots> built;
        buildMissingRings (chainInForce, built);
        adoptRings (built);
    }

    for (auto& memory : returnMemory)
        std::fill (std::begin (memory), std::end (memory), 0.0);

    for (auto& run : returnRun)
        run = ReturnRun();

    for (int s = 0; s < kReturnSlots; ++s)
    {
        for (auto* side : { &convolversA, &convolversB })
        {
            if (auto& c = (*side)[(size_t) s]; c != nullptr)
            {
                c->reset();
                c->prepare ({ sampleRate, (juce::uint32) maxBlockSize, 2 });
            }
        }

        // A response made for another rate loses its key, so it no longer passes for the one
        // wanted.
        if (returnIrRates[s] != sampleRate)
            returnIrKeys[s] = 0;

        // A response was handed to the idle engine before this call. If that engine now reports
        // the expected size, the two change roles here, with no audio running that would need a
        // crossfade.
        if (returnPendingSize[s] > 0)
        {
            auto& idle = convolverBActive[s] ? convolversA[(size_t) s] : convolversB[(size_t) s];

            if (idle != nullptr && (int) idle->getCurrentIRSize() == returnPendingSize[s])
            {
                convolverBActive[s] = ! convolverBActive[s];
                returnIrLengths[s] = returnPendingSize[s];
                returnPendingSize[s] = 0;
            }
        }

        // A response still pending waits for its engine to report it (-1), never swaps blind.
        returnSwapCountdown[s] = returnPendingSize[s] > 0 ? -1 : 0;
        returnLastMode[s] = -1;
    }

    for (auto& r : returnInDb) r.store (-120.0f);
    for (auto& r : returnOutDb) r.store (-120.0f);

    // The change per sample that takes a mix from 0 to 1 in 30 ms: 1/1440 at 48 kHz.
    mixStep = (float) (1.0 / (0.03 * sampleRate));
    gainRamp.reset ((int) std::floor (0.02 * sampleRate));
    gainRamp.setCurrentAndTargetValue (1.0f);
    stemGain = 1.0f;
    // About 144 samples at 48 kHz. It must be set before stage 3, where the limiter memories take
    // their ring length from it.
    limLatency = std::max (1, (int) (0.003 * sampleRate));

    for (auto& slot : compState) slot = {};
    std::fill (std::begin (compSeatKeys), std::end (compSeatKeys), 0u);
    compSeatCount = 0;

    rebuildPools (chainInForce, 3);

    appliedRev.store (-1);

    {
        // The spare block is emptied before the lock is taken and the old one after it is left, so
        // the lock covers just the pointer and the counter. tryEnterStateLockForBlock() gives up
        // after 0.1 ms and depends on such short holds.
        auto& next = *stateBlocks[liveState == stateBlocks[0].get() ? 1 : 0];
        next.resetToEmpty();
        enterStateLockSpinning();
        auto* old = liveState;
        liveState = &next;
        ++handOvers;
        exitStateLock();
        old->resetToEmpty();
    }

    // The live state is empty now, so it adds no latency.
    wholeLatency.store (0);
    for (auto& p : partLatency) p.store (0);
    nonFiniteResets.store (0);
    silentSamples = 0;
    sleeping = false;
    sleptBlocks.store (0);
    resting = false;
    samplesUnread = 0;
    // Starts from the present count, so meter reads made before this call are not taken for new
    // ones.
    meterReadsSeen = meterReads.load();
    metersReadSincePrepare = false;
    hasLimiter.store (false);
    wetRingsHolding = -1;
    livePartCount = 1;

    // Last, so the thread finds the sizes, pools and live state complete when it starts.
    if (startMonitorThread)
        startThread();
}
