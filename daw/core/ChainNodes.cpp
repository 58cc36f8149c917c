// The session's chain-node map kept to the edit's plug-ins, the nodes' overrides cleared and
// their rides ended. A ride is the live writing of a chain's lane while the transport plays; it
// ends where the hand let go, or, after a stop, where playback stopped.
#include "daw/core/ChainNodes.h"
#include "daw/core/ChainHooks.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/ChannelReads.h"
#include "daw/core/Recovery.h"
#include "daw/core/Session.h"
#include "daw/core/brain/MixApply.h"

#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/Track.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/playback/TransportControl.h"

#include <set>
#include <unordered_set>

namespace te = tracktion::engine;

namespace chain_nodes_detail
{
    const juce::String faderLane ("gain.gain_db");
    constexpr double touchReturnS = 0.25;

    /** Where a ride ends: the playhead while the transport plays, else where it stopped. */
    double rideEndSeconds (te::Edit& edit, double stoppedAtS)
    {
        auto& transport = edit.getTransport();
        return transport.isPlaying() ? transport.getPosition().inSeconds() : stoppedAtS;
    }
}

namespace chain_nodes_detail
{
    /** The chain's description with every ducking and auto-filter key on `from` set to `to`;
        void when none is. */
    juce::var chainWithKeyStem (const te::DeviceChainPlugin& chain, const juce::String& from, const juce::String& to)
    {
        auto copy = chain.getChainVar().clone();
        bool changed = false;

        if (auto* entries = copy.getProperty ("entries", {}).getArray())
            for (auto& entry : *entries)
            {
                const auto type = entry.getProperty ("type", {}).toString();

                if ((type == "duck" || type == "auto_filter") && entry.getProperty ("key_stem_id", {}).toString() == from)
                    if (auto* object = entry.getDynamicObject())
                    {
                        object->setProperty ("key_stem_id", to);
                        changed = true;
                    }
            }

        return changed ? copy : juce::var();
    }
}

namespace dawcore::chainnodes
{
void prune (Session& session)
{
    auto& nodes = session.mixResults().chainNodes;
    auto* edit = session.edit();

    if (edit == nullptr)
    {
        nodes.clear();
        return;
    }

    // A plug-in leaves the edit only with a change of its tree (a new edit is one too): while
    // the tree and the nodes are as the last prune left them, the walk would find nothing.
    // The session window's timer asks on every tick, and the walk reads every track's tree.
    auto& last = session.chainNodesPruned();
    const auto version = recovery::editVersion (session);

    if (version == last.atVersion && nodes == last.asPruned)
        return;

    // One walk over the edit's plug-ins, whatever the number of nodes.
    std::unordered_set<const te::Plugin*> inEdit;

    for (auto* plugin : edit->getAllPlugins())
        inEdit.insert (plugin);

    // The chains inside racks are mapped too ("rack:…"); their plug-ins live in the racks.
    for (auto rack : edit->getRackList().getTypes())
        if (rack != nullptr)
            for (auto* plugin : rack->getPlugins())
                inEdit.insert (plugin);

    for (auto it = nodes.begin(); it != nodes.end();)
        if (it->second == nullptr || inEdit.count (it->second) == 0)
            it = nodes.erase (it);
        else
            ++it;

    last.atVersion = version;
    last.asPruned = nodes;
}

void clearOverrides (Session& session)
{
    prune (session);

    for (auto& [id, node] : session.mixResults().chainNodes)
        if (node != nullptr)
            node->clearOverrides();

    session.host().automationChanged();
}

void endRide (Session& session, const juce::String& channel, double stoppedAtS)
{
    using namespace chain_nodes_detail;
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    // The chain the ride began on: the session's lookup (the window's chain map where a
    // window shows the session, else the edit's).
    auto* chain = chainFor (session, channel);

    if (chain == nullptr || ! chain->isRiding (faderLane))
        return;

    const bool touch = channelreads::rideModeFor (session, channel) == (int) te::AutomationMode::touch;
    chain->endRide (faderLane, rideEndSeconds (*edit, stoppedAtS), touchReturnS, touch);
    session.host().automationChanged();
}

void endAllRides (Session& session, double stoppedAtS)
{
    using namespace chain_nodes_detail;
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    // The window's chain map where a window shows the session, else the edit's chains.
    prune (session);
    const auto nodes = mixapply::chainNodes (session);
    juce::StringArray riding;

    for (auto& [id, node] : nodes)
        if (node != nullptr && node->isRiding (faderLane))
            riding.add (id);

    for (const auto& id : riding)
        endRide (session, id, stoppedAtS);

    const double endS = rideEndSeconds (*edit, stoppedAtS);
    std::set<te::DeviceChainPlugin*> seen;

    for (auto& [id, node] : nodes)
        if (node != nullptr && seen.insert (node).second)
            for (const auto& lane : node->getLanes())
                if (lane.param != faderLane && node->isRiding (lane.param))
                    node->endRide (lane.param, endS, 0.0, false);
}

void followRename (Session& session, const juce::String& from, const juce::String& to)
{
    auto& nodes = session.mixResults().chainNodes;

    if (const auto found = nodes.find (from); found != nodes.end())
    {
        auto* kept = found->second;
        nodes.erase (found);
        nodes[to] = kept;
    }

    // A session nothing shows keeps no nodes of its own: its chains are the edit's.
    auto& chains = mixapply::chainNodes (session);
    bool keysMoved = false;

    for (auto& [id, chain] : chains)
        if (chain != nullptr && chain->getTriggerStemId() == from)
            if (const auto changed = chain_nodes_detail::chainWithKeyStem (*chain, from, to); ! changed.isVoid())
            {
                chain->setChainStep (changed);
                keysMoved = true;
            }

    if (keysMoved)
    {
        prune (session);
        mixapply::wireDuckSidechains (chains);
    }
}

void shareMap (Session& session)
{
    // The lookup is the session's own member: the session outlives it.
    auto& lookup = session.chainLookup();
    lookup.find = [&session] (const juce::String& id) { return chainhooks::wiredNode (session, id); };
    lookup.all = [&session]
    {
        prune (session);
        std::vector<te::DeviceChainPlugin*> chains;
        std::set<te::DeviceChainPlugin*> seen;

        for (auto& [id, chain] : session.mixResults().chainNodes)
            if (chain != nullptr && seen.insert (chain).second)
                chains.push_back (chain);

        return chains;
    };
}
}
