// Rack chains seen from the session window: the node ids of their native nodes and the
// plug-in a command addresses by chain and slot.
#include "daw/window/DawComponent.h"

#include "daw/devices/MonitorChainPlugin.h"
#include "daw/devices/RackModel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

juce::String DawComponent::nodeIdForRackNode (te::RackType& rack, te::MonitorChainPlugin* node)
{
    const auto chains = dawrack::deriveChains (rack);

    for (int c = 0; c < (int) chains.size(); ++c)
        if (dawrack::chainNativeNode (chains[(size_t) c]) == node)
            return dawrack::chainNodeId (rack, chains[(size_t) c], c);

    return {};
}

te::Plugin* DawComponent::rackDeviceAt (te::RackType& rack, const juce::var& args)
{
    const auto chains = dawrack::deriveChains (rack);
    const int chain = args.getProperty ("chain", -1);
    const int slot = args.getProperty ("slot", -1);

    if (! juce::isPositiveAndBelow (chain, (int) chains.size())
        || ! juce::isPositiveAndBelow (slot, chains[(size_t) chain].plugins.size()))
        return nullptr;

    return chains[(size_t) chain].plugins.getUnchecked (slot);
}

te::RackType* DawComponent::rackFromArgs (const juce::var& args) const
{
    auto* edit = getEdit();

    if (edit == nullptr)
        return nullptr;

    if (const auto name = args.getProperty ("rack", {}).toString(); name.isNotEmpty())
        for (auto* type : edit->getRackList().getTypes())
            if (type->getName() == name)
                return type;

    if (const auto channel = args.getProperty ("track", {}).toString(); channel.isNotEmpty())
        if (auto* track = channelById (channel))
            for (auto* plugin : track->pluginList)
                if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
                    return instance->getRackType().get();

    return nullptr;
}
