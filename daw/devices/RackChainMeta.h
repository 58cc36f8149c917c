#pragma once

#include "daw/devices/RackChains.h"

#include <vector>

namespace tracktion::engine
{
class DeviceChainPlugin;
}

/** What the workstation keeps about a rack's serial chains beside the wiring (names, mute,
    solo and the level stash: one "CHAIN" row per chain under the rack type's "QORCHAINS"),
    the chains' level and pan on their tails, their names and node ids. Message thread;
    changes go through the rack's undo manager unless stated otherwise. */
namespace dawrack
{
    /** The chain's "CHAIN" meta row; with `create`, made (with the rows before it) through
        the undo manager; else an invalid tree when missing. Invalid for a negative index. */
    juce::ValueTree chainMeta (tracktion::engine::RackType&, int chainIndex, bool create);
    /** The stored name of the chain, or empty; never creates meta. */
    juce::String chainMetaName (tracktion::engine::RackType&, int chainIndex);
    /** The stored mute flag of the chain (false without a stored row or for a negative index). */
    bool chainMuted (tracktion::engine::RackType&, int chainIndex);
    /** The stored solo flag of the chain (false without a stored row or for a negative index). */
    bool chainSoloed (tracktion::engine::RackType&, int chainIndex);

    /** The chain's automatic name: the display labels of the entries of its device-chain
        plug-ins and the names of its other plug-ins, in order, blanks dropped, joined
        with " | ". */
    juce::String chainAutoName (const Chain&);
    /** The stored name; else the automatic name; else "Chain " and index + 1. */
    juce::String chainName (tracktion::engine::RackType&, const Chain&, int chainIndex);

    /** The chain's level: "stash_db" while the chain is silenced, else its tail's volume in
        dB; 0 for an index out of range or a chain without tail. */
    float chainVolumeDb (tracktion::engine::RackType&, const std::vector<Chain>&, int chainIndex);
    /** Sets the chain's level; while the chain is silenced, its stashed level instead. */
    void setChainVolumeDb (tracktion::engine::RackType&, const std::vector<Chain>&, int chainIndex, float db);
    /** Sets the tail's pan, clamped to -1..1 with |pan| <= 0.005 snapped to 0, without undo. */
    void setChainPan (const std::vector<Chain>&, int chainIndex, float pan);
    /** Silences muted chains, and unsoloed chains while any chain is soloed (their level
        kept in "stash_db"), and restores chains that are heard again. */
    void applyMuteSolo (tracktion::engine::RackType&, const std::vector<Chain>&);

    /** The chain's first device-chain plug-in (its native node), or none. */
    tracktion::engine::DeviceChainPlugin* chainNativeNode (const Chain&);
    /** "rack:" + rack name + "#" + the item id of the chain's native node; "rack:" + name +
        "#i" + index when it has none. */
    juce::String chainNodeId (tracktion::engine::RackType&, const Chain&, int chainIndex);
    /** The same for chain `chainIndex` of the rack's derived chains ("#i" + index when the
        index is outside them). */
    juce::String chainNodeId (tracktion::engine::RackType&, int chainIndex);
}
