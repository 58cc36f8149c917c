// The window's track views: the arrangement view made on the open edit, and the lookups
// its commands call.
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
    {
        buildTrackHeads();
        return;
    }

    arrangeView = std::make_unique<ArrangeView> (*edit, trackNames, laneLayout);
    arrangeView->onStatus = [this] (const juce::String& text) { sayStatus (text); };
    arrangeView->onLanesChanged = [this] { resized(); };
    arrangeView->onViewStateChanged = [this] { markSnapshotOwed (true); };
    arrangeView->onCreateMidiClip = [this] (const juce::String& id, double start, double length) { return createMidiClipAt (id, start, length); };
    arrangeView->takeHold.report = [this] (const juce::String& text) { sayStatus (text); };
    arrangeView->renderRefusal = [this] { return renderDoorRefusal(); };
    arrangeView->holdRenderDoor = [this] (const juce::String& target) -> std::shared_ptr<void>
    {
        return std::make_shared<FreezeRenderScope> (*this, target, "a consolidate", "Consolidating ");
    };
    installArrangeAnswers (*arrangeView);
    applyArrangePrefs();

    // The span and start the edit was saved with.
    if (pendingViewSpan > 0.000001 || pendingViewScroll > 0.0)
        arrangeView->showSpanFrom (pendingViewSpan, pendingViewScroll);

    buildTrackHeads();
}

te::AudioTrack* DawComponent::trackById (const juce::String& id) const
{
    // Buses, returns and the null sink are channels, resolved by channelById.
    if (id.startsWith ("bus:") || id.startsWith ("return:") || id == "sink:null")
        return nullptr;

    auto* track = trackByExactName (id);
    return dawsession::isAgentTrack (track) || dawsession::isSinkTrack (track) ? nullptr : track;
}
