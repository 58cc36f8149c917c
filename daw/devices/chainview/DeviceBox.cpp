#include "daw/devices/chainview/DeviceBox.h"

bool DeviceChainView::DeviceBox::toggleValue (const juce::var& entry, const juce::String& key)
{
    auto* object = entry.getDynamicObject();

    if (object == nullptr)
        return false;

    if (object->hasProperty (key))
        return (bool) object->getProperty (key);

    if (key.startsWith ("invert_"))
        return (bool) object->getProperty ("invert");

    return false;
}
