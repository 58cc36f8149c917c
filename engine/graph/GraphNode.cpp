#include "GraphNode.h"

#include "../model/AudioTrack.h"
#include "../model/EngineBehaviour.h"
#include "../model/EngineConstants.h"
#include "../model/Plugin.h"
#include "../plugins/AuxSendPlugin.h"
#include "../plugins/VCAPlugin.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace tracktion::engine
{

namespace graph_node_detail
{
    /** Two channels of a buffer from a sample on, as the pointers a view is made of. A
        buffer written through views is marked as not clear by asking for its write pointers
        (JUCE copies nothing from a buffer it believes clear); one only read is left alone,
        as other threads may read it at the same time. */
    struct SlotPointers
    {
        SlotPointers (juce::AudioBuffer<float>& written, int offset) noexcept
            : channels { written.getWritePointer (0, offset), written.getWritePointer (1, offset) } {}
        SlotPointers (const juce::AudioBuffer<float>& read, int offset) noexcept
            : channels { const_cast<float*> (read.getReadPointer (0, offset)), const_cast<float*> (read.getReadPointer (1, offset)) } {}
        float* channels[2];
    };

    /** Sizes a two-channel buffer to hold silence. New memory comes zeroed from the system
        without being written, so a batch's large buffers are first touched by the threads
        that render into them rather than by the one that builds the graph; a buffer already
        of that size is cleared. */
    inline void sizeAsSilence (juce::AudioBuffer<float>& b, int numSamples)
    {
        if (b.getNumChannels() == 2 && b.getNumSamples() == numSamples)
            b.clear();
        else
            b.setSize (2, numSamples, false, true);
    }
}

void GraphNode::allocate (int maxBlockSize, int numSlots)
{
    slotSize = maxBlockSize;
    maxBlockSize *= std::max (1, numSlots);
    graph_node_detail::sizeAsSilence (buffer, maxBlockSize);
    // Marked as written once, here: the pieces of an input sum made ahead write their parts
    // of it from several threads at once, and so must not each write the mark.
    buffer.getWritePointer (0);
    buffer.getWritePointer (1);
    midiBuffer.reserve (std::max (constants::blockMidiMessageCapacity, midi.size()) + (midi.isEmpty() ? 0 : maxReleasesPerJump));

    for (auto& s : steps)
        if (s.kind == Step::Kind::send)
        {
            graph_node_detail::sizeAsSilence (s.sendBuffer, maxBlockSize);
        }

    for (auto& s : steps)
        if (s.keySource != nullptr)
        {
            graph_node_detail::sizeAsSilence (s.keyBuffer, maxBlockSize);
        }

    if (keyTapStep >= 0)
    {
        graph_node_detail::sizeAsSilence (keyTap, maxBlockSize);
    }

    if (frozenPreFaderAudio != nullptr)
    {
        graph_node_detail::sizeAsSilence (preFaderBlock, maxBlockSize);
        preFaderBlock.getWritePointer (0);
        preFaderBlock.getWritePointer (1);
    }
}

bool GraphNode::addInputs (juce::AudioBuffer<float>& view, int offset, int numSamples) noexcept
{
    using graph_node_detail::SlotPointers;
    bool added = false;

    for (auto& in : inputs)
    {
        // A clear input adds nothing: only what its delay still holds comes out.
        if (in.source->silence.output)
        {
            if (! in.delay.holdsSilence())
            {
                in.delay.processSilenceAdding (view, numSamples);
                added = true;
            }
            continue;
        }

        SlotPointers source (in.source->getOutput(), offset);
        const juce::AudioBuffer<float> heard (source.channels, 2, numSamples);
        in.delay.processAdding (heard, view, numSamples);
        added = true;
    }

    return added;
}

void GraphNode::sumInputs (int from, int numSamples) noexcept
{
    using graph_node_detail::SlotPointers;

    if (numSamples <= 0)
        return;

    SlotPointers own (std::as_const (buffer), from);   // marked as written in allocate
    juce::AudioBuffer<float> view (own.channels, 2, numSamples);
    view.clear();
    addInputs (view, from, numSamples);
}

void GraphNode::releaseNotesAfterJump (juce::int64 timelineStart) noexcept
{
    if (timelineStart == nextTimelineSample || numSoundingNotes == 0)
        return;

    if (numSoundingNotes > maxReleasesPerJump)
        midiBuffer.isAllNotesOff = true;
    else
        for (int channel = 0; channel < 16; ++channel)
            for (int note = 0; note < 128 && soundingNotes[(size_t) channel].any(); ++note)
                if (soundingNotes[(size_t) channel][(size_t) note])
                    midiBuffer.addMidiMessage (juce::MidiMessage::noteOff (channel + 1, note), 0.0);

    for (auto& c : soundingNotes)
        c.reset();
    numSoundingNotes = 0;
}

void GraphNode::followSoundingNotes (int firstEvent) noexcept
{
    for (int i = firstEvent; i < midiBuffer.size(); ++i)
    {
        const auto& m = midiBuffer.messages.getReference (i).message;
        if (! (m.isNoteOn() || m.isNoteOff()))
            continue;

        auto bit = soundingNotes[(size_t) (m.getChannel() - 1)][(size_t) m.getNoteNumber()];
        const bool on = m.isNoteOn();
        if (on != (bool) bit)
        {
            bit = on;
            numSoundingNotes += on ? 1 : -1;
        }
    }
}

bool GraphNode::addLiveInputs (juce::AudioBuffer<float>& view, int numSamples) const noexcept
{
    if (liveInputs == nullptr)
        return false;

    bool added = false;
    auto add = [&] (int ch, int index)
    {
        if (index < liveInputs->numChannels)
            if (auto* src = liveInputs->channels[(size_t) index])
            {
                juce::FloatVectorOperations::add (view.getWritePointer (ch), src, numSamples);
                added = true;
            }
    };

    for (auto& p : liveInputPairs)
    {
        add (0, p.left);
        add (1, p.right);
    }

    return added;
}

float GraphNode::getVCAGain() const noexcept
{
    float g = 1.0f;
    for (auto* v : vcas)
        g *= v->getGain();
    return g;
}

void GraphNode::runStep (Step& s, juce::AudioBuffer<float>& view, const PluginRenderContext& rc, int offset) noexcept
{
    using graph_node_detail::SlotPointers;
    auto n = view.getNumSamples();

    switch (s.kind)
    {
        case Step::Kind::plugin:
            if (s.keySource != nullptr)
                runKeyedPlugin (s, view, rc, offset);
            else
                s.plugin->applyToBuffer (rc);
            break;

        case Step::Kind::rack:
            s.rack->process (rc);
            break;

        case Step::Kind::send:
        {
            if (s.sendClear)
                s.sendClear = false;
            noteSendsOrKeyTapWritten();
            SlotPointers slot (s.sendBuffer, offset);
            juce::AudioBuffer<float> sendView (slot.channels, 2, n);
            sendView.clear();

            if (! s.sendActive)
                break;

            auto gain = (float) juce::Decibels::decibelsToGain (volumeFaderPositionToDB (s.send->gainParam->getCurrentValue()), -999.0);
            if (! s.trimInSignal)
                if (auto trim = behaviour->getAuxSendGainTrim (*s.send))
                    gain *= *trim;
            if (s.send->invertPhase.get())
                gain = -gain;

            for (int ch = 0; ch < 2; ++ch)
                sendView.addFrom (ch, 0, view, ch, 0, n, gain);
            break;
        }

        case Step::Kind::returnBus:
            for (auto& in : s.busInputs)
            {
                if (in.source->steps[(size_t) in.sendStep].sendClear)
                {
                    in.delay.processSilenceAdding (view, n);
                    continue;
                }

                SlotPointers slot (std::as_const (in.source->steps[(size_t) in.sendStep].sendBuffer), offset);
                const juce::AudioBuffer<float> sent (slot.channels, 2, n);
                in.delay.processAdding (sent, view, n);
            }
            break;
    }
}

void GraphNode::runKeyedPlugin (Step& s, juce::AudioBuffer<float>& view, const PluginRenderContext& rc, int offset) noexcept
{
    using graph_node_detail::SlotPointers;
    const auto n = view.getNumSamples();

    SlotPointers keyOut (s.keyBuffer, offset);
    juce::AudioBuffer<float> key (keyOut.channels, 2, n);
    key.clear();

    SlotPointers heard (std::as_const (s.keySource->getKeySignal()), offset);
    const juce::AudioBuffer<float> source (heard.channels, 2, n);
    s.keyDelay.processAdding (source, key, n);

    // The block the plug-in sees: this node's two channels, then the key's two. The
    // channel table lives inside the view (JUCE keeps up to 31 channels without allocating).
    float* channels[4] = { view.getWritePointer (0), view.getWritePointer (1), key.getWritePointer (0), key.getWritePointer (1) };
    juce::AudioBuffer<float> keyed (channels, 4, n);

    auto keyedContext = rc;
    keyedContext.destBuffer = &keyed;
    s.plugin->applyToBuffer (keyedContext);
}

void GraphNode::copyKeyTap (const juce::AudioBuffer<float>& view, int offset) noexcept
{
    if (silence.keyTap)
        silence.keyTap = false;
    noteSendsOrKeyTapWritten();

    for (int ch = 0; ch < 2; ++ch)
        keyTap.copyFrom (ch, offset, view, ch, 0, view.getNumSamples());
}

bool GraphNode::addFrozenAudio (const juce::AudioBuffer<float>& render, juce::int64 timelineStart, int numSamples,
                                juce::AudioBuffer<float>& view) noexcept
{
    const auto length = (juce::int64) render.getNumSamples();
    const auto from = std::max<juce::int64> (timelineStart, 0), to = std::min<juce::int64> (timelineStart + numSamples, length);

    if (to <= from)
        return false;

    for (int ch = 0; ch < 2; ++ch)
        view.addFrom (ch, (int) (from - timelineStart), render, ch, (int) from, (int) (to - from));
    return true;
}

void GraphNode::process (juce::int64 graphStart, int numSamples, double sampleRate, bool isRendering, int slot,
                         bool isPlaying) noexcept
{
    processSteps (graphStart, numSamples, sampleRate, isRendering, slot, isPlaying, 0, 0, (int) steps.size());
}

void GraphNode::prepareStages (int numSlots, int numStages, bool handMidiOn)
{
    jassert (! idle.allowed);   // a later stage of a sleeping chain would run on what its first left
    stageMidi.clear();
    laterStageMidi.clear();
    // As many buffers as blocks may be between the stages at once (the batch's), each able to
    // take what the midiBuffer takes: they trade places with it.
    auto& buffers = handMidiOn ? stageMidi : laterStageMidi;
    buffers.resize ((size_t) std::max (1, handMidiOn ? numSlots : numStages - 1));
    for (auto& m : buffers)
        m.reserve (std::max (constants::blockMidiMessageCapacity, midi.size()) + (midi.isEmpty() ? 0 : maxReleasesPerJump));
}

bool GraphNode::carriesMidiBefore (int endStep) const noexcept
{
    if (! midi.isEmpty())
        return true;

    for (int i = 0; i < std::min (endStep, (int) steps.size()); ++i)
    {
        const auto& s = steps[(size_t) i];
        if (s.kind == Step::Kind::rack || (s.kind == Step::Kind::plugin && s.plugin != nullptr && s.plugin->takesMidiInput()))
            return true;
    }

    return false;
}

PluginRenderContext GraphNode::makeContext (juce::AudioBuffer<float>& view, juce::int64 time, int numSamples, double sampleRate,
                                            bool isRendering, bool isPlaying, MidiMessageArray& midiOfBlock) const noexcept
{
    PluginRenderContext rc;
    rc.destBuffer = &view;
    rc.isDestBufferClear = false;
    rc.bufferStartSample = 0;
    rc.bufferNumSamples = numSamples;
    rc.bufferForMidiMessages = &midiOfBlock;
    rc.editTime = { TimePosition::fromSeconds ((double) time / sampleRate),
                    TimePosition::fromSeconds ((double) (time + numSamples) / sampleRate) };
    rc.isPlaying = isPlaying;
    rc.isRendering = isRendering;
    return rc;
}

void GraphNode::runSteps (int firstStep, int endStep, juce::AudioBuffer<float>& view, juce::AudioBuffer<float>* preFaderView,
                          const PluginRenderContext& rc, int offset) noexcept
{
    for (int i = firstStep; i < endStep; ++i)
    {
        if (i == keyTapStep)
            copyKeyTap (view, offset);

        auto& s = steps[(size_t) i];
        runStep (s, preFaderView != nullptr && s.preFader ? *preFaderView : view, rc, offset);
    }
}

void GraphNode::endBlock (juce::AudioBuffer<float>& view, int offset, double sampleRate, bool idleRuleApplies) noexcept
{
    if (keyTapStep >= 0 && keyTapStep >= (int) steps.size())
        copyKeyTap (view, offset);

    // A pre-fader freeze render holds what the track's pre-fader sends pick up.
    if (preFaderTapSend != nullptr)
        if (auto trim = behaviour->getAuxSendGainTrim (*preFaderTapSend))
            view.applyGain (*trim);

    if (! vcas.empty())
        view.applyGain (getVCAGain());

    if (idleRuleApplies)
        followIdleOutput (view, offset, sampleRate);

    if (mode == Mode::outputSilenced)
        view.clear();
}

void GraphNode::processSteps (juce::int64 graphStart, int numSamples, double sampleRate, bool isRendering, int slot,
                              bool isPlaying, int stage, int firstStep, int endStep) noexcept
{
    using graph_node_detail::SlotPointers;
    const auto offset = slot * slotSize;
    const auto time = graphStart - inLatency;
    const bool endsBlock = endStep >= (int) steps.size();

    // A view of the block's length, so plug-ins that look at the buffer's size see the block.
    // (The buffers are marked as written in allocate: the stages of a chain write their own
    // slots of them at once, and so must not each write the mark.)
    SlotPointers own (std::as_const (buffer), offset);
    juce::AudioBuffer<float> view (own.channels, 2, numSamples);

    // A pre-fader freeze render's block, which a frozen track's pre-fader sends pick up.
    std::optional<juce::AudioBuffer<float>> preFaderView;
    if (frozenPreFaderAudio != nullptr)
    {
        SlotPointers pre (std::as_const (preFaderBlock), offset);
        preFaderView.emplace (pre.channels, 2, numSamples);
    }

    if (stage > 0)
    {
        // A later stage: the block's first stage gathered its input and handed its MIDI on
        // (or the chain carries none this far, and the stage's own buffer starts empty).
        if (mode == Mode::skipped)
            return;

        auto* handed = &midiBuffer;
        if (! stageMidi.empty())
        {
            handed = &stageMidi[(size_t) slot];
        }
        else if (! laterStageMidi.empty())
        {
            handed = &laterStageMidi[(size_t) std::min (stage, (int) laterStageMidi.size()) - 1];
            handed->clear();
        }

        auto& midiOfBlock = *handed;
        runSteps (firstStep, endStep, view, preFaderView ? &*preFaderView : nullptr,
                  makeContext (view, time, numSamples, sampleRate, isRendering, isPlaying, midiOfBlock), offset);

        if (endsBlock)
            endBlock (view, offset, sampleRate, idle.allowed && ! isRendering);
        return;
    }

    // Whether the block holds only zeros so far: a playback node's clear block is not
    // cleared again, and sums nothing but what may sound.
    const bool wasMarkedClear = silence.output;
    bool clear = ! inputsSummedAhead;
    if (clear && ! wasMarkedClear)
        view.clear();

    if (mode == Mode::skipped)
    {
        if (! silence.output && silence.kept)
            clearOutputBlock (offset);
        clearSendsAndKeyTap (offset, numSamples);
        if (silence.kept)
            noteResting (slotPlayers.empty() && liveInputPairs.empty());
        return;
    }

    noteOutputWritten();

    if (! inputsSummedAhead && addInputs (view, offset, numSamples))
        clear = false;

    // A transport stop ends what the launcher's slot clips hold.
    midiBuffer.clear();
    if (wasPlaying && ! isPlaying && ! isRendering)
        endSlotNotesAtStop();
    wasPlaying = isPlaying;

    // The arrangement is silent while the launcher's slot clips sound.
    const auto audible = findAudibleSpans (numSamples, isPlaying);
    for (auto [from, to] : audible)
        if (renderArrangementAudio (time, from, to, view))
            clear = false;

    if (! slotPlayers.empty() && ! isRendering && addSlotAudio (view, numSamples))
        clear = false;

    if (frozenAudio != nullptr && addFrozenAudio (*frozenAudio, time - frozenStart, numSamples, view))
        clear = false;

    // A frozen track's pre-fader sends pick up its pre-fader render, as they picked up the
    // signal before its fader when it played live.
    if (preFaderView)
    {
        preFaderView->clear();
        addFrozenAudio (*frozenPreFaderAudio, time - frozenStart, numSamples, *preFaderView);
    }

    if (! isRendering && addLiveInputs (view, numSamples))
        clear = false;

    if (! midi.isEmpty())
    {
        releaseNotesAfterJump (time);
        addArrangementEvents (time, audible, numSamples, sampleRate);
        nextTimelineSample = time + numSamples;
    }
    if (! slotPlayers.empty() && ! isRendering)
        addSlotEvents (numSamples, sampleRate);
    if (takeLiveMidi && ! isRendering && audioTrack != nullptr && (blockChanges == nullptr || blockChanges->liveMidiQueued))
        audioTrack->takeLiveMidiMessages (midiBuffer);

    const bool idleRuleApplies = idle.allowed && ! isRendering;

    if (idleRuleApplies)
    {
        if (idleInputHeard (view, offset, isPlaying, clear))
        {
            idle.silentInput = 0;
            idle.asleep.store (false, std::memory_order_relaxed);
        }
        else if (idle.asleep.load (std::memory_order_relaxed))
        {
            if (! silence.kept)
                view.clear();
            else if (clear && wasMarkedClear)
                silence.output = true;   // nothing was added to the block marked clear
            else
                clearOutputBlock (offset);

            clearSendsAndKeyTap (offset, numSamples);
            if (silence.kept)
                noteResting (numSoundingNotes == 0 && slotPlayers.empty() && liveInputPairs.empty());
            return;
        }
        else
        {
            idle.silentInput += numSamples;
        }
    }

    if (silence.kept)
        noteResting (false);

    runSteps (0, endStep, view, preFaderView ? &*preFaderView : nullptr,
              makeContext (view, time, numSamples, sampleRate, isRendering, isPlaying, midiBuffer), offset);

    if (endsBlock)
    {
        endBlock (view, offset, sampleRate, idleRuleApplies);
    }
    else if (! stageMidi.empty())
    {
        // The later stages of the block find its MIDI in its slot; the next block's first
        // stage clears what it gets back before using it.
        auto& handed = stageMidi[(size_t) slot];
        handed.messages.swapWith (midiBuffer.messages);
        std::swap (handed.isAllNotesOff, midiBuffer.isAllNotesOff);
    }
}

//==============================================================================
void GraphNode::prepareIdleRule (bool isRendering)
{
    idle.plugins.clear();
    idle.fixedSamples = 0;
    juce::int64 longestDelay = 0;

    for (auto& s : steps)
    {
        idle.fixedSamples += s.latency;

        if (s.kind == Step::Kind::plugin && s.plugin != nullptr)
            idle.plugins.push_back (s.plugin);
        else if (s.kind == Step::Kind::rack && s.rack != nullptr)
            for (auto* p : s.rack->getPlugins())
                idle.plugins.push_back (p);

        for (auto& in : s.busInputs)
            longestDelay = std::max (longestDelay, (juce::int64) in.delay.getDelay());

        if (s.keySource != nullptr)
            longestDelay = std::max (longestDelay, (juce::int64) s.keyDelay.getDelay());
    }

    idle.fixedSamples += longestDelay;
    idle.stamps.clear();
    for (auto* p : idle.plugins)
        idle.stamps.push_back (p->getValuesMovedStamp());

    // A pre-fader freeze render is an offline one; the pre-fader sends of a frozen track
    // pick up a render of their own, which the rule does not look at.
    idle.allowed = ! isRendering && frozenPreFaderAudio == nullptr && preFaderTapSend == nullptr;
    idle.playsOnItsOwnPlaying = std::any_of (idle.plugins.begin(), idle.plugins.end(), [] (Plugin* p) { return p->playsOnItsOwn (true); });
    idle.playsOnItsOwnStopped = std::any_of (idle.plugins.begin(), idle.plugins.end(), [] (Plugin* p) { return p->playsOnItsOwn (false); });
    idle.silentInput = idle.quietOutput = 0;
    idle.notesHeld = 0;
    idle.pedalsDown.reset();
    idle.asleep.store (false, std::memory_order_relaxed);

    // Marked clear only once cleared whole in a block: the buffers start unmarked.
    noteResting (false);
    silence = {};
    silence.kept = ! isRendering;
    for (auto& s : steps)
        s.sendClear = false;
    silence.hearsOthersPartWay = std::any_of (steps.begin(), steps.end(), [] (const Step& s)
    {
        return ! s.busInputs.empty() || s.keySource != nullptr;
    });
}

void GraphNode::noteResting (bool r) noexcept
{
    if (r == resting)
        return;

    resting = r;
    if (restingCount != nullptr)
        restingCount->fetch_add (r ? 1 : -1, std::memory_order_relaxed);
}

juce::int64 GraphNode::getFirstOwnSoundSample() const noexcept
{
    auto first = midi.getFirstSample();
    for (auto& c : clips)
        first = std::min (first, c.getStart());
    if (frozenAudio != nullptr || frozenPreFaderAudio != nullptr)
        first = std::min<juce::int64> (first, frozenStart);
    return first;
}

void GraphNode::clearOutputBlock (int offset) noexcept
{
    using graph_node_detail::SlotPointers;
    jassert (silence.kept && offset == 0);
    SlotPointers own (std::as_const (buffer), offset);
    juce::AudioBuffer<float> block (own.channels, 2, std::min (slotSize, buffer.getNumSamples() - offset));
    block.clear();
    silence.output = true;
}

bool GraphNode::idleInputHeard (const juce::AudioBuffer<float>& view, int offset, bool isPlaying, bool inputClear) noexcept
{
    bool heard = ! midiBuffer.isEmpty() || midiBuffer.isAllNotesOff || isPlaying != idle.wasPlaying;
    idle.wasPlaying = isPlaying;

    if (heard)
        followHeldNotes();

    // A note still held is sound on its way: a sample may be silent for a while in its middle.
    if (idle.notesHeld > 0 || idle.pedalsDown.any() || (isPlaying ? idle.playsOnItsOwnPlaying : idle.playsOnItsOwnStopped))
        heard = true;

    if (blockChanges == nullptr || blockChanges->valuesMoved)
    {
        for (size_t i = 0; i < idle.plugins.size(); ++i)
        {
            const auto stamp = idle.plugins[i]->getValuesMovedStamp();

            if (stamp != idle.stamps[i])
            {
                idle.stamps[i] = stamp;
                heard = true;
            }
        }
    }

    if (heard)
        return true;

    const auto n = view.getNumSamples();
    constexpr auto level = constants::idleSilenceLevel;

    if (! inputClear && view.getMagnitude (0, n) > level)
        return true;

    if (! silence.hearsOthersPartWay)
        return false;

    // What reaches the chain part way along: the buses it returns, the tracks it is keyed from.
    for (auto& s : steps)
    {
        for (auto& in : s.busInputs)
        {
            const auto& sent = in.source->steps[(size_t) in.sendStep];
            if (! sent.sendClear && sent.sendBuffer.getMagnitude (offset, n) > level)
                return true;
        }

        if (s.keySource != nullptr)
        {
            const auto& key = *s.keySource;
            const bool keyClear = key.keyTapStep >= 0 ? key.silence.keyTap : key.silence.output;
            if (! keyClear && key.getKeySignal().getMagnitude (offset, n) > level)
                return true;
        }
    }

    return false;
}

void GraphNode::followIdleOutput (const juce::AudioBuffer<float>& view, int offset, double sampleRate) noexcept
{
    const auto n = view.getNumSamples();
    constexpr auto level = constants::idleSilenceLevel;
    bool quiet = view.getMagnitude (0, n) <= level && (keyTapStep < 0 || keyTap.getMagnitude (offset, n) <= level);

    for (auto& s : steps)
        if (quiet && s.kind == Step::Kind::send)
            quiet = s.sendBuffer.getMagnitude (offset, n) <= level;

    idle.quietOutput = quiet ? idle.quietOutput + n : 0;

    const auto quietEnough = (juce::int64) (constants::idleQuietOutputSeconds * sampleRate) + constants::idleQuietOutputExtraSamples;

    if (idle.silentInput == 0 || idle.quietOutput < quietEnough)
        return;

    double tails = 0.0;
    for (auto* p : idle.plugins)
        tails += p->getKnownTailLength();

    if (idle.silentInput > (juce::int64) std::ceil (tails * sampleRate) + idle.fixedSamples)
        idle.asleep.store (true, std::memory_order_relaxed);
}

void GraphNode::followHeldNotes() noexcept
{
    if (midiBuffer.isAllNotesOff)
    {
        idle.notesHeld = 0;
        idle.pedalsDown.reset();
    }

    for (auto& m : midiBuffer)
    {
        const auto& msg = m.message;

        if (msg.isNoteOn())
            ++idle.notesHeld;
        else if (msg.isNoteOff())
            idle.notesHeld = std::max (0, idle.notesHeld - 1);
        else if (msg.isAllNotesOff() || msg.isAllSoundOff())
            idle.notesHeld = 0;

        if (msg.isSustainPedalOn())
            idle.pedalsDown.set ((size_t) (msg.getChannel() - 1));
        else if (msg.isSustainPedalOff())
            idle.pedalsDown.reset ((size_t) (msg.getChannel() - 1));
    }
}

void GraphNode::clearSendsAndKeyTap (int offset, int numSamples) noexcept
{
    if (silence.sendsAndKeyTap)
        return;

    // A playback node clears each whole block once and marks it; an offline render clears
    // the samples of the block.
    auto lengthIn = [&] (const juce::AudioBuffer<float>& b)
    {
        return silence.kept ? std::min (slotSize, b.getNumSamples() - offset) : numSamples;
    };

    for (auto& s : steps)
        if (s.kind == Step::Kind::send && ! s.sendClear)
        {
            s.sendBuffer.clear (offset, lengthIn (s.sendBuffer));
            s.sendClear = silence.kept;
        }

    if (keyTapStep >= 0 && ! silence.keyTap)
    {
        keyTap.clear (offset, lengthIn (keyTap));
        silence.keyTap = silence.kept;
    }

    if (silence.kept)
        silence.sendsAndKeyTap = true;
}

} // namespace tracktion::engine
