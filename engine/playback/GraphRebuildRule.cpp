#include "GraphRebuildRule.h"

#include "../model/Identifiers.h"
#include "../model/PluginIdentifiers.h"
#include "../model/racks/RackIdentifiers.h"

namespace tracktion::engine::graphrebuild
{
namespace
{
    const juce::Identifier rebuildRuleCurveType ("AUTOMATIONCURVE");
    const juce::Identifier rebuildRuleMappingsType ("CONTROLLERMAPPINGS");

    /** Trees nothing of the graph is built from: any change inside them is heard as it is
        (or not at all). */
    bool isOutsideTheGraph (const juce::Identifier& type)
    {
        return type == IDs::TRANSPORT || type == IDs::MARKERS || type == IDs::MARKERTRACK
            || type == rebuildRuleMappingsType || type == IDs::CONTROLS;
    }

    /** A plug-in's properties the graph is built from: whether it runs, what it is, what it
        hears. The rest are its parameters' values (read as it plays) and its stored state. */
    bool isStructuralPluginProperty (const juce::Identifier& id)
    {
        return id == IDs::enabled || id == IDs::type || id == IDs::rackType || id == IDs::sidechainSourceID
            || id == IDs::manufacturer || id == IDs::uniqueId || id == IDs::filename || id == IDs::pluginFormat
            || id == IDs::isInstrument || id == IDs::busNumber;
    }

    /** Properties no graph reads, on any tree. */
    bool isDisplayProperty (const juce::Identifier& id)
    {
        return id == IDs::name || id == IDs::colour || id == IDs::x || id == IDs::y;
    }
}

bool changeNeedsRebuild (const juce::ValueTree& tree, const juce::Identifier* property)
{
    if (! tree.isValid())
        return false;

    if (property != nullptr && isDisplayProperty (*property))
        return false;

    // The edit's own settings (click, count-in, time display) are read where they are used.
    if (property != nullptr && tree.hasType (IDs::EDIT))
        return false;

    bool insidePlugin = false, insideCurve = false;

    for (auto t = tree; t.isValid(); t = t.getParent())
    {
        const auto type = t.getType();

        if (isOutsideTheGraph (type))
            return false;

        // A slot mode switch is read by the graph as it plays.
        if (property != nullptr && t == tree && *property == IDs::playSlotClips)
            return false;

        if (type == rebuildRuleCurveType)
            insideCurve = true;
        else if (type == IDs::PLUGIN || type == IDs::MACROPARAMETER || type == IDs::MACROASSIGNMENT)
            insidePlugin = true;
    }

    // Curves are copied into the graph: a point moved is a change of what it plays.
    if (property == nullptr || insideCurve || ! insidePlugin)
        return true;

    return tree.hasType (IDs::PLUGIN) && isStructuralPluginProperty (*property);
}

} // namespace tracktion::engine::graphrebuild
