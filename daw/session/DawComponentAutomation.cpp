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
    /** Ends whatever ride runs on the chain: a ride always writes into a lane of its
        target, and ending one that is not running does nothing. */
    void endRidesOn (te::MonitorChainPlugin& chain, double now)
    {
        for (const auto& lane : chain.getLanes())
            chain.endRide (lane.param, now, 0.0, false);
    }

    template <typename Fn>
    void forEachChain (DawComponent& window, Fn&& fn)
    {
        window.pruneChainNodes();
        std::set<te::MonitorChainPlugin*> seen;

        for (auto& [id, chain] : window.trackedNodes)
            if (chain != nullptr && seen.insert (chain).second)
                fn (*chain);
    }
}

void rideEnd (DawComponent& window, const juce::String& channel)
{
    if (auto* edit = window.getEdit())
        if (auto* chain = window.nodeForTrack (channel))
            endRidesOn (*chain, edit->getTransport().getPosition().inSeconds());
}

void endAllRides (DawComponent& window)
{
    if (auto* edit = window.getEdit())
    {
        const double now = edit->getTransport().getPosition().inSeconds();
        forEachChain (window, [now] (te::MonitorChainPlugin& chain) { endRidesOn (chain, now); });
    }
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
