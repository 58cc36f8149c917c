// The window's chain node map and the chains themselves kept in step with the tracks'
// hosted plug-ins: stale nodes dropped and overrides cleared (the session's,
// daw/core/ChainNodes.h), chain tails re-synced, placements moved along with a moving
// plug-in, the device order told to the brain, and the plug-in guard's switch-off lifted
// from a trusted plug-in.
#include "daw/window/DawComponent.h"
#include "daw/core/ChainNodes.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/HostedPlugins.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/ChainOrder.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawTrackContents.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"

namespace te = tracktion::engine;

void DawComponent::pruneChainNodes()
{
    dawcore::chainnodes::prune (*session);
}

void DawComponent::clearAllOverrides()
{
    dawcore::chainnodes::clearOverrides (*session);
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
