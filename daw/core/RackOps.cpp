// The racks as the commands address them, on the edit alone: the rack the arguments name,
// the plug-in at a chain and slot, the node id of a chain's device chain and the built-in
// device's knob a macro maps onto.
#include "daw/core/RackOps.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/Session.h"

#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackMacros.h"
#include "daw/devices/RackModel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

namespace dawcore::rackops
{
// One pointer comparison serves both lookups: a null node equals the null that chainNativeNode
// gives for a chain without a native node.
juce::String nodeIdForRackNode (te::RackType& rack, te::DeviceChainPlugin* node)
{
    const auto chains = dawrack::deriveChains (rack);

    for (int c = 0; c < (int) chains.size(); ++c)
        if (dawrack::chainNativeNode (chains[(size_t) c]) == node)
            return dawrack::chainNodeId (rack, chains[(size_t) c], c);

    return {};
}

te::Plugin* rackDeviceAt (te::RackType& rack, const juce::var& args)
{
    // The chains are derived anew on each call, so the indices count in the rack as it is now.
    const auto chains = dawrack::deriveChains (rack);
    const int chain = args.getProperty ("chain", -1);
    const int slot = args.getProperty ("slot", -1);

    // The chain must be checked first, because the slot check already indexes into it. A missing
    // argument reads as -1 and fails here.
    if (! juce::isPositiveAndBelow (chain, (int) chains.size())
        || ! juce::isPositiveAndBelow (slot, chains[(size_t) chain].plugins.size()))
        return nullptr;

    return chains[(size_t) chain].plugins.getUnchecked (slot);
}

// A "rack" name that matches nothing isn't refused: the search goes on with "track". With rack "A"
// unknown and track "B" given, the answer is the first rack on B. The pointer returned holds no
// reference of its own.
te::RackType* rackFromArgs (Session& session, const juce::var& args)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return nullptr;

    auto* object = args.getDynamicObject();
    const auto textOf = [object] (const char* name)
    {
        const auto* value = dawcmd::argNamed (object, name);
        return value != nullptr ? value->toString() : juce::String();
    };

    if (const auto name = textOf ("rack"); name.isNotEmpty())
        for (auto* type : edit->getRackList().getTypes())
            if (type->getName() == name)
                return type;

    if (const auto channel = textOf ("track"); channel.isNotEmpty())
        if (auto* track = session.tracks().channelById (channel))
            for (auto* plugin : track->pluginList)
                if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
                    return instance->getRackType().get();

    return nullptr;
}

// The checks run from the outside in, so the refusal names the first thing that fails: the chain's
// index, its native node, the kind of target, then whether this chain carries it.
juce::String rackNativeTarget (te::RackType& rack, const juce::var& args, const juce::String& target,
                               te::DeviceChainPlugin*& node)
{
    using namespace dawrack;
    // Cleared before any check, so every refusal leaves the caller with a null node.
    node = nullptr;
    const auto chains = deriveChains (rack);
    const int c = args.getProperty ("chain", -1);
    const auto dash = juce::String::fromUTF8 ("\xe2\x80\x94");

    if (! juce::isPositiveAndBelow (c, (int) chains.size()))
        return "no chain " + juce::String (c) + " in " + rack.getName();

    auto* chainNode = chainNativeNode (chains[(size_t) c]);

    if (chainNode == nullptr)
        return "chain " + juce::String (c) + " has none of our own devices " + dash
             + " a plug-in's parameter maps by { slot, param } (its params[].index)";

    if (! DeviceChain::isLiveParamTarget (target))
        return "not a mappable device param: " + target;

    // The target is of a mappable kind, but this chain may lack the device. The text names the
    // part before the last dot: for a.b.c it says the chain has no a.b.
    if (! chainCarriesTarget (*chainNode, target))
        return "chain " + juce::String (c) + " has no " + target.upToLastOccurrenceOf (".", false, false) + " (" + target
             + ") " + dash + " its devices are racks[].chains[].devices[]";

    node = chainNode;
    return {};
}

// The index counts all plug-ins of the channel, not just the racks, so a position that holds
// another kind of plug-in gives null.
te::RackType* rackAt (Session& session, const juce::String& channel, int pluginIndex)
{
    if (session.edit() == nullptr)
        return nullptr;

    auto* track = session.tracks().channelById (channel);

    if (track == nullptr || ! juce::isPositiveAndBelow (pluginIndex, track->pluginList.size()))
        return nullptr;

    if (auto* instance = dynamic_cast<te::RackInstance*> (track->pluginList[pluginIndex]))
        return instance->getRackType().get();

    return nullptr;
}

// The prefix must match exactly, case included. A number that can't be read counts as 0, a
// negative one is refused, and the upper bound is left to macroAt.
te::MacroParameter* macroFromTarget (te::Edit& edit, const juce::String& text)
{
    if (! text.startsWith ("macro:"))
        return nullptr;

    const auto rest = text.fromFirstOccurrenceOf ("macro:", false, false);
    // The last # separates the number, so a rack name may hold one itself: "macro:Bass #2#3" is
    // macro 3 of "Bass #2". Without any # the index is 0.
    const bool numbered = rest.containsChar ('#');
    const auto rackName = numbered ? rest.upToLastOccurrenceOf ("#", false, false) : rest;
    const int index = numbered ? rest.fromLastOccurrenceOf ("#", false, false).getIntValue() : 0;

    if (rackName.isEmpty() || index < 0)
        return nullptr;

    for (auto* rack : edit.getRackList().getTypes())
        if (rack->getName() == rackName)
            return dawrack::macroAt (*rack, index);

    return nullptr;
}
}
