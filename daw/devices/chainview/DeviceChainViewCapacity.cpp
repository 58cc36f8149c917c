// What a chain may hold, as the chain view asks it: the shared rules (ChainInsert.h).
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/devices/ChainInsert.h"

juce::StringArray DeviceChainView::addableTypesFor (const juce::String& chainKey)
{
    return chaininsert::addableTypes (chainKey);
}

juce::String DeviceChainView::capacityRefusal (const juce::var& chain, const juce::String& type, int adding,
                                               const juce::String& chainName)
{
    return chaininsert::capacityRefusal (chain, type, adding, chainName);
}
