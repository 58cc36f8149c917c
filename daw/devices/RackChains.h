#pragma once

#include "engine/model/racks/RackType.h"

#include <vector>

namespace dawrack
{
    /** The rack's serial chains. From each plug-in the rack's input feeds (in plug-in list
        order), the walk follows the signal while it goes to exactly one place; a plug-in joins
        one chain at most, and plug-ins no walk reaches stand as chains of their own. A flagged
        tail volume plug-in ends its chain. Chains come in the list order of their tails
        (of their first plug-in without one), so edits inside a chain keep chain indices. */
    std::vector<juce::Array<tracktion::engine::Plugin*>> deriveChains (const tracktion::engine::RackType& rackType);
}
