// The window's ends of fader rides and the key hint of the mode toggles. A ride is the live
// writing of a chain's fader lane while the transport plays; it ends where the hand let go, or,
// after a stop, where playback stopped.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include <set>

namespace te = tracktion::engine;

namespace
{
    const juce::String automationTargetsFaderLane ("gain.gain_db");
    constexpr double automationTargetsRideReturnS = 0.25;
}

juce::String DawComponent::modeKeyHint (int commandId, const juce::String& tail) const
{
    const auto chord = chordFor (commandId);
    return chord.isEmpty() ? juce::String() : " - " + chord + tail;
}

void DawComponent::rideEnd (const juce::String& channel)
{
    if (edit == nullptr)
        return;

    const auto found = trackedNodes.find (channel);

    if (found == trackedNodes.end() || found->second == nullptr || ! found->second->isRiding (automationTargetsFaderLane))
        return;

    auto& transport = edit->getTransport();
    const double endS = transport.isPlaying() ? transport.getPosition().inSeconds() : lastPlayPositionSeconds;
    const bool touch = rideModeFor (channel) == (int) te::AutomationMode::touch;
    found->second->endRide (automationTargetsFaderLane, endS, automationTargetsRideReturnS, touch);

    if (arrangeView != nullptr)
        arrangeView->repaint();
}

void DawComponent::endAllRides()
{
    if (edit == nullptr)
        return;

    pruneChainNodes();
    juce::StringArray riding;

    for (auto& [id, node] : trackedNodes)
        if (node != nullptr && node->isRiding (automationTargetsFaderLane))
            riding.add (id);

    for (const auto& id : riding)
        rideEnd (id);

    // Rides of other targets (a surface's or a command's) end at the same time, where the hand
    // left them.
    auto& transport = edit->getTransport();
    const double endS = transport.isPlaying() ? transport.getPosition().inSeconds() : lastPlayPositionSeconds;
    std::set<te::DeviceChainPlugin*> seen;

    for (auto& [id, node] : trackedNodes)
        if (node != nullptr && seen.insert (node).second)
            for (const auto& lane : node->getLanes())
                if (lane.param != automationTargetsFaderLane && node->isRiding (lane.param))
                    node->endRide (lane.param, endS, 0.0, false);
}
