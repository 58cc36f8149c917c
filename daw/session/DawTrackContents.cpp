/*
 * Reads a plug-in list by position and type, and edits it when plug-ins or chain tails must go,
 * move or be added. The placement queries return plain indices, which hold until the next insert
 * or removal. Removal takes the rack instance out first and then checks its rack type for other
 * users. syncChainTails collects the plug-ins the chain can be cut at, repairs the chain's
 * anchors, then the tails, and last numbers the parts, so each step builds on the state the one
 * before left.
 */
#include "DawTrackContents.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceChainTailPlugin.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <algorithm>
#include <set>

namespace te = tracktion::engine;

namespace
{
    constexpr int maxChainParts = 15;
    constexpr const char* hostedType = "vst";

    bool usesRack (const te::PluginList& list, const te::RackType& type)
    {
        for (auto* plugin : list)
            if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
                if (rack->getRackTypeID() == type.rackID)
                    return true;

        return false;
    }

    juce::String idOf (const te::Plugin* plugin)
    {
        return plugin != nullptr ? plugin->itemID.toString() : juce::String();
    }

    te::DeviceChainTailPlugin* asTail (te::Plugin* plugin)
    {
        return dynamic_cast<te::DeviceChainTailPlugin*> (plugin);
    }

    int indexOfId (te::PluginList& list, const juce::String& id)
    {
        for (int i = 0; i < list.size(); ++i)
            if (idOf (list[i]) == id)
                return i;

        return -1;
    }

    int indexOfTailFollowing (te::PluginList& list, const juce::String& id)
    {
        for (int i = 0; i < list.size(); ++i)
            if (auto* tail = asTail (list[i]); tail != nullptr && tail->getFollows() == id)
                return i;

        return -1;
    }
}

int dawsession::instrumentSlot (te::AudioTrack& track)
{
    int slot = 0;

    // Stops at the first plug-in that is no arpeggiator, so one further back does not count: arp,
    // arp, synth, arp gives 2. An empty list gives 0.
    while (slot < track.pluginList.size() && dynamic_cast<te::ArpPlugin*> (track.pluginList[slot]) != nullptr)
        ++slot;

    return slot;
}

int dawsession::hostedInsertIndex (te::AudioTrack& track)
{
    auto& list = track.pluginList;

    for (int i = 0; i < list.size(); ++i)
    {
        if (dynamic_cast<te::VolumeAndPanPlugin*> (list[i]) != nullptr || dynamic_cast<te::LevelMeterPlugin*> (list[i]) != nullptr)
        {
            // Steps back over the sends that touch the fader, so that they stay behind the hosted
            // plug-ins: for synth, send, send, volume the match is at 3 and the result is 1.
            while (i > 0 && dynamic_cast<te::AuxSendPlugin*> (list[i - 1]) != nullptr)
                --i;

            return i;
        }
    }

    return -1;
}

bool dawsession::isChainBreakPlugin (te::PluginList& list, te::Plugin* plugin, int headIndex)
{
    // Also turns away a plug-in that is not in the list, since its index of -1 is never above a
    // valid head index.
    if (plugin == nullptr || list.indexOf (plugin) <= headIndex)
        return false;

    if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
    {
        auto type = rack->getRackType();
        // trackInstrument can return a drum rack as the track's instrument, so it counts as a
        // sound source here and not as an effect to cut at.
        return type == nullptr || ! (bool) type->state.getProperty (storedids::drumRack, false);
    }

    return plugin->getPluginType() == hostedType && ! isInstrumentPlugin (*plugin);
}

juce::Array<int> dawsession::hostedRunIndices (te::PluginList& list)
{
    juce::Array<int> run;

    // Unlike isChainBreakPlugin this takes drum racks too and asks for no head, so the two can
    // disagree on the same list.
    for (int i = 0; i < list.size(); ++i)
        if (auto* plugin = list[i]; dynamic_cast<te::RackInstance*> (plugin) != nullptr
                                    || (plugin != nullptr && plugin->getPluginType() == hostedType && ! isInstrumentPlugin (*plugin)))
            run.add (i);

    return run;
}

juce::Array<int> dawsession::hostedRunIndices (te::AudioTrack& track)
{
    return hostedRunIndices (track.pluginList);
}

bool dawsession::rackTypeStillPlaced (te::Edit& edit, const te::RackType& type)
{
    for (auto* track : te::getAudioTracks (edit))
        if (usesRack (track->pluginList, type))
            return true;

    return usesRack (edit.getMasterPluginList(), type);
}

bool dawsession::rackIsPlaced (te::Edit& edit, const te::RackType& type)
{
    if (rackTypeStillPlaced (edit, type))
        return true;

    // The type itself is left out, so an instance nested in its own rack does not keep it placed.
    for (auto other : edit.getRackList().getTypes())
        if (other != nullptr && other != &type)
            for (auto* plugin : other->getPlugins())
                if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
                    if (rack->getRackTypeID() == type.rackID)
                        return true;

    return false;
}

bool dawsession::removeTrackPlugin (te::Edit& edit, te::Plugin& plugin)
{
    // Fetched before the removal and held by a counted pointer, so the type can still be checked
    // and removed once the instance has left the list.
    te::RackType::Ptr held;

    if (auto* rack = dynamic_cast<te::RackInstance*> (&plugin))
        held = rack->getRackType();

    plugin.removeFromParent();

    // Asked only after the instance is out, as it would otherwise count as a user of its own type.
    if (held != nullptr && ! rackTypeStillPlaced (edit, *held))
    {
        edit.getRackList().removeRackType (held);
        return true;
    }

    return false;
}

void dawsession::removeTrackInstrument (te::Edit& edit, te::Plugin* plugin)
{
    if (plugin != nullptr)
        removeTrackPlugin (edit, *plugin);
}

//==============================================================================
dawsession::ChainTailSync dawsession::syncChainTails (te::PluginList& list, te::DeviceChainPlugin* head, bool rewrite)
{
    ChainTailSync result;
    const int headIndex = list.indexOf (head);

    // A head outside the list leaves everything as it is, its parts included.
    if (head == nullptr || headIndex < 0)
        return result;

    // Parts come only from tails: without a rewrite, a list with no tail has none.
    if (! rewrite && std::none_of (list.begin(), list.end(), [] (te::Plugin* p) { return asTail (p) != nullptr; }))
    {
        head->setChainParts ({});
        return result;
    }

    juce::StringArray breaks;

    for (int i = headIndex + 1; i < list.size(); ++i)
        if (isChainBreakPlugin (list, list[i], headIndex))
            breaks.add (idOf (list[i]));

    if (rewrite)
    {
        // Works on a clone, so the head gets the new anchors only through setChainStep, and only
        // if one changed.
        auto chain = head->getChainVar().clone();
        bool changed = false;

        if (auto* entries = chain.getProperty ("entries", {}).getArray())
        {
            for (auto& entry : *entries)
            {
                auto* object = entry.getDynamicObject();
                const auto after = entry.getProperty ("after", {}).toString();

                if (object == nullptr || after.isEmpty() || breaks.contains (after))
                    continue;

                juce::String anchor;
                const int tail = indexOfTailFollowing (list, after);

                // The old tail still marks where the lost plug-in stood. With head, A, tail of A,
                // tail of B and B gone, an entry after B searches back from index 3 and lands on A
                // at 1. With no old tail the search is skipped and the entry returns to the head.
                for (int i = tail - 1; tail >= 0 && i > headIndex && anchor.isEmpty(); --i)
                    if (isChainBreakPlugin (list, list[i], headIndex))
                        anchor = idOf (list[i]);

                if (anchor.isNotEmpty())
                    object->setProperty ("after", anchor);
                else
                    object->removeProperty ("after");

                changed = true;
            }
        }

        if (changed)
        {
            head->setChainStep (chain);
            result.chainChanged = true;
        }
    }

    std::set<juce::String> anchors;

    // Read afresh, as setChainStep may just have replaced the chain.
    const auto chainNow = head->getChainVar();

    if (auto* entries = chainNow.getProperty ("entries", {}).getArray())
        for (auto& entry : *entries)
            if (const auto after = entry.getProperty ("after", {}).toString(); breaks.contains (after))
                anchors.insert (after);

    juce::StringArray wanted;

    // Only breaks that an entry is anchored to qualify, in list order; those past the cap get no
    // tail.
    for (auto& id : breaks)
        if (anchors.count (id) > 0 && wanted.size() < maxChainParts)
            wanted.add (id);

    if (rewrite)
    {
        std::set<juce::String> met;

        // Runs backwards so that a removal shifts no index still to be visited; of several tails
        // for one plug-in the last in the list stays.
        for (int i = list.size(); --i >= 0;)
        {
            if (auto* tail = asTail (list[i]))
            {
                const auto follows = tail->getFollows();

                if (! wanted.contains (follows) || ! met.insert (follows).second)
                {
                    tail->removeFromParent();
                    result.tailsChanged = true;
                }
            }
        }

        for (auto& id : wanted)
        {
            // Looked up anew for each id, because tails placed for earlier ids may have shifted
            // the list.
            const int at = indexOfId (list, id);

            if (at < 0)
                continue;

            const int tailIndex = indexOfTailFollowing (list, id);

            if (tailIndex == at + 1)
                continue;

            if (tailIndex >= 0)
            {
                auto moved = list[tailIndex]->state.createCopy();
                list[tailIndex]->removeFromParent();
                // The index is searched again, since taking out a tail that stood earlier moves
                // the plug-in down: with the tail at 1 and the plug-in at 3, the plug-in drops to
                // 2 and the tail goes in at 3.
                list.insertPlugin (moved, juce::jmax (0, indexOfId (list, id) + 1));
                result.tailsChanged = true;
                continue;
            }

            if (auto made = head->edit.getPluginCache().createNewPlugin (te::DeviceChainTailPlugin::xmlTypeName, {}))
            {
                made->state.setProperty (te::DeviceChainTailPlugin::followsProp(), id, nullptr);
                list.insertPlugin (made, at + 1);
                result.tailsChanged = true;
            }
        }
    }

    juce::StringArray parts;

    // Counts only a tail directly behind its plug-in. Without rewrite a misplaced tail is not
    // moved and yields no part; a plug-in for which no tail could be made yields none either.
    for (int i = list.indexOf (head) + 1; i < list.size() && parts.size() < maxChainParts; ++i)
        if (auto* tail = asTail (list[i]))
            if (const auto follows = tail->getFollows(); wanted.contains (follows) && idOf (list[i - 1]) == follows)
                parts.addIfNotAlreadyThere (follows);

    head->setChainParts (parts);

    for (auto* plugin : list)
        if (auto* tail = asTail (plugin))
        {
            // Parts count from 1 on the tails; 0 marks a tail whose plug-in is not among the
            // parts.
            const int part = parts.indexOf (tail->getFollows());
            tail->setPartNumber (part >= 0 ? part + 1 : 0);
        }

    return result;
}
