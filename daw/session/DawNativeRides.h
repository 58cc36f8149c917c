#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class MonitorChainPlugin;
}

/** Carrying what drives built-in devices when devices move on a chain: the rides of a
    rides description (made by collectNativeRides) are deleted and counted here, and moved
    entries are appended to a chain as one undo step. Message thread. */
namespace dawsession
{
    /** Deletes the description's lanes (by "param"), modulators (by "target") and
        controller mappings (of the chain's parameter whose id is the record's "param");
        a record whose parameter is not found, or a missing member, is passed over. */
    void clearNativeRides (tracktion::engine::MonitorChainPlugin&, const juce::var& rides);

    /** The number of lanes, modulators and controllers the description holds. */
    int countNativeRides (const juce::var& rides);

    /** Appends deep copies of the entries to the chain's "entries" (made when missing) as
        one undo step; answers the number of entries before, the index of the first one
        appended. */
    int appendNativeEntries (tracktion::engine::MonitorChainPlugin&, const juce::Array<juce::var>& entries);
}
