/*
 * Keeps two forms of the controller mappings in step: the saved rows in the edit's state tree and
 * the engine's live mappings object. Mapping changes the rows first and then reloads the live
 * object from them. Unmapping goes the other way, changing the live object and then saving it. The
 * renaming pass reads the live mappings and corrects the parameter names in the rows that belong
 * to them.
 */
#include "daw/session/DawMidiLearn.h"

#include "engine/model/AutomatableParameter.h"
#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/io/CheckedNumbers.h"

namespace te = tracktion::engine;

namespace dawmidilearn_detail
{
    const juce::Identifier mappingsId ("CONTROLLERMAPPINGS"), mapId ("MAP"), idId ("id"), channelId ("channel"),
                           paramId ("param"), pluginId ("pluginID");
}

namespace dawsession
{
void mapMidiControllerId (te::Edit& edit, te::AutomatableParameter& parameter, int controllerId, int channel)
{
    using namespace dawmidilearn_detail;
    auto* um = &edit.getUndoManager();
    auto mappings = edit.state.getOrCreateChildWithName (mappingsId, um);
    const auto full = parameter.getFullName();

    // Runs from the last row to the first, so removing one does not shift the rows still to be
    // visited.
    for (int i = mappings.getNumChildren(); --i >= 0;)
    {
        const auto row = mappings.getChild (i);

        if (! row.hasType (mapId))
            continue;

        // A row without an id reads as -1 and one without a channel as channel 1, so an old row
        // lacking the channel still clashes with a new mapping on channel 1.
        if (row[paramId].toString() == full
            || (tracktion::engine::checked::toInt (row.getProperty (idId, -1)) == controllerId && tracktion::engine::checked::toInt (row.getProperty (channelId, 1)) == channel))
            mappings.removeChild (i, um);
    }

    juce::ValueTree row (mapId);
    // The new row is not in the tree yet, so its properties need no undo records; the append below
    // is the one undoable change, and undoing it takes out the whole row.
    row.setProperty (idId, controllerId, nullptr);
    row.setProperty (channelId, channel, nullptr);
    row.setProperty (paramId, full, nullptr);
    row.setProperty (pluginId, (juce::int64) parameter.getOwnerID().getRawID(), nullptr);
    mappings.appendChild (row, um);

    edit.getParameterControlMappings().loadFromEdit();
}

bool unmapMidiController (te::Edit& edit, te::AutomatableParameter& parameter)
{
    auto& mappings = edit.getParameterControlMappings();

    // With nothing removed, the saved rows are left unwritten.
    if (! mappings.removeParameterMapping (parameter))
        return false;

    mappings.saveToEdit();
    return true;
}

void midiMappingRowsFollowNames (te::Edit& edit, juce::UndoManager* undo)
{
    using namespace dawmidilearn_detail;
    auto rows = edit.state.getChildWithName (mappingsId);
    auto& mappings = edit.getParameterControlMappings();

    if (! rows.isValid())
        return;

    // A saved row names its parameter by full name, which holds the track's name.
    for (int m = 0; m < mappings.getNumMappings(); ++m)
    {
        const auto& mapping = mappings.getMapping (m);

        if (mapping.parameter == nullptr)
            continue;

        // The row's stored name may be the outdated one, so rows are matched by controller and
        // channel instead. The name is compared last, so a row that is already right adds nothing
        // to the undo history.
        const auto fullName = mapping.parameter->getFullName();

        for (auto row : rows)
            if (te::checked::toInt (row.getProperty (idId, -1)) == mapping.controllerID
                && te::checked::toInt (row.getProperty (channelId, 1)) == mapping.channel
                && row[paramId].toString() != fullName)
                row.setProperty (paramId, fullName, undo);
    }
}
}
