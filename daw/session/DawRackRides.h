#pragma once

#include "daw/session/DawDeviceTargets.h"

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class MonitorChainPlugin;
}

/** Built-in devices are addressed by type and occurrence, and what drives one (automation
    lanes, modulators, MIDI controller mappings) is keyed by a live target that holds the
    occurrence ("comp#1.ratio"). These read a device's position and what drives it, so that
    it can travel with the device. Message thread. */
namespace dawsession
{
    /** The number of entries before `entryIndex` in the description's "entries" of the same
        "type" as that entry; 0 without an "entries" array. */
    int nativeOccAt (const juce::var& chain, int entryIndex);

    /** What drives the device of that type and occurrence on the node, as a rides record
        {"type", "occ", "lanes", "modifiers", "controllers"}; the node is not changed. */
    juce::var collectNativeRides (tracktion::engine::MonitorChainPlugin& node, const juce::String& type, int occurrence);
}
