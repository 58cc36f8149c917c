#pragma once

#include "daw/session/DawOpening.h"

/** Setting the brain's device chains on the chain nodes. Message thread. */
namespace dawsession
{
    /** Sets each node's chain from the member of `chains` its key names. Only a chain
        description (a dynamic object) is handed to a node: a chain given as an array of
        device entries serves the glow comparison alone and leaves the node as it was.
        Keys without a node are skipped; nodes without a member keep their chain. */
    void applyChainsToNodes (TrackedNodes& nodes, const juce::var& chains);

    /** The chain to set on the node: when the new chain has no "width" device while the
        node's current chain holds one at unity width (the user's, unknown to the brain),
        a copy of the chain with that entry appended last; otherwise the chain itself. */
    juce::var keepUnityWidthBox (tracktion::engine::DeviceChainPlugin& node, const juce::var& chain);
}
