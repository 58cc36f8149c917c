#pragma once

#include <juce_core/juce_core.h>

class DawComponent;
class DeviceChainView;

namespace tracktion::engine
{
class Edit;
class MonitorChainPlugin;
class RackType;
}

/** The session window's zoom panel (DawComponent::openDeviceZoom, DawComponentDeviceZoom.cpp)
    and what the window does when its chain views report a touched parameter or a removed
    device (DawComponentRemovalFollowUp.cpp). The panel's channel is the window's
    dockOverlayNode (empty: it follows the focused channel) and the device it shows is
    expandedDeviceType / expandedDeviceOccurrence, which the snapshot reports. Message thread. */
namespace dawsession
{
    /** The zoom panel's chain view; null while the panel is closed. */
    DeviceChainView* deviceZoomView (const DawComponent& window);

    /** Map-by-touch of the armed rack macro onto the built-in device parameter `target`
        ("comp#1.threshold_db") of the chain `chainKey`, when that chain's node is one of the
        armed rack's plug-ins; a refusal is said once per target in a row and keeps the arm. */
    void catchNativeParamForMacro (DawComponent& window, const juce::String& chainKey, const juce::String& target);

    /** After device `occurrence` of `type` left the chain the view `from` shows (the zoom
        panel's channel when `from` is the panel bound to one, else the focused channel, else
        the master): the rack's macro rows and the rides of later devices of the type move
        down one, both views' folds follow and the zoom panel keeps to its device (closing,
        after the event, when it was the one removed). */
    void followDeviceRemoval (DawComponent& window, DeviceChainView* from, const juce::String& type, int occurrence);

    /** The macro mappings of the owning rack onto later devices of the type on the node move
        down one occurrence; those of the removed device are dropped. */
    void rekeyMacroRowsAfterRemoval (DawComponent& window, tracktion::engine::MonitorChainPlugin& node,
                                     const juce::String& type, int occurrence);

    /** The rack of the edit whose chain holds the node as its first device-chain plug-in;
        null without an edit or when no rack does. */
    juce::ReferenceCountedObjectPtr<tracktion::engine::RackType> rackOwningNode (const tracktion::engine::Edit* edit,
                                                                                 tracktion::engine::MonitorChainPlugin& node);
}
