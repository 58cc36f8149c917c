#include "MonitorChainPlugin.h"

#include "MonitorChain.h"
#include "engine/model/Track.h"

#include <map>

namespace tracktion::engine
{

namespace monitor_chain_plugin_detail
{
    static const juce::Identifier chainProp { "pelChain" };
}

MonitorChainPlugin::MonitorChainPlugin (PluginCreationInfo info) : Plugin (info)
{
    if (auto stored = juce::JSON::parse (state[monitor_chain_plugin_detail::chainProp].toString()); stored.isObject())
        chainVar = stored;
}
MonitorChainPlugin::~MonitorChainPlugin() = default;

AutomatableParameter::Ptr MonitorChainPlugin::scalarParamFor (const juce::String& target)
{
    if (! MonitorChain::isLiveParamTarget (target))
        return {};

    if (auto existing = getAutomatableParameterByID (target))
        return existing;

    // The parameter is named by its target, so its full name is the track, the chain's
    // name and the target: what a controller mapping stores.
    return addParam (target, target, { 0.0f, 1.0f });
}

void MonitorChainPlugin::setChain (const juce::var& chain)
{
    auto before = chainVar;
    chainVar = chain.clone();
    reportChainChange (before, chainVar);
}

namespace
{
    /** The entries of a description by "type#occurrence", in chain order. */
    std::vector<std::pair<juce::String, juce::var>> keyedChainEntries (const juce::var& chain)
    {
        std::vector<std::pair<juce::String, juce::var>> keyed;
        std::map<juce::String, int> seen;

        if (auto* entries = chain.getProperty ("entries", {}).getArray())
            for (auto& entry : *entries)
            {
                const auto type = entry.getProperty ("type", {}).toString();

                if (type.isNotEmpty())
                    keyed.emplace_back (type + "#" + juce::String (seen[type]++), entry);
            }

        return keyed;
    }

    const juce::var* findKeyedEntry (const std::vector<std::pair<juce::String, juce::var>>& keyed, const juce::String& key)
    {
        for (auto& [k, entry] : keyed)
            if (k == key)
                return &entry;

        return nullptr;
    }
}

void MonitorChainPlugin::reportChainChange (const juce::var& before, const juce::var& after)
{
    const auto old = keyedChainEntries (before), now = keyedChainEntries (after);
    ChainStructureDiff diff;
    juce::StringArray oldOrder, sharedOrder;

    for (auto& [key, entry] : old)
        if (findKeyedEntry (now, key) == nullptr)
            diff.removed.add (key);
        else
            oldOrder.add (key);

    for (auto& [key, entry] : now)
    {
        const auto* was = findKeyedEntry (old, key);

        if (was == nullptr)
        {
            diff.added.add (key);
            continue;
        }

        sharedOrder.add (key);
        const bool wasOn = (bool) was->getProperty ("enabled", true), isOn = (bool) entry.getProperty ("enabled", true);

        if (wasOn != isOn)
            (isOn ? diff.enabled : diff.disabled).add (key);

        const auto type = key.upToLastOccurrenceOf ("#", false, false);
        const int occurrence = key.fromLastOccurrenceOf ("#", false, false).getIntValue();

        if (auto* object = entry.getDynamicObject())
            for (auto& property : object->getProperties())
            {
                if (! (property.value.isDouble() || property.value.isInt() || property.value.isInt64()))
                    continue;

                const double value = property.value;

                if ((double) was->getProperty (property.name, value + 1.0) == value)
                    continue;

                if (type == "gain" && property.name.toString() == "gain_db")
                {
                    if (onLevelChange != nullptr)
                        onLevelChange ((float) value);
                }
                else if (onParameterChange != nullptr)
                    onParameterChange (type, occurrence, property.name.toString(), value);
            }
    }

    diff.reordered = oldOrder != sharedOrder;

    // The fader entry is a level, not a device.
    for (auto* list : { &diff.added, &diff.removed })
        for (int i = list->size(); --i >= 0;)
            if ((*list)[i].startsWith ("gain#"))
                list->remove (i);

    if (! diff.isEmpty() && onChainStructure != nullptr)
        onChainStructure (diff);
}

juce::String MonitorChainPlugin::getTriggerStemId() const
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

void MonitorChainPlugin::setSidechainSource (Track* track)
{
    if (track == nullptr)
    {
        if (hasSidechainSource())
            setSidechainSourceID ({});

        return;
    }

    if (getSidechainSourceID() != track->itemID)
        setSidechainSourceID (track->itemID);

    if (getNumWires() == 0)
        guessSidechainRouting();
}

void MonitorChainPlugin::flushPluginStateToValueTree()
{
    Plugin::flushPluginStateToValueTree();

    // No undo step: a save writes the chain the plug-in plays.
    if (chainVar.isObject())
        state.setProperty (monitor_chain_plugin_detail::chainProp, juce::JSON::toString (chainVar, true, 15), nullptr);
    else
        state.removeProperty (monitor_chain_plugin_detail::chainProp, nullptr);
}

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
