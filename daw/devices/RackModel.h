#pragma once

#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackMacros.h"
#include "daw/devices/RackNames.h"

/** A rack as a stack of parallel chains, each a serial run of plug-ins ending in a tail
    volume-and-pan plug-in (state flag "qor_chain_tail") that carries the chain's level and
    pan. Every structural edit derives the chains, edits the list and wires the whole rack
    again from it, so a rack has one canonical wiring and layout, and a rack touched by any
    of them has a tail on every chain and at least eight macros. Message thread; changes go
    through the rack's undo manager unless stated otherwise. */
namespace dawrack
{
    /** True for a volume-and-pan plug-in flagged as a chain tail. */
    bool isChainTail (const tracktion::engine::Plugin*);

    /** Removes every connection of the rack, then wires and places each chain of the list in
        rows from top to bottom; input straight to output when no chain has anything. */
    void rewire (tracktion::engine::RackType&, const std::vector<Chain>&);
    /** A new flagged "volume" plug-in added to the rack at (0.85, 0.5), unwired; none when
        the engine makes or adds none. */
    tracktion::engine::VolumeAndPanPlugin* createChainTail (tracktion::engine::RackType&);
    /** Gives every chain a tail, the rack at least eight macros, rewires; the chains. */
    std::vector<Chain> normalize (tracktion::engine::RackType&);

    /** A new chain holding only a tail, named when `name` is not empty; its index, or -1. */
    int addChain (tracktion::engine::RackType&, const juce::String& name);
    /** Removes the chain, its plug-ins and its meta row; false for an index out of range. */
    bool removeChain (tracktion::engine::RackType&, int chainIndex);
    /** Inserts the plug-in into the chain at `position` (negative or past the end appends). */
    bool addPluginToChain (tracktion::engine::RackType&, int chainIndex, const tracktion::engine::Plugin::Ptr&, int position);
    /** Takes the plug-in at `slot` of the chain out of the rack. */
    bool removePluginFromChain (tracktion::engine::RackType&, int chainIndex, int slot);
    /** Moves a plug-in between (or within) chains; the destination slot counts after removal. */
    bool movePlugin (tracktion::engine::RackType&, int fromChain, int fromSlot, int toChain, int toSlot);
    /** The chain's native node, made (an empty device chain at `position` of the chain) when
        it has none; none for an index out of range or when none could be made. */
    tracktion::engine::DeviceChainPlugin* ensureChainNativeNode (tracktion::engine::RackType&, int chainIndex, int position);
    /** Removes the plug-in's rack wires (last to first), then the plug-in, from its rack. */
    void takeOutOfRack (tracktion::engine::Plugin&);

    /** Whether the device-chain plug-in's chain description holds the device a live target
        ("comp#1.ratio") names. */
    bool chainCarriesTarget (tracktion::engine::DeviceChainPlugin&, const juce::String& target);
}
