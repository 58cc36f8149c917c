#include "RackRenderer.h"

#include "../model/racks/RackInstance.h"
#include "LeanPaths.h"
#include "SkippableWhenIdle.h"

#include <cstring>

namespace tracktion::engine
{

bool RackRenderer::prepare (RackInstance& instance, int maxBlockSize)
{
    type = instance.getRackType();
    if (type == nullptr)
        return false;

    auto graph = type->getWiredGraph();

    for (auto* m : type->getMacroParameters())
        macros.add (m);

    for (auto& n : graph.nodes)
    {
        Node node;
        node.plugin = n.plugin;
        node.skippable = dynamic_cast<SkippableWhenIdle*> (n.plugin.get());
        node.enabled = n.plugin->isEnabled() && n.plugin->isProcessingEnabled();
        node.buffer.setSize (2, maxBlockSize);
        node.buffer.clear();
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
    input.clear();
    inputMidi.reserve (1024);
    planBuffers();
    return true;
}

void RackRenderer::planBuffers()
{
    // Each destination's wires in one run, in the wired graph's order (the order they sum in).
    arriving.clear();
    for (size_t i = 0; i <= nodes.size(); ++i)
    {
        const int dest = i < nodes.size() ? (int) i : -1;
        if (dest >= 0)
            nodes[i].firstWire = (int) arriving.size();
        else
            outputFirstWire = (int) arriving.size();

        for (size_t w = 0; w < wires.size(); ++w)
            if (wires[w].dest == dest)
                arriving.push_back ((int) w);

        if (dest >= 0)
            nodes[i].endWire = (int) arriving.size();
    }

    // A plug-in whose audio is exactly its source's stereo pair, undelayed, from a plug-in
    // whose audio goes nowhere else, takes that buffer over: the source is finished with it.
    auto audioListeners = [this] (int source)
    {
        int count = 0;
        for (auto& w : wires)
            count += (! w.midi && w.source == source) ? 1 : 0;
        return count;
    };

    for (size_t i = 0; i < nodes.size(); ++i)
    {
        auto& node = nodes[i];
        node.owner = (int) i;
        int source = -1, pairs = 0, audioWires = 0;

        for (int k = node.firstWire; k < node.endWire; ++k)
        {
            const auto& w = wires[(size_t) arriving[(size_t) k]];
            if (w.midi)
                continue;

            ++audioWires;
            if (w.source >= 0 && w.sourceChannel == w.destChannel && w.delay.getDelay() == 0
                && (source < 0 || source == w.source))
            {
                source = w.source;
                pairs |= 1 << w.destChannel;
            }
        }

        if (source >= 0 && audioWires == 2 && pairs == 3 && audioListeners (source) == 2)
            node.owner = nodes[(size_t) source].owner;

        auto& home = nodes[(size_t) node.owner].buffer;
        node.channels[0] = home.getWritePointer (0);
        node.channels[1] = home.getWritePointer (1);
        node.silent = true;
    }

    for (auto& node : nodes)
    {
        node.buffer.clear();
        node.bufferZero = true;
    }

    input.clear();
    inputZero = true;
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

    planBuffers();
    return latency;
}

juce::Array<AutomatableParameter*> RackRenderer::getMacroParameters() const
{
    juce::Array<AutomatableParameter*> result;
    for (auto* m : macros)
        result.add (m);
    return result;
}

void RackRenderer::gatherMidi (int firstWire, int endWire, MidiMessageArray& into, int numSamples) noexcept
{
    into.clear();
    int midiWires = 0;

    for (int k = firstWire; k < endWire; ++k)
    {
        auto& w = wires[(size_t) arriving[(size_t) k]];
        if (! w.midi)
            continue;

        auto& srcMidi = w.source < 0 ? inputMidi : nodes[(size_t) w.source].midi;

        if (w.midiDelay.delay > 0)
            w.midiDelay.process (srcMidi, into, samplesDone, numSamples, sampleRate);
        else
            for (auto& m : srcMidi)
                into.addMidiMessage (m.message, m.timeSeconds);

        ++midiWires;
    }

    // Wires delayed by different amounts interleave: a plug-in is handed its MIDI in order.
    if (midiWires > 1)
        sortByTime (into);
}

bool RackRenderer::gatherAudio (int firstWire, int endWire, float* const* into, int numChannels,
                                bool alreadyZero, bool lean, int numSamples) noexcept
{
    bool cleared = alreadyZero, silent = true;

    for (int k = firstWire; k < endWire; ++k)
    {
        auto& w = wires[(size_t) arriving[(size_t) k]];
        if (w.midi || w.destChannel >= numChannels)
            continue;

        // Zeros add nothing; a delayed wire still runs, its line holds earlier samples.
        if (lean && w.delay.getDelay() == 0 && isSourceSilent (w.source))
            continue;

        if (! cleared)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::clear (into[ch], numSamples);
            cleared = true;
        }

        // One channel each way; views on the existing channels take no memory.
        float* srcChannel = w.source < 0 ? input.getWritePointer (w.sourceChannel)
                                         : nodes[(size_t) w.source].at[w.sourceChannel];
        float* destChannel = into[w.destChannel];
        const juce::AudioBuffer<float> srcView (&srcChannel, 1, numSamples);
        juce::AudioBuffer<float> destView (&destChannel, 1, numSamples);
        w.delay.processAdding (srcView, destView, numSamples);
        silent = false;
    }

    if (! cleared)
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::clear (into[ch], numSamples);

    return silent;
}

bool RackRenderer::holdsOnlyZeros (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // Bit patterns, so that the test is exact (a negative zero counts as sound) and vectorises;
    // a piece at a time, so that sound is found without reading the whole block.
    constexpr int piece = 64;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* d = channels[ch];

        for (int start = 0; start < numSamples; start += piece)
        {
            const int end = std::min (numSamples, start + piece);
            uint32_t any = 0;

            for (int i = start; i < end; ++i)
            {
                uint32_t bits;
                std::memcpy (&bits, d + i, sizeof (bits));
                any |= bits;
            }

            if (any != 0)
                return false;
        }
    }

    return true;
}

void RackRenderer::process (const PluginRenderContext& rc) noexcept
{
    auto n = rc.bufferNumSamples;
    auto& io = *rc.destBuffer;
    const int ioChannels = std::min (2, io.getNumChannels());
    const bool lean = lean_paths::enabled();

    // The rack's input; on the lean path kept only when it holds sound.
    {
        const float* in[2] { io.getReadPointer (0, rc.bufferStartSample),
                             io.getReadPointer (std::min (1, io.getNumChannels() - 1), rc.bufferStartSample) };

        if (lean && holdsOnlyZeros (in, 2, n))
        {
            if (! inputZero)
                input.clear();
            inputZero = true;
        }
        else
        {
            for (int ch = 0; ch < 2; ++ch)
                input.copyFrom (ch, 0, io, std::min (ch, io.getNumChannels() - 1), rc.bufferStartSample, n);
            inputZero = false;
        }
    }

    inputMidi.clear();
    if (rc.bufferForMidiMessages != nullptr)
        for (auto& m : *rc.bufferForMidiMessages)
            inputMidi.addMidiMessage (m.message, m.timeSeconds);

    for (size_t i = 0; i < nodes.size(); ++i)
    {
        auto& node = nodes[i];
        gatherMidi (node.firstWire, node.endWire, node.midi, n);

        // The input: already in place in the source's buffer, or summed into its own.
        const bool inPlace = lean && node.owner != (int) i;
        node.at[0] = lean ? node.channels[0] : node.buffer.getWritePointer (0);
        node.at[1] = lean ? node.channels[1] : node.buffer.getWritePointer (1);

        bool silent;
        if (inPlace)
            silent = nodes[(size_t) node.owner].bufferZero;   // its source wrote it last
        else
            silent = gatherAudio (node.firstWire, node.endWire, node.at, 2, lean && node.bufferZero, lean, n);

        const bool skip = ! node.enabled
                           || (lean && node.midi.isEmpty() && node.skippable != nullptr && node.skippable->isIdleWithoutMidi());

        if (! skip)
        {
            // Silence is handed over marked clear, as the buffers mark what holds only zeros:
            // their own operations (a gain, a ramp) then leave it alone, and a plug-in that
            // writes nothing leaves the mark for the check below.
            juce::AudioBuffer<float> view (node.at, 2, n);
            if (lean && silent)
                view.clear();

            auto inner = rc;
            inner.destBuffer = &view;
            inner.isDestBufferClear = lean ? silent : rc.isDestBufferClear;
            inner.bufferStartSample = 0;
            inner.bufferForMidiMessages = &node.midi;
            node.plugin->applyToBuffer (inner);

            // Sound stays sound; silence is looked at again, as most plug-ins keep it.
            silent = lean && silent && (view.hasBeenCleared() || holdsOnlyZeros (node.at, 2, n));
        }

        // The plain path keeps no account: its buffers are taken as holding anything.
        node.silent = lean && silent;
        nodes[(size_t) (lean ? node.owner : (int) i)].bufferZero = node.silent;
    }

    float* out[2] { io.getWritePointer (0, rc.bufferStartSample),
                    ioChannels > 1 ? io.getWritePointer (1, rc.bufferStartSample) : nullptr };
    gatherAudio (outputFirstWire, (int) arriving.size(), out, ioChannels, false, lean, n);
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
