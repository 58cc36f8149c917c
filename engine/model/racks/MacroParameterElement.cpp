#include "MacroParameterElement.h"
#include "RackIdentifiers.h"
#include "../Edit.h"
#include "../Plugin.h"

namespace tracktion::engine
{

/** One stored assignment hooked onto its target parameter. The target adds
    offset + value × shape (macro) to its normalised value. */
struct MacroParameterElement::LiveAssignment : public AutomatableParameter::Modifier
{
    LiveAssignment (MacroParameter& m, AutomatableParameter& t, float v, float o, float c)
        : macro (&m), target (&t), value (v), offset (o), curve (c)
    {
        target->addModifier (*this, 1.0f);
    }

    ~LiveAssignment() override
    {
        target->removeModifier (*this);
    }

    float getCurrentValue() override
    {
        return offset + value * MacroParameter::applyCurve (macro->getCurrentValue(), curve);
    }

    MacroParameter::Ptr macro;
    AutomatableParameter::Ptr target;
    const float value, offset, curve;
};

//==============================================================================
MacroParameterElement::MacroParameterElement (Edit& e, const juce::ValueTree& v)
    : AutomatableEditItem (e, v), ownerState (v)
{
    // The derived item hooks up the assignments once its plug-ins exist.
    readMacroRows();
    ownerState.addListener (this);
}

MacroParameterElement::~MacroParameterElement()
{
    releaseMacroParameters();
}

void MacroParameterElement::releaseMacroParameters()
{
    if (released)
        return;
    released = true;
    ownerState.removeListener (this);
    clearLiveAssignments();
    macros.clear();
    deleteAutomatableParameters();
}

juce::ValueTree MacroParameterElement::getListState() const
{
    return ownerState.getChildWithName (IDs::MACROPARAMETERS);
}

juce::Array<MacroParameter*> MacroParameterElement::getMacroParameters() const
{
    juce::Array<MacroParameter*> result;
    for (auto* m : macros)
        result.add (m);
    return result;
}

MacroParameter::Ptr MacroParameterElement::getMacroParameterForID (EditItemID id) const
{
    for (auto* m : macros)
        if (m->macroID == id)
            return m;
    return {};
}

MacroParameter::Ptr MacroParameterElement::createMacroParameter()
{
    if (macros.size() >= maxNumMacroParameters)
        return {};

    auto* um = &edit.getUndoManager();
    auto id = edit.createNewItemID();
    juce::ValueTree row (IDs::MACROPARAMETER);
    id.writeID (row, nullptr);
    row.setProperty (IDs::name, "Macro " + juce::String (macros.size() + 1), nullptr);
    row.setProperty (IDs::macroValue, 0.0f, nullptr);
    ownerState.getOrCreateChildWithName (IDs::MACROPARAMETERS, um).appendChild (row, um);
    return getMacroParameterForID (id);
}

void MacroParameterElement::removeMacroParameter (MacroParameter& m)
{
    MacroParameter::Ptr keep (&m);
    for (auto* p : m.getAssignedParameters())
        m.removeAssignmentFrom (*p);

    auto list = getListState();
    if (m.state.getParent() == list)
        list.removeChild (m.state, &edit.getUndoManager());
}

//==============================================================================
void MacroParameterElement::rebuildMacroParameters()
{
    clearLiveAssignments();
    readMacroRows();
    rebuildMacroAssignments();
}

void MacroParameterElement::readMacroRows()
{
    juce::ReferenceCountedArray<MacroParameter> fresh;
    for (auto row : getListState())
    {
        if (! row.hasType (IDs::MACROPARAMETER))
            continue;

        MacroParameter::Ptr existing;
        for (auto* m : macros)
            if (m->state == row)
                existing = m;

        fresh.add (existing != nullptr ? existing : MacroParameter::Ptr (new MacroParameter (*this, row)));
    }

    macros = fresh;
    deleteAutomatableParameters();
    for (auto* m : macros)
        addAutomatableParameter (m);
}

void MacroParameterElement::clearLiveAssignments()
{
    live.clear();
}

void MacroParameterElement::rebuildMacroAssignments()
{
    clearLiveAssignments();
    if (released)
        return;

    for (auto* plugin : getMacroTargetPlugins())
    {
        for (const auto& row : plugin->state.getChildWithName (IDs::MACROASSIGNMENTS))
        {
            auto macro = getMacroParameterForID (EditItemID::fromProperty (row, IDs::sourceID));
            auto target = plugin->getAutomatableParameterByID (row[IDs::assignmentParamID].toString());
            if (macro == nullptr || target == nullptr)
                continue;

            live.push_back (std::make_unique<LiveAssignment> (*macro, *target,
                                                              (float) row[IDs::assignmentValue],
                                                              (float) row[IDs::assignmentOffset],
                                                              (float) row.getProperty (IDs::assignmentCurve, MacroParameter::defaultCurve)));
        }
    }
}

bool MacroParameterElement::isAssignmentTree (const juce::ValueTree& v)
{
    return v.hasType (IDs::MACROASSIGNMENT) || v.hasType (IDs::MACROASSIGNMENTS);
}

//==============================================================================
void MacroParameterElement::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier&)
{
    if (v.hasType (IDs::MACROASSIGNMENT))
        rebuildMacroAssignments();
}

void MacroParameterElement::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == ownerState ? child.hasType (IDs::MACROPARAMETERS) : parent.hasType (IDs::MACROPARAMETERS))
        rebuildMacroParameters();
    else if (isAssignmentTree (child))
        rebuildMacroAssignments();
}

void MacroParameterElement::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    valueTreeChildAdded (parent, child);
}

void MacroParameterElement::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent.hasType (IDs::MACROPARAMETERS))
        rebuildMacroParameters();
}

void MacroParameterElement::valueTreeRedirected (juce::ValueTree&)
{
    rebuildMacroParameters();
}

} // namespace tracktion::engine
