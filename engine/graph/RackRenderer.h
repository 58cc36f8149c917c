#pragma once

#include "../model/racks/RackConnection.h"
#include "../model/racks/RackType.h"
#include "GraphDelayLine.h"

#include <vector>

namespace tracktion::engine
{
class RackInstance;
class SkippableWhenIdle;

/** A rack instance as the render graph runs it: its type's wired graph resolved to
    indices when the graph is built. Each block every plug-in of the rack gets the sum of
    the wires arriving at its pins (MIDI merged), in the wired graph's order, and the
    rack's output is the sum of the wires arriving at it. Stereo: pins 1 and 2.
    Parallel chains of different latency are delayed to meet in line at every plug-in
    and at the output, MIDI wires as well as audio ones; the rack reports its longest
    path as its latency.

    A rack of many chains (a drum rack's pads) mostly carries silence, so the renderer
    keeps track of which buffers hold only zeros: silent sources are not summed, a buffer
    already silent is not cleared again, and a plug-in that says its block would be a no-op
    (idle, no MIDI: SkippableWhenIdle) is not called. A plug-in whose whole stereo input
    comes from one plug-in that nothing else listens to works in that one's buffer instead
    of a copy. None of this changes a sample of the result. */
class RackRenderer
{
public:
    /** Resolves the rack; false when its type is missing (the rack then passes nothing). */
    bool prepare (RackInstance&, int maxBlockSize);

    /** The rack type it runs (held with the renderer). */
    RackType* getRackType() const noexcept      { return type.get(); }
    /** The plug-ins inside, for the graph to prepare. */
    juce::Array<Plugin*> getPlugins() const;
    /** The rack's macros (kept alive with the renderer), for the graph to automate. */
    juce::Array<AutomatableParameter*> getMacroParameters() const;

    /** Reads the plug-ins' latencies (once they are initialised at the sample rate),
        sizes the delay of every wire and answers the rack's latency in samples. */
    int prepareLatency (double sampleRate);
    int getLatencySamples() const noexcept      { return latency; }

    /** Runs the rack in place on the block. Audio thread. */
    void process (const PluginRenderContext&) noexcept;

private:
    // The rack type the macros and plug-ins belong to, held for as long as the renderer
    // holds them: an undo or a delete may take the type out of the edit meanwhile, and its
    // macros must not outlive it. Declared first, so it goes last.
    RackType::Ptr type;

    /** Holds back a MIDI wire's events by a fixed number of samples. Room for the events in
        flight is taken in prepare; events beyond it are dropped rather than allocated. */
    struct MidiDelay
    {
        struct Pending
        {
            juce::MidiMessage message;
            juce::int64 due = 0;    // sample of the rack's own running count
        };

        int delay = 0;
        std::vector<Pending> pending;

        void prepare (int delaySamples);
        /** Takes in the source's block starting at blockStart and adds what falls due in it. */
        void process (const MidiMessageArray& source, MidiMessageArray& dest,
                      juce::int64 blockStart, int numSamples, double sampleRate) noexcept;
    };

    struct Wire
    {
        int source = -1, sourceChannel = 0;   // -1: the rack's input
        int dest = -1, destChannel = 0;       // -1: the rack's output
        bool midi = false;
        GraphDelayLine delay;   // audio wires: lines the source up with the destination's other inputs
        MidiDelay midiDelay;    // MIDI wires: the same, for their events
    };

    struct Node
    {
        Plugin::Ptr plugin;
        SkippableWhenIdle* skippable = nullptr;     // the plug-in, when it can tell an idle block
        juce::AudioBuffer<float> buffer;
        MidiMessageArray midi;
        bool enabled = true;
        int outLatency = 0;     // samples from the rack's input to this plug-in's output

        int owner = -1;             // the node whose buffer this one works in (itself, or its only source)
        float* channels[2] {};      // that buffer's two channels
        float* at[2] {};            // where this block's output lies: those channels, or its own on the plain path
        bool silent = true;         // this block's output (so far: the input) is all zeros
        bool bufferZero = true;     // own buffer: holds only zeros (whoever wrote it last)
        int firstWire = 0, endWire = 0;     // its arriving wires, in `arriving`
    };

    std::vector<Node> nodes;
    std::vector<Wire> wires;
    std::vector<int> arriving;      // wire indices grouped by destination: each node's, then the output's
    int outputFirstWire = 0;
    bool inputZero = true;          // `input` holds only zeros
    juce::ReferenceCountedArray<AutomatableParameter> macros;
    juce::AudioBuffer<float> input;
    MidiMessageArray inputMidi;
    int latency = 0;
    double sampleRate = 44100.0;
    juce::int64 samplesDone = 0;    // blocks processed so far, the clock of the MIDI delays

    int getSourceLatency (int source) const noexcept;
    int getArrivalLatency (int dest) const noexcept;

    /** Groups the wires by destination and settles which plug-ins work in their source's buffer. */
    void planBuffers();
    void gatherMidi (int firstWire, int endWire, MidiMessageArray& into, int numSamples) noexcept;
    /** Sums the audio wires arriving over [firstWire, endWire) into the channels, leaving out silent
        sources; answers whether the sum is silent. `alreadyZero`: the channels hold only zeros. */
    bool gatherAudio (int firstWire, int endWire, float* const* into, int numChannels, bool alreadyZero, bool lean, int numSamples) noexcept;
    bool isSourceSilent (int source) const noexcept     { return source < 0 ? inputZero : nodes[(size_t) source].silent; }
    static bool holdsOnlyZeros (const float* const* channels, int numChannels, int numSamples) noexcept;
    static void sortByTime (MidiMessageArray&) noexcept;
};

} // namespace tracktion::engine
