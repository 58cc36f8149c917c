#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace tracktion::engine { class DeviceChainPlugin; }

namespace dawcore
{
    /** What the last prune of the session's chain-node map saw: the edit's tree version and
        the map as the prune left it. While both hold, no node's plug-in can have left the
        edit, and a prune would find nothing. */
    struct ChainNodePrune
    {
        juce::int64 atVersion = -1;
        std::map<juce::String, tracktion::engine::DeviceChainPlugin*> asPruned;
    };
}
