#pragma once

#include "engine/model/AutomatableParameter.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackType.h"

#include <vector>

/** What a rack's macros drive, and taking a mapping off a hosted plug-in's parameter as an
    undoable step. Message thread. */
namespace dawrack
{
    /** One mapping of a macro onto a parameter of a plug-in inside its rack. */
    struct MacroTarget
    {
        int pluginIndex = -1;       // in the rack type's plug-in list
        int paramIndex = -1;        // among the plug-in's automatable parameters
        juce::String pluginName;
        juce::String paramName;     // the parameter's display name
        float lo = 0.0f;            // the assignment's offset
        float hi = 0.0f;            // offset + the assignment's amount
        juce::String paramId;       // for a built-in device parameter its live target ("comp.threshold_db")
    };

    /** The mappings of the macro over the rack's own plug-ins, in plug-in order, then
        parameter order, then assignment order; empty when the macro does not exist. */
    std::vector<MacroTarget> macroTargets (tracktion::engine::RackType&, int macroIndex);

    /** The macro at the index, or none outside the macro list. */
    tracktion::engine::MacroParameter* macroAt (tracktion::engine::RackType&, int macroIndex);
    /** Creates macros until the rack has `count` (stops when the engine refuses one). */
    void ensureMacros (tracktion::engine::RackType&, int count);
    /** Tops the rack up to eight macros; the first of them with a default name (blank, or
        "Macro " and digits, any case) that drives nothing; -1 when there is none. */
    int firstUnusedMacro (tracktion::engine::RackType&);
    /** Names the macro through the undo manager; false when it does not exist. */
    bool renameMacro (tracktion::engine::RackType&, int macroIndex, const juce::String& name);
    /** Sets the macro to the value clamped to 0..1, with notification; false when it does not exist. */
    bool setMacro (tracktion::engine::RackType&, int macroIndex, float value);

    /** Sets a parameter's own value as an undo step (never merged with another), keeping its
        plug-in alive while the step exists. */
    struct ParamBaseAction : public juce::UndoableAction
    {
        ParamBaseAction (tracktion::engine::Plugin::Ptr, tracktion::engine::AutomatableParameter::Ptr,
                         float oldValue, float newValue);

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override                       { return 16; }
        juce::UndoableAction* createCoalescedAction (juce::UndoableAction*) override { return nullptr; }

        tracktion::engine::Plugin::Ptr plugin;
        tracktion::engine::AutomatableParameter::Ptr param;
        float oldValue = 0.0f, newValue = 0.0f;
    };

    /** Removes the macro's mapping from the plug-in's parameter at `paramIndex`. A hosted
        parameter left with no mapping then stays where the macro held it (an undoable
        step from its own value to that one). True when a mapping was removed. */
    bool unmapMacro (tracktion::engine::RackType&, int macroIndex, tracktion::engine::Plugin&, int paramIndex);

    /** Maps the macro onto any parameter (a built-in device's knob among them) so that the
        knob runs from `lo` (macro at 0) to `hi` (macro at 1) of its range; `hi` below `lo`
        falls. A macro that drove nothing is set where the knob stood, so nothing jumps; the
        knob's own value goes to its range minimum without an undo step. True when the
        engine made the assignment. */
    bool mapMacroToParam (tracktion::engine::RackType&, int macroIndex, tracktion::engine::AutomatableParameter&,
                          float lo, float hi);
    /** The same for the plug-in's parameter at `paramIndex`; a hosted knob goes to its
        minimum as an undoable step. False when the macro or the parameter does not exist. */
    bool mapMacro (tracktion::engine::RackType&, int macroIndex, tracktion::engine::Plugin&, int paramIndex,
                   float lo, float hi);
    /** Removes the macro's mapping from the device-chain plug-in's parameter whose id is the
        live target; true when one was removed. */
    bool unmapMacroFromTarget (tracktion::engine::RackType&, int macroIndex, tracktion::engine::Plugin& chainPlugin,
                               const juce::String& target);
}
