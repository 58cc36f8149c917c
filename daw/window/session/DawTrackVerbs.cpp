// The lane verbs of the session window: deleting lanes (alone or the selection, routing lanes
// handed to their own remove commands) and what the window keeps of a copy the session made
// (daw/core/TrackCopyOps.cpp), with the brain's record of the stems kept honest as lanes
// leave and copies arrive.
#include "daw/session/DawTrackVerbs.h"

#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/LaneStems.h"
#include "daw/core/TrackCopyOps.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTrackSnapshot.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/racks/RackType.h"

namespace te = tracktion::engine;

bool dawsession::brainHoldsStemOf (DawComponent& window, te::AudioTrack& lane)
{
    return dawcore::lanestems::brainHolds (window.getSession(), lane);
}

void dawsession::noteStemTakenOut (DawComponent& window, te::AudioTrack& lane)
{
    dawcore::lanestems::noteTakenOut (window.getSession(), lane);
}

void DawComponent::deleteTrack (const juce::String& id, bool openTransaction)
{
    session->deleteTrack (id, openTransaction);
}

void DawComponent::trackRemoving (const juce::String& id, te::AudioTrack* lane)
{
    // A focused routing lane handed the focus to the master (Session::deleteTrack).
    if (lane == nullptr)
        return;

    // The brain heard the stem is out and the node left the map (dawcore::lanestems::leaving).
    removedLaneFocused = focusedNode == id;

    // The lane's height goes with its key: the track's address must not lend it to a later one.
    if (const int key = laneLayout.laneTracks.indexOf (lane); key >= 0)
    {
        laneLayout.laneTracks.remove (key);

        if (key < (int) laneLayout.heights.size())
            laneLayout.heights.erase (laneLayout.heights.begin() + key);
    }

    // The session took the lane out of the selection (Session::deleteTrack).
    trackNames.removeString (id);

    if (deviceView != nullptr)
        deviceView->forgetFolds (id);

    if (stepGridOnTrack (lane))
        closeStepGrid();

    if (pianoRollOnTrack (lane))
        closePianoRoll();
}

void DawComponent::trackRemoved (const juce::String& id)
{
    // The session counted its chain nodes without the lane's (dawcore::lanestems::leaving).
    juce::ignoreUnused (id);

    // The track's hosted plug-ins left with it.
    refreshPluginPedal();

    // The session moved the focus to the lane that took the deleted one's place.
    if (removedLaneFocused)
    {
        focusedTrackName = focusedNode;

        if (arrangeView != nullptr)
            arrangeView->setSelectedTrack (focusedNode);
    }

    removedLaneFocused = false;
    buildTrackUI();
    repaint();
}

void DawComponent::deleteTracksFrom (const juce::String& id)
{
    session->deleteTracksFrom (id);
}

juce::String dawsession::duplicateTrackById (DawComponent& window, const juce::String& id, bool openTransaction, bool batch, juce::Array<juce::var>* batchOut)
{
    return dawcore::trackcopies::duplicateTrack (window.getSession(), id, openTransaction, batch, batchOut);
}

void DawComponent::trackCopied (const dawcore::TrackCopy& copy, bool batch)
{
    // The session mapped the copy's chain node and registers its stem with the brain
    // (dawcore::trackcopies::duplicateTrack); the views take the copy in.
    juce::ignoreUnused (batch);
    const auto& newName = copy.name;
    trackNames.addIfNotAlreadyThere (newName);

    buildTrackUI();
    selectionAnchor = newName;
    selectNode (newName);

    if (arrangeView != nullptr)
        arrangeView->revealTrack (newName);

    repaint();
}

juce::uint32 DawComponent::shownTrackColour (const juce::String& id, juce::uint32 own) const
{
    juce::ignoreUnused (own);
    return effectiveTrackColour (id).getARGB();
}
