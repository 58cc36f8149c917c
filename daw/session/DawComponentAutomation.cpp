/*
 * Ends rides through the window and clears or counts the overrides of its tracked chains, both
 * through one walk that first prunes the node map, so that no chain gone from the edit is touched.
 */
#include "daw/session/DawAutomationHold.h"

#include "daw/devices/MonitorChainPlugin.h"
#include "daw/window/DawComponent.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include <set>

namespace te = tracktion::engine;

namespace dawsession
{
namespace
{
    template <typename Fn>
    void forEachChain (DawComponent& window, Fn&& fn)
    {
        window.pruneChainNodes();
        // One chain may stand under several ids; without this set countAllOverrides would add its
        // targets once per id.
        std::set<te::MonitorChainPlugin*> seen;

        for (auto& [id, chain] : window.trackedNodes)
            if (chain != nullptr && seen.insert (chain).second)
                fn (*chain);
    }
}

void rideEnd (DawComponent& window, const juce::String& channel)
{
    window.rideEnd (channel);
}

void endAllRides (DawComponent& window)
{
    window.endAllRides();
}

void clearAllOverrides (DawComponent& window)
{
    forEachChain (window, [] (te::MonitorChainPlugin& chain) { chain.clearOverrides(); });
}

int countAllOverrides (DawComponent& window)
{
    int count = 0;
    forEachChain (window, [&count] (te::MonitorChainPlugin& chain) { count += chain.overriddenTargets().size(); });
    return count;
}
}
