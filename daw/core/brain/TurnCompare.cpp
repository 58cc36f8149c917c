// The Engineer's "a/b": the chains before the last turn played in place of the live ones
// while it is held, the live ones back when it is let go.
#include "daw/core/brain/TurnCompare.h"

#include "daw/core/Session.h"
#include "daw/core/brain/ErrandStart.h"
#include "daw/core/brain/MixApply.h"
#include "daw/devices/DeviceChainPlugin.h"

namespace dawcore::turncompare
{
juce::String press (Session& session, bool before)
{
    auto& held = session.comparedChains();
    juce::String line;

    if (before)
    {
        const auto& turnStart = session.turnStartChains();

        if (turnStart.empty())
            return {};

        // A second press keeps the chains before the run as what the release brings back.
        held = errandstart::liveChains (session);
        setChains (session, turnStart);
        line = "A (before the run)";
    }
    else
    {
        if (held.empty())
            return {};

        setChains (session, std::exchange (held, {}));
        line = "B (now)";
    }

    session.host().statusNow (line);
    return line;
}

void setChains (Session& session, const std::map<juce::String, juce::var>& chains)
{
    auto& nodes = mixapply::chainNodes (session);

    for (const auto& [trackId, chain] : chains)
        if (const auto node = nodes.find (trackId); node != nodes.end() && node->second != nullptr && chain.isObject())
            node->second->setChain (chain);
}
}
