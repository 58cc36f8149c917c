// What an undo or redo leaves beside the edit in the window, brought back in line once the
// session's own repairs ran (daw/core/SessionUndo.cpp: the stems told to the brain, the
// chain nodes, the MIDI mappings, the focus and selection, daw/core/UndoFollowUp.h; the
// routing report, daw/core/UndoRouting.cpp): the device views, the track views, the
// automation-arm button and the timeline.
#include "daw/window/DawComponent.h"

#include "daw/core/UndoFollowUp.h"
#include "daw/core/UndoRouting.h"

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
    // The session told the brain of the stems, mapped the chain nodes and the MIDI mappings
    // anew and settled the focus before this (dawcore::HistoryStep); it reports the routing
    // after it.
    if (restructured)
        showHealedStructure();

    refreshAutoArmButton();
    repaintTimeline();
}

void DawComponent::reconcileRoutingAfterUndo()
{
    dawcore::undorouting::reconcile (*session);
}

//==============================================================================
void DawComponent::nameCarried (const juce::String& old, const juce::String& now, bool stemBack)
{
    // What waits for the brain and the lane's state followed in the session
    // (dawcore::renamecarry); the views follow here.
    juce::ignoreUnused (stemBack);
    dawsession::carryLaneViews (*this, old, now);
}

void DawComponent::structureHealing()
{
    // The device views hand on what they still hold for the nodes as they were.
    if (deviceView != nullptr)
        deviceView->flushPendingCoedits();

    if (auto* zoomed = dynamic_cast<DeviceChainView*> (dockOverlay.get()))
        zoomed->flushPendingCoedits();

    dockHost.setNode (nullptr);
}

void DawComponent::healAfterStructuralUndo()
{
    dawcore::undofollowup::healStructure (*session);
    showHealedStructure();
    reconcileRoutingAfterUndo();
}

void DawComponent::showHealedStructure()
{
    // The session settled the focus on a channel that is still there (undofollowup::healStructure).
    trackNames = dawcore::undofollowup::plainTracks (*session);
    const auto current = focusedNode;
    focusedTrackName = current;
    buildTrackUI();
    selectedTrackNames = juce::StringArray (current);
    selectionAnchor = current;
    focusNode (current);   // binds the dock to the node harvested anew
    dawcore::undofollowup::selectFocusOnSurfaces (*session);
}

//==============================================================================
void DawComponent::resyncMidiMappingsAfterUndo()
{
    dawcore::undofollowup::resyncMidiMappings (*session);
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
