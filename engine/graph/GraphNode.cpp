#include "GraphNode.h"

#include "../model/AudioTrack.h"
#include "../model/EngineBehaviour.h"
#include "../model/EngineConstants.h"
#include "../plugins/AuxSendPlugin.h"
#include "../plugins/VCAPlugin.h"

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
}

void GraphNode::allocate (int maxBlockSize, int numSlots)
{
    slotSize = maxBlockSize;
    maxBlockSize *= std::max (1, numSlots);
    buffer.setSize (2, maxBlockSize);
    buffer.clear();
    midiBuffer.reserve (std::max (constants::blockMidiMessageCapacity, midi.size()) + (midi.isEmpty() ? 0 : maxReleasesPerJump));

    for (auto& s : steps)
        if (s.kind == Step::Kind::send)
        {
            s.sendBuffer.setSize (2, maxBlockSize);
            s.sendBuffer.clear();
        }

    for (auto& s : steps)
        if (s.keySource != nullptr)
        {
            s.keyBuffer.setSize (2, maxBlockSize);
            s.keyBuffer.clear();
        }

    if (keyTapStep >= 0)
    {
        keyTap.setSize (2, maxBlockSize);
        keyTap.clear();
    }

    if (frozenPreFaderAudio != nullptr)
    {
        preFaderBlock.setSize (2, maxBlockSize);
        preFaderBlock.clear();
    }
}

void GraphNode::addInputs (juce::AudioBuffer<float>& view, int offset, int numSamples) noexcept
{
    using graph_node_detail::SlotPointers;

    for (auto& in : inputs)
    {
        SlotPointers source (in.source->getOutput(), offset);
        const juce::AudioBuffer<float> heard (source.channels, 2, numSamples);
        in.delay.processAdding (heard, view, numSamples);
    }
}

void GraphNode::sumInputs (int from, int numSamples) noexcept
{
    using graph_node_detail::SlotPointers;

    if (numSamples <= 0)
        return;

    SlotPointers own (buffer, from);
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

void GraphNode::addLiveInputs (juce::AudioBuffer<float>& view, int numSamples) const noexcept
{
    if (liveInputs == nullptr)
        return;

    auto add = [&] (int ch, int index)
    {
        if (index < liveInputs->numChannels)
            if (auto* src = liveInputs->channels[(size_t) index])
                juce::FloatVectorOperations::add (view.getWritePointer (ch), src, numSamples);
    };

    for (auto& p : liveInputPairs)
    {
        add (0, p.left);
        add (1, p.right);
    }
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
    for (int ch = 0; ch < 2; ++ch)
        keyTap.copyFrom (ch, offset, view, ch, 0, view.getNumSamples());
}

void GraphNode::addFrozenAudio (const juce::AudioBuffer<float>& render, juce::int64 timelineStart, int numSamples,
                                juce::AudioBuffer<float>& view) noexcept
{
    const auto length = (juce::int64) render.getNumSamples();
    const auto from = std::max<juce::int64> (timelineStart, 0), to = std::min<juce::int64> (timelineStart + numSamples, length);

    if (to <= from)
        return;

    for (int ch = 0; ch < 2; ++ch)
        view.addFrom (ch, (int) (from - timelineStart), render, ch, (int) from, (int) (to - from));
}

void GraphNode::process (juce::int64 graphStart, int numSamples, double sampleRate, bool isRendering, int slot,
                         bool isPlaying) noexcept
{
    using graph_node_detail::SlotPointers;
    const auto offset = slot * slotSize;

    // A view of the block's length, so plug-ins that look at the buffer's size see the block.
    SlotPointers own (buffer, offset);
    juce::AudioBuffer<float> view (own.channels, 2, numSamples);
    if (! inputsSummedAhead)
        view.clear();

    if (mode == Mode::skipped)
    {
        for (auto& s : steps)
            if (s.kind == Step::Kind::send)
                s.sendBuffer.clear (offset, numSamples);
        if (keyTapStep >= 0)
            keyTap.clear (offset, numSamples);
        return;
    }

    if (! inputsSummedAhead)
        addInputs (view, offset, numSamples);

    auto time = graphStart - inLatency;

    // A transport stop ends what the launcher's slot clips hold.
    midiBuffer.clear();
    if (wasPlaying && ! isPlaying && ! isRendering)
        endSlotNotesAtStop();
    wasPlaying = isPlaying;

    // The arrangement is silent while the launcher's slot clips sound.
    const auto audible = findAudibleSpans (numSamples, isPlaying);
    for (auto [from, to] : audible)
        renderArrangementAudio (time, from, to, view);

    if (! slotPlayers.empty() && ! isRendering)
        addSlotAudio (view, numSamples);

    if (frozenAudio != nullptr)
        addFrozenAudio (*frozenAudio, time, numSamples, view);

    // A frozen track's pre-fader sends pick up its pre-fader render, as they picked up the
    // signal before its fader when it played live.
    std::optional<juce::AudioBuffer<float>> preFaderView;

    if (frozenPreFaderAudio != nullptr)
    {
        SlotPointers pre (preFaderBlock, offset);
        preFaderView.emplace (pre.channels, 2, numSamples);
        preFaderView->clear();
        addFrozenAudio (*frozenPreFaderAudio, time, numSamples, *preFaderView);
    }

    if (! isRendering)
        addLiveInputs (view, numSamples);

    if (! midi.isEmpty())
    {
        releaseNotesAfterJump (time);
        addArrangementEvents (time, audible, numSamples, sampleRate);
        nextTimelineSample = time + numSamples;
    }
    if (! slotPlayers.empty() && ! isRendering)
        addSlotEvents (numSamples, sampleRate);
    if (takeLiveMidi && ! isRendering && audioTrack != nullptr)
        audioTrack->takeLiveMidiMessages (midiBuffer);

    PluginRenderContext rc;
    rc.destBuffer = &view;
    rc.isDestBufferClear = false;
    rc.bufferStartSample = 0;
    rc.bufferNumSamples = numSamples;
    rc.bufferForMidiMessages = &midiBuffer;
    rc.editTime = { TimePosition::fromSeconds ((double) time / sampleRate),
                    TimePosition::fromSeconds ((double) (time + numSamples) / sampleRate) };
    rc.isPlaying = isPlaying;
    rc.isRendering = isRendering;

    for (size_t i = 0; i < steps.size(); ++i)
    {
        if ((int) i == keyTapStep)
            copyKeyTap (view, offset);

        if (preFaderView && steps[i].preFader)
            runStep (steps[i], *preFaderView, rc, offset);
        else
            runStep (steps[i], view, rc, offset);
    }

    if (keyTapStep >= 0 && keyTapStep >= (int) steps.size())
        copyKeyTap (view, offset);

    // A pre-fader freeze render holds what the track's pre-fader sends pick up.
    if (preFaderTapSend != nullptr)
        if (auto trim = behaviour->getAuxSendGainTrim (*preFaderTapSend))
            view.applyGain (*trim);

    if (! vcas.empty())
        view.applyGain (getVCAGain());

    if (mode == Mode::outputSilenced)
        view.clear();
}

} // namespace tracktion::engine
