#include "daw/devices/RackMacros.h"

#include "daw/devices/MonitorChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackIdentifiers.h"

#include <algorithm>

namespace te = tracktion::engine;

namespace rack_macros_detail
{
    te::MacroParameter* macroAt (te::RackType& rack, int macroIndex)
    {
        const auto macros = rack.getMacroParameters();
        return juce::isPositiveAndBelow (macroIndex, macros.size()) ? macros[macroIndex] : nullptr;
    }

    /** Whether any macro still drives the parameter (its plug-in keeps the assignments). */
    bool hasAssignment (const te::AutomatableParameter& param)
    {
        auto* plugin = param.getPlugin();

        if (plugin == nullptr)
            return false;

        for (const auto& row : plugin->state.getChildWithName (te::IDs::MACROASSIGNMENTS))
            if (row[te::IDs::assignmentParamID].toString() == param.paramID)
                return true;

        return false;
    }
}

std::vector<dawrack::MacroTarget> dawrack::macroTargets (te::RackType& rack, int macroIndex)
{
    std::vector<MacroTarget> targets;
    auto* macro = rack_macros_detail::macroAt (rack, macroIndex);

    if (macro == nullptr)
        return targets;

    const auto plugins = rack.getPlugins();

    for (auto& assignment : macro->getAssignments())
    {
        for (int i = 0; i < plugins.size(); ++i)
        {
            auto* plugin = plugins.getUnchecked (i);

            if (plugin->itemID != assignment.pluginID)
                continue;

            MacroTarget target;
            target.pluginIndex = i;
            target.pluginName = plugin->getName();
            target.paramId = assignment.paramID;
            target.lo = assignment.offset;
            target.hi = assignment.offset + assignment.value;
            const auto params = plugin->getAutomatableParameters();

            for (int p = 0; p < params.size(); ++p)
                if (params.getUnchecked (p)->paramID == assignment.paramID)
                {
                    target.paramIndex = p;
                    target.paramName = params.getUnchecked (p)->getParameterName();
                    break;
                }

            targets.push_back (std::move (target));
            break;
        }
    }

    std::stable_sort (targets.begin(), targets.end(), [] (const MacroTarget& a, const MacroTarget& b)
    {
        return a.pluginIndex != b.pluginIndex ? a.pluginIndex < b.pluginIndex : a.paramIndex < b.paramIndex;
    });

    return targets;
}

dawrack::ParamBaseAction::ParamBaseAction (te::Plugin::Ptr p, te::AutomatableParameter::Ptr ap, float from, float to)
    : plugin (std::move (p)), param (std::move (ap)), oldValue (from), newValue (to)
{
}

bool dawrack::ParamBaseAction::perform()
{
    if (param != nullptr)
        param->setParameter (newValue, juce::sendNotification);

    return true;
}

bool dawrack::ParamBaseAction::undo()
{
    if (param != nullptr)
        param->setParameter (oldValue, juce::sendNotification);

    return true;
}

bool dawrack::unmapMacro (te::RackType& rack, int macroIndex, te::Plugin& plugin, int paramIndex)
{
    auto* macro = rack_macros_detail::macroAt (rack, macroIndex);
    const auto params = plugin.getAutomatableParameters();

    if (macro == nullptr || ! juce::isPositiveAndBelow (paramIndex, params.size()))
        return false;

    te::AutomatableParameter::Ptr param (params.getUnchecked (paramIndex));
    const auto heard = param->getCurrentValue();
    const auto own = param->getCurrentBaseValue();

    if (! macro->removeAssignmentFrom (*param))
        return false;

    // A hosted parameter stays where the macro held it, as a step of its own that undo
    // takes back; a built-in device parameter keeps its value in its chain entry.
    if (dynamic_cast<te::MonitorChainPlugin*> (&plugin) == nullptr && ! rack_macros_detail::hasAssignment (*param))
        rack.edit.getUndoManager().perform (new ParamBaseAction (&plugin, param, own, heard));

    return true;
}

te::MacroParameter* dawrack::macroAt (te::RackType& rack, int macroIndex)
{
    return rack_macros_detail::macroAt (rack, macroIndex);
}

void dawrack::ensureMacros (te::RackType& rack, int count)
{
    while (rack.getNumMacroParameters() < count)
        if (rack.createMacroParameter() == nullptr)
            break;
}

int dawrack::firstUnusedMacro (te::RackType& rack)
{
    constexpr int looked = 8;
    ensureMacros (rack, looked);
    const auto macros = rack.getMacroParameters();

    for (int i = 0; i < juce::jmin (macros.size(), looked); ++i)
    {
        const auto name = macros.getUnchecked (i)->getParameterName().trim();
        const bool defaultName = name.isEmpty()
                              || (name.startsWithIgnoreCase ("Macro ") && name.substring (6).trim().containsOnly ("0123456789"));

        if (defaultName && macroTargets (rack, i).empty())
            return i;
    }

    return -1;
}

bool dawrack::renameMacro (te::RackType& rack, int macroIndex, const juce::String& name)
{
    auto* macro = macroAt (rack, macroIndex);

    if (macro == nullptr)
        return false;

    macro->macroName = name;
    return true;
}

bool dawrack::setMacro (te::RackType& rack, int macroIndex, float value)
{
    auto* macro = macroAt (rack, macroIndex);

    if (macro == nullptr)
        return false;

    macro->setParameter (juce::jlimit (0.0f, 1.0f, value), juce::sendNotification);
    return true;
}
