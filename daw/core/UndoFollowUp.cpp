// What an undo or redo leaves of the session beside the edit: the chain-node map, the racks'
// nodes and the MIDI mappings follow the restored edit, and a focus on a channel the step
// took away falls back to the master.
#include "daw/core/UndoFollowUp.h"

#include "daw/core/Session.h"
#include "daw/core/project/ChainHarvest.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackChains.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginList.h"
#include "engine/model/SelectionManager.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

namespace dawcore::undofollowup
{
juce::StringArray plainTracks (Session& session)
{
    juce::StringArray plain;

    if (auto* edit = session.edit())
        for (auto* track : te::getAudioTracks (*edit))
            if (! dawsession::isAgentTrack (track))
                plain.add (track->getName());

    return plain;
}

void resyncMidiMappings (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    if (edit->state.getChildWithName ("CONTROLLERMAPPINGS").isValid()
        || edit->getParameterControlMappings().getNumMappings() > 0)
        dawsession::restoreMidiMappings (*edit, session.mixResults().chainNodes);
}

void selectFocusOnSurfaces (Session& session)
{
    if (session.edit() == nullptr)
        return;

    auto& surfaces = session.surfaceSelection();

    if (auto* track = session.tracks().channelById (session.selection().focused))
    {
        if (! (surfaces.getNumObjectsSelected() == 1 && surfaces.getSelectedObject (0) == track))
            surfaces.selectOnly (track);
    }
    else if (surfaces.getNumObjectsSelected() > 0)
    {
        surfaces.deselectAll();
    }
}

void healStructure (Session& session)
{
    // What the views still hold for the nodes as they were goes first.
    session.host().structureHealing();

    session.mixResults().chainNodes.clear();
    const auto plain = chainharvest::harvest (session);

    auto exists = [&session, &plain] (const juce::String& id)
    {
        return id == "master" || id.startsWith ("vca:") || plain.contains (id) || session.tracks().channelById (id) != nullptr;
    };

    auto& selection = session.selection();

    if (! exists (selection.focused))
        selection.focused = "master";

    selection.selected = juce::StringArray (selection.focused);
    selection.anchor = selection.focused;
    selectFocusOnSurfaces (session);
    session.host().snapshotOwed (false);
}

bool takeBackRun (Session& session, const juce::String& gesture)
{
    session.turnInputs().undoGesture = gesture;
    return session.startErrand ("undo");
}
}
