#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/FaceFeed.h"

bool DeviceChainView::DeviceBox::feedStereoAndSpace (const juce::var&, const juce::Array<float>&)
{
    return false;
}
