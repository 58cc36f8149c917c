#pragma once

#include <juce_core/juce_core.h>

class DawComponent;
class DeviceChainView;

/** The session window's zoom panel (DawComponent::openDeviceZoom, DawComponentDeviceZoom.cpp;
    the window follows its chain views' touched parameters and removed devices in
    DawComponentRemovalFollowUp.cpp). The panel's channel is the window's
    dockOverlayNode (empty: it follows the focused channel) and the device it shows is
    expandedDeviceType / expandedDeviceOccurrence, which the snapshot reports. Message thread. */
namespace dawsession
{
    /** The zoom panel's chain view; null while the panel is closed. */
    DeviceChainView* deviceZoomView (const DawComponent& window);
}
