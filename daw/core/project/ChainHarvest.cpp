// The session's map of device chains by node id, read from the edit: the tracks', the
// master's and the racks' chains.
#include "daw/core/project/ChainHarvest.h"

#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackModel.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

namespace dawcore::chainharvest
{
juce::StringArray harvest (Session& session)
{
    juce::StringArray plain;
    auto* edit = session.edit();

    if (edit == nullptr)
        return plain;

    auto& nodes = session.mixResults().chainNodes;

    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();

        if (auto* chain = track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>())
            nodes[name] = chain;

        if (! dawsession::isAgentTrack (track))
            plain.add (name);
    }

    if (auto* chain = edit->getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>())
        nodes["master"] = chain;

    syncRackNodes (session);
    return plain;
}

void syncRackNodes (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    auto& nodes = session.mixResults().chainNodes;

    // Rack chains are mapped by ids beginning "rack:", rebuilt from the racks' chains: each
    // chain that holds a device chain is kept under its node id.
    for (auto it = nodes.begin(); it != nodes.end();)
        it = it->first.startsWith ("rack:") ? nodes.erase (it) : std::next (it);

    for (auto rack : edit->getRackList().getTypes())
    {
        if (rack == nullptr)
            continue;

        const auto chains = dawrack::deriveChains (*rack);

        for (int c = 0; c < (int) chains.size(); ++c)
            if (auto* node = dawrack::chainNativeNode (chains[(size_t) c]))
                nodes[dawrack::chainNodeId (*rack, chains[(size_t) c], c)] = node;
    }
}
}
