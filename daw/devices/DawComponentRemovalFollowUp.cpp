// What the window does when the chain views report a user action on a built-in device: an
// armed rack macro mapped onto the touched parameter, and after a removal the macro rows,
// rides, folds and the zoom panel kept on the same devices; the rack a chain node lives in.
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/DeviceViewWiring.h"

#include "daw/window/DawComponent.h"

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackChains.h"
#include "daw/devices/RackMacros.h"
#include "daw/session/DawRackRides.h"

#include "engine/model/Edit.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

void dawsession::catchNativeParamForMacro (DawComponent& w, const juce::String& chainKey, const juce::String& target)
{
    if (w.macroArmIndex < 0 || w.getEdit() == nullptr)
        return;

    const juce::ReferenceCountedObjectPtr<te::RackType> rack (w.macroArmedRack());
    auto* node = w.nodeForTrack (chainKey);

    if (rack == nullptr || node == nullptr)
        return;

    // A refusal is said once for the same target in a row; the arm stays.
    auto refuse = [&w, &target] (const juce::String& text)
    {
        if (w.macroArm.refusedTarget == target)
            return;

        w.macroArm.refusedTarget = target;
        w.setStatus (text);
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

    w.macroArm.refusedTarget.clear();
    const int macro = w.macroArmIndex;
    dawrack::ensureMacros (*rack, 8);
    w.armRackMacroMap (w.macroArm.slot, -1);

    // Posted after the disarm's own line, so that this one is what stays.
    if (dawrack::mapMacroToParam (*rack, macro, *param, 0.0f, 1.0f))
        w.setStatus ("Macro " + juce::String (macro + 1) + juce::String::fromUTF8 (" \xe2\x86\x92 ") + target);
    else
        w.setStatus ("Could not map that control");

    w.refreshPluginPedal();
}

void dawsession::followDeviceRemoval (DawComponent& w, DeviceChainView* from, const juce::String& type, int occurrence)
{
    const auto channel = dawsession::deviceViewChannel (w, from);

    if (auto* node = w.nodeForTrack (channel))
    {
        rekeyMacroRowsAfterRemoval (w, *node, type, occurrence);

        if (const int n = rekeyNativeRidesAfterRemoval (*node, type, occurrence); n > 0)
            w.sayStatus (juce::String (n) + (n == 1 ? " ride" : " rides") + " re-keyed after removing " + type);
    }

    auto* zoom = deviceZoomView (w);

    for (auto* view : { w.deviceView.get(), zoom })
        if (view != nullptr)
            view->foldsFollowRemoval (channel, type, occurrence);

    if (zoom == nullptr || w.expandedDeviceType != type || w.expandedDeviceOccurrence < 0)
        return;

    const auto zoomChannel = w.dockOverlayNode.isNotEmpty() ? w.dockOverlayNode
                           : w.focusedNode.isNotEmpty() ? w.focusedNode : juce::String ("master");

    if (zoomChannel != channel)
        return;

    if (w.expandedDeviceOccurrence == occurrence)
    {
        // The shown device is gone: the panel closes once the removal's event is over.
        juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (&w),
                                          panel = juce::Component::SafePointer<juce::Component> (zoom)]
        {
            if (auto* window = weak.get(); window != nullptr && panel != nullptr && window->dockOverlay.get() == panel.getComponent())
                window->closeDeviceZoom();
        });
    }
    else if (w.expandedDeviceOccurrence > occurrence)
    {
        w.expandedDeviceOccurrence -= 1;
        zoom->expandedType = type;
        zoom->expandedOccurrence = w.expandedDeviceOccurrence;
        zoom->closeButton.setVisible (true);
        zoom->addTile.setVisible (false);
        zoom->scheduleRebuild();
        w.markSnapshotOwed (false);
    }
}

void dawsession::rekeyMacroRowsAfterRemoval (DawComponent& w, te::MonitorChainPlugin& node, const juce::String& type, int occurrence)
{
    const auto rack = rackOwningNode (w.getEdit(), node);

    if (rack == nullptr)
        return;

    auto rows = takeNativeMacroRows (*rack, node, type, occurrence);
    rows.erase (occurrence);
    putNativeMacroRows (*rack, node, type, rows, -1);
}

juce::ReferenceCountedObjectPtr<te::RackType> dawsession::rackOwningNode (const te::Edit* edit, te::MonitorChainPlugin& node)
{
    if (edit == nullptr)
        return {};

    for (auto* rack : edit->getRackList().getTypes())
        for (const auto& chain : *dawrack::sharedChains (*rack))
            if (dawrack::chainNativeNode (chain) == &node)
                return rack;

    return {};
}
