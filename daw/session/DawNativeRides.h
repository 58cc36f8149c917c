#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace tracktion::engine
{
class DeviceChainPlugin;
}

/** Carrying what drives built-in devices when devices move on a chain: the rides of a
    rides description (made by collectNativeRides) are deleted and counted here, and moved
    entries are appended to a chain as one undo step. Message thread. */
namespace dawsession
{
    /** One rack-macro assignment of a built-in device's parameter, as it travels when the
        device moves: the macro, the field of the parameter's target and whether the target
        carried "#", and the normalised values at macro 0 (start) and at macro 1 (end). Rows
        travel grouped by occurrence (ascending), each group in the order found. */
    struct NativeMacroRow
    {
        int macro = 0;
        juce::String field;
        bool explicitOccurrence = false;
        float start = 0.0f, end = 1.0f;
    };

    using NativeMacroRows = std::map<int, std::vector<NativeMacroRow>>;

    /** Deletes the description's lanes (by "param"), modulators (by "target") and
        controller mappings (of the chain's parameter whose id is the record's "param");
        a record whose parameter is not found, or a missing member, is passed over. */
    void clearNativeRides (tracktion::engine::DeviceChainPlugin&, const juce::var& rides);

    /** The number of lanes, modulators and controllers the description holds. */
    int countNativeRides (const juce::var& rides);

    /** Appends deep copies of the entries to the chain's "entries" (made when missing) as
        one undo step; answers the number of entries before, the index of the first one
        appended. */
    int appendNativeEntries (tracktion::engine::DeviceChainPlugin&, const juce::Array<juce::var>& entries);
}
