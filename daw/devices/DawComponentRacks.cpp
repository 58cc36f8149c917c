// Rack chains seen from the session window: the rack a slot of the shown channel means, macro
// target texts and arming map-by-touch of a macro; the lookups the commands share with the
// session forward to daw/core/RackOps.cpp.
#include "daw/window/DawComponent.h"
#include "daw/core/RackOps.h"

#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackModel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

juce::String DawComponent::nodeIdForRackNode (te::RackType& rack, te::DeviceChainPlugin* node)
{
    return dawcore::rackops::nodeIdForRackNode (rack, node);
}

te::Plugin* DawComponent::rackDeviceAt (te::RackType& rack, const juce::var& args)
{
    return dawcore::rackops::rackDeviceAt (rack, args);
}

te::RackType* DawComponent::rackFromArgs (const juce::var& args) const
{
    return dawcore::rackops::rackFromArgs (*session, args);
}

te::RackType* DawComponent::rackAt (int pluginIndex) const
{
    return dawcore::rackops::rackAt (*session, focusedNode, pluginIndex);
}

juce::String DawComponent::rackNativeTarget (te::RackType& rack, const juce::var& args, const juce::String& target,
                                             te::DeviceChainPlugin*& node)
{
    return dawcore::rackops::rackNativeTarget (rack, args, target, node);
}

te::MacroParameter* DawComponent::macroParamFromTarget (const juce::String& text) const
{
    return edit != nullptr ? dawcore::rackops::macroFromTarget (*edit, text) : nullptr;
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
