/*
 * Keeps the device chain's description and answers questions about it by walking the stored
 * entries; no audio is processed here. setChain replaces the description with a deep copy, and the
 * stem gain, device count and level rows are worked out afresh from it on each call through
 * chainEntries. A chain that was never set therefore reads as an empty one. Entries of type "gain"
 * supply the stem gain and are left out of the count and the rows.
 */
#include "MonitorChainPlugin.h"

#include "MonitorChain.h"

#include <map>

namespace tracktion::engine
{

MonitorChainPlugin::MonitorChainPlugin (PluginCreationInfo info) : Plugin (info) {}
MonitorChainPlugin::~MonitorChainPlugin() = default;

AutomatableParameter::Ptr MonitorChainPlugin::scalarParamFor (const juce::String& target)
{
    if (! MonitorChain::isLiveParamTarget (target))
        return {};

    // Looking the parameter up first keeps one parameter per target, so repeated calls return the
    // same object.
    if (auto existing = getAutomatableParameterByID (target))
        return existing;

    // The parameter is named by its target, so its full name is the track, the chain's
    // name and the target: what a controller mapping stores.
    return addParam (target, target, { 0.0f, 1.0f });
}

void MonitorChainPlugin::setChain (const juce::var& chain)
{
    chainVar = chain.clone();
}

// The array is a copy, but the entry objects in it are reference-counted and shared with chainVar,
// so writing through an entry would change the stored chain.
juce::Array<juce::var> MonitorChainPlugin::chainEntries() const
{
    if (auto* entries = chainVar.getProperty ("entries", {}).getArray())
        return *entries;

    return {};
}

float MonitorChainPlugin::getStemGainDb() const
{
    for (auto& entry : chainEntries())
        if (entry.getProperty ("type", {}).toString() == "gain")
            return (float) (double) entry.getProperty ("gain_db", 0.0);

    return 0.0f;
}

int MonitorChainPlugin::getChainEntryCount() const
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

juce::var MonitorChainPlugin::getDeviceLevelsVar() const
{
    juce::Array<juce::var> levels;
    std::map<juce::String, int> seen;

    for (auto& entry : chainEntries())
    {
        auto type = entry.getProperty ("type", {}).toString();

        if (type == "gain")
            continue;

        auto* row = new juce::DynamicObject();
        row->setProperty ("type", type);
        // A type not yet in the map starts at 0, and the count rises after it is read: the types
        // eq, comp, eq give the occurrences 0, 0, 1.
        row->setProperty ("occ", seen[type]++);
        row->setProperty ("enabled", (bool) entry.getProperty ("enabled", true));

        // No meter runs yet, so every level reads as silence.
        for (auto* key : { "in_db", "out_db", "delta_db", "out_peak_db" })
            row->setProperty (key, -120.0);

        levels.add (juce::var (row));
    }

    return levels;
}

double MonitorChainPlugin::getTrackDelayMs() const
{
    return (double) state.getProperty ("trackDelayMs", 0.0);
}

} // namespace tracktion::engine
