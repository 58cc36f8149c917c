#include "MacroParameter.h"
#include "MacroParameterElement.h"
#include "RackIdentifiers.h"
#include "../Edit.h"
#include "../Plugin.h"

#include <cmath>

namespace tracktion::engine
{

namespace macro_parameter_detail
{
    static juce::String readOrMakeID (Edit& edit, juce::ValueTree row)
    {
        return EditItemID::readOrCreateNewID (edit, row).toString();
    }

    static juce::ValueTree findRow (const juce::ValueTree& pluginState, EditItemID macro, const juce::String& paramID)
    {
        for (const auto& row : pluginState.getChildWithName (IDs::MACROASSIGNMENTS))
            if (EditItemID::fromProperty (row, IDs::sourceID) == macro && row[IDs::assignmentParamID].toString() == paramID)
                return row;
        return {};
    }
}

MacroParameter::MacroParameter (MacroParameterElement& owner, const juce::ValueTree& row)
    : AutomatableParameter (macro_parameter_detail::readOrMakeID (owner.edit, row), row[IDs::name].toString(),
                            owner, { 0.0f, 1.0f }),
      state (row),
      macroID (EditItemID::fromString (paramID)),
      macroOwner (owner)
{
    auto* um = &owner.edit.getUndoManager();
    macroName.referTo (state, IDs::name, um, {});
    storedValue.referTo (state, IDs::macroValue, um, 0.0f);
    attachToCurrentValue (storedValue);
}

MacroParameter::~MacroParameter()
{
    detachFromCurrentValue();
}

float MacroParameter::applyCurve (float x, float curve)
{
    x = juce::jlimit (0.0f, 1.0f, x);
    curve = juce::jlimit (0.0f, 1.0f, curve);
    if (curve == defaultCurve)
        return x;
    return std::pow (x, std::pow (4.0f, 1.0f - 2.0f * curve));
}

std::vector<MacroParameter::Assignment> MacroParameter::getAssignments() const
{
    std::vector<Assignment> result;
    if (getOwner() == nullptr)
        return result;
    for (auto* p : macroOwner.getMacroTargetPlugins())
        for (const auto& row : p->state.getChildWithName (IDs::MACROASSIGNMENTS))
            if (EditItemID::fromProperty (row, IDs::sourceID) == macroID)
                result.push_back ({ p->itemID, row[IDs::assignmentParamID].toString(),
                                    (float) row[IDs::assignmentValue], (float) row[IDs::assignmentOffset],
                                    (float) row.getProperty (IDs::assignmentCurve, defaultCurve) });
    return result;
}

juce::Array<AutomatableParameter*> MacroParameter::getAssignedParameters() const
{
    juce::Array<AutomatableParameter*> result;
    if (getOwner() == nullptr)
        return result;
    for (auto* p : macroOwner.getMacroTargetPlugins())
        for (auto* param : p->getAutomatableParameters())
            if (isAssignedTo (*param))
                result.add (param);
    return result;
}

bool MacroParameter::isAssignedTo (const AutomatableParameter& param) const
{
    auto* plugin = param.getPlugin();
    return plugin != nullptr
        && macro_parameter_detail::findRow (plugin->state, macroID, param.paramID).isValid();
}

bool MacroParameter::assignTo (AutomatableParameter& param, float value, float offset, float curve)
{
    auto* plugin = param.getPlugin();
    if (plugin == nullptr || &param == this || getOwner() == nullptr || ! macroOwner.getMacroTargetPlugins().contains (plugin))
        return false;

    auto* um = &macroOwner.edit.getUndoManager();
    removeAssignmentFrom (param);

    juce::ValueTree row (IDs::MACROASSIGNMENT);
    row.setProperty (IDs::sourceID, macroID.toVar(), nullptr);
    row.setProperty (IDs::assignmentParamID, param.paramID, nullptr);
    row.setProperty (IDs::assignmentValue, value, nullptr);
    row.setProperty (IDs::assignmentOffset, offset, nullptr);
    row.setProperty (IDs::assignmentCurve, juce::jlimit (0.0f, 1.0f, curve), nullptr);
    plugin->state.getOrCreateChildWithName (IDs::MACROASSIGNMENTS, um).appendChild (row, um);
    return true;
}

bool MacroParameter::removeAssignmentFrom (AutomatableParameter& param)
{
    auto* plugin = param.getPlugin();
    if (plugin == nullptr || getOwner() == nullptr)
        return false;

    auto row = macro_parameter_detail::findRow (plugin->state, macroID, param.paramID);
    if (! row.isValid())
        return false;

    auto* um = &macroOwner.edit.getUndoManager();
    auto list = row.getParent();
    list.removeChild (row, um);
    // An empty list is taken away too, so a plug-in that never kept one reads as before.
    if (list.getNumChildren() == 0)
        list.getParent().removeChild (list, um);
    return true;
}

} // namespace tracktion::engine
