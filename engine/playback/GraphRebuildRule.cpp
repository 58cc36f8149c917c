#include "GraphRebuildRule.h"

#include "../model/Identifiers.h"
#include "../model/PluginIdentifiers.h"
#include "../model/racks/RackIdentifiers.h"

#include <algorithm>

namespace tracktion::engine::graphrebuild
{
namespace
{
    const juce::Identifier rebuildRuleCurveType ("AUTOMATIONCURVE");
    const juce::Identifier rebuildRuleMappingsType ("CONTROLLERMAPPINGS");

    bool isLook (const juce::Identifier& id)
    {
        return id == IDs::name || id == IDs::colour || id == IDs::x || id == IDs::y;
    }

    bool isTrackType (const juce::Identifier& type)
    {
        return type == IDs::TRACK || type == IDs::FOLDERTRACK || type == IDs::CHORDTRACK || type == IDs::ARRANGERTRACK
            || type == IDs::AUTOMATIONTRACK;
    }
}

bool GraphInputs::declares (const juce::Identifier& property) const
{
    return std::find (properties.begin(), properties.end(), property) != properties.end();
}

const GraphInputs& graphInputsOf (const juce::Identifier& type)
{
    // Outside the graph: the transport, markers, controller mappings, control surfaces.
    static const GraphInputs nothing { Reads::nothing, {} };
    // The edit root: its own settings (click, count-in, time display) are read where they
    // are used; what it holds is declared by the children's types.
    static const GraphInputs editRoot { Reads::declared, {} };
    // A track's own properties the graph is built from; the rest of a track tree (its name,
    // colour, height, the window's keys) is no graph's business. Its children (clips,
    // plug-ins, output, slots) are declared by their own types.
    static const GraphInputs track { Reads::declared, { IDs::mute, IDs::solo, IDs::soloIsolate, IDs::process, IDs::frozen,
                                                        IDs::frozenIndividually, IDs::automationMode, IDs::midiOutputDevice } };
    // A plug-in: whether it runs, what it is, what it hears and which aux bus it sends to or
    // returns. The rest are its parameters' values (read as it plays) and its stored state.
    static const GraphInputs plugin { Reads::declared, { IDs::enabled, IDs::type, IDs::rackType, IDs::sidechainSourceID,
                                                         IDs::manufacturer, IDs::uniqueId, IDs::filename, IDs::pluginFormat,
                                                         IDs::isInstrument, IDs::busNumber } };
    // A track's output: its `name` is the device or the track it plays into, which is what
    // the graph wires.
    static const GraphInputs output { Reads::declared, { IDs::name } };
    // Everything else (clips, racks, inputs, slots, curves, the tempo map): all but its looks.
    static const GraphInputs everything { Reads::allButLooks, {} };

    if (type == IDs::TRANSPORT || type == IDs::MARKERS || type == IDs::MARKERTRACK
        || type == rebuildRuleMappingsType || type == IDs::CONTROLS)
        return nothing;

    if (type == IDs::EDIT)      return editRoot;
    if (isTrackType (type))     return track;
    if (type == IDs::PLUGIN)    return plugin;
    if (type == IDs::DEVICE)    return output;
    return everything;
}

bool changeNeedsRebuild (const juce::ValueTree& tree, const juce::Identifier* property)
{
    if (! tree.isValid())
        return false;

    bool insidePlugin = false, insideCurve = false;

    for (auto t = tree; t.isValid(); t = t.getParent())
    {
        const auto type = t.getType();

        if (graphInputsOf (type).reads == Reads::nothing)
            return false;

        if (type == rebuildRuleCurveType)
            insideCurve = true;
        else if ((type == IDs::PLUGIN && t != tree) || type == IDs::MACROPARAMETER || type == IDs::MACROASSIGNMENT)
            insidePlugin = true;
    }

    // A child added, removed or moved where the graph reads: tracks, clips, plug-ins, points.
    if (property == nullptr)
        return true;

    // A slot mode switch is read by the graph as it plays.
    if (*property == IDs::playSlotClips)
        return false;

    // Curves are copied into the graph: a point moved is a change of what it plays.
    if (insideCurve)
        return true;

    // Inside a plug-in: its parameters' values and state, read as it plays.
    if (insidePlugin)
        return false;

    const auto& inputs = graphInputsOf (tree.getType());

    if (inputs.reads == Reads::declared)
        return inputs.declares (*property);

    return ! isLook (*property);
}

} // namespace tracktion::engine::graphrebuild
