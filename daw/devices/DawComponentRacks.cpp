// Rack chains seen from the session window: the node ids of their native nodes, the plug-in
// a command addresses by chain and slot, the rack a command or a slot means, the knob of a
// built-in device inside a rack, macro target texts and arming map-by-touch of a macro.
#include "daw/window/DawComponent.h"
#include "daw/commands/checks/CommandChecks.h"

#include "daw/devices/MonitorChain.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/devices/RackModel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

juce::String DawComponent::nodeIdForRackNode (te::RackType& rack, te::MonitorChainPlugin* node)
{
    const auto chains = dawrack::deriveChains (rack);

    for (int c = 0; c < (int) chains.size(); ++c)
        if (dawrack::chainNativeNode (chains[(size_t) c]) == node)
            return dawrack::chainNodeId (rack, chains[(size_t) c], c);

    return {};
}

te::Plugin* DawComponent::rackDeviceAt (te::RackType& rack, const juce::var& args)
{
    const auto chains = dawrack::deriveChains (rack);
    const int chain = args.getProperty ("chain", -1);
    const int slot = args.getProperty ("slot", -1);

    if (! juce::isPositiveAndBelow (chain, (int) chains.size())
        || ! juce::isPositiveAndBelow (slot, chains[(size_t) chain].plugins.size()))
        return nullptr;

    return chains[(size_t) chain].plugins.getUnchecked (slot);
}

te::RackType* DawComponent::rackFromArgs (const juce::var& args) const
{
    auto* edit = getEdit();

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
        if (auto* track = channelById (channel))
            for (auto* plugin : track->pluginList)
                if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
                    return instance->getRackType().get();

    return nullptr;
}

te::RackType* DawComponent::rackAt (int pluginIndex) const
{
    if (getEdit() == nullptr)
        return nullptr;

    auto* track = channelById (focusedNode);

    if (track == nullptr || ! juce::isPositiveAndBelow (pluginIndex, track->pluginList.size()))
        return nullptr;

    if (auto* instance = dynamic_cast<te::RackInstance*> (track->pluginList[pluginIndex]))
        return instance->getRackType().get();

    return nullptr;
}

juce::String DawComponent::rackNativeTarget (te::RackType& rack, const juce::var& args, const juce::String& target,
                                             te::MonitorChainPlugin*& node)
{
    using namespace dawrack;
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

    if (! MonitorChain::isLiveParamTarget (target))
        return "not a mappable device param: " + target;

    if (! chainCarriesTarget (*chainNode, target))
        return "chain " + juce::String (c) + " has no " + target.upToLastOccurrenceOf (".", false, false) + " (" + target
             + ") " + dash + " its devices are racks[].chains[].devices[]";

    node = chainNode;
    return {};
}

te::MacroParameter* DawComponent::macroParamFromTarget (const juce::String& text) const
{
    if (edit == nullptr || ! text.startsWith ("macro:"))
        return nullptr;

    const auto rest = text.fromFirstOccurrenceOf ("macro:", false, false);
    const bool numbered = rest.containsChar ('#');
    const auto rackName = numbered ? rest.upToLastOccurrenceOf ("#", false, false) : rest;
    const int index = numbered ? rest.fromLastOccurrenceOf ("#", false, false).getIntValue() : 0;

    if (rackName.isEmpty() || index < 0)
        return nullptr;

    for (auto* rack : edit->getRackList().getTypes())
        if (rack->getName() == rackName)
            return dawrack::macroAt (*rack, index);

    return nullptr;
}

te::RackType* DawComponent::macroArmedRack() const
{
    if (edit == nullptr || macroArmIndex < 0 || ! macroArm.rack.isValid())
        return nullptr;

    for (auto* rack : edit->getRackList().getTypes())
        if (rack->rackID == macroArm.rack)
            return rack;

    return nullptr;
}

void DawComponent::armRackMacroMap (int slot, int macroIndex)
{
    if (edit == nullptr)
        return;

    const bool arming = macroIndex >= 0;
    const bool wasArmed = macroArmIndex >= 0;
    auto& arm = macroArm;
    macroArmIndex = arming ? macroIndex : -1;
    arm.slot = arming ? slot : -1;
    arm.rack = {};

    if (arming)
        if (auto* rack = rackAt (slot))
            arm.rack = rack->rackID;

    auto& learn = getEngine().getMidiLearnState();

    if (! arming)
    {
        arm.deadline = 0.0;
        arm.note.clear();

        // A MIDI learn that waits keeps the learn state on.
        if (midiLearnTarget == nullptr)
            learn.setActive (false);

        if (wasArmed)
            setStatus ("Macro mapping cancelled");

        return;
    }

    if (! arm.rack.isValid())
    {
        macroArmIndex = -1;
        arm.slot = -1;
        setStatus ("No rack there to map");
        return;
    }

    arm.deadline = nowHiResMs() / 1000.0 + 600.0;
    arm.note.clear();
    learn.setActive (true);
    // Only a control touched from now on counts.
    edit->getParameterControlMappings().takePendingLearnParameter();

    // The chain view's rack surfaces show the armed macro once plug-in boxes with rack
    // surfaces exist; there are none to repaint yet.
    setStatus ("Touch a control in the plug-in's editor to map it");
}
