// Riding a channel's gain lane: a hand move of a fader (a mixer strip, a track head or a
// control surface) recorded into the chain's "gain.gain_db" lane while the transport plays.
#include "daw/window/DawComponent.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/Edit.h"
#include "engine/model/Track.h"
#include "engine/playback/TransportControl.h"

namespace
{
    namespace te = tracktion::engine;

    const juce::String rideGainLane ("gain.gain_db");
    constexpr double rideGainReturnS = 0.25;
}

void DawComponent::rideGain (const juce::String& name, float db)
{
    if (edit == nullptr)
        return;

    auto* chain = nodeForTrack (name);

    if (chain == nullptr)
        return;

    auto& transport = edit->getTransport();

    // Stopped, a fader without a lane to take over leaves nothing to do in any mode.
    if (! transport.isPlaying() && ! chain->laneHasPoints (rideGainLane))
        return;

    const int mode = rideModeFor (name);

    // Not writing: the hand takes the fader from its lane until automation plays again.
    if (mode == (int) te::AutomationMode::read)
    {
        chain->faderMovedByHand();
        return;
    }

    if (! transport.isPlaying())
        return;

    const double t = transport.getPosition().inSeconds();

    if (! chain->isRiding (rideGainLane))
        chain->beginRide (rideGainLane, t, db, chain->getStemGainDb());

    chain->ridePoint (rideGainLane, t, db);

    // A held fader, a latched ride and a group drag keep the ride open past this point.
    if (! ridingTracks.contains (name) && mode != (int) te::AutomationMode::latch && ! stripGroupDragActive)
        chain->endRide (rideGainLane, t, rideGainReturnS, mode == (int) te::AutomationMode::touch);

    if (arrangeView != nullptr)
        arrangeView->repaint();
}
