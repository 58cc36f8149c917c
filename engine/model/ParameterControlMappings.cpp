/*
 * Keeps a live list of mappings beside the rows in the edit's state, with a sorted index through
 * which sendChange finds the parameters to move. loadFromEdit rebuilds the list from the rows, and
 * the tree listener runs it when something other than saveToEdit touches them. addMapping and
 * removeParameterMapping change the live list alone; the rows follow when saveToEdit is called,
 * and a reload before that replaces the list with what the rows hold. The index stores positions
 * in the list, so a change of the list must end with reindex.
 */
#include "ParameterControlMappings.h"
#include "Edit.h"
#include "Identifiers.h"
#include "Plugin.h"
#include "racks/RackTypeList.h"

#include <algorithm>
#include <map>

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

    // The two type tests cover rows changing below the holder and the holder itself coming or
    // going. Without the flag, the first row saveToEdit removes would reload the list it is about
    // to write.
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

void ParameterControlMappings::loadFromEdit()
{
    using namespace control_mapping_detail;
    mappings.clear();
    const auto holder = edit.state.getChildWithName (CONTROLLERMAPPINGS);

    // Every parameter's full name is made once, then each row finds its parameter by owner
    // and name (or by name alone for a row without an owner).
    std::map<std::pair<juce::uint64, juce::String>, AutomatableParameter*> byOwnerAndName;
    std::map<juce::String, AutomatableParameter*> byName;

    auto index = [&] (Plugin& p)
    {
        for (auto* parameter : p.getAutomatableParameters())
        {
            const auto fullName = parameter->getFullName();
            // emplace keeps the first entry for a key, so of several parameters with one key the
            // first indexed wins, and those from getAllPlugins come before the racks'.
            byOwnerAndName.emplace (std::make_pair (p.itemID.getRawID(), fullName), parameter);
            byName.emplace (fullName, parameter);
        }
    };

    // The plug-ins inside racks are no track's, yet their parameters take controllers too.
    if (holder.getNumChildren() > 0)
    {
        for (auto* p : edit.getAllPlugins())
            index (*p);

        for (auto* rack : edit.getRackList().getTypes())
            for (auto* p : rack->getPlugins())
                index (*p);
    }

    for (const auto& row : holder)
    {
        if (! row.hasType (MAP))
            continue;
        Mapping m;
        m.controllerID = row.getProperty (IDs::id, -1);
        m.channel = row.getProperty (channel, 1);
        m.parameterFullName = row[param].toString();
        m.ownerID = EditItemID::fromVar (row[pluginID]);

        // A row that names an owner is never matched by name alone: if that owner lacks the
        // parameter, the mapping stays in the list with a null parameter.
        if (m.ownerID.isInvalid())
        {
            if (auto found = byName.find (m.parameterFullName); found != byName.end())
                m.parameter = found->second;
        }
        else if (auto found = byOwnerAndName.find ({ m.ownerID.getRawID(), m.parameterFullName }); found != byOwnerAndName.end())
        {
            m.parameter = found->second;
        }

        mappings.push_back (m);
    }

    reindex();
}

void ParameterControlMappings::reindex()
{
    byController.clear();
    byController.reserve (mappings.size());

    for (size_t i = 0; i < mappings.size(); ++i)
        byController.emplace_back (keyOf (mappings[i].controllerID, mappings[i].channel), i);

    // Sorts by key and then by position, which puts the mappings of one controller and channel
    // side by side for sendChange.
    std::sort (byController.begin(), byController.end());
}

void ParameterControlMappings::saveToEdit()
{
    using namespace control_mapping_detail;
    auto* um = &edit.getUndoManager();
    const juce::ScopedValueSetter<bool> writing (writingRows, true);
    auto holder = edit.state.getOrCreateChildWithName (CONTROLLERMAPPINGS, um);

    // Runs backwards, because removing a child shifts the ones after it.
    for (int i = holder.getNumChildren(); --i >= 0;)
        if (holder.getChild (i).hasType (MAP))
            holder.removeChild (i, um);

    for (auto& m : mappings)
    {
        juce::ValueTree row (MAP);
        row.setProperty (IDs::id, m.controllerID, nullptr);
        row.setProperty (channel, m.channel, nullptr);
        // A parameter that was found gives its present name; a missing one keeps the name its row
        // had.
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
    reindex();
}

bool ParameterControlMappings::removeParameterMapping (AutomatableParameter& p)
{
    const bool removed = std::erase_if (mappings, [&] (const Mapping& m)
    {
        // The second test catches a mapping whose parameter was not found when the rows were read.
        return m.parameter.get() == &p
            || (m.parameter == nullptr && m.ownerID == p.getOwnerID() && m.parameterFullName == p.getFullName());
    }) > 0;

    if (removed)
        reindex();

    return removed;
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
    const auto key = keyOf (controllerID, channel);
    // Index 0 is the lowest position, so the search lands on the key's first entry. CC 7 on
    // channel 1 is controller 65543, with the key 65543 * 256 + 1 = 16779009.
    auto entry = std::lower_bound (byController.begin(), byController.end(), std::make_pair (key, (size_t) 0));
    bool any = false;

    // Rows read from the edit may give one controller several parameters. The call stands before
    // "|| any", so a later parameter is moved even after an earlier one answered true.
    for (; entry != byController.end() && entry->first == key; ++entry)
        if (auto& m = mappings[entry->second]; m.parameter != nullptr)
            any = m.parameter->midiControllerMoved (juce::jlimit (0.0f, 1.0f, newValue)) || any;

    return any;
}

} // namespace tracktion::engine
