#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine::graphrebuild
{
    /** Whether a change of the edit's tree changes what the playback graph was built from,
        so that the graph must be built again to be heard: tracks, clips, plug-ins and their
        order, mute, solo and solo-safe, freezing, routing, sends and returns, launcher slots,
        inputs, automation curves, the tempo map. What the graph reads as it plays does not
        need one: plug-in parameter and macro values (faders, knobs, send levels), names and
        colours, the transport's position and loop, markers, controller mappings and the
        edit's own settings on its root (the click follows those by itself).

        `tree` is the tree whose property changed or whose children changed; `property` is
        the property that changed, or null for a child added, removed or moved. */
    bool changeNeedsRebuild (const juce::ValueTree& tree, const juce::Identifier* property);
}
