#include "daw/devices/RackChainMeta.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/MonitorChainPlugin.h"

#include "engine/model/racks/MacroParameter.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <map>

namespace te = tracktion::engine;

namespace rack_chain_meta_detail
{
    juce::ValueTree chainRow (te::RackType& rack, int index)
    {
        return rack.state.getChildWithName (storedids::qorChains).getChild (index);
    }

    te::VolumeAndPanPlugin* volumeOf (const dawrack::Chain& chain)
    {
        for (auto* plugin : chain)
            if (auto* volume = dynamic_cast<te::VolumeAndPanPlugin*> (plugin))
                return volume;

        return nullptr;
    }
}

juce::String dawrack::chainName (te::RackType& rack, const Chain&, int index)
{
    const auto stored = rack_chain_meta_detail::chainRow (rack, index)[storedids::chainName].toString();
    return stored.isNotEmpty() ? stored : "Chain " + juce::String (index + 1);
}

bool dawrack::chainMuted (te::RackType& rack, int index)
{
    return (bool) rack_chain_meta_detail::chainRow (rack, index).getProperty (storedids::chainMute, false);
}

bool dawrack::chainSoloed (te::RackType& rack, int index)
{
    return (bool) rack_chain_meta_detail::chainRow (rack, index).getProperty (storedids::chainSolo, false);
}

float dawrack::chainVolumeDb (te::RackType& rack, const std::vector<Chain>& chains, int index)
{
    if (! juce::isPositiveAndBelow (index, (int) chains.size()))
        return 0.0f;

    // A chain silenced by mute or solo keeps its real level in the stash.
    if (const auto row = rack_chain_meta_detail::chainRow (rack, index); (bool) row.getProperty (storedids::chainStashed, false))
        return (float) row[storedids::chainStashDb];

    auto* volume = rack_chain_meta_detail::volumeOf (chains[(size_t) index]);
    return volume != nullptr ? volume->getVolumeDb() : 0.0f;
}

juce::String dawrack::chainNodeId (te::RackType& rack, const Chain& chain, int index)
{
    for (auto* plugin : chain)
        if (dynamic_cast<te::MonitorChainPlugin*> (plugin) != nullptr)
            return "rack:" + rack.getName() + "#" + plugin->itemID.toString();

    return "rack:" + rack.getName() + "#i" + juce::String (index);
}

std::vector<dawrack::MacroTarget> dawrack::macroTargets (te::RackType& rack, int macroIndex)
{
    std::vector<MacroTarget> targets;
    const auto macros = rack.getMacroParameters();

    if (! juce::isPositiveAndBelow (macroIndex, macros.size()))
        return targets;

    const auto plugins = rack.getPlugins();

    for (auto& assignment : macros[macroIndex]->getAssignments())
    {
        MacroTarget target;

        for (int i = 0; i < plugins.size(); ++i)
        {
            auto* plugin = plugins.getUnchecked (i);
            if (plugin->itemID != assignment.pluginID)
                continue;

            target.pluginIndex = i;
            target.device = plugin->getName();
            const auto params = plugin->getAutomatableParameters();

            for (int p = 0; p < params.size(); ++p)
                if (params.getUnchecked (p)->paramID == assignment.paramID)
                {
                    target.paramIndex = p;
                    target.paramName = params.getUnchecked (p)->getParameterName();
                }

            if (dynamic_cast<te::MonitorChainPlugin*> (plugin) != nullptr)
                target.liveTarget = assignment.paramID;
        }

        target.min = assignment.offset;
        target.max = assignment.offset + assignment.value;
        targets.push_back (target);
    }

    return targets;
}

juce::String deviceLabel (const juce::String& type)
{
    static const std::map<juce::String, juce::String> labels {
        { "eq", "EQ" }, { "comp", "Compressor" }, { "limiter", "Limiter" }, { "gate", "Gate" },
        { "deess", "De-esser" }, { "duck", "Ducker" }, { "sat", "Saturation" }, { "width", "Width" },
        { "utility", "Utility" }, { "tilt", "Tilt EQ" }, { "match_eq", "Match EQ" }, { "reverb", "Reverb" },
        { "delay", "Delay" }, { "mb_comp", "Multiband Compressor" }, { "ott", "OTT" },
        { "dynamic_eq", "Dynamic EQ" }, { "transient", "Transient Shaper" }, { "auto_filter", "Auto Filter" },
        { "imager", "Imager" }, { "overdrive", "Overdrive" }, { "gain", "Gain" },
    };

    const auto found = labels.find (type);
    return found != labels.end() ? found->second : type;
}
