/*
 * Answers questions about the plug-in's live chain description, reports what a new description
 * changed, and handles the sidechain source and the save path. The readers walk the entries
 * through chainEntries and look at types and fields without checking whether an entry is enabled.
 */
#include "DeviceChainPlugin.h"

#include "ChainOverrideState.h"
#include "DeviceLevels.h"
#include "DeviceChain.h"
#include "engine/model/Track.h"

#include <map>

namespace tracktion::engine
{

void DeviceChainPlugin::reportChainChange (const juce::var& before, const juce::var& after)
{
    if (chainReportHolds > 0)
        return;

    // Parameters of devices that were there before: the fader's level, then the others.
    std::map<juce::String, int> oldCounts;

    if (auto* entries = before.getProperty ("entries", {}).getArray())
        for (auto& entry : *entries)
            ++oldCounts[entry.getProperty ("type", {}).toString()];

    diffChainParams (before, after, [this, &oldCounts] (const juce::String& type, int occurrence, const juce::String& key, double value)
    {
        // Occurrences beyond the old count belong to added devices, which the structure report
        // covers. Going from one "eq" to two reports parameters for occurrence 0 only; a type not
        // there before counts as 0.
        if (occurrence >= oldCounts[type])
            return;

        // The fader's level goes only to its own hook, even when that hook is not set.
        if (type == "gain" && key == "gain_db")
        {
            if (onLevelChange != nullptr)
                onLevelChange ((float) value);
        }
        else if (onParameterChange != nullptr)
        {
            onParameterChange (type, occurrence, key, value);
        }
    });

    if (onChainStructure != nullptr)
        if (auto diff = diffChainStructure (before, after); ! diff.isEmpty())
            onChainStructure (diff);
}

juce::String DeviceChainPlugin::getTriggerStemId() const
{
    for (auto& entry : chainEntries())
    {
        const auto type = entry.getProperty ("type", {}).toString();
        const auto stem = entry.getProperty ("key_stem_id", {}).toString();

        if ((type == "duck" || type == "auto_filter") && stem.isNotEmpty())
            return stem;
    }

    return {};
}

void DeviceChainPlugin::setSidechainSource (Track* track)
{
    if (track == nullptr)
    {
        if (hasSidechainSource())
            setSidechainSourceID ({});

        return;
    }

    // The source is written only when it differs, so repeated calls with the same track leave the
    // state alone.
    if (getSidechainSourceID() != track->itemID)
        setSidechainSourceID (track->itemID);

    // Guessing only without wires preserves a routing that already exists.
    if (getNumWires() == 0)
        guessSidechainRouting();
}

void DeviceChainPlugin::flushPluginStateToValueTree()
{
    Plugin::flushPluginStateToValueTree();
    // Runs before the chain is written, because it stores the lanes and re-applies the chain.
    flushScalarStateNow();

    // No undo step: a save writes the chain the plug-in plays (an open gesture included).
    syncChainProperty();
    chainoverrides::store (*this, false);
}

// The array is a copy, but its object entries are shared with chainVar, so callers must not modify
// them.
juce::Array<juce::var> DeviceChainPlugin::chainEntries() const
{
    if (auto* entries = chainVar.getProperty ("entries", {}).getArray())
        return *entries;

    return {};
}

float DeviceChainPlugin::getStemGainDb() const
{
    for (auto& entry : chainEntries())
        if (entry.getProperty ("type", {}).toString() == "gain")
            return (float) (double) entry.getProperty ("gain_db", 0.0);

    return 0.0f;
}

int DeviceChainPlugin::getChainEntryCount() const
{
    int count = 0;

    for (auto& entry : chainEntries())
    {
        auto type = entry.getProperty ("type", {}).toString();

        if (type.isNotEmpty() && type != "gain")
            ++count;
    }

    return count;
}

juce::var DeviceChainPlugin::getDeviceLevelsVar() const
{
    monitor.noteMeterRead();
    return deviceLevelsOf (chainVar, monitor);
}

// This is the user's stored setting; the delay actually applied is kept in delayLine and can
// differ.
double DeviceChainPlugin::getTrackDelayMs() const
{
    return (double) state.getProperty ("trackDelayMs", 0.0);
}

} // namespace tracktion::engine
