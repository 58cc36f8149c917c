#pragma once

#include "../model/racks/RackConnection.h"

#include <vector>

namespace tracktion::engine
{
class RackInstance;

/** A rack instance as the render graph runs it: its type's wired graph resolved to
    indices when the graph is built. Each block every plug-in of the rack gets the sum of
    the wires arriving at its pins (MIDI merged), in the wired graph's order, and the
    rack's output is the sum of the wires arriving at it. Stereo: pins 1 and 2. */
class RackRenderer
{
public:
    /** Resolves the rack; false when its type is missing (the rack then passes nothing). */
    bool prepare (RackInstance&, int maxBlockSize);

    /** The plug-ins inside, for the graph to prepare. */
    juce::Array<Plugin*> getPlugins() const;

    /** Runs the rack in place on the block. Audio thread. */
    void process (const PluginRenderContext&) noexcept;

private:
    struct Wire
    {
        int source = -1, sourceChannel = 0;   // -1: the rack's input
        int dest = -1, destChannel = 0;       // -1: the rack's output
        bool midi = false;
    };

    struct Node
    {
        Plugin::Ptr plugin;
        juce::AudioBuffer<float> buffer;
        MidiMessageArray midi;
        bool enabled = true;
    };

    std::vector<Node> nodes;
    std::vector<Wire> wires;
    juce::AudioBuffer<float> input;
    MidiMessageArray inputMidi;

    void gather (int dest, juce::AudioBuffer<float>& into, MidiMessageArray* midiInto, int numSamples) noexcept;
};

} // namespace tracktion::engine
