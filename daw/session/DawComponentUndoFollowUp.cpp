// What an undo or redo leaves beside the edit in the window, brought back in line once the
// session's own repairs ran and the brain was told of the stems (daw/core/SessionUndo.cpp,
// daw/core/UndoStems.h): the chain nodes, the focus and selection, the MIDI mappings,
// the automation-arm button and the timeline views. The routing report is the session's
// (daw/core/UndoRouting.cpp).
#include "daw/window/DawComponent.h"

#include "daw/core/UndoRouting.h"
#include "daw/core/UndoStems.h"

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginList.h"

namespace te = tracktion::engine;

//==============================================================================
void DawComponent::historyStepped (bool restructured)
{
    // The session told the brain of the stems before this (dawcore::HistoryStep).
    if (restructured)
        healAfterStructuralUndo();
    else
        reconcileRoutingAfterUndo();

    syncRackChainNodes();
    resyncMidiMappingsAfterUndo();
    refreshAutoArmButton();
    repaintTimeline();
}

void DawComponent::reconcileRoutingAfterUndo()
{
    dawcore::undorouting::reconcile (*session);
}

bool DawComponent::brainBusy() const
{
    return runThread.isThreadRunning();
}

bool DawComponent::takeBackRun (const juce::String& gesture)
{
    undoGesture = gesture;
    return startAction ("undo");
}

//==============================================================================
void DawComponent::healAndTellBrainAfterUndo (const std::map<juce::String, juce::String>& stemsBefore)
{
    const bool told = tellBrainAboutUndoneTracks (stemsBefore);
    healAfterStructuralUndo();

    if (told && ! runThread.isThreadRunning())
        startAction ("flush_coedits");
}

bool DawComponent::tellBrainAboutUndoneTracks (const std::map<juce::String, juce::String>& stemsBefore)
{
    // The session tells the brain; what the window keeps of a track by name follows it (nameCarried).
    return dawcore::undostems::tellBrain (*session, stemsBefore);
}

void DawComponent::nameCarried (const juce::String& old, const juce::String& now, bool stemBack)
{
    if (stemBack)
        dawsession::carryLaneStateOutsideEdit (*this, old, now);
    else
        dawsession::carryRenameOutsideEdit (*this, old, now);
}

void DawComponent::healAfterStructuralUndo()
{
    // The device views hand on what they still hold for the nodes as they were.
    if (deviceView != nullptr)
        deviceView->flushPendingCoedits();

    if (auto* zoomed = dynamic_cast<DeviceChainView*> (dockOverlay.get()))
        zoomed->flushPendingCoedits();

    dockHost.setNode (nullptr);

    trackedNodes.clear();
    trackNames = harvestNodes();

    auto exists = [this] (const juce::String& id)
    {
        return id == "master" || id.startsWith ("vca:") || trackNames.contains (id) || channelById (id) != nullptr;
    };

    if (! exists (focusedNode))
        focusedNode = "master";

    for (int i = selectedTrackNames.size(); --i >= 0;)
        if (! exists (selectedTrackNames[i]))
            selectedTrackNames.remove (i);

    if (! exists (focusedTrackName))
        focusedTrackName = focusedNode;

    const auto current = focusedNode;
    selectedTrackNames = juce::StringArray (current);
    buildTrackUI();
    selectedTrackNames = juce::StringArray (current);
    selectionAnchor = current;
    focusedTrackName = current;
    focusNode (current);   // binds the dock to the node harvested anew

    if (edit != nullptr)
    {
        if (auto* track = channelById (current))
        {
            if (! (selectionManager.getNumObjectsSelected() == 1 && selectionManager.getSelectedObject (0) == track))
                selectionManager.selectOnly (track);
        }
        else if (selectionManager.getNumObjectsSelected() > 0)
        {
            selectionManager.deselectAll();
        }
    }

    markSnapshotOwed (false);
    reconcileRoutingAfterUndo();
}

//==============================================================================
void DawComponent::resyncMidiMappingsAfterUndo()
{
    if (edit == nullptr)
        return;

    if (edit->state.getChildWithName ("CONTROLLERMAPPINGS").isValid()
        || edit->getParameterControlMappings().getNumMappings() > 0)
        dawsession::restoreMidiMappings (*edit, trackedNodes);
}

void DawComponent::refreshAutoArmButton()
{
    automationArmToggle.setToggleState (automationArmed(), juce::dontSendNotification);
    automationArmToggle.repaint();
}

void DawComponent::repaintTimeline()
{
    if (browser != nullptr)
        browser->refresh();

    if (arrangeView != nullptr)
        arrangeView->repaint();

    repaint();
}
