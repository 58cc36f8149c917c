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
    int in = 0;
    for (auto& w : wires)
        if (w.dest == dest && ! w.midi)
            in = std::max (in, getSourceLatency (w.source));
    return in;
}

int RackRenderer::prepareLatency (double sampleRate)
{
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
        if (! w.midi)
            w.delay.prepare (1, getArrivalLatency (w.dest) - getSourceLatency (w.source));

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

    for (auto& w : wires)
    {
        if (w.dest != dest)
            continue;

        auto& srcAudio = w.source < 0 ? input : nodes[(size_t) w.source].buffer;
        auto& srcMidi = w.source < 0 ? inputMidi : nodes[(size_t) w.source].midi;

        if (w.midi)
        {
            if (midiInto != nullptr)
                for (auto& m : srcMidi)
                    midiInto->addMidiMessage (m.message, m.timeSeconds);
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
}

} // namespace tracktion::engine
