// What the window does when the chain views report a user action on a built-in device: an
// armed rack macro mapped onto the touched parameter, and after a removal the macro rows,
// rides, folds and the zoom panel kept on the same devices; the rack a chain node lives in.
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/DeviceViewWiring.h"

#include "daw/window/DawComponent.h"

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackChains.h"
#include "daw/devices/RackMacros.h"
#include "daw/session/DawRackRides.h"

#include "engine/model/Edit.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

void DawComponent::catchNativeParamForMacro (const juce::String& chainKey, const juce::String& target)
{
    if (macroArmIndex < 0 || edit == nullptr)
        return;

    const juce::ReferenceCountedObjectPtr<te::RackType> rack (macroArmedRack());
    auto* node = nodeForTrack (chainKey);

    if (rack == nullptr || node == nullptr)
        return;

    // A refusal is said once for the same target in a row; the arm stays.
    auto refuse = [this, &target] (const juce::String& text)
    {
        if (macroArm.refusedTarget == target)
            return;

        macroArm.refusedTarget = target;
        setStatus (text);
    };

    if (! rack->getPlugins().contains (node))
    {
        refuse (target + juce::String::fromUTF8 (" isn't in this rack \xe2\x80\x94 touch one of its own devices"));
        return;
    }

    const auto param = node->scalarParamFor (target);

    if (param == nullptr)
    {
        refuse (target + juce::String::fromUTF8 (" can't be mapped \xe2\x80\x94 try another control on this device"));
        return;
    }

    macroArm.refusedTarget.clear();
    const int macro = macroArmIndex;
    dawrack::ensureMacros (*rack, 8);
    armRackMacroMap (macroArm.slot, -1);

    // Posted after the disarm's own line, so that this one is what stays.
    if (dawrack::mapMacroToParam (*rack, macro, *param, 0.0f, 1.0f))
        setStatus ("Macro " + juce::String (macro + 1) + juce::String::fromUTF8 (" \xe2\x86\x92 ") + target);
    else
        setStatus ("Could not map that control");

    refreshPluginPedal();
}

void DawComponent::followDeviceRemoval (DeviceChainView* from, const juce::String& type, int occurrence)
{
    const auto channel = dawsession::deviceViewChannel (*this, from);

    if (auto* node = nodeForTrack (channel))
    {
        rekeyMacroRowsAfterRemoval (*node, type, occurrence);

        // A move re-keys its source's rides itself, once its devices are all off.
        if (const int n = movingDevicesOff ? 0 : dawsession::rekeyNativeRidesAfterRemoval (*node, type, occurrence); n > 0)
            sayStatus (juce::String (n) + (n == 1 ? " ride" : " rides") + " re-keyed after removing " + type);
    }

    auto* zoom = dawsession::deviceZoomView (*this);

    for (auto* view : { deviceView.get(), zoom })
        if (view != nullptr)
            view->foldsFollowRemoval (channel, type, occurrence);

    if (zoom == nullptr || expandedDeviceType != type || expandedDeviceOccurrence < 0)
        return;

    const auto zoomChannel = dockOverlayNode.isNotEmpty() ? dockOverlayNode
                           : focusedNode.isNotEmpty() ? focusedNode : juce::String ("master");

    if (zoomChannel != channel)
        return;

    if (expandedDeviceOccurrence == occurrence)
    {
        // The shown device is gone: the panel closes once the removal's event is over.
        juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (this),
                                          panel = juce::Component::SafePointer<juce::Component> (zoom)]
        {
            if (auto* window = weak.get(); window != nullptr && panel != nullptr && window->dockOverlay.get() == panel.getComponent())
                window->closeDeviceZoom();
        });
    }
    else if (expandedDeviceOccurrence > occurrence)
    {
        expandedDeviceOccurrence -= 1;
        zoom->expandedType = type;
        zoom->expandedOccurrence = expandedDeviceOccurrence;
        zoom->closeButton.setVisible (true);
        zoom->addTile.setVisible (false);
        zoom->scheduleRebuild();
        markSnapshotOwed (false);
    }
}

void DawComponent::rekeyMacroRowsAfterRemoval (te::DeviceChainPlugin& node, const juce::String& type, int occurrence)
{
    const auto rack = rackOwningNode (node);

    if (rack == nullptr)
        return;

    auto rows = dawsession::takeNativeMacroRows (*rack, node, type, occurrence);
    rows.erase (occurrence);
    dawsession::putNativeMacroRows (*rack, node, type, rows, -1);
}

juce::ReferenceCountedObjectPtr<te::RackType> DawComponent::rackOwningNode (te::DeviceChainPlugin& node) const
{
    if (edit == nullptr)
        return {};

    for (auto* rack : edit->getRackList().getTypes())
        for (const auto& chain : *dawrack::sharedChains (*rack))
            if (dawrack::chainNativeNode (chain) == &node)
                return rack;

    return {};
}
