// What a chain may hold, as the chain view asks it (daw/devices/ChainCapacity.cpp answers).
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/devices/ChainCapacity.h"

juce::StringArray DeviceChainView::addableTypesFor (const juce::String& chainKey)
{
    return chaincapacity::addableTypesFor (chainKey);
}

juce::String DeviceChainView::capacityRefusal (const juce::var& chain, const juce::String& type, int adding,
                                               const juce::String& chainName)
{
    return chaincapacity::refusal (chain, type, adding, chainName);
}
