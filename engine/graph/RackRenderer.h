#pragma once

#include "../model/racks/RackConnection.h"
#include "GraphDelayLine.h"

#include <vector>

namespace tracktion::engine
{
class RackInstance;

/** A rack instance as the render graph runs it: its type's wired graph resolved to
    indices when the graph is built. Each block every plug-in of the rack gets the sum of
    the wires arriving at its pins (MIDI merged), in the wired graph's order, and the
    rack's output is the sum of the wires arriving at it. Stereo: pins 1 and 2.
    Parallel chains of different latency are delayed to meet in line at every plug-in
    and at the output, MIDI wires as well as audio ones; the rack reports its longest
    path as its latency. */
class RackRenderer
{
public:
    /** Resolves the rack; false when its type is missing (the rack then passes nothing). */
    bool prepare (RackInstance&, int maxBlockSize);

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
        juce::AudioBuffer<float> buffer;
        MidiMessageArray midi;
        bool enabled = true;
        int outLatency = 0;     // samples from the rack's input to this plug-in's output
    };

    std::vector<Node> nodes;
    std::vector<Wire> wires;
    juce::ReferenceCountedArray<AutomatableParameter> macros;
    juce::AudioBuffer<float> input;
    MidiMessageArray inputMidi;
    int latency = 0;
    double sampleRate = 44100.0;
    juce::int64 samplesDone = 0;    // blocks processed so far, the clock of the MIDI delays

    int getSourceLatency (int source) const noexcept;
    int getArrivalLatency (int dest) const noexcept;

    void gather (int dest, juce::AudioBuffer<float>& into, MidiMessageArray* midiInto, int numSamples) noexcept;
    static void sortByTime (MidiMessageArray&) noexcept;
};

} // namespace tracktion::engine
