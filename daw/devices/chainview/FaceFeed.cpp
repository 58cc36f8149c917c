#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/FaceFeed.h"

void DeviceChainView::DeviceBox::tickGraph (const juce::Array<juce::var>& entries, const juce::Array<float>& spectrum)
{
    if (face == nullptr)
        return;

    fedRevision = entryRevision;
    const auto entry = DeviceChainView::findEntry (entries, type, occurrence);

    if (! feedDynamicsAndColour (entry, spectrum))
        feedStereoAndSpace (entry, spectrum);
}

bool DeviceChainView::DeviceBox::feedDynamicsAndColour (const juce::var&, const juce::Array<float>&)
{
    return false;
}
