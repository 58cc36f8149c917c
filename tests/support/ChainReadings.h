#pragma once

// What the device-chain tests read of a chain node, the window's tests and the core's alike:
// its devices in order, one device's entry, a field of one, and a chain set from JSON text.
#include "daw/devices/ChainParams.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/model/AutomatableParameter.h"
#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"

#include <juce_core/juce_core.h>

namespace qtest::chains
{
    /** The chain's devices in order (the fader left out), each its type, ":off" when it is
        switched off. */
    inline juce::String devicesOf (const tracktion::engine::DeviceChainPlugin& node)
    {
        juce::StringArray types;

        if (const auto held = node.getChainVar(); auto* entries = held["entries"].getArray())
            for (auto& entry : *entries)
                if (entry["type"].toString() != "gain")
                    types.add (entry["type"].toString() + ((bool) entry.getProperty ("enabled", true) ? "" : ":off"));

        return types.joinIntoString (" ");
    }

    /** The chain's devices in order (the fader left out), each "type" or "type:ratio". */
    inline juce::String devicesWithRatios (const tracktion::engine::DeviceChainPlugin& node)
    {
        juce::StringArray types;

        if (const auto held = node.getChainVar(); auto* entries = held["entries"].getArray())
            for (auto& entry : *entries)
                if (entry["type"].toString() != "gain")
                    types.add (entry["type"].toString() + (entry.hasProperty ("ratio") ? ":" + entry["ratio"].toString() : juce::String()));

        return types.joinIntoString (" ");
    }

    /** What drives the node's devices: lanes "target=value", modulators "~target" and the
        edit's controller mappings onto it "target@cc", each group sorted. */
    inline juce::String ridesOf (tracktion::engine::Edit& edit, tracktion::engine::DeviceChainPlugin& node)
    {
        juce::StringArray lanes, modifiers, controllers;

        for (auto& lane : node.getLanes())
            lanes.add (lane.param + "=" + juce::String (lane.points.empty() ? 0.0f : lane.points.front().value));

        if (const auto held = node.getModifiersVar(); auto* list = held.getArray())
            for (auto& m : *list)
                modifiers.add ("~" + m["target"].toString());

        auto& mappings = edit.getParameterControlMappings();

        for (int i = 0; i < mappings.getNumMappings(); ++i)
            if (const auto& mapping = mappings.getMapping (i); mapping.parameter != nullptr && mapping.parameter->getPlugin() == &node)
                controllers.add (mapping.parameter->paramID + "@" + juce::String (mapping.controllerID - 65536));

        for (auto* group : { &lanes, &modifiers, &controllers })
            group->sort (false);

        return (lanes.joinIntoString (" ") + " | " + modifiers.joinIntoString (" ") + " | " + controllers.joinIntoString (" ")).trim();
    }

    /** The device at that index of the chain, the fader left out (a copy); void when none. */
    inline juce::var entryAt (const tracktion::engine::DeviceChainPlugin& node, int index)
    {
        if (const auto held = node.getChainVar(); auto* entries = held["entries"].getArray())
            for (auto& entry : *entries)
                if (entry["type"].toString() != "gain" && index-- == 0)
                    return entry;

        return {};
    }

    /** The number field of the occurrence of the device type; -12345 when it has none. */
    inline double fieldOf (const tracktion::engine::DeviceChainPlugin& node, const char* type, int occurrence, const char* key)
    {
        return readParam (findChainEntry (node.getChainVar(), type, occurrence), key, -12345.0);
    }

    /** Sets the chain from its JSON text as one undo step. */
    inline void setDevicesOf (tracktion::engine::DeviceChainPlugin& node, const char* description)
    {
        node.setChainUndoable (juce::JSON::parse (description));
    }

    /** How many of the strings contain the text. */
    inline int countContaining (const juce::StringArray& strings, const juce::String& text)
    {
        int n = 0;

        for (const auto& s : strings)
            n += s.contains (text) ? 1 : 0;

        return n;
    }

    /** Vox's chain in the device parameter tests: its fader, a stereo comp, a limiter and a
        Duck keyed to nothing. */
    inline const char* const voxParamDevices = R"({"entries": [
        {"type": "gain", "gain_db": 0},
        {"type": "comp", "ratio": 4, "threshold_db": -20},
        {"type": "limiter", "ceiling_db": -1},
        {"type": "duck", "key_stem_id": "", "mix": 1, "curve": 1, "length": 1}
    ]})";
}
