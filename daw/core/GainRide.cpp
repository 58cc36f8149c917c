// Riding a channel's gain lane: a hand move of a fader recorded into the chain's
// "gain.gain_db" lane while the transport plays, by the channel's automation mode.
#include "daw/core/GainRide.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/ChainNodes.h"
#include "daw/core/ChannelReads.h"
#include "daw/core/Session.h"

#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/Track.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace gain_ride_detail
{
    /** How long a ride that ends at once takes to return to the lane. */
    constexpr double returnSeconds = 0.25;
}

namespace dawcore::gainride
{

const juce::String& laneName()
{
    static const juce::String lane ("gain.gain_db");
    return lane;
}

bool ride (te::Edit& edit, te::DeviceChainPlugin& chain, int mode, float db, bool heldOpen)
{
    const auto& lane = laneName();
    auto& transport = edit.getTransport();

    // Stopped, a fader without a lane to take over leaves nothing to do in any mode.
    if (! transport.isPlaying() && ! chain.laneHasPoints (lane))
        return false;

    // Not writing: the hand takes the fader from its lane until automation plays again.
    if (mode == (int) te::AutomationMode::read)
    {
        chain.faderMovedByHand();
        return false;
    }

    if (! transport.isPlaying())
        return false;

    const double t = transport.getPosition().inSeconds();

    if (! chain.isRiding (lane))
        chain.beginRide (lane, t, db, chain.getStemGainDb());

    chain.ridePoint (lane, t, db);

    // A held fader, a latched ride and a group drag keep the ride open past this point.
    if (! heldOpen && mode != (int) te::AutomationMode::latch)
        chain.endRide (lane, t, gain_ride_detail::returnSeconds, mode == (int) te::AutomationMode::touch);

    return true;
}

bool handMove (Session& session, const juce::String& channel, float db)
{
    auto* edit = session.edit();
    auto* chain = edit != nullptr ? chainFor (session, channel) : nullptr;

    if (chain == nullptr)
        return false;

    const auto& holds = session.gainRides();
    const bool heldOpen = holds.held.contains (channel) || holds.groupDrag;
    return ride (*edit, *chain, channelreads::rideModeFor (session, channel), db, heldOpen);
}

void hold (Session& session, const juce::String& channel)
{
    session.gainRides().held.addIfNotAlreadyThere (channel);
}

void release (Session& session, const juce::String& channel, double stoppedAtS)
{
    session.gainRides().held.removeString (channel);

    // A latched ride goes on until playback stops.
    if (session.edit() != nullptr && chainFor (session, channel) != nullptr
        && channelreads::rideModeFor (session, channel) != (int) te::AutomationMode::latch)
        chainnodes::endRide (session, channel, stoppedAtS);
}

void beginGroupDrag (Session& session)
{
    session.gainRides().groupDrag = true;
}

void endGroupDrag (Session& session, const juce::StringArray& followers, double stoppedAtS)
{
    session.gainRides().groupDrag = false;

    for (const auto& follower : followers)
        if (channelreads::rideModeFor (session, follower) != (int) te::AutomationMode::latch)
            chainnodes::endRide (session, follower, stoppedAtS);
}

void surfaceMove (Session& session, const juce::String& channel, float db)
{
    hold (session, channel);

    if (handMove (session, channel, db))
        session.host().automationChanged();

    session.host().surfaceRide (channel, db);
}

void surfaceRelease (Session& session, const juce::String& channel)
{
    if (session.gainRides().held.contains (channel))
    {
        auto* edit = session.edit();
        const auto shown = session.host().lastPlayedSeconds();
        const double stoppedAt = shown.has_value() ? *shown
                               : edit != nullptr ? edit->getTransport().getPosition().inSeconds() : 0.0;
        release (session, channel, stoppedAt);
    }

    session.host().surfaceRideReleased (channel);
}

void beginWriteRides (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    const double pos = edit->getTransport().getPosition().inSeconds();

    for (const auto& [id, chain] : session.mixResults().chainNodes)
    {
        if (chain == nullptr || id == "master" || channelreads::rideModeFor (session, id) != (int) te::AutomationMode::write)
            continue;

        const float value = chain->getStemGainDb();

        if (chain->beginRide (laneName(), pos, value, value))
            chain->ridePoint (laneName(), pos, value);
    }
}
}
