// The window's track views: the arrangement view made on the open edit, and the lookups
// and lane deletions its commands call.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"

namespace te = tracktion::engine;

void DawComponent::buildArrangeView()
{
    arrangeView.reset();

    if (edit == nullptr)
        return;

    arrangeView = std::make_unique<ArrangeView> (*edit, trackNames, laneLayout);
    arrangeView->onSay = [this] (const juce::String& text) { sayStatus (text); };
    arrangeView->onLanesChanged = [this] { resized(); };
    arrangeView->onViewStateChanged = [this] { markSnapshotOwed (true); };
    arrangeView->onCreateMidiClip = [this] (const juce::String& id, double start, double length) { return createMidiClipAt (id, start, length); };
    arrangeView->takeHold.report = [this] (const juce::String& text) { sayStatus (text); };
    arrangeView->renderRefusal = [this] { return renderDoorRefusal(); };
    arrangeView->beginRenderScope = [this] (const juce::String& target) -> std::shared_ptr<void>
    {
        return std::make_shared<FreezeRenderScope> (*this, target, "a consolidate", "Consolidating ");
    };
    applyArrangePrefs();
}

te::AudioTrack* DawComponent::trackById (const juce::String& id) const
{
    auto* track = trackByExactName (id);
    return dawsession::isAgentTrack (track) || dawsession::isSinkTrack (track) ? nullptr : track;
}

void DawComponent::deleteTrack (const juce::String& id, bool openTransaction)
{
    if (edit == nullptr || id == "master")
        return;

    if (takeInProgress())
    {
        setStatus ("stop recording first - this would throw away the take in progress");
        return;
    }

    if (id.startsWith ("bus:") || id.startsWith ("return:"))
    {
        auto* args = new juce::DynamicObject();
        args->setProperty (id.startsWith ("bus:") ? "bus" : "return", id.fromFirstOccurrenceOf (":", false, false));
        invokeCommand (dawcmd::idForKey (id.startsWith ("bus:") ? "bus.remove" : "return.remove"), juce::var (args));
        return;
    }

    auto* track = trackById (id);

    if (track == nullptr)
        return;

    if (openTransaction)
        dawsession::openUserEditStep (edit->getUndoManager(), "delete track");

    // Tracks that played into this one go back to the default output.
    for (auto* other : te::getAudioTracks (*edit))
        if (other != track && other->getOutput().getDestinationTrack() == track)
            other->getOutput().setOutputToDefaultDevice (false);

    queueCoedit ("/api/set_stem?stem=" + juce::URL::addEscapeChars (id, true) + "&excluded=true", true);

    // The track's nodes leave the map with it (the track may be gone once deleted).
    for (auto it = trackedNodes.begin(); it != trackedNodes.end();)
        it = track->pluginList.contains (it->second) ? trackedNodes.erase (it) : std::next (it);

    chainNodeCount = (int) trackedNodes.size();
    edit->deleteTrack (track);
    trackNames.removeString (id);

    selectedTrackNames.removeString (id);

    if (focusedNode == id)
        focusedNode = {};

    // The track's hosted plug-ins left with it.
    refreshPluginPedal();
}

void DawComponent::deleteTracksFrom (const juce::String& id)
{
    if (edit == nullptr)
        return;

    if (selectedTrackNames.size() < 2 || ! selectedTrackNames.contains (id))
    {
        deleteTrack (id, true);
        return;
    }

    dawsession::openUserEditStep (edit->getUndoManager(), "delete tracks");
    const auto selected = selectedTrackNames;

    for (const auto& name : selected)
        deleteTrack (name, false);
}
