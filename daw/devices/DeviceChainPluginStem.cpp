/*
 * Answers questions about the stem from its chain entries: how wide it is and how many EQ steps it
 * takes. The width getters all use the first "width" entry, and differ in how they treat one that
 * is switched off. The EQ count comes from the engine's slots once it has assigned some, and is
 * otherwise worked out from the order of the entries.
 */
#include "daw/devices/DeviceChainPlugin.h"

namespace tracktion::engine
{

namespace chain_stem_detail
{
    // The pointer leads into the given array, so callers keep their copy of the entries in a local
    // while they use it.
    const juce::var* firstWidthEntry (const juce::Array<juce::var>& entries)
    {
        for (auto& entry : entries)
            if (entry.getProperty ("type", {}).toString() == "width")
                return &entry;

        return nullptr;
    }

    bool isEqFamily (const juce::String& type)
    {
        return type == "eq" || type == "tilt" || type == "match_eq";
    }

    /** Entries the chain engine gives a place in its entry table. */
    constexpr int entryTableSize = 128;
}

// Gives the width in effect: an entry set to 1.6 but switched off gives 1.0 here, while
// getStemWidthSet still gives 1.6.
float DeviceChainPlugin::getStemWidth() const
{
    const auto entries = chainEntries();

    if (auto* entry = chain_stem_detail::firstWidthEntry (entries))
        return (bool) entry->getProperty ("enabled", true) ? (float) (double) entry->getProperty ("width", 1.0) : 1.0f;

    return 1.0f;
}

// A chain without a width entry counts as on.
bool DeviceChainPlugin::isStemWidthOn() const
{
    const auto entries = chainEntries();

    if (auto* entry = chain_stem_detail::firstWidthEntry (entries))
        return (bool) entry->getProperty ("enabled", true);

    return true;
}

float DeviceChainPlugin::getStemWidthSet() const
{
    const auto entries = chainEntries();

    if (auto* entry = chain_stem_detail::firstWidthEntry (entries))
        return (float) (double) entry->getProperty ("width", 1.0);

    return 1.0f;
}

int DeviceChainPlugin::eqRunCount() const
{
    const auto entries = chainEntries();
    // Keeps the index into entrySlot below the table size; entries past it are not counted.
    const int counted = juce::jmin (entries.size(), chain_stem_detail::entryTableSize);
    bool engineHasSlots = false;

    for (int j = 0; j < counted; ++j)
        engineHasSlots = engineHasSlots || monitor.entrySlot[(size_t) j].load (std::memory_order_relaxed) > 0;

    // The engine's step numbers: EQ-family entries it merged into one bank share one.
    if (engineHasSlots)
    {
        int banks = 0, last = -1;

        for (int j = 0; j < counted; ++j)
        {
            if (! chain_stem_detail::isEqFamily (entries.getReference (j).getProperty ("type", {}).toString()))
                continue;

            const int slot = monitor.entrySlot[(size_t) j].load (std::memory_order_relaxed);
            // Entries without a slot are skipped and do not end a bank: EQ slots 2, 2, 0, 5 make
            // two banks, and 2, 0, 2 make one.
            const int b = slot > 0 ? slot : -1;

            if (b >= 0 && b != last)
                ++banks;

            if (b >= 0)
                last = b;
        }

        return banks;
    }

    // Before the engine took the chain: the runs it will merge.
    int runs = 0;
    // A device of another type ends a run, so eq, tilt, gain, eq is one run, but eq, duck, eq is
    // two.
    bool previousWasEq = false;
    juce::String previousPart;

    for (int i = 0; i < juce::jmin (entries.size(), chain_stem_detail::entryTableSize); ++i)
    {
        const auto& entry = entries.getReference (i);
        const auto type = entry.getProperty ("type", {}).toString();

        if (! chain_stem_detail::isEqFamily (type))
        {
            // The fader sits at the head of the chain and takes no bank step of its own.
            if (type != "gain" && type.isNotEmpty())
                previousWasEq = false;

            continue;
        }

        const auto part = entry.getProperty ("after", {}).toString();

        // Neighbouring EQ entries with different "after" values also count as separate runs.
        if (! previousWasEq || part != previousPart)
            ++runs;

        previousWasEq = true;
        previousPart = part;
    }

    return runs;
}

} // namespace tracktion::engine
