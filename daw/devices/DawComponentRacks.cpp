// Rack chains seen from the session window: the node ids of their native nodes, the plug-in
// a command addresses by chain and slot, the rack a command or a slot means, the knob of a
// built-in device inside a rack, macro target texts and arming map-by-touch of a macro.
#include "daw/window/DawComponent.h"

#include "daw/devices/RackWindowLookups.h"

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

    if (const auto name = args.getProperty ("rack", {}).toString(); name.isNotEmpty())
        for (auto* type : edit->getRackList().getTypes())
            if (type->getName() == name)
                return type;

    if (const auto channel = args.getProperty ("track", {}).toString(); channel.isNotEmpty())
        if (auto* track = channelById (channel))
            for (auto* plugin : track->pluginList)
                if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
                    return instance->getRackType().get();

    return nullptr;
}

te::RackType* dawwindow::rackAt (const DawComponent& window, int pluginIndex)
{
    if (window.getEdit() == nullptr)
        return nullptr;

    auto* track = window.channelById (window.focusedNode);

    if (track == nullptr || ! juce::isPositiveAndBelow (pluginIndex, track->pluginList.size()))
        return nullptr;

    if (auto* instance = dynamic_cast<te::RackInstance*> (track->pluginList[pluginIndex]))
        return instance->getRackType().get();

    return nullptr;
}

juce::String dawrack::rackNativeTarget (te::RackType& rack, const juce::var& args, const juce::String& target,
                                        te::MonitorChainPlugin*& node)
{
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

te::MacroParameter* dawrack::macroParamFromTarget (te::Edit* edit, const juce::String& text)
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
            return macroAt (*rack, index);

    return nullptr;
}

//==============================================================================
namespace dawcomponent_racks_detail
{
    // Kept with the window's component properties beside its macroArmIndex.
    const juce::Identifier armSlot ("qorMacroArmSlot"), armDeadline ("qorMacroArmDeadline"),
                           armNote ("qorMacroArmNote"), armRack ("qorMacroArmRack");

    void store (DawComponent& window, const dawwindow::MacroArm& arm)
    {
        auto& p = window.getProperties();
        p.set (armSlot, arm.slot);
        p.set (armDeadline, arm.deadline);
        p.set (armNote, arm.note);
        p.set (armRack, arm.rack.toString());
    }
}

dawwindow::MacroArm dawwindow::macroArmOf (const DawComponent& window)
{
    using namespace dawcomponent_racks_detail;
    const auto& p = window.getProperties();
    MacroArm arm;
    arm.slot = p.getWithDefault (armSlot, -1);
    arm.deadline = p.getWithDefault (armDeadline, 0.0);
    arm.note = p.getWithDefault (armNote, {}).toString();
    arm.rack = te::EditItemID::fromVar (p.getWithDefault (armRack, {}));
    return arm;
}

te::RackType* dawwindow::macroArmedRack (const DawComponent& window)
{
    const auto arm = macroArmOf (window);
    auto* edit = window.getEdit();

    if (edit == nullptr || window.macroArmIndex < 0 || ! arm.rack.isValid())
        return nullptr;

    for (auto* rack : edit->getRackList().getTypes())
        if (rack->rackID == arm.rack)
            return rack;

    return nullptr;
}

void dawwindow::armRackMacroMap (DawComponent& window, int slot, int macroIndex)
{
    auto* edit = window.getEdit();

    if (edit == nullptr)
        return;

    const bool arming = macroIndex >= 0;
    const bool wasArmed = window.macroArmIndex >= 0;
    auto arm = macroArmOf (window);
    window.macroArmIndex = arming ? macroIndex : -1;
    arm.slot = arming ? slot : -1;
    arm.rack = {};

    if (arming)
        if (auto* rack = rackAt (window, slot))
            arm.rack = rack->rackID;

    auto& learn = window.getEngine().getMidiLearnState();

    if (! arming)
    {
        arm.deadline = 0.0;
        arm.note.clear();
        dawcomponent_racks_detail::store (window, arm);

        // A MIDI learn that waits keeps the learn state on.
        if (window.midiLearnTarget == nullptr)
            learn.setActive (false);

        if (wasArmed)
            window.setStatus ("Macro mapping cancelled");

        return;
    }

    if (! arm.rack.isValid())
    {
        window.macroArmIndex = -1;
        arm.slot = -1;
        dawcomponent_racks_detail::store (window, arm);
        window.setStatus ("No rack there to map");
        return;
    }

    arm.deadline = DawComponent::nowHiResMs() / 1000.0 + 600.0;
    arm.note.clear();
    dawcomponent_racks_detail::store (window, arm);
    learn.setActive (true);
    // Only a control touched from now on counts.
    edit->getParameterControlMappings().takePendingLearnParameter();

    // The chain view's rack surfaces show the armed macro once plug-in boxes with rack
    // surfaces exist; there are none to repaint yet.
    window.setStatus ("Touch a control in the plug-in's editor to map it");
}
