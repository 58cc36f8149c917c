#pragma once

#include "daw/devices/RackChains.h"

#include <vector>

/** What the workstation keeps about a rack's serial chains beside the wiring (names, mute,
    solo: one "CHAIN" row per chain under the rack type's "QORCHAINS"), and what its macros
    drive. Message thread. */
namespace dawrack
{
    using Chain = juce::Array<tracktion::engine::Plugin*>;

    /** The stored name of chain `index`; else "Chain " and index + 1. */
    juce::String chainName (tracktion::engine::RackType&, const Chain&, int index);
    /** The stored mute flag of chain `index` (false without a stored row). */
    bool chainMuted (tracktion::engine::RackType&, int index);
    /** The stored solo flag of chain `index` (false without a stored row). */
    bool chainSoloed (tracktion::engine::RackType&, int index);
    /** The level of the chain's volume-and-pan plug-in in dB; 0 without one, or out of range. */
    float chainVolumeDb (tracktion::engine::RackType&, const std::vector<Chain>&, int index);
    /** "rack:" + rack name + "#" + the item id of the chain's first device-chain plug-in;
        "rack:" + name + "#i" + index when it holds none. */
    juce::String chainNodeId (tracktion::engine::RackType&, const Chain&, int index);

    /** One parameter a macro drives. */
    struct MacroTarget
    {
        int pluginIndex = -1;       // in the rack type's plug-in list
        int paramIndex = -1;        // on that plug-in
        juce::String device;        // the plug-in's name
        juce::String paramName;
        double min = 0.0, max = 0.0; // the normalised span the macro sweeps
        juce::String liveTarget;    // for a device-chain plug-in: the live target driven
    };

    /** The parameters macro `macroIndex` of the rack drives, in plug-in order; empty for an
        index out of range. */
    std::vector<MacroTarget> macroTargets (tracktion::engine::RackType&, int macroIndex);
}

/** The display label of a built-in device type ("comp" reads "Compressor"); an unknown
    type reads as itself. */
juce::String deviceLabel (const juce::String& type);
