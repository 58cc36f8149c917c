/*
 * Matches a return device in a chain's entries to the engine's wet insert that runs it, and reads
 * that insert's levels. The level lookup asks for the ordinal first and takes the chain's send-bus
 * levels when the answer is negative.
 */
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/devices/DeviceChain.h"

namespace
{
    bool wetIsReturnType (const juce::String& t)
    {
        return t == "return_reverb" || t == "return_delay" || t == "return_convolution";
    }
}

// The ordinal counts the top-level return devices ahead of the match, whatever their type. With
// return_reverb, eq, return_delay, the first return_delay gets 1. No match gives -1.
int DeviceChainView::wetInsertOrdinal (const juce::Array<juce::var>& entries, const juce::String& type, int occurrence)
{
    int ordinal = 0, seen = 0;
    const auto nestedCounts = wetIsReturnType (type);

    for (const auto& entry : entries)
    {
        const auto t = entry.getProperty ("type", {}).toString();

        if (t == type)
        {
            if (seen == occurrence)
                return ordinal;

            ++seen;
        }
        else if (t == "send_return" && nestedCounts)
        {
            if (const auto* nested = entry.getProperty ("return_entries", {}).getArray())
            {
                for (const auto& inner : *nested)
                {
                    if (inner.getProperty ("type", {}).toString() != type)
                        continue;

                    // Devices nested in a send_return use up occurrences but never raise the
                    // ordinal, so a nested match has none to give.
                    if (seen == occurrence)
                        return -1;

                    ++seen;
                }
            }
        }

        if (wetIsReturnType (t))
            ++ordinal;
    }

    return -1;
}

DeviceChainView::WetLevels DeviceChainView::wetInsertLevels (const juce::Array<juce::var>& entries, const juce::String& type,
                                                             int occurrence, const DeviceChain& chain)
{
    const auto ordinal = wetInsertOrdinal (entries, type, occurrence);

    if (ordinal < 0)
        return { chain.sendBusInDb.load (std::memory_order_relaxed), chain.sendBusOutDb.load (std::memory_order_relaxed) };

    return { chain.getWetInsertInDb (ordinal), chain.getWetInsertWetDb (ordinal) };
}
