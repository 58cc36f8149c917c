#include "RackRenderer.h"

#include "../model/racks/RackInstance.h"

namespace tracktion::engine
{

bool RackRenderer::prepare (RackInstance& instance, int maxBlockSize)
{
    auto type = instance.getRackType();
    if (type == nullptr)
        return false;

    auto graph = type->getWiredGraph();

    for (auto* m : type->getMacroParameters())
        macros.add (m);

    for (auto& n : graph.nodes)
    {
        Node node;
        node.plugin = n.plugin;
        node.enabled = n.plugin->isEnabled() && n.plugin->isProcessingEnabled();
        node.buffer.setSize (2, maxBlockSize);
        node.midi.reserve (1024);
        nodes.push_back (std::move (node));
    }

    // Pin 0 is MIDI, pin 1 + n audio channel n; only the stereo pair is carried.
    for (auto& c : graph.connections)
    {
        Wire w;
        w.source = c.sourceID.isValid() ? graph.indexOf (c.sourceID) : -1;
        w.dest = c.destID.isValid() ? graph.indexOf (c.destID) : -1;
        w.midi = c.isMidi();
        w.sourceChannel = c.sourcePin - 1;
        w.destChannel = c.destPin - 1;

        if ((c.sourceID.isValid() && w.source < 0) || (c.destID.isValid() && w.dest < 0))
            continue;
        if (! w.midi && (w.sourceChannel < 0 || w.sourceChannel > 1 || w.destChannel < 0 || w.destChannel > 1))
            continue;

        wires.push_back (w);
    }

    input.setSize (2, maxBlockSize);
    inputMidi.reserve (1024);
    return true;
}

juce::Array<Plugin*> RackRenderer::getPlugins() const
{
    juce::Array<Plugin*> result;
    for (auto& n : nodes)
        result.add (n.plugin.get());
    return result;
}

int RackRenderer::getSourceLatency (int source) const noexcept
{
    return source < 0 ? 0 : nodes[(size_t) source].outLatency;
}

int RackRenderer::getArrivalLatency (int dest) const noexcept
{
    // MIDI counts where it arrives at a plug-in; the rack's output passes audio only.
    int in = 0;
    for (auto& w : wires)
        if (w.dest == dest && (! w.midi || dest >= 0))
            in = std::max (in, getSourceLatency (w.source));
    return in;
}

int RackRenderer::prepareLatency (double newSampleRate)
{
    sampleRate = newSampleRate;
    samplesDone = 0;

    // The wired graph is in processing order, so every source is settled before its
    // destinations. A disabled plug-in passes its input on unchanged: no latency of its own.
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        auto& node = nodes[i];
        auto own = node.enabled ? (int) std::llround (node.plugin->getLatencySeconds() * sampleRate) : 0;
        node.outLatency = getArrivalLatency ((int) i) + std::max (0, own);
    }

    latency = getArrivalLatency (-1);

    for (auto& w : wires)
    {
        auto delay = getArrivalLatency (w.dest) - getSourceLatency (w.source);
        if (w.midi)
            w.midiDelay.prepare (w.dest >= 0 ? delay : 0);
        else
            w.delay.prepare (1, delay);
    }

    return latency;
}

juce::Array<AutomatableParameter*> RackRenderer::getMacroParameters() const
{
    juce::Array<AutomatableParameter*> result;
    for (auto* m : macros)
        result.add (m);
    return result;
}

void RackRenderer::gather (int dest, juce::AudioBuffer<float>& into, MidiMessageArray* midiInto, int numSamples) noexcept
{
    auto numChannels = std::min (2, into.getNumChannels());
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::clear (into.getWritePointer (ch), numSamples);
    if (midiInto != nullptr)
        midiInto->clear();

    int midiWires = 0;

    for (auto& w : wires)
    {
        if (w.dest != dest)
            continue;

        auto& srcAudio = w.source < 0 ? input : nodes[(size_t) w.source].buffer;
        auto& srcMidi = w.source < 0 ? inputMidi : nodes[(size_t) w.source].midi;

        if (w.midi)
        {
            if (midiInto == nullptr)
                continue;

            if (w.midiDelay.delay > 0)
                w.midiDelay.process (srcMidi, *midiInto, samplesDone, numSamples, sampleRate);
            else
                for (auto& m : srcMidi)
                    midiInto->addMidiMessage (m.message, m.timeSeconds);

            ++midiWires;
        }
        else if (w.destChannel < numChannels)
        {
            // One channel each way; views on the existing channels take no memory.
            float* srcChannel = const_cast<float*> (srcAudio.getReadPointer (w.sourceChannel));
            float* destChannel = into.getWritePointer (w.destChannel);
            const juce::AudioBuffer<float> srcView (&srcChannel, 1, numSamples);
            juce::AudioBuffer<float> destView (&destChannel, 1, numSamples);
            w.delay.processAdding (srcView, destView, numSamples);
        }
    }

    // Wires delayed by different amounts interleave: a plug-in is handed its MIDI in order.
    if (midiInto != nullptr && midiWires > 1)
        sortByTime (*midiInto);
}

void RackRenderer::process (const PluginRenderContext& rc) noexcept
{
    auto n = rc.bufferNumSamples;
    auto& io = *rc.destBuffer;

    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom (ch, 0, io, std::min (ch, io.getNumChannels() - 1), rc.bufferStartSample, n);

    inputMidi.clear();
    if (rc.bufferForMidiMessages != nullptr)
        for (auto& m : *rc.bufferForMidiMessages)
            inputMidi.addMidiMessage (m.message, m.timeSeconds);

    for (size_t i = 0; i < nodes.size(); ++i)
    {
        auto& node = nodes[i];
        gather ((int) i, node.buffer, &node.midi, n);

        if (! node.enabled)
            continue;

        juce::AudioBuffer<float> view (node.buffer.getArrayOfWritePointers(), 2, n);
        auto inner = rc;
        inner.destBuffer = &view;
        inner.bufferStartSample = 0;
        inner.bufferForMidiMessages = &node.midi;
        node.plugin->applyToBuffer (inner);
    }

    juce::AudioBuffer<float> out (io.getArrayOfWritePointers(), std::min (2, io.getNumChannels()), rc.bufferStartSample, n);
    gather (-1, out, nullptr, n);
    samplesDone += n;
}

void RackRenderer::sortByTime (MidiMessageArray& midi) noexcept
{
    // Insertion sort: the runs are short and mostly in order, and it needs no memory.
    auto& m = midi.messages;
    for (int i = 1; i < m.size(); ++i)
        for (int j = i; j > 0 && m.getReference (j - 1).timeSeconds > m.getReference (j).timeSeconds; --j)
            std::swap (m.getReference (j - 1), m.getReference (j));
}

void RackRenderer::MidiDelay::prepare (int delaySamples)
{
    delay = std::max (0, delaySamples);
    pending.clear();
    pending.reserve (delay > 0 ? 4096 : 0);
}

void RackRenderer::MidiDelay::process (const MidiMessageArray& source, MidiMessageArray& dest,
                                       juce::int64 blockStart, int numSamples, double rate) noexcept
{
    for (auto& m : source)
        if (pending.size() < pending.capacity())
            pending.push_back ({ m.message, blockStart + (juce::int64) std::llround (m.timeSeconds * rate) + delay });

    auto blockEnd = blockStart + numSamples;
    size_t kept = 0;

    for (size_t i = 0; i < pending.size(); ++i)
    {
        if (pending[i].due < blockEnd)
            dest.addMidiMessage (pending[i].message, (double) (pending[i].due - blockStart) / rate);
        else if (kept++ != i)
            pending[kept - 1] = std::move (pending[i]);   // never onto itself: a moved-from message is emptied
    }

    // Shrinking never frees: the capacity stays for the next blocks.
    pending.resize (kept);
}

} // namespace tracktion::engine
