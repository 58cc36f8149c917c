// What the window does when the chain views report a user action on a built-in device: an
// armed rack macro mapped onto the touched parameter, and after a removal the macro rows,
// folds, selection and the zoom panel kept on the same devices (the macro rows and rides
// follow in the core); the rack a chain node lives in.
#include "daw/core/DeviceRemoval.h"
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

    // A move re-keys its source's rides itself, once its devices are all off.
    if (auto* node = nodeForTrack (channel); node != nullptr && edit != nullptr)
        dawcore::devices::followRemoval (*edit, *node, channel, type, occurrence, *this, ! movingDevicesOff);
    else
        deviceRemoved (channel, type, occurrence);
}

void DawComponent::deviceRemoved (const juce::String& channel, const juce::String& type, int occurrence)
{
    auto* zoom = dawsession::deviceZoomView (*this);

    for (auto* view : { deviceView.get(), zoom })
        if (view != nullptr)
        {
            view->foldsFollowRemoval (channel, type, occurrence);

            // The next rebuild's selection follows the removal.
            if (view->nodeId == channel)
            {
                view->removalPending = true;
                view->removedType = type;
                view->removedOccurrence = occurrence;
            }
        }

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

juce::ReferenceCountedObjectPtr<te::RackType> DawComponent::rackOwningNode (te::DeviceChainPlugin& node) const
{
    return edit != nullptr ? dawcore::devices::rackOwning (*edit, node) : nullptr;
}
