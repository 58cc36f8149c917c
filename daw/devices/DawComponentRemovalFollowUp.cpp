// What the window does when the chain views report a user action on a built-in device: an
// armed rack macro mapped onto the touched parameter (the session's, daw/core/MacroArm.h), and
// after a removal the macro rows, folds, selection and the zoom panel kept on the same devices
// (the macro rows and rides follow in the core); the rack a chain node lives in.
#include "daw/core/DeviceRemoval.h"
#include "daw/core/MacroArm.h"
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/DeviceViewWiring.h"

#include "daw/window/DawComponent.h"

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackChains.h"
#include "daw/session/DawRackRides.h"

#include "engine/model/Edit.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

void DawComponent::catchNativeParamForMacro (const juce::String& chainKey, const juce::String& target)
{
    dawcore::macroarm::catchTouched (*session, chainKey, target, nowHiResMs() / 1000.0);
}

void DawComponent::followDeviceRemoval (DeviceChainView* from, const juce::String& type, int occurrence)
{
    const auto channel = dawsession::deviceViewChannel (*this, from);

    // The later devices' rides move down with them (a move takes its devices off through the
    // core, which re-keys the source's rides in one pass).
    if (auto* node = nodeForTrack (channel); node != nullptr && edit != nullptr)
        dawcore::devices::followRemoval (*edit, *node, channel, type, occurrence, *this, true);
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
