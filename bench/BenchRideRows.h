#pragma once

#include "daw/devices/ChainJson.h"
#include "daw/devices/DeviceChainPlugin.h"

/** What drives a chain node's devices, as sorted text rows the benches compare before and
    after the work they time. */
namespace benchrides
{
    /** Each lane as its target and the text of its points, sorted by target. */
    inline juce::StringArray laneRows (tracktion::engine::DeviceChainPlugin& node)
    {
        juce::StringArray rows;

        if (const auto lanes = node.serializeLanesUncapped(); auto* list = lanes.getArray())
            for (auto& lane : *list)
                rows.add (lane["param"].toString() + " " + chainjson::oneLine (lane["points"]));

        rows.sort (false);
        return rows;
    }

    /** The targets of the node's modulators, sorted. */
    inline juce::StringArray modulatorTargets (tracktion::engine::DeviceChainPlugin& node)
    {
        juce::StringArray targets;

        if (const auto modulators = node.getModifiersVar(); auto* list = modulators.getArray())
            for (auto& modulator : *list)
                targets.add (modulator["target"].toString());

        targets.sort (false);
        return targets;
    }
}
