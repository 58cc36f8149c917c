// The co-edit hooks every channel's chain node reports through: the session's
// (daw/core/ChainHooks.h).
#include "daw/window/DawComponent.h"
#include "daw/core/ChainHooks.h"

void DawComponent::installChainHooks (const juce::String& wiredAs, tracktion::engine::DeviceChainPlugin& chain)
{
    juce::ignoreUnused (wiredAs);
    dawcore::chainhooks::install (*session, chain);
}
