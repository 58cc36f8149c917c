// What the top bar's lamps read of the session: the amber CLIP threshold of the master's
// limiter, and the automation a hand overrode on any chain.
#include "daw/core/TopBarReads.h"

#include "daw/core/ChainNodes.h"
#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"

namespace dawcore::topbarreads
{
float clipAmberCeiling (const juce::var& chain)
{
    const auto* entries = chain.isObject() ? chain["entries"].getArray() : nullptr;

    if (entries == nullptr || entries->isEmpty())
        return -0.75f;

    // The last enabled limiter's ceiling; a quarter dB above it is still safe.
    float ceiling = -1.0f;

    for (const auto& entry : *entries)
        if (entry["type"].toString() == "limiter" && (bool) entry.getProperty ("enabled", true))
            ceiling = (float) (double) entry.getProperty ("ceiling_dbtp", -1.0);

    return ceiling + 0.25f;
}

float masterAmberCeiling (Session& session)
{
    const auto& nodes = session.mixResults().chainNodes;
    const auto master = nodes.find ("master");
    return clipAmberCeiling (master != nodes.end() && master->second != nullptr ? master->second->getChainVar() : juce::var());
}

bool anyTargetOverridden (Session& session)
{
    chainnodes::prune (session);

    for (auto& [id, chain] : session.mixResults().chainNodes)
        if (chain != nullptr && ! chain->overriddenTargets().isEmpty())
            return true;

    return false;
}
}
