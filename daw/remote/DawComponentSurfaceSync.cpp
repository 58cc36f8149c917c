// The session timer's push toward the control surfaces: motor faders follow the tracks'
// levels (whatever moved them) unless a hand still holds them, and the automation, snap and
// follow lights follow the session.
#include "daw/window/DawComponent.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawAutomationHold.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace surface_sync_detail
{
    /** A position closer than this to the one last sent is not sent again. */
    constexpr float samePosition = 0.0001f;

    // Passes on the null that the search gives when the list holds no such plugin; callers hand
    // the result straight to surfaceFaderPosOf without a test of their own.
    te::DeviceChainPlugin* firstChainOf (te::PluginList& list)
    {
        return list.findFirstPluginOfType<te::DeviceChainPlugin>();
    }
}

//==============================================================================
void DawComponent::pushSurfaceFader (const juce::String& channel)
{
    using namespace surface_sync_detail;

    // A backgrounded window sends nothing and records nothing, so lastSurfaceFader keeps
    // describing what really went out.
    if (edit == nullptr || backgrounded)
        return;

    ++surfacePushCount;
    auto& manager = engine.getExternalControllerManager();

    if (channel == "master")
    {
        // An empty position leaves both the surface and lastSurfaceFader as they were.
        if (const auto p = surfaceFaderPosOf (firstChainOf (edit->getMasterPluginList())))
        {
            // Recorded together with the send, because syncSurfaceFaders compares against this
            // value to decide whether the next push is due.
            lastSurfaceFader[channel] = *p;
            manager.moveMasterFader (*p);
        }

        return;
    }

    auto* track = trackByExactName (channel);

    if (track == nullptr)
        return;

    if (const auto p = surfaceFaderPosOf (firstChainOf (track->pluginList)))
    {
        lastSurfaceFader[channel] = *p;
        // The surface is addressed by the track's index among all tracks, not by its name, so the
        // index is looked up afresh for each push.
        manager.moveFader (edit->getTrackList().getAllTracks().indexOf (track), *p);
    }
}

void DawComponent::rideRelease (const juce::String& id)
{
    // Leaves the riding list first and in every case, even when the latch test below keeps the
    // ride itself going.
    ridingTracks.removeString (id);

    // A latched ride goes on until playback stops.
    if (edit != nullptr && nodeForTrack (id) != nullptr && rideModeFor (id) != (int) te::AutomationMode::latch)
        dawsession::rideEnd (*this, id);
}

//==============================================================================
void DawComponent::syncSurfaceFaders()
{
    using namespace surface_sync_detail;

    if (edit == nullptr || backgrounded || ! surfacePresent)
        return;

    const auto now = nowMs();

    for (auto it = touchHolds.begin(); it != touchHolds.end();)
    {
        // The signed difference survives the millisecond counter wrapping round: a hold due at
        // 0xfffffff0 and checked at 5 gives 21, so it has run out, where a plain comparison would
        // keep it.
        if ((juce::int32) (now - it->second) >= 0)
        {
            // Copied before the erase, since the key goes away with its entry and rideRelease
            // still needs the name.
            const auto channel = it->first;
            it = touchHolds.erase (it);

            if (ridingTracks.contains (channel))
                rideRelease (channel);
        }
        else
        {
            ++it;
        }
    }

    const auto sync = [this] (const juce::String& channel, te::DeviceChainPlugin* chain)
    {
        // A held channel is skipped, so the motor does not pull against the hand; the first pass
        // after the hold ends catches up.
        if (touchHolds.count (channel) != 0)
            return;

        const auto pos = surfaceFaderPosOf (chain);

        if (! pos)
            return;

        // Measured from the last sent position, not the last seen one, so slow drift still gets
        // through: two steps of 0.00006 make 0.00012, and the second one is sent.
        if (const auto sent = lastSurfaceFader.find (channel);
            sent != lastSurfaceFader.end() && std::abs (sent->second - *pos) <= samePosition)
            return;

        pushSurfaceFader (channel);
    };

    for (auto* track : te::getAudioTracks (*edit))
        if (dawsession::isSurfaceChannel (*track))
            sync (track->getName(), firstChainOf (track->pluginList));

    sync ("master", firstChainOf (edit->getMasterPluginList()));
}

void DawComponent::syncSurfaceLights()
{
    if (edit == nullptr || backgrounded || ! surfacePresent)
        return;

    const bool armed = automationArmed();
    const bool snap = arrangeView != nullptr && arrangeView->snapOn;
    const bool follow = arrangeView != nullptr && arrangeView->followPlayhead;
    // One bit for each light makes a single comparison enough: armed and follow without snap give
    // 1 | 4 = 5.
    const int bits = (armed ? 1 : 0) | (snap ? 2 : 0) | (follow ? 4 : 0);

    if (bits == surfaceLightBits)
        return;

    surfaceLightBits = bits;
    auto& manager = engine.getExternalControllerManager();
    manager.automationModeChanged (true, armed);
    manager.snapChanged (snap);
    // Takes no value, unlike the two calls above; the follow bit serves here only to notice that a
    // refresh is due.
    manager.updateScrollLights();
}
