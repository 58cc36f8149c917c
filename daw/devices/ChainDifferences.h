#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <tuple>
#include <vector>

namespace tracktion::engine
{
    /** What changed between two chain descriptions, devices named by type and occurrence (the
        n-th top-level entry of the type, from 0). The fader ("gain") and untyped entries take
        no part; a "send_return" is compared as a whole. */
    struct ChainStructureDiff
    {
        /** One type per added device (a type added twice appears twice). */
        juce::StringArray added;
        /** Removed devices by their occurrence in the old chain, highest first per type. */
        std::vector<std::pair<juce::String, int>> removed;
        /** Devices whose "enabled" differs, and added devices that arrive off: occurrence in
            the new chain and the new flag. */
        std::vector<std::tuple<juce::String, int, bool>> enabledChanges;
        /** The new chain's "type#n" tokens and "after" placements ("-" for none), filled
            together when the order or a placement changed. */
        juce::StringArray order, placements;
        /** Added devices and devices whose text or list settings changed: occurrence in the
            new chain and the new chain's entry object (shared, not copied). */
        std::vector<std::tuple<juce::String, int, juce::var>> changedEntries;

        bool isEmpty() const noexcept
        {
            return added.isEmpty() && removed.empty() && enabledChanges.empty() && order.isEmpty() && changedEntries.empty();
        }
    };

    using ChainParamReport = std::function<void (const juce::String& type, int occurrence, const juce::String& key, double value)>;

    /** The structural difference from oldChain to newChain. A missing "entries" is an empty chain. */
    ChainStructureDiff diffChainStructure (const juce::var& oldChain, const juce::var& newChain);

    /** Reports every numeric (or boolean, as 0 or 1) parameter of the new chain's devices whose
        value differs by more than 1e-9 from the same device of the old chain, with the new
        value; every parameter of a device without an old counterpart. Per-band objects report
        "band_key". Nothing happens when `report` is empty. */
    void diffChainParams (const juce::var& oldChain, const juce::var& newChain, const ChainParamReport& report);
}
