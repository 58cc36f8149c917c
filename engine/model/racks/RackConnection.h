#pragma once

#include "../Plugin.h"

#include <vector>

namespace tracktion::engine
{

/** One wire of a rack, stored as a "CONNECTION" row (src, srcPin, dst, dstPin). The rack's
    own input (as a source) and output (as a destination) are the null id. Pin 0 carries
    MIDI; pin 1 + n carries audio channel n (1 left, 2 right). */
struct RackConnection
{
    EditItemID sourceID;
    int sourcePin = 0;
    EditItemID destID;
    int destPin = 0;

    bool isMidi() const noexcept                        { return sourcePin == 0; }
    bool operator== (const RackConnection&) const = default;
};

/** A rack's wiring as the render graph runs it (RackType::getWiredGraph).
    - nodes: every plug-in of the rack, each after all plug-ins that feed it (ties keep the
      rack's plug-in order). A wire that would close a loop is left out.
    - connections: the wires between known ends on existing pins, in stored order.
    Audio of an input pin is the sum of every wire arriving at it; MIDI pins merge. */
struct RackWiredGraph
{
    struct Node
    {
        Plugin::Ptr plugin;
        int numInputPins = 0, numOutputPins = 0;
    };

    std::vector<Node> nodes;
    std::vector<RackConnection> connections;

    /** The wires arriving at a plug-in (the null id: at the rack's output). */
    std::vector<RackConnection> getConnectionsInto (EditItemID) const;
    /** The wires leaving a plug-in (the null id: the rack's input). */
    std::vector<RackConnection> getConnectionsFrom (EditItemID) const;
    /** The index of a plug-in's node, or -1. */
    int indexOf (EditItemID) const;
};

} // namespace tracktion::engine
