/*
 * Links a rack's macros to parameters of plug-ins and takes those links off again. A mapping seats
 * the knob at its range minimum and lets the macro add an offset plus a scaled amount, so a mapped
 * knob's base value differs from the value it sounds at. Both mapping calls work out where the
 * knob stood first and then share one routine that replaces the old assignment. Built-in device
 * knobs are seated quietly and keep their real value in their chain entry, while hosted knobs are
 * set through the parameter itself, as an undo step where the plug-in is given. The listing of
 * targets also decides which macro counts as unused.
 */
#include "daw/devices/RackMacros.h"

#include "daw/devices/ChainScalarParams.h"
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackIdentifiers.h"

#include <algorithm>
#include <functional>

namespace te = tracktion::engine;

namespace rack_macros_detail
{
    te::MacroParameter* macroAt (te::RackType& rack, int macroIndex)
    {
        // A negative index fails the test as well, and the callers turn the null into false or an
        // empty list.
        const auto macros = rack.getMacroParameters();
        return juce::isPositiveAndBelow (macroIndex, macros.size()) ? macros[macroIndex] : nullptr;
    }

    /** Whether any macro still drives the parameter (its plug-in keeps the assignments). */
    bool hasAssignment (const te::AutomatableParameter& param)
    {
        auto* plugin = param.getPlugin();

        if (plugin == nullptr)
            return false;

        // Looks at the rows of all macros, not of one. A plug-in without an assignments child
        // yields an invalid tree, which has no rows, so the answer is false.
        for (const auto& row : plugin->state.getChildWithName (te::IDs::MACROASSIGNMENTS))
            if (row[te::IDs::assignmentParamID].toString() == param.paramID)
                return true;

        return false;
    }

    using Scalar = te::DeviceChainPlugin::DeviceScalarParameter;

    float normalised (const te::AutomatableParameter& param, float value)
    {
        const auto& range = param.valueRange;
        // Limited before the conversion so that a value outside the range cannot reach it, and
        // after it against rounding. In a range of 0 to 200, a value of 250 becomes 200 and then
        // 1.
        return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (juce::jlimit (range.start, range.end, value)));
    }

    /** Steps 3 to 8 of a mapping, from the knob's held position `held` (in its own units):
        the old assignment of this macro goes, a macro that now drives nothing is set where
        the knob stood, the knob goes to its minimum (through `seatHosted` for a hosted
        knob) and the assignment is made. */
    bool assign (te::MacroParameter& macro, te::AutomatableParameter& param, float held, float lo, float hi,
                 const std::function<void (float)>& seatHosted)
    {
        // Has to come first: the emptiness test below then counts just the other parameters this
        // macro drives, so mapping the same knob again can still move the macro.
        macro.removeAssignmentFrom (param);
        const float h = normalised (param, held);
        lo = juce::jlimit (0.0f, 1.0f, lo);
        hi = juce::jlimit (0.0f, 1.0f, hi);
        const float span = hi - lo;

        // Solves lo + macro * span = h for the macro. With lo 0.25, hi 0.75 and the knob at 0.375,
        // the macro goes to 0.25. A macro that drives other knobs is left alone, as moving it
        // would move them too.
        if (span >= 0.000001f && macro.getAssignments().empty())
            macro.setParameter (juce::jlimit (0.0f, 1.0f, (h - lo) / span), juce::sendNotification);

        // The macro's share is added on top of the base value, so the base has to sit at the
        // bottom for the knob to start at lo.
        const float bottom = param.valueRange.start;

        // A built-in device knob is handled here in full, so the callback runs for hosted knobs
        // only.
        if (auto* scalar = dynamic_cast<Scalar*> (&param))
        {
            scalar->setQuietly (bottom);
            scalar->assigned = true;
        }
        else
        {
            seatHosted (bottom);
        }

        // The amount is passed before the offset. Reading a mapping back adds the two to get its
        // upper end.
        return macro.assignTo (param, span, lo, te::MacroParameter::defaultCurve);
    }

    /** What a knob holds before it is mapped: a built-in device's stored value, else its own. */
    float heldValue (const te::AutomatableParameter& param)
    {
        // A built-in knob's base value may be the seated minimum, so the value stored in its chain
        // entry comes first. The base value serves when the entry has no such field.
        if (auto* scalar = dynamic_cast<const Scalar*> (&param))
            if (const auto stored = scalar->plugin.entryField (scalar->target))
                return *stored;

        return param.getCurrentBaseValue();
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
        // An assignment whose plug-in is not in this rack finds no match and is left out of the
        // result.
        for (int i = 0; i < plugins.size(); ++i)
        {
            auto* plugin = plugins.getUnchecked (i);

            if (plugin->itemID != assignment.pluginID)
                continue;

            MacroTarget target;
            target.pluginIndex = i;
            target.pluginName = plugin->getName();
            target.paramId = assignment.paramID;
            // An offset of 0.25 with an amount of 0.5 reads back as 0.25 to 0.75; a negative
            // amount gives a hi below lo.
            target.lo = assignment.offset;
            target.hi = assignment.offset + assignment.value;
            const auto params = plugin->getAutomatableParameters();

            // If the plug-in no longer has the parameter, the index stays -1 and the name empty.
            // The mapping is still listed and sorts ahead of the plug-in's others.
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
    // Reports success even without a parameter, because JUCE's undo manager clears its whole
    // history when an undo returns false.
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
    // Both values are read while the macro still acts: the first includes its share, the second is
    // the knob's own. After the removal the heard value could no longer be read.
    const auto heard = param->getCurrentValue();
    const auto own = param->getCurrentBaseValue();

    // With no mapping to remove, the function ends before any undo step is made.
    if (! macro->removeAssignmentFrom (*param))
        return false;

    // A hosted parameter stays where the macro held it, as a step of its own that undo
    // takes back; a built-in device parameter keeps its value in its chain entry.
    if (dynamic_cast<te::DeviceChainPlugin*> (&plugin) == nullptr && ! rack_macros_detail::hasAssignment (*param))
        rack.edit.getUndoManager().perform (new ParamBaseAction (&plugin, param, own, heard));

    return true;
}

te::MacroParameter* dawrack::macroAt (te::RackType& rack, int macroIndex)
{
    return rack_macros_detail::macroAt (rack, macroIndex);
}

void dawrack::ensureMacros (te::RackType& rack, int count)
{
    // A refused creation leaves the count as it was, so without the break the loop would not end.
    while (rack.getNumMacroParameters() < count)
        if (rack.createMacroParameter() == nullptr)
            break;
}

int dawrack::firstUnusedMacro (te::RackType& rack)
{
    constexpr int looked = 8;
    ensureMacros (rack, looked);
    const auto macros = rack.getMacroParameters();

    // The rack may hold fewer than eight if the engine refused one, and macros past the eighth are
    // not considered.
    for (int i = 0; i < juce::jmin (macros.size(), looked); ++i)
    {
        const auto name = macros.getUnchecked (i)->getParameterName().trim();
        // "Macro 12" counts as a default name and "Macro 2b" does not. A bare "Macro" does not
        // either, since trimming removes the space the prefix test needs.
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

    // Comes before the loop below, which reads the values the knobs have under the new macro
    // position.
    macro->setParameter (juce::jlimit (0.0f, 1.0f, value), juce::sendNotification);

    // A built-in device hears its knobs through its chain: each knob the macro drives there
    // commits the value it now stands at.
    for (auto* param : macro->getAssignedParameters())
        if (auto* scalar = dynamic_cast<rack_macros_detail::Scalar*> (param))
            scalar->commitValue (scalar->getCurrentValue());

    return true;
}

bool dawrack::mapMacroToParam (te::RackType& rack, int macroIndex, te::AutomatableParameter& param, float lo, float hi)
{
    auto* macro = macroAt (rack, macroIndex);

    if (macro == nullptr)
        return false;

    // The callback captures the parameter by reference, which holds because it is called before
    // this function returns.
    return rack_macros_detail::assign (*macro, param, rack_macros_detail::heldValue (param), lo, hi,
                                       [&param] (float bottom) { param.setParameter (bottom, juce::sendNotification); });
}

bool dawrack::mapMacro (te::RackType& rack, int macroIndex, te::Plugin& plugin, int paramIndex, float lo, float hi)
{
    auto* macro = macroAt (rack, macroIndex);
    const auto params = plugin.getAutomatableParameters();

    if (macro == nullptr || ! juce::isPositiveAndBelow (paramIndex, params.size()))
        return false;

    // Held by a counted pointer because the undo step made below keeps the parameter beyond this
    // call.
    te::AutomatableParameter::Ptr param (params.getUnchecked (paramIndex));
    // A knob this macro drove already stands where it sounds, not at its seated minimum.
    const float held = macro->isAssignedTo (*param) ? param->getCurrentValue() : rack_macros_detail::heldValue (*param);

    return rack_macros_detail::assign (*macro, *param, held, lo, hi, [&] (float bottom)
    {
        // The old value is the base at the moment of seating, so undoing this step puts the knob's
        // own value back.
        rack.edit.getUndoManager().perform (new ParamBaseAction (&plugin, param, param->getCurrentBaseValue(), bottom));
    });
}

bool dawrack::unmapMacroFromTarget (te::RackType& rack, int macroIndex, te::Plugin& chainPlugin, const juce::String& target)
{
    auto* macro = macroAt (rack, macroIndex);

    if (macro == nullptr)
        return false;

    // Matched by ID rather than index. No value is restored here, since a built-in device
    // parameter keeps its value in its chain entry.
    for (auto* param : chainPlugin.getAutomatableParameters())
        if (param->paramID == target)
            return macro->removeAssignmentFrom (*param);

    return false;
}
