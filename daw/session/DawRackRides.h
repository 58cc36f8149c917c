#pragma once

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawDeviceTargets.h"
#include "daw/session/DawNativeRides.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine
{
class DeviceChainPlugin;
class RackType;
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
    juce::var collectNativeRides (tracktion::engine::DeviceChainPlugin& node, const juce::String& type, int occurrence);

    /** A deep copy of the node's chain description, made an object with an "entries" array
        when it is not one. */
    juce::var editableChain (tracktion::engine::DeviceChainPlugin& node);
    /** Hands the changed description to the node as one undoable chain step. */
    void commitChainStep (tracktion::engine::DeviceChainPlugin& node, const juce::var& chain);

    /** Puts a rides record's lanes, modulators and controller mappings on the device of its
        type at `occurrence` (each target re-keyed to it); answers how many were applied. */
    int applyNativeRides (tracktion::engine::DeviceChainPlugin& node, const juce::var& rides, int occurrence);
    /** What drives one device, lifted off it to travel with it: the rides record without
        lanes, and the device's lanes as they are (their points are neither written out nor
        read back on the way). */
    struct CarriedRides
    {
        juce::var record;
        std::vector<tracktion::engine::DeviceChainPlugin::Lane> lanes;
    };

    /** The rides of the devices of the type at each of the occurrences, in that order; the
        node is not changed. */
    std::vector<CarriedRides> carryNativeRides (tracktion::engine::DeviceChainPlugin& node, const juce::String& type,
                                                const std::vector<int>& occurrences);

    /** Puts the j-th carried rides on the device of its type at `first` + j as
        applyNativeRides would put its record, storing the node's lanes once for all of
        them; answers how many were applied. */
    int applyCarriedRides (tracktion::engine::DeviceChainPlugin& node, const std::vector<CarriedRides>& carried, int first);

    /** After the device of the type at `occurrence` left: drops its rides and moves those of
        every later device of the type down one; answers the number dropped plus moved. Every
        occurrence any ride addresses is considered, however high. */
    int rekeyNativeRidesAfterRemoval (tracktion::engine::DeviceChainPlugin& node, const juce::String& type, int occurrence);
    /** After the `count` devices of the type from `first` on left together: drops their
        rides and moves those of every later device of the type down by `count`, in one pass
        over the node's rides (what removing them one by one from the last re-keys); answers
        the number dropped plus moved. */
    int rekeyNativeRidesAfterRemovals (tracktion::engine::DeviceChainPlugin& node, const juce::String& type, int first, int count);

    /** Before `count` devices of the type come in at `first`: moves the rides of every device
        of the type from `first` on up by `count`, the highest first; answers how many moved. */
    int shiftNativeRidesForInsert (tracktion::engine::DeviceChainPlugin& node, const juce::String& type, int first, int count);

    /** Takes the rack's macro mappings off the devices of the type from occurrence `first`
        on (their lanes of those targets cleared too) and answers them by occurrence. */
    NativeMacroRows takeNativeMacroRows (tracktion::engine::RackType& rack, tracktion::engine::DeviceChainPlugin& node,
                                         const juce::String& type, int first);

    /** Maps every row again onto the device of the type at base + its occurrence; answers
        how many mappings were made. */
    int putNativeMacroRows (tracktion::engine::RackType& rack, tracktion::engine::DeviceChainPlugin& node,
                            const juce::String& type, const NativeMacroRows& rows, int base);
}
