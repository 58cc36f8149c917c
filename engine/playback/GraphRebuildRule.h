#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/** Which changes of the edit's tree change what the playback graph is built from.

    The model declares, per tree type, what of its trees the graph reads when it is built
    (`graphInputsOf`): tracks their mute, solo, freeze, processing switch, automation mode
    and MIDI output; a track's output device its name (the track or device it plays into); a
    plug-in its switch, its kind, its side-chain source and its aux bus; clips, racks,
    inputs, launcher slots, automation curves and the tempo map everything but their looks.
    A change of a declared property, or a child added, removed or moved anywhere the graph
    reads, is a change notice: the playback context rebuilds the graph (coalesced, held
    during a drag or an assistant's turn, see EditPlaybackContext::requestRebuild). Every
    other property (names, colours, the window's own keys on a track, parameter values the
    graph reads as it plays) is no notice and costs no rebuild.

    A change the graph needs that is not a change of the edit's tree is asked for by calling
    EditPlaybackContext::requestRebuild directly. */
namespace tracktion::engine::graphrebuild
{
    /** What the graph reads of a tree of one type. */
    enum class Reads
    {
        nothing,            ///< nothing of it nor of what lies inside it
        declared,           ///< only the properties the model declares, and its children
        allButLooks         ///< every property but its name, colour and on-screen place, and its children
    };

    struct GraphInputs
    {
        Reads reads = Reads::allButLooks;
        /** With Reads::declared: the properties the graph is built from. */
        std::vector<juce::Identifier> properties;

        bool declares (const juce::Identifier& property) const;
    };

    /** The model's declaration for a tree type (types it does not name read allButLooks). */
    const GraphInputs& graphInputsOf (const juce::Identifier& treeType);

    /** Whether a change of the edit's tree is a change notice: the graph must be built again
        to be heard. `tree` is the tree whose property changed or whose children changed;
        `property` is the property that changed, or null for a child added, removed or moved. */
    bool changeNeedsRebuild (const juce::ValueTree& tree, const juce::Identifier* property);
}
