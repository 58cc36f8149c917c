#include "ParameterControlMappings.h"
#include "Edit.h"
#include "Identifiers.h"
#include "Plugin.h"

namespace tracktion::engine
{

namespace control_mapping_detail
{
    inline const juce::Identifier CONTROLLERMAPPINGS ("CONTROLLERMAPPINGS"), MAP ("MAP"), param ("param"),
                                  pluginID ("pluginID"), channel ("channel");
}

ParameterControlMappings::ParameterControlMappings (Edit& e) : edit (e)
{
    edit.state.addListener (this);
}

ParameterControlMappings::~ParameterControlMappings()
{
    edit.state.removeListener (this);
}

void ParameterControlMappings::rowsChanged (const juce::ValueTree& tree, const juce::ValueTree& child)
{
    using namespace control_mapping_detail;

    if (! writingRows && (tree.hasType (CONTROLLERMAPPINGS) || child.hasType (CONTROLLERMAPPINGS)))
        loadFromEdit();
}

void ParameterControlMappings::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    if (tree.hasType (control_mapping_detail::MAP))
        rowsChanged (tree.getParent(), {});
}

void ParameterControlMappings::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    rowsChanged (parent, child);
}

void ParameterControlMappings::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    rowsChanged (parent, child);
}

AutomatableParameter::Ptr ParameterControlMappings::findParameter (EditItemID ownerID, const juce::String& fullName) const
{
    for (auto* p : edit.getAllPlugins())
        if (ownerID.isInvalid() || p->itemID == ownerID)
            for (auto* param : p->getAutomatableParameters())
                if (param->getFullName() == fullName)
                    return param;
    return {};
}

void ParameterControlMappings::loadFromEdit()
{
    using namespace control_mapping_detail;
    mappings.clear();

    for (const auto& row : edit.state.getChildWithName (CONTROLLERMAPPINGS))
    {
        if (! row.hasType (MAP))
            continue;
        Mapping m;
        m.controllerID = row.getProperty (IDs::id, -1);
        m.channel = row.getProperty (channel, 1);
        m.parameterFullName = row[param].toString();
        m.ownerID = EditItemID::fromVar (row[pluginID]);
        m.parameter = findParameter (m.ownerID, m.parameterFullName);
        mappings.push_back (m);
    }
}

void ParameterControlMappings::saveToEdit()
{
    using namespace control_mapping_detail;
    auto* um = &edit.getUndoManager();
    const juce::ScopedValueSetter<bool> writing (writingRows, true);
    auto holder = edit.state.getOrCreateChildWithName (CONTROLLERMAPPINGS, um);

    for (int i = holder.getNumChildren(); --i >= 0;)
        if (holder.getChild (i).hasType (MAP))
            holder.removeChild (i, um);

    for (auto& m : mappings)
    {
        juce::ValueTree row (MAP);
        row.setProperty (IDs::id, m.controllerID, nullptr);
        row.setProperty (channel, m.channel, nullptr);
        row.setProperty (param, m.parameter != nullptr ? m.parameter->getFullName() : m.parameterFullName, nullptr);
        row.setProperty (pluginID, (juce::int64) m.ownerID.getRawID(), nullptr);
        holder.appendChild (row, um);
    }
}

void ParameterControlMappings::addMapping (int controllerID, int channel, AutomatableParameter& p)
{
    removeParameterMapping (p);
    std::erase_if (mappings, [&] (const Mapping& m) { return m.controllerID == controllerID && m.channel == channel; });
    mappings.push_back ({ controllerID, channel, p.getFullName(), p.getOwnerID(), &p });
}

bool ParameterControlMappings::removeParameterMapping (AutomatableParameter& p)
{
    return std::erase_if (mappings, [&] (const Mapping& m)
    {
        return m.parameter.get() == &p
            || (m.parameter == nullptr && m.ownerID == p.getOwnerID() && m.parameterFullName == p.getFullName());
    }) > 0;
}

bool ParameterControlMappings::isParameterMapped (const AutomatableParameter& p) const
{
    for (auto& m : mappings)
        if (m.parameter.get() == &p)
            return true;
    return false;
}

bool ParameterControlMappings::sendChange (int controllerID, int channel, float newValue)
{
    bool any = false;
    for (auto& m : mappings)
        if (m.controllerID == controllerID && m.channel == channel && m.parameter != nullptr)
            any = m.parameter->midiControllerMoved (juce::jlimit (0.0f, 1.0f, newValue)) || any;
    return any;
}

} // namespace tracktion::engine
