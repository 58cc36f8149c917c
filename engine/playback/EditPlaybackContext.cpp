#include "EditPlaybackContext.h"

#include "../inputs/EditInputDevices.h"
#include "../model/Edit.h"
#include "../model/tempo/TempoIdentifiers.h"
#include "../recording/EditRecording.h"
#include "../recording/RetrospectiveTakes.h"
#include "GraphRebuildRule.h"
#include "TransportControl.h"

#include <thread>

namespace tracktion::engine
{

EditPlaybackContext::EditPlaybackContext (TransportControl& t)
    : edit (t.edit), transport (t), midiSync (t.edit.engine.getDeviceManager()),
      recordingClock (t.edit.getEditInputDevices().getRecordingClock())
{
    auto& dm = edit.engine.getDeviceManager();
    sampleRate = dm.getSampleRate() > 0 ? dm.getSampleRate() : 44100.0;
    blockSize = dm.getBlockSize() > 0 ? dm.getBlockSize() : 512;

    // Sized once: devices give blocks of any size, and the callback works through them in
    // pieces of at most this (or the graph's own maximum).
    scratch.setSize (2, maxPieceSize);
    scratch.clear();

    refreshClickSettings();
    edit.state.addListener (this);
    rebuildGraph();

    refreshRetrospectiveBuffer();
    dm.addAudioClient (this);
    registered = true;
    startTimer (garbageIntervalMs);
}

EditPlaybackContext::~EditPlaybackContext()
{
    stopTimer();
    setRecordingSession (nullptr);
    recordingClock.write ({});
    if (registered)
    {
        edit.engine.getDeviceManager().removeAudioClient (this);
        registered = false;
    }
    liveRetrospective = nullptr;
    cancelPendingUpdate();
    edit.state.removeListener (this);
    if (registered)
        edit.engine.getDeviceManager().removeAudioClient (this);
}

//==============================================================================
void EditPlaybackContext::rebuildGraph()
{
    if (edit.isRendering())
        return;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const juce::ScopedValueSetter<bool> ownWrites (building, true);
    rebuildOwed = false;

    auto rate = sampleRate.load();
    auto block = blockSize.load();

    EditRenderGraph::Options o;
    o.sampleRate = rate;
    o.maxBlockSize = block;
    o.isRendering = false;
    o.numThreads = edit.engine.getEngineBehaviour().getNumberOfCPUsToUseForAudio();

    auto frame = std::make_unique<ClickGenerator::Frame>();
    frame->tempo = edit.tempoSequence.getInternalSequence();
    frame->accent = clickSounds.get (edit.engine, true, rate);
    frame->normal = clickSounds.get (edit.engine, false, rate);
    frame->sampleRate = rate;

    // The audio thread takes a new graph only once the one it let go of before is deleted.
    collectGarbage();

    auto graph = EditRenderGraph::build (edit, o);
    newestGraph = graph.get();
    latencySamples = graph->getLatencySamples();
    click.post (std::move (frame));
    graphs.post (std::move (graph));
    ++numBuilds;
    secondsBuilding += (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
}

int EditPlaybackContext::getNumChainsAsleep() const noexcept
{
    return newestGraph != nullptr ? newestGraph->getNumNodesAsleep() : 0;
}

void EditPlaybackContext::requestRebuild()
{
    if (! rebuildOwed)
    {
        rebuildOwed = true;
        rebuildOwedSinceMs = juce::Time::getMillisecondCounterHiRes();
    }

    triggerAsyncUpdate();
}

void EditPlaybackContext::restartNow()
{
    if (edit.engine.getEngineBehaviour().shouldHoldPlaybackRebuilds (edit))
        requestRebuild();
    else
        rebuildGraph();
}

void EditPlaybackContext::rebuildIfDue()
{
    if (! rebuildOwed)
        return;

    // A removal's fade plays in the graph that still has the track's sources feeding it.
    const bool fadePending = transport.isPlaying() && edit.isRemovalFadeOwed();
    const bool held = (edit.engine.getEngineBehaviour().shouldHoldPlaybackRebuilds (edit) || fadePending)
                       && juce::Time::getMillisecondCounterHiRes() - rebuildOwedSinceMs < longestRebuildHoldMs;

    // Looked at again soon: a render lends the edit's plug-ins, a hold gathers a burst.
    if (held || edit.isRendering())
    {
        startTimer (heldRebuildPollMs);
        return;
    }

    // What is kept in samples follows the edit too (a tempo change moves the loop's beats).
    refreshClickSettings();
    transport.syncPlayHeadLoop();
    rebuildGraph();
}

void EditPlaybackContext::collectGarbage()
{
    graphs.collectGarbage();
    click.collectGarbage();
}

void EditPlaybackContext::timerCallback()
{
    rebuildIfDue();

    if (rebuildOwed)
    {
        // Polling for the end of a hold: the garbage and the buffers keep their own pace.
        if ((msSinceHousekeeping += heldRebuildPollMs) < garbageIntervalMs)
            return;
    }
    else if (getTimerInterval() != garbageIntervalMs)
    {
        startTimer (garbageIntervalMs);
    }

    msSinceHousekeeping = 0;
    collectGarbage();
    refreshRetrospectiveBuffer();
}

void EditPlaybackContext::refreshRetrospectiveBuffer()
{
    auto wanted = retrospective::getInputsToKeep (edit);
    auto rate = sampleRate.load();
    if (retrospective != nullptr && retrospective->keeps (wanted, rate))
        return;

    // Made here, published whole; the old one goes once no block uses it.
    auto next = wanted.empty() ? nullptr : std::make_unique<RetrospectiveBuffer> (std::move (wanted), rate);
    liveRetrospective.exchange (next.get());
    while (recordingReaders.load() != 0)
        std::this_thread::yield();
    retrospective = std::move (next);
}

juce::Result EditPlaybackContext::applyRetrospectiveRecord (juce::Array<Clip*>& clipsMade, bool armedOnly)
{
    return retrospective::apply (edit, retrospective.get(), clipsMade, armedOnly);
}

void EditPlaybackContext::refreshClickSettings()
{
    click.enabled = edit.clickTrackEnabled.get();
    click.recordingOnly = edit.clickTrackRecordingOnly.get();
    click.gain = juce::jlimit (0.0f, 1.0f, edit.clickTrackGain.get());

    auto range = edit.getClickTrackRange();
    auto rate = sampleRate.load();
    click.setAlwaysRange ((juce::int64) std::llround (range.getStart().inSeconds() * rate),
                          (juce::int64) std::llround (range.getEnd().inSeconds() * rate));
}

void EditPlaybackContext::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    if (v == edit.state
        && (id == IDs::clickTrackEnabled || id == IDs::clickTrackRecordingOnly || id == IDs::clickTrackGain
            || id == IDs::clickTrackRangeStart || id == IDs::clickTrackRangeEnd))
        refreshClickSettings();

    // Slot mode switches without a rebuild: the graph reads the track's heard flag.
    if (id == IDs::playSlotClips)
        if (newestGraph != nullptr)
            newestGraph->refreshSlotModes();

    followEditChange (v, &id);
}

void EditPlaybackContext::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)         { followEditChange (parent, nullptr); }
void EditPlaybackContext::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)  { followEditChange (parent, nullptr); }
void EditPlaybackContext::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)          { followEditChange (parent, nullptr); }

void EditPlaybackContext::followEditChange (const juce::ValueTree& v, const juce::Identifier* property)
{
    // What the build itself writes to the edit (mute and solo states, plug-in set-up) is
    // already in the graph it makes.
    if (building)
        return;

    if (graphrebuild::changeNeedsRebuild (v, property))
        requestRebuild();
}

juce::Array<InputDeviceInstance*> EditPlaybackContext::getAllInputs()
{
    return edit.getEditInputDevices().getAllInputs();
}

//==============================================================================
void EditPlaybackContext::setRecording (bool r)
{
    click.recording = r;
}

void EditPlaybackContext::setCountIn (juce::int64 start, int numBeats, double beatLength, int beatsPerBar)
{
    click.setCountIn (start, numBeats, beatLength, beatsPerBar);
}

bool EditPlaybackContext::isInCountIn() const noexcept
{
    auto end = click.getCountInEnd();
    return end.has_value() && playHead.isPlaying() && playHead.getPosition() < *end;
}

void EditPlaybackContext::setRecordingSession (EditRecording* session)
{
    recordingSession.exchange (session);

    // A block may still be recording into the session before: it ends within a block.
    while (recordingReaders.load() != 0)
        std::this_thread::yield();
}

void EditPlaybackContext::record (const tracktion::graph::PlayHead::Chunk* chunks, int numChunks, int numSamples) noexcept
{
    recordingReaders.fetch_add (1);

    if (auto* session = recordingSession.load())
        session->process (deviceInputs, numDeviceInputs, deviceInputOffset, chunks, numChunks);

    if (auto* retro = liveRetrospective.load())
        retro->process (deviceInputs, numDeviceInputs, deviceInputOffset, numSamples, chunks, numChunks,
                        playHead.getPosition());

    recordingReaders.fetch_sub (1);
}

std::optional<SyncPoint> EditPlaybackContext::getSyncPoint() const noexcept
{
    auto s = sync.read();
    if (! s.valid)
        return std::nullopt;
    return SyncPoint { MonotonicBeat { BeatPosition::fromBeats (s.monotonicBeat) }, BeatPosition::fromBeats (s.beat) };
}

void EditPlaybackContext::publishSyncPoint (double beat) noexcept
{
    sync.write ({ true, monotonicBeats, beat });
}

//==============================================================================
void EditPlaybackContext::deviceAboutToStart (double newRate, int newBlockSize)
{
    if (newRate <= 0 || newBlockSize <= 0)
        return;

    auto oldRate = sampleRate.exchange (newRate);
    auto oldBlock = blockSize.exchange (newBlockSize);

    if (oldRate != newRate)
        playHead.setPosition ((juce::int64) std::llround ((double) playHead.getPosition() * newRate / oldRate));

    // A device that stopped and starts again may be another one (a switch of the device
    // type, another card): the graph is built for what it is now, inputs included.
    const bool restarted = deviceStoppedSinceStart.exchange (false);

    if (oldRate == newRate && oldBlock >= newBlockSize && numBuilds > 0 && ! restarted)
        return;

    // The device may start from its own thread: the graph is built on the message thread, and
    // blocks play silence until it arrives.
    deviceStartOwed = true;

    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void EditPlaybackContext::handleAsyncUpdate()
{
    if (! deviceStartOwed.exchange (false))
    {
        rebuildIfDue();
        return;
    }

    // Everything kept in samples follows the device's rate.
    refreshClickSettings();
    transport.syncPlayHeadLoop();
    refreshRetrospectiveBuffer();
    rebuildGraph();
}

void EditPlaybackContext::deviceStopped()
{
    deviceStoppedSinceStart = true;
}

void EditPlaybackContext::renderBlock (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples) noexcept
{
    deviceInputs = inputs;
    numDeviceInputs = inputs != nullptr ? numInputs : 0;

    auto* graph = graphs.getGraphForBlock();
    auto* frame = click.getFrameForBlock();
    midiSync.beginBlock (sampleRate.load());

    // A graph made for another rate would play at the wrong speed: silence until the new one.
    if (graph != nullptr && graph->getSampleRate() != sampleRate.load())
        graph = nullptr;

    auto step = std::min (maxPieceSize, graph != nullptr ? graph->getMaxBlockSize() : maxPieceSize);

    for (int done = 0; done < numSamples; done += step)
    {
        auto n = std::min (step, numSamples - done);
        deviceInputOffset = done;
        render (graph, frame, n);

        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::add (outputs[ch] + done, scratch.getReadPointer (std::min (ch, 1)), n);
    }

    // The device's buffers are only valid during its callback.
    if (graph != nullptr)
        graph->setLiveInputs (nullptr, 0);
    deviceInputs = nullptr;
    numDeviceInputs = 0;
}

void EditPlaybackContext::passLiveInputs (EditRenderGraph& graph, int offsetInPiece) noexcept
{
    if (! graph.hasLiveInputs())
        return;

    // The inputs move with the piece and the chunk, so each sample of the input meets the
    // output sample the same block position gives it.
    auto n = std::min (numDeviceInputs, (int) liveInputPointers.size());
    for (int ch = 0; ch < n; ++ch)
        liveInputPointers[(size_t) ch] = deviceInputs[ch] != nullptr ? deviceInputs[ch] + deviceInputOffset + offsetInPiece : nullptr;
    graph.setLiveInputs (liveInputPointers.data(), numDeviceInputs);
}

void EditPlaybackContext::render (EditRenderGraph* graph, const ClickGenerator::Frame* frame, int numSamples) noexcept
{
    tracktion::graph::PlayHead::Chunk chunks[tracktion::graph::PlayHead::maxChunksPerBlock];
    auto numChunks = playHead.advance (numSamples, chunks);
    midiSync.processPiece (playHead, chunks, numChunks, frame != nullptr ? frame->tempo.get() : nullptr, numSamples);
    auto latency = graph != nullptr ? graph->getLatencySamples() : 0;

    juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), 2, numSamples);
    block.clear();

    record (chunks, numChunks, numSamples);

    if (numChunks == 0)
    {
        recordingClock.write ({ false, (double) playHead.getPosition() / sampleRate.load(),
                                juce::Time::getMillisecondCounterHiRes() * 0.001, numSamples / sampleRate.load() });

        if (graph != nullptr)
        {
            passLiveInputs (*graph, 0);
            graph->setTransportPlaying (false);
            graph->process (idlePosition, numSamples, block, 0);
        }
        idlePosition += numSamples;
        click.renderTails (block, 0, numSamples);

        // While the transport stands the sync point follows the play head, so a launch asked
        // as it starts (from a launch-grid point) takes that point and not a stale one.
        if (frame != nullptr && frame->tempo != nullptr)
            publishSyncPoint (frame->tempo->toBeats (TimePosition::fromSeconds ((double) playHead.getPosition() / frame->sampleRate)).inBeats());
        return;
    }

    idlePosition = idleRegionStart;
    auto rate = frame != nullptr ? frame->sampleRate : sampleRate.load();

    for (int i = 0; i < numChunks; ++i)
    {
        auto& c = chunks[i];

        // The chunk's beats: the monotonic count grows by them. The launcher's handles move,
        // before the graph renders the chunk, through the beats the graph renders: ahead of
        // the chunk by the graph's latency, as the arrangement is, so that the slot clips
        // line up with it at the output (the monotonic beats keep their edit beats).
        std::optional<SyncRange> piece;
        if (frame != nullptr && frame->tempo != nullptr)
        {
            auto beatAt = [&] (juce::int64 sample) { return frame->tempo->toBeats (TimePosition::fromSeconds ((double) sample / rate)).inBeats(); };
            auto from = beatAt (c.timelineStart), to = beatAt (c.timelineStart + c.numSamples);
            auto ahead = latency > 0 ? beatAt (c.timelineStart + latency) - from : 0.0;
            auto renderedTo = latency > 0 ? beatAt (c.timelineStart + latency + c.numSamples) : to;
            piece = SyncRange { { MonotonicBeat { BeatPosition::fromBeats (monotonicBeats + ahead) }, BeatPosition::fromBeats (from + ahead) },
                                { MonotonicBeat { BeatPosition::fromBeats (monotonicBeats + renderedTo - from) }, BeatPosition::fromBeats (renderedTo) } };
            monotonicBeats += to - from;
        }

        if (graph != nullptr)
        {
            if (piece)
                graph->advanceLaunchers (*piece, c.numSamples, launcherRandom);
            passLiveInputs (*graph, c.offsetInBlock);
            graph->setTransportPlaying (true);
            graph->process (c.timelineStart + latency, c.numSamples, block, c.offsetInBlock);
        }

        if (frame != nullptr)
            click.renderChunk (*frame, c.timelineStart, c.numSamples, block, c.offsetInBlock);
    }

    recordingClock.write ({ true, (double) playHead.getPosition() / rate,
                            juce::Time::getMillisecondCounterHiRes() * 0.001, numSamples / rate });

    if (frame != nullptr && frame->tempo != nullptr)
        publishSyncPoint (frame->tempo->toBeats (TimePosition::fromSeconds ((double) playHead.getPosition() / rate)).inBeats());
}

} // namespace tracktion::engine
