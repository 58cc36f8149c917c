#include "DeviceChainPlugin.h"
#include "ChainBlockMath.h"
#include "ChainFastMath.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/PluginRenderContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>
#include <cstring>

QUORVEL_WIDE_VECTORS void chainblock::sumsOfSquares (const float* a, const float* b, int n, double& sumA, double& sumB) noexcept
{
    // Each channel's eight lanes add the squares of samples k, k + 8 ... in order, as
    // sumOfSquares adds them; the two channels' lanes run side by side.
    chainblock::SquareLanes lanesA, lanesB;
    int i = 0;

    for (; i + 8 <= n; i += 8)
    {
        lanesA.add (a + i);
        lanesB.add (b + i);
    }

    sumA = lanesA.sum();
    sumB = lanesB.sum();

    for (; i < n; ++i)
    {
        sumA += (double) a[i] * (double) a[i];
        sumB += (double) b[i] * (double) b[i];
    }
}

namespace tracktion::engine
{

namespace chain_block_detail
{
    /** The sidechain held for the tails keeps at least this many samples, so that a block
        longer than the prepared one still reaches them. */
    constexpr int minimumHoldSamples = 8192;

    /** Time constant of the post-fader power, in seconds. */
    constexpr double powerSeconds = 0.3;

    /** The send trim never passes 1 / this (a fader at -60 dB). */
    constexpr float smallestTrimmedGain = 0.001f;

    /** A view of some channels of a buffer over [start, start + numSamples). Up to 31
        channels the view's channel table lives inside it; above that JUCE allocates one. */
    inline juce::AudioBuffer<float> viewOf (float* const* channels, int numChannels, int start, int numSamples)
    {
        return juce::AudioBuffer<float> (channels, numChannels, start, numSamples);
    }

    /** viewOf held in a buffer the caller keeps, and that buffer, for a view a block may go
        without. (A default buffer costs a few stores to make, where an empty std::optional of
        one is cleared byte by byte, every block.) */
    inline const juce::AudioBuffer<float>* viewInto (juce::AudioBuffer<float>& holder, float* const* channels, int numChannels,
                                                     int start, int numSamples)
    {
        holder = viewOf (channels, numChannels, start, numSamples);
        return &holder;
    }
}

//==============================================================================
void DeviceChainPlugin::initialise (const PluginInitialisationInfo& info)
{
    using namespace chain_block_detail;

    monitor.prepare (info.sampleRate, 2, info.blockSizeSamples, false);
    monitor.setProcessed (true);
    monitor.restAllowed.store (true);
    monitor.hostPositionOwner = this;
    monitor.hostPositionWriter = &DeviceChainPlugin::writeHostPositionOf;

    ownerTrack = getOwnerTrack();
    isMaster = ownerTrack == nullptr;
    volumePluginRef = nullptr;
    volumePlugin = nullptr;

    if (auto* audio = dynamic_cast<AudioTrack*> (ownerTrack))
    {
        volumePlugin = audio->getVolumePlugin();
        volumePluginRef = volumePlugin;
    }

    // The track's sends and fader exist by now (an edit just opened restored its held
    // targets before them): the engine's lanes the track holds by hand stay held.
    holdEngineLanes();

    delayLine.prepare (info.sampleRate, info.blockSizeSamples, 2);

    const int holdLength = juce::jmax (info.blockSizeSamples, minimumHoldSamples);
    if (sidechainHold.getNumSamples() != holdLength || sidechainHold.getNumChannels() != 2)
        sidechainHold.setSize (2, holdLength);
    sidechainHoldSamples = 0;

    startMeterFeed (info.sampleRate, info.blockSizeSamples);

    powerSampleRate = info.sampleRate;
    powerBlock = -1;
    faderGains = {};
    msLeft = msRight = 0.0;
    postFaderPower.store (0.0f);

    monitor.setChainParts (getChainParts());

    if (chainVar.getDynamicObject() != nullptr)
    {
        monitor.applyDeviceChain (chainToPlay(), true);
        monitor.settleGainToChain();
    }

    tempoBpm = edit.tempoSequence.getBpmAt (edit.getTransport().getPosition());
    tempoCursor = std::make_unique<TempoSequencePosition> (edit.tempoSequence);

    if (getScalarParamCount() > 0)
        startScalarTimer();

    {
        const juce::SpinLock::ScopedLockType lock (laneLock);

        for (auto& m : modifiers)
            m.envLevel = 0.0;
    }

    prepared.store (true);
}

void DeviceChainPlugin::deinitialise()
{
    prepared.store (false);
    volumePlugin = nullptr;
    volumePluginRef = nullptr;
    ownerTrack = nullptr;
    stopMeterFeed();
    monitor.release();
    delayLine.release();
}

//==============================================================================
void DeviceChainPlugin::getChannelNames (juce::StringArray* ins, juce::StringArray* outs)
{
    Plugin::getChannelNames (ins, outs);

    if (ins != nullptr)
        ins->addArray ({ "Sidechain L", "Sidechain R" });
}

double DeviceChainPlugin::getLatencySeconds()
{
    const double rate = monitor.sampleRate;
    return rate > 0.0 ? monitor.getLatencySamplesFor (0) / rate : 0.0;
}

double DeviceChainPlugin::getTailLength() const
{
    // The engine answers its cached figure when its state lock is busy, and never waits.
    auto& engine = const_cast<DeviceChain&> (monitor);
    return engine.sampleRate > 0.0 ? engine.getTailSeconds() : 0.0;
}

//==============================================================================
std::int64_t DeviceChainPlugin::blockSamplePosition (const PluginRenderContext& rc) const noexcept
{
    return (std::int64_t) std::llround (monitor.sampleRate * std::max (rc.editTime.getStart().inSeconds(), 0.0));
}

void DeviceChainPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    using namespace chain_block_detail;

    if (rc.destBuffer == nullptr)
        return;

    auto& dest = *rc.destBuffer;
    const int numSamples = juce::jmax (0, rc.bufferNumSamples);
    auto* const* channels = dest.getArrayOfWritePointers();   // marks the buffer not clear

    const int numChannels = dest.getNumChannels();
    auto main = viewOf (channels, juce::jmin (numChannels, 2), rc.bufferStartSample, numSamples);

    // Lanes, then modulators, then pending parameter writes, once per block at its start
    // time; lanes and modulators are skipped (and counted) while a writer holds the lock.
    if (laneLock.tryEnter())
    {
        playLanes (rc.editTime.getStart().inSeconds());
        playModulators (rc.editTime.getStart().inSeconds(), main);
        laneLock.exit();
    }
    else
    {
        laneLockMisses.fetch_add (1, std::memory_order_relaxed);
    }

    applyPendingScalarWrites();
    juce::AudioBuffer<float> sidechainView;
    const juce::AudioBuffer<float>* sidechain = nullptr;

    if (numChannels > 2)
        sidechain = viewInto (sidechainView, channels + 2, numChannels - 2, rc.bufferStartSample, numSamples);

    monitor.rendering = rc.isRendering;
    keepSidechainForTails (sidechain, numSamples);

    // The send trim follows the loudest gain the fader applied anywhere in the block, so a
    // send after the chain never carries more than the signal before the fader.
    float largestGain = -1.0f;
    const int restedBefore = monitor.restedBlocks.load (std::memory_order_relaxed);
    runChunks (main, sidechain, blockSamplePosition (rc), rc.isPlaying, 0, &largestGain);

    // A chain that rested through the whole block meters nothing: nobody reads its meters.
    const bool rested = monitor.restedBlocks.load (std::memory_order_relaxed) - restedBefore == monitor.chunkCount;

    // Rested in one piece, the block is as the input guard left it, whose sums give its power.
    double restedSums[2] {};
    bool summed = rested && monitor.chunkCount == 1 && main.getNumChannels() == 2
                  && monitor.restedBlockSums (restedSums[0], restedSums[1]);

    if (largestGain < 0.0f)
        largestGain = monitor.stemGain;

    sendGainTrim->store (1.0f / juce::jmax (largestGain, smallestTrimmedGain), std::memory_order_relaxed);

    if (delayLine.process (main, 0, numSamples))
        summed = false;

    if (isMaster)
        for (int c = 0; c < main.getNumChannels(); ++c)
        {
            auto* d = main.getWritePointer (c);

            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (d[i]))
                    d[i] = 0.0f;
        }

    float gainLeft = 1.0f, gainRight = 1.0f;

    if (volumePlugin != nullptr)
    {
        // The fader's gains are worked out again only when its position, pan or law moved.
        const float position = volumePlugin->getSliderPos(), pan = volumePlugin->getPan();
        const auto law = volumePlugin->getPanLaw();

        if (! (position == faderGains.position && pan == faderGains.pan && law == faderGains.law))
        {
            faderGains.gains = getPanGains (law, pan, juce::Decibels::decibelsToGain (volumePlugin->getVolumeDb(), -999.0f));
            faderGains.position = position;
            faderGains.pan = pan;
            faderGains.law = law;
        }

        gainLeft = faderGains.gains.left;
        gainRight = faderGains.gains.right;
    }

    if (ownerTrack != nullptr && ! ownerTrack->isAudible())
        gainLeft = gainRight = 0.0f;

    if (numSamples > 0 && main.getNumChannels() > 0)
    {
        if (auto* intake = meterIntake.load (std::memory_order_acquire); intake != nullptr && ! rested)
            intake->pushBlock (main, gainLeft, gainRight);

        addPostFaderPower (main, gainLeft, gainRight, summed ? restedSums : nullptr);
    }
}

void DeviceChainPlugin::addPostFaderPower (const juce::AudioBuffer<float>& main, float gainLeft, float gainRight,
                                            const double* sums) noexcept
{
    using namespace chain_block_detail;
    const int n = main.getNumSamples();

    if (n <= 0 || powerSampleRate <= 0.0 || main.getNumChannels() <= 0)
        return;

    if (n != powerBlock)
    {
        powerDecay = std::exp (n / (powerSampleRate * -powerSeconds));
        powerBlock = n;
    }

    const double g = powerDecay;
    double sumLeft = 0.0, sumRight = 0.0;

    if (sums != nullptr)
    {
        sumLeft = sums[0];
        sumRight = sums[1];
    }
    else if (main.getNumChannels() > 1)
        chainblock::sumsOfSquares (main.getReadPointer (0), main.getReadPointer (1), n, sumLeft, sumRight);
    else
        sumLeft = sumRight = chainblock::sumOfSquares (main.getReadPointer (0), n);

    const double squareLeft = sumLeft / n, squareRight = sumRight / n;

    msLeft = msLeft * g + (1.0 - g) * squareLeft * gainLeft * gainLeft;
    msRight = msRight * g + (1.0 - g) * squareRight * gainRight * gainRight;
    postFaderPower.store ((float) (msLeft + msRight), std::memory_order_relaxed);
}

//==============================================================================
void DeviceChainPlugin::writeHostPositionOf (void* plugin, std::int64_t startSample, int numSamples) noexcept
{
    static_cast<DeviceChainPlugin*> (plugin)->writeHostPosition (startSample, numSamples);
}

void DeviceChainPlugin::writeHostPosition (std::int64_t startSample, int numSamples) noexcept
{
    const double rate = monitor.sampleRate;

    if (tempoCursor == nullptr || rate <= 0.0)
        return;

    auto ppqAt = [this] (double seconds)
    {
        tempoCursor->set (TimePosition::fromSeconds (seconds));
        const auto& s = tempoCursor->getSection();
        return s.ppqAtStart + (seconds - s.startTime) * s.beatsPerSecond * 4.0 / s.denominator;
    };

    const double ts = (double) startSample / rate, te = ts + numSamples / rate;
    auto& position = monitor.hostPosition;
    position.ppqEnd = ppqAt (te);
    position.ppqStart = ppqAt (ts);
    position.beatsPerSecond = tempoCursor->getSection().bpm / 60.0;
    position.valid = true;
}

void DeviceChainPlugin::runChunks (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain,
                                    std::int64_t samplePos, bool isPlaying, int part, float* largestGain) noexcept
{
    using namespace chain_block_detail;

    const int n = main.getNumSamples();
    const int chunk = juce::jmax (1, monitor.maxBlockSize < 1 ? n : monitor.maxBlockSize);
    monitor.chunkCount = juce::jmax ((n + chunk - 1) / chunk, 1);
    monitor.chunkIndex = 0;

    if (n <= 0)
        return;

    auto* const* mainChannels = main.getArrayOfWritePointers();

    for (int offset = 0; offset < n; offset += chunk)
    {
        const int c = juce::jmin (chunk, n - offset);
        auto view = viewOf (mainChannels, main.getNumChannels(), offset, c);
        juce::AudioBuffer<float> sideHolder;
        const juce::AudioBuffer<float>* sideView = nullptr;

        if (sidechain != nullptr && sidechain->getNumSamples() >= offset + c)
            sideView = viewInto (sideHolder, const_cast<float* const*> (sidechain->getArrayOfReadPointers()),
                                 sidechain->getNumChannels(), offset, c);

        if (largestGain != nullptr)
            *largestGain = juce::jmax (*largestGain, monitor.gainRamp.getCurrentValue());

        monitor.process (view, sideView, samplePos + offset, isPlaying, part);

        if (largestGain != nullptr)
            *largestGain = juce::jmax (*largestGain, monitor.stemGain);
    }
}

void DeviceChainPlugin::keepSidechainForTails (const juce::AudioBuffer<float>* sidechain, int numSamples) noexcept
{
    sidechainHoldSamples = 0;

    // Held whenever the chain has parts after hosted plug-ins, whatever the block's chunks.
    if (sidechain == nullptr || sidechain->getNumChannels() < 1 || numSamples <= 0
        || monitor.livePartCount.load (std::memory_order_relaxed) < 2
        || sidechainHold.getNumSamples() < numSamples || sidechainHold.getNumChannels() < 2)
        return;

    sidechainHold.copyFrom (0, 0, *sidechain, 0, 0, numSamples);
    sidechainHold.copyFrom (1, 0, *sidechain, juce::jmin (sidechain->getNumChannels(), 2) - 1, 0, numSamples);
    sidechainHoldSamples = numSamples;
}

void DeviceChainPlugin::processTail (const PluginRenderContext& rc, int part) noexcept
{
    if (rc.destBuffer == nullptr || part <= 0 || ! prepared.load (std::memory_order_acquire))
        return;

    auto& dest = *rc.destBuffer;
    auto* const* channels = dest.getArrayOfWritePointers();

    if (dest.getNumChannels() <= 0)
        return;

    const int numSamples = juce::jmax (0, rc.bufferNumSamples);
    auto main = chain_block_detail::viewOf (channels, juce::jmin (dest.getNumChannels(), 2), rc.bufferStartSample, numSamples);
    juce::AudioBuffer<float> sidechainView;
    const juce::AudioBuffer<float>* sidechain = nullptr;

    if (sidechainHoldSamples > 0 && sidechainHoldSamples == numSamples)
        sidechain = chain_block_detail::viewInto (sidechainView, sidechainHold.getArrayOfWritePointers(), 2, 0, numSamples);

    lastTailKeySamples.store (sidechain != nullptr ? numSamples : 0, std::memory_order_relaxed);
    monitor.rendering = rc.isRendering;
    runChunks (main, sidechain, blockSamplePosition (rc), rc.isPlaying, part, nullptr);
}

} // namespace tracktion::engine
