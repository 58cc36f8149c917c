// The device chains of the session's channels as the edit holds them: finding a channel's
// chain node, the channels that have one, the refusals that read the edit, and what a change
// of a chain's placements owes the brain and the views.
#include "daw/core/DeviceOps.h"
#include "daw/core/brain/CoeditQueue.h"

#include "daw/core/TrackIndex.h"
#include "daw/devices/ChainOrder.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackChains.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

namespace device_ops_detail
{
    // Takes the earliest match in list order, so a later chain node in the same list is not
    // returned. tellOrder and syncChainTails rely on this to decide which node stands for the
    // track.
    te::DeviceChainPlugin* firstChainOf (te::PluginList& list)
    {
        for (auto* plugin : list)
            if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin))
                return chain;

        return nullptr;
    }

    /** Every rack chain's own chain node with its id, in rack order. */
    template <typename Visit>
    void forEachRackChainNode (te::Edit& edit, Visit&& visit)
    {
        for (auto rack : edit.getRackList().getTypes())
        {
            if (rack == nullptr)
                continue;

            const auto chains = dawrack::deriveChains (*rack);

            // The index counts chains without a node of their own too, so such a gap does not
            // shift the ids after it: with the middle of three chains lacking a node, the visitor
            // gets the ids made with 0 and 2. A visitor that returns true ends the walk over all
            // racks, not just this one.
            for (int c = 0; c < (int) chains.size(); ++c)
                if (auto* node = dawrack::chainNativeNode (chains[(size_t) c]))
                    if (visit (dawrack::chainNodeId (*rack, chains[(size_t) c], c), *node))
                        return;
        }
    }
}

namespace dawcore::devices
{
te::DeviceChainPlugin* chainNode (const TrackIndex& tracks, const juce::String& id)
{
    using namespace device_ops_detail;
    auto* edit = tracks.edit();

    if (edit == nullptr || id.isEmpty())
        return nullptr;

    // Checked ahead of the track lookup, so this id means the master's plug-in list whatever the
    // tracks are called.
    if (id == "master")
        return firstChainOf (edit->getMasterPluginList());

    if (id.startsWith ("rack:"))
    {
        te::DeviceChainPlugin* found = nullptr;
        forEachRackChainNode (*edit, [&] (const juce::String& nodeId, te::DeviceChainPlugin& node)
        {
            // Reset on each node that does not match, so after the walk it holds either the match
            // that stopped it or null.
            found = nodeId == id ? &node : nullptr;
            return found != nullptr;
        });
        return found;
    }

    auto* track = tracks.trackByExactName (id);
    return track != nullptr ? firstChainOf (track->pluginList) : nullptr;
}

juce::StringArray chainChannelIds (const TrackIndex& tracks)
{
    using namespace device_ops_detail;
    juce::StringArray ids;
    auto* edit = tracks.edit();

    if (edit == nullptr)
        return ids;

    // Tracks are addressed by name here, so two tracks of one name give a single id.
    for (auto* track : te::getAudioTracks (*edit))
        if (! dawsession::isSinkTrack (track) && firstChainOf (track->pluginList) != nullptr)
            ids.addIfNotAlreadyThere (track->getName());

    if (firstChainOf (edit->getMasterPluginList()) != nullptr)
        ids.addIfNotAlreadyThere ("master");

    forEachRackChainNode (*edit, [&ids] (const juce::String& nodeId, te::DeviceChainPlugin&)
    {
        ids.addIfNotAlreadyThere (nodeId);
        // False keeps the walk going, since every rack chain's id is wanted.
        return false;
    });

    // The sort respects case, so "Zed" comes before "alpha"; it also decides which ids
    // chainChannelNames keeps.
    ids.sort (false);
    return ids;
}

juce::String chainChannelNames (const TrackIndex& tracks)
{
    auto ids = chainChannelIds (tracks);
    // The second argument is a count, which JUCE clips to the end of the array: with 20 ids the
    // last 4 go, with 16 or fewer nothing does.
    ids.removeRange (16, ids.size());
    return ids.joinIntoString (", ");
}

juce::String noChainChannelText (const TrackIndex& tracks, const juce::String& track)
{
    return "there is no channel named '" + track + "' (channels: " + chainChannelNames (tracks) + ")";
}

juce::String frozenRefusal (const TrackIndex& tracks, const juce::String& id, const juce::String& what)
{
    auto* track = tracks.trackByExactName (id);
    return track != nullptr ? dawsession::frozenRefusal (*track, what) : juce::String();
}

te::Plugin* chainBreakAt (te::Track* track, te::DeviceChainPlugin& node, int index)
{
    if (track == nullptr)
        return nullptr;

    auto& list = track->pluginList;
    // An index outside the list, -1 included, gives null rather than a read past its ends.
    auto* plugin = juce::isPositiveAndBelow (index, list.size()) ? list[index] : nullptr;
    return plugin != nullptr && dawsession::isChainBreakPlugin (list, plugin, list.indexOf (&node)) ? plugin : nullptr;
}

// Reads the list but leaves its order alone. It has to run while the moving plug-in is still in
// its old place, because the new placement is searched for backwards from there.
bool rehomeFollowers (te::PluginList& list, te::DeviceChainPlugin& node, te::Plugin& moving)
{
    const int nodeIndex = list.indexOf (&node);
    const int movingIndex = list.indexOf (&moving);

    // The placement the followers take: the nearest cut point ahead of the moving plug-in,
    // passing over instruments, drum racks and built-in devices; none puts them back on the node.
    juce::String placement;

    // Walks back from the moving plug-in and stops short of the node. With the node at 1, a cut
    // point at 3 and the moving plug-in at 5, it tries 4, then takes 3. A node that is not in the
    // list leaves the placement empty.
    for (int i = movingIndex - 1; nodeIndex >= 0 && i > nodeIndex && placement.isEmpty(); --i)
        if (dawsession::isChainBreakPlugin (list, list[i], nodeIndex))
            placement = list[i]->itemID.toString();

    const auto movingId = moving.itemID.toString();
    // Copying a juce::var shares the object behind it, so the deep clone keeps the edits below out
    // of any chain the node still holds until the undoable commit.
    auto chain = node.getChainVar().clone();
    bool changed = false;

    if (auto* entries = chain.getProperty ("entries", {}).getArray())
        for (auto& entry : *entries)
            if (auto* object = entry.getDynamicObject(); object != nullptr && object->getProperty ("after").toString() == movingId)
            {
                if (placement.isNotEmpty())
                    object->setProperty ("after", placement);
                else
                    object->removeProperty ("after");

                changed = true;
            }

    // Without a follower nothing is committed, so no undo step appears for an unchanged chain.
    if (changed)
        node.setChainUndoable (chain);

    return changed;
}

juce::String orderCoedit (const te::DeviceChainPlugin& node, const juce::String& channel)
{
    // The name is escaped as a parameter, or an "&" in it would end the stem value early: "A&B"
    // goes out as "A%26B".
    return "/api/device_order?" + didudad::orderQuery (node.getChainVar()) + "&stem=" + juce::URL::addEscapeChars (channel, true);
}

void tellOrder (te::DeviceChainPlugin& node, SessionHost& host)
{
    auto* track = node.getOwnerTrack();

    if (track != nullptr && device_ops_detail::firstChainOf (track->pluginList) == &node)
        coedits::user (track->edit, host, orderCoedit (node, track->getName()));
}

void syncChainTails (te::Track& track, bool rewrite, SessionHost& host)
{
    auto* head = device_ops_detail::firstChainOf (track.pluginList);

    if (head == nullptr)
        return;

    // A chain whose reports are wired tells its own rewrite through its structure hook;
    // telling the order again would report one move twice.
    const bool reportsItself = head->onChainStructure != nullptr;
    const auto changed = dawsession::syncChainTails (track.pluginList, head, rewrite);

    if (changed.chainChanged && ! reportsItself)
        tellOrder (*head, host);

    // A change of the tails alone leaves the device order as it was, so it reaches the host here
    // without an order report.
    if (changed.chainChanged || changed.tailsChanged)
        host.devicesChanged (track.getName());
}

void syncAllChainTails (te::Edit& edit, bool rewrite, SessionHost& host)
{
    for (auto* track : te::getAudioTracks (edit))
        syncChainTails (*track, rewrite, host);
}

void wireSidechains (const TrackIndex& tracks)
{
    for (const auto& id : chainChannelIds (tracks))
    {
        // The master's id yields null and is skipped, which leaves its sidechain untouched.
        auto* chain = id != "master" ? chainNode (tracks, id) : nullptr;

        if (chain == nullptr)
            continue;

        const auto trigger = chain->getTriggerStemId();
        te::Track* source = nullptr;

        // A trigger that is the chain's own id, or that names a channel with no chain node, leaves
        // the source null, and a sidechain still set from before is then cleared below.
        if (trigger.isNotEmpty() && trigger != id)
            if (auto* keyed = chainNode (tracks, trigger))
                source = keyed->getOwnerTrack();

        if (source != nullptr)
            chain->setSidechainSource (source);
        else if (chain->hasSidechainSource())
            chain->setSidechainSource (nullptr);
    }
}

// The checks run in order and the first that fails gives the text. moveDevice tests just for an
// empty result, so each refusal needs words: with both prefix and selfKey empty, a channel keyed
// from itself would pass as accepted.
juce::String triggerRefusal (const TrackIndex& tracks, te::DeviceChainPlugin& node, const juce::String& channel,
                             const juce::String& key, const KeyWords& words)
{
    /** How many triggers a key's chain of triggers is followed before it counts as no loop. */
    constexpr int mostTriggerSteps = 64;

    if (key == channel)
        return words.prefix + words.selfKey;

    // A bus or a return is never found as a track: it is named for what it is.
    if (tracks.trackById (key) == nullptr && dawsession::isAgentTrack (tracks.channelById (key)))
        return words.prefix + "the trigger must be a track, not a bus or return";

    // The key has to pass both lookups, by track id and by chainNode, since the trigger is read
    // from a chain node on that channel.
    if (tracks.trackById (key) == nullptr || chainNode (tracks, key) == nullptr)
        return words.prefix + "no track '" + key + "' to trigger from";

    // Two channels may not key each other, however many triggers lie between them.
    auto current = key;

    // Follows the triggers upstream from the key. To key Bass from Kick when Kick listens to Snare
    // and Snare to Bass, step 0 finds Snare and step 1 finds Bass, which is refused. The bound
    // ends the walk when it enters a loop that does not contain the channel, such as Kick and
    // Snare keyed from each other.
    for (int step = 0; step < mostTriggerSteps; ++step)
    {
        auto* keyed = chainNode (tracks, current);
        const auto next = keyed != nullptr ? keyed->getTriggerStemId() : juce::String();

        if (next.isEmpty())
            break;

        if (next == channel)
            return words.prefix + "'" + key + "' already listens to '" + channel
                   + "' - two tracks cannot trigger each other; clear that trigger first";

        current = next;
    }

    // Filled in by triggerConflict with the type of the device that holds the other trigger, so it
    // is read after that call, and just when a conflict came back.
    juce::String otherType;

    if (const auto other = node.triggerConflict (words.type, key, otherType); other.isNotEmpty())
    {
        const auto otherLabel = deviceLabel (otherType);
        return words.prefix + "'" + channel + "' already listens to '" + other + "' (its " + otherLabel
               + ") - a track has one trigger: key the " + words.device + " from '" + other + "' too, or change the "
               + otherLabel + "'s first";
    }

    return {};
}
}
