// The window's chain node map and the chains themselves kept in step with the tracks'
// hosted plug-ins: stale nodes dropped, overrides cleared, chain tails re-synced, placements
// moved along with a moving plug-in, the device order told to the brain, and the plug-in
// guard's switch-off lifted from a trusted plug-in.
#include "daw/window/DawComponent.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/HostedPlugins.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/ChainOrder.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawTrackContents.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/ExternalPlugin.h"

#include <unordered_set>

namespace te = tracktion::engine;

void DawComponent::pruneChainNodes()
{
    if (edit == nullptr)
    {
        trackedNodes.clear();
        return;
    }

    // A plug-in leaves the edit only with a change of its tree (a new edit is one too): while
    // the tree and the nodes are as the last prune left them, the walk would find nothing.
    // The session timer asks on every tick, and the walk reads every track's tree.
    const auto version = editVersion();

    if (version == nodesPrunedAtVersion && trackedNodes == nodesAsPruned)
        return;

    // One walk over the edit's plug-ins, whatever the number of nodes.
    const auto all = edit->getAllPlugins();
    std::unordered_set<const te::Plugin*> inEdit;

    for (auto* plugin : all)
        inEdit.insert (plugin);

    // The chains inside racks are mapped too ("rack:…"); their plug-ins live in the racks.
    for (auto rack : edit->getRackList().getTypes())
        if (rack != nullptr)
            for (auto* plugin : rack->getPlugins())
                inEdit.insert (plugin);

    for (auto it = trackedNodes.begin(); it != trackedNodes.end();)
        if (it->second == nullptr || inEdit.count (it->second) == 0)
            it = trackedNodes.erase (it);
        else
            ++it;

    nodesPrunedAtVersion = version;
    nodesAsPruned = trackedNodes;
}

void DawComponent::clearAllOverrides()
{
    pruneChainNodes();

    // Each node clears its list under its own lock: the audio thread reads it while lanes play.
    for (auto& [id, node] : trackedNodes)
        if (node != nullptr)
            node->clearOverrides();

    if (arrangeView != nullptr)
        arrangeView->repaint();
}

void DawComponent::syncChainTailsOn (te::Track& track, bool rewrite)
{
    te::DeviceChainPlugin* head = nullptr;

    for (auto* plugin : track.pluginList)
        if ((head = dynamic_cast<te::DeviceChainPlugin*> (plugin)) != nullptr)
            break;

    if (head == nullptr)
        return;

    // A wired chain reports its own rewrite through its structure hook (the order among
    // the co-edits of that change); telling the order again would report one move twice.
    const bool reportsItself = head->onChainStructure != nullptr;
    const auto changed = dawsession::syncChainTails (track.pluginList, head, rewrite);

    if (changed.chainChanged && ! reportsItself)
        tellBrainOrderOf (*head);

    if ((changed.chainChanged || changed.tailsChanged) && deviceView != nullptr)
        deviceView->scheduleRebuild();
}

void DawComponent::syncAllChainTails (bool rewrite)
{
    if (edit == nullptr)
        return;

    for (auto* track : te::getAudioTracks (*edit))
        syncChainTailsOn (*track, rewrite);
}

bool DawComponent::rehomeFollowersOf (te::PluginList& list, te::DeviceChainPlugin& node, te::Plugin& moving)
{
    return dawcore::devices::rehomeFollowers (list, node, moving);
}

void DawComponent::tellBrainOrderOf (te::DeviceChainPlugin& chain)
{
    const auto query = didudad::orderQuery (chain.getChainVar());

    for (const auto& [id, node] : trackedNodes)
        if (node == &chain && ! id.startsWith ("rack:"))
            queueCoedit ("/api/device_order?" + query + "&stem=" + juce::URL::addEscapeChars (id, true), true);
}

void DawComponent::trustInThisEdit (const juce::String& pluginName, juce::UndoManager* um)
{
    if (edit != nullptr)
        dawcore::hostedplugins::trustInEdit (*edit, pluginName, um);
}
