// A built-in device added to the shown chain by type, as a drop of a device on a lane asks.
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/devices/DefaultDeviceEntries.h"

bool DeviceChainView::addDevice (const juce::String& type)
{
    return insertDeviceEntries (type, { defaultDeviceEntry (type) }, nodeId == "master", nullptr, -1);
}
