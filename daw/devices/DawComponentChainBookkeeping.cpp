// The window's chain node map and the chains themselves kept in step with the tracks'
// hosted plug-ins: stale nodes dropped and overrides cleared (the session's,
// daw/core/ChainNodes.h), chain tails re-synced, placements moved along with a moving
// plug-in and the device order told to the brain (the session's, daw/core/DeviceOps.h), and
// the plug-in guard's switch-off lifted from a trusted plug-in.
#include "daw/window/DawComponent.h"
#include "daw/core/ChainNodes.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/HostedPlugins.h"

#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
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
    dawcore::devices::syncChainTails (track, rewrite, *this);
}

void DawComponent::syncAllChainTails (bool rewrite)
{
    if (edit != nullptr)
        dawcore::devices::syncAllChainTails (*edit, rewrite, *this);
}

bool DawComponent::rehomeFollowersOf (te::PluginList& list, te::DeviceChainPlugin& node, te::Plugin& moving)
{
    return dawcore::devices::rehomeFollowers (list, node, moving);
}

void DawComponent::tellBrainOrderOf (te::DeviceChainPlugin& chain)
{
    dawcore::devices::tellOrder (chain, *this);
}

void DawComponent::trustInThisEdit (const juce::String& pluginName, juce::UndoManager* um)
{
    if (edit != nullptr)
        dawcore::hostedplugins::trustInEdit (*edit, pluginName, um);
}
