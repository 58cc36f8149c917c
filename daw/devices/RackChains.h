#pragma once

#include "engine/model/racks/RackType.h"

#include <memory>
#include <vector>

namespace tracktion::engine
{
class VolumeAndPanPlugin;
}

namespace dawrack
{
    /** One parallel chain of a rack, as derived from its wiring (never stored): its
        plug-ins in signal order (not counted: valid while the rack's plug-in list is
        unchanged) and its tail volume-and-pan plug-in, which is not among them. */
    struct Chain
    {
        juce::Array<tracktion::engine::Plugin*> plugins;
        tracktion::engine::VolumeAndPanPlugin* tail = nullptr;

        bool operator== (const Chain& other) const   { return plugins == other.plugins && tail == other.tail; }
        bool operator!= (const Chain& other) const   { return ! operator== (other); }
    };

    /** The rack's serial chains. From each plug-in the rack's input feeds (in plug-in list
        order), the walk follows the signal while it goes to exactly one place; a plug-in joins
        one chain at most, and plug-ins no walk reaches stand as chains of their own. A flagged
        tail volume plug-in at the end of a walk becomes the chain's tail. Chains come in the
        list order of their tails (of their first plug-in without one), so edits inside a
        chain keep chain indices. Only reads the rack; the chains are kept with the rack until
        its plug-ins or wires change, so repeated calls cost a copy. */
    std::vector<Chain> deriveChains (const tracktion::engine::RackType& rackType);
    /** The same chains without a copy, shared with the rack's cache: they stay as they are
        (and their plug-ins alive only while the rack keeps them) after the rack changes. */
    std::shared_ptr<const std::vector<Chain>> sharedChains (const tracktion::engine::RackType& rackType);
}
