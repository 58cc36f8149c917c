// A built-in device added to the shown chain by type, as a drop of a device on a lane asks.
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/chainview/DeviceBox.h"

bool DeviceChainView::addDevice (const juce::String& type)
{
    return insertDeviceEntries (type, { defaultDeviceEntry (type) }, nodeId == "master", nullptr, -1);
}

juce::String DeviceChainView::placeForNewDevice() const
{
    if (dropPlacementSet)
        return dropPlacement;

    for (int i = pluginBoxes.size(); --i >= 0;)
        if (pluginBoxes[i]->isEffect())
            return pluginBoxes[i]->itemId;

    return {};
}
