// The session window's track core: the name rule of regular lanes, adding an empty lane,
// the tracked-node map's entries, channel lookups, the live sends and return levels (the
// session's, daw/core/RoutingOps.h, forwarded), and the session timer's routing pass.
#include "daw/window/DawComponent.h"
#include "daw/core/RoutingOps.h"
#include "daw/core/HostedPlugins.h"
#include "daw/core/TrackStructure.h"
#include "daw/session/DawHostedParams.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawChannelDelays.h"
#include "daw/session/DawHealing.h"
#include "daw/export/DawDetachedRender.h"
#include "daw/export/DawLatencyRules.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/ExternalPlugin.h"

namespace te = tracktion::engine;

//==============================================================================
bool DawComponent::stemNameTaken (const juce::String& name) const
{
    // Like the other forwards here that pass on *session, this needs the session to exist. The
    // methods further down that work on the edit itself test for it first, since they can be
    // called with none open.
    return dawcore::trackstructure::stemNameTaken (*session, name);
}

juce::String DawComponent::uniqueStemName (const juce::String& name) const
{
    return dawcore::trackstructure::uniqueStemName (*session, name);
}

bool DawComponent::isDefaultLaneName (const juce::String& name)
{
    return dawsession::isDefaultLaneName (name);
}

juce::String DawComponent::addBlankTrack (const juce::String& asked, bool deckChannel)
{
    // Only the asking happens here. What the window has to show for a new track is done in
    // trackAdded, so a change to the views belongs there.
    return session->addBlankTrack (asked, deckChannel);
}

void DawComponent::trackAdded (te::AudioTrack& track)
{
    // The session mapped its chain node and chose it: the selection, its anchor and the focus
    // (Session::addBlankTrack); the views show it focused.
    const auto name = track.getName();
    // A name is listed once, so a second call for the same track leaves the list unchanged. The
    // name was copied from the track above and is used for the list, the selection and the focus
    // alike, which keeps the three in agreement.
    trackNames.addIfNotAlreadyThere (name);

    if (arrangeView != nullptr)
    {
        // The clips are rebuilt before the name is selected, so the selection is made on a view
        // that has already taken in the new track.
        arrangeView->rebuildClips();
        arrangeView->setSelectedTrack (name);
    }

    // The strips, rows and channels follow on a later turn (a view may have asked for it).
    postTrackUIRebuild();

    // These are set after the rebuild was posted but still before it runs, because a posted
    // rebuild waits for a later turn. It therefore finds the new track already focused.
    focusedTrackName = name;
    trackFocusFlag = true;

    repaint();
}

bool DawComponent::trackNameHeld (const juce::String& name) const
{
    // Goes through stemNameTaken instead of a check of its own, so the two cannot give different
    // answers for one name.
    return stemNameTaken (name);
}

void DawComponent::registerTrackNode (te::AudioTrack* track)
{
    dawcore::trackstructure::registerChainNode (*session, track);
}

te::AudioTrack* DawComponent::channelById (const juce::String& id) const
{
    // Answered from the window's track index and not by walking the edit, so the result is only as
    // current as that index.
    return trackIndex.channelById (id);
}

//==============================================================================
int DawComponent::returnBusNumber (const juce::String& returnId) const
{
    return dawcore::routingops::returnBusNumber (*session, returnId);
}

bool DawComponent::returnIsPreFader (const juce::String& returnId) const
{
    return dawcore::routingops::returnIsPreFader (*session, returnId);
}

bool DawComponent::wireAuxSendNative (te::AudioTrack* track, const juce::String& returnId, double gainDb)
{
    return dawcore::routingops::wireSend (*session, track, returnId, gainDb);
}

bool DawComponent::sendsLiveInEditOnly (te::AudioTrack& track) const
{
    return dawcore::routingops::sendsLiveInEditOnly (*session, track);
}

bool DawComponent::setSendLive (const juce::String& source, const juce::String& returnId, double gainDb)
{
    return dawcore::routingops::setSendLive (*session, source, returnId, gainDb);
}

void DawComponent::setReturnLevelLive (const juce::String& returnId, float gainDb)
{
    dawcore::routingops::setReturnLevelLive (*session, returnId, gainDb);
}

//==============================================================================
void DawComponent::quarantineInThisEdit (const juce::String& pluginName, juce::UndoManager* um)
{
    // With no edit open nothing is done, and as there is no return value the caller is not told.
    // The undo manager is passed on as given.
    if (edit != nullptr)
        dawcore::hostedplugins::quarantineInEdit (*edit, pluginName, um);
}

//==============================================================================
juce::String DawComponent::trackStructureSig() const
{
    // Without an edit the signature is an empty string, so a caller that compares signatures can
    // do so without checking for an edit first.
    return edit != nullptr ? dawcore::trackstructure::structureSig (*edit) : juce::String();
}

std::map<juce::String, juce::String> DawComponent::stemTrackNames() const
{
    // The map is built anew on each call and belongs to the caller; changing it does not touch the
    // edit. No open edit gives an empty map.
    return edit != nullptr ? dawcore::trackstructure::stemTrackNames (*edit) : std::map<juce::String, juce::String>();
}

juce::String DawComponent::busOfTrack (const juce::String& stem) const
{
    // An empty string is also the answer when no edit is open, so by itself it does not prove that
    // the track was looked up.
    return edit != nullptr ? dawsession::busOfTrack (*edit, stem) : juce::String();
}
