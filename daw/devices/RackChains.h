#pragma once

#include "engine/model/racks/RackType.h"

#include <vector>

namespace dawrack
{
    /** The rack's serial chains: for every plug-in fed from the rack's input (in wiring
        order), that plug-in and then each next plug-in its output feeds, in signal order.
        A plug-in joins one chain at most; a wire back into the chain ends it. */
    std::vector<juce::Array<tracktion::engine::Plugin*>> deriveChains (const tracktion::engine::RackType& rackType);
}
