#pragma once

#include "../AutomatableParameter.h"
#include "engine/io/CheckedNumbers.h"

#include <vector>

namespace tracktion::engine
{
class MacroParameterElement;

/** A rack's macro: a named automatable parameter (0..1) stored as a "MACROPARAMETER" row
    ("id", "name", "value") and a modifier source. An assignment lets it drive another
    parameter: the target moves, in normalised units, by
        offset + value × shape (macro, curve)
    on top of its own value, where the shape bends the macro by the curve (0.5 is a
    straight line) and always runs from 0 at 0 to 1 at 1. So with the target's own value
    at its minimum, the macro at 0 puts it at offset and at 1 at offset + value. */
class MacroParameter : public AutomatableParameter
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MacroParameter>;

    MacroParameter (MacroParameterElement&, const juce::ValueTree&);
    ~MacroParameter() override;

    /** The macro's stored row. */
    juce::ValueTree state;
    const EditItemID macroID;
    /** "name", bound to the edit's undo manager. */
    juce::CachedValue<juce::String> macroName;

    juce::String getParameterName() const override          { return macroName.get(); }
    juce::String getParameterShortName (int maxLen) const override { return macroName.get().substring (0, maxLen); }

    /** The curve of a straight assignment. */
    static constexpr float defaultCurve = 0.5f;
    /** The bend of the assignment curve: 0 → 0, 1 → 1, straight at 0.5, rising late below
        0.5 and early above it (x to the power 4^(1 − 2·curve)). */
    static float applyCurve (float macroValue, float curve);

    /** One parameter this macro drives, as stored with the parameter's plug-in. */
    struct Assignment
    {
        EditItemID pluginID;
        juce::String paramID;
        float value = 0.0f, offset = 0.0f, curve = defaultCurve;
    };

    /** Every assignment of this macro in the plug-ins of its rack, in plug-in order, then
        stored order. */
    std::vector<Assignment> getAssignments() const;
    /** The parameters this macro drives now. */
    juce::Array<AutomatableParameter*> getAssignedParameters() const;

    /** Stores an assignment onto a parameter of a plug-in inside this macro's rack (one
        per macro and parameter: a second call replaces the first). Refused (false) for a
        parameter of no plug-in or of a plug-in outside the rack, and for the macro itself. */
    bool assignTo (AutomatableParameter&, float value, float offset, float curve = defaultCurve);
    /** Removes this macro's assignment from the parameter; answers whether there was one. */
    bool removeAssignmentFrom (AutomatableParameter&);
    /** Whether this macro drives the parameter. */
    bool isAssignedTo (const AutomatableParameter&) const;

    /** The rack the macro belongs to; only valid while getOwner() is not null (a macro held
        past its rack reads as one with no assignments and takes none). */
    MacroParameterElement& macroOwner;

private:
    juce::CachedValue<float> storedValue;

    JUCE_DECLARE_NON_COPYABLE (MacroParameter)
};

} // namespace tracktion::engine
