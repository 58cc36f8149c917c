// The session's side of the control surfaces' channel strips: faders, pan pots and send pots
// run the mixer's commands, a hand on a fader holds its feedback off for a moment, and the
// tracks' levels (whatever moved them) and the lights go back to the surfaces.
#include "daw/core/SurfaceWiring.h"

#include "daw/core/GainRide.h"
#include "daw/core/Session.h"
#include "daw/core/SessionHost.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>

namespace te = tracktion::engine;

namespace surface_wiring_detail
{
    te::DeviceChainPlugin* firstChainOf (te::PluginList& list)
    {
        return list.findFirstPluginOfType<te::DeviceChainPlugin>();
    }

    /** A level at or below this is the fader's bottom. */
    constexpr float bottomDb = -59.95f;
    /** A position closer than this to the one last sent is not sent again. */
    constexpr float samePosition = 0.0001f;

    /** The surface fader position that shows a level: 0 at the bottom, +6 dB at most. */
    float positionOfLevel (float db)
    {
        // Infinite and NaN levels are shown at the bottom too, so no such value reaches the
        // conversion below. The threshold sits half a 0.1 dB step above -60 dB, where levels begin
        // to round to -60.0.
        if (! std::isfinite (db) || db <= bottomDb)
            return 0.0f;

        return juce::jlimit (0.0f, 1.0f, (float) te::decibelsToVolumeFaderPosition (juce::jmin (db, 6.0f)));
    }

    /** A surface's level: -60 dB below the bottom, else capped and rounded to 0.1 dB
        (halves away from zero). */
    float roundedLevel (double db, double cap)
    {
        if (db < -60.0)
            return -60.0f;

        // Scaling by ten turns tenths of a dB into whole numbers for std::round: -6.27 becomes
        // -62.7, then -63, then -6.3. With a cap of 6.0, a level of 7.2 gives 6.0.
        return (float) (std::round (juce::jmin (db, cap) * 10.0) / 10.0);
    }

    // Turns a surface position back into dB, not yet rounded. Zero and negative positions, which a
    // relative move can produce, give -60 dB, and positions above 1 count as 1. Callers pass the
    // result through roundedLevel, which lifts anything lower to -60.
    double levelOfPosition (float position)
    {
        return position <= 0.0f ? -60.0 : te::volumeFaderPositionToDB (juce::jmin (position, 1.0f));
    }

}

namespace dawcore
{
bool automationArmed (const Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return false;

    // One track in any mode other than read is enough, so the scan stops at the first it finds.
    for (auto* track : te::getAudioTracks (*edit))
        if (track->getAutomationMode() != te::AutomationMode::read)
            return true;

    return false;
}

juce::var SurfaceWiring::args (std::initializer_list<std::pair<const char*, juce::var>> pairs)
{
    auto* object = new juce::DynamicObject();

    for (auto& [key, value] : pairs)
        object->setProperty (key, value);

    // The var takes a counted reference to the new object, so it is freed with the last var that
    // holds it.
    return juce::var (object);
}

SurfaceWiring::SurfaceWiring (Session& owner) : session (owner) {}

SurfaceWiring::~SurfaceWiring()
{
    // Unwiring reaches the manager through session.engine(), so the session's engine must still
    // exist when this object is destroyed.
    if (wired)
        unwire();
}

bool SurfaceWiring::isOurs (const te::Track& track) const
{
    return session.edit() != nullptr && &track.edit == session.edit();
}

void SurfaceWiring::say (const juce::String& text)
{
    const auto now = session.host().millisecondCounter();

    // A suppressed repeat does not renew noticeAt, so the quiet time runs from the last showing. A
    // text shown at 1000 ms is dropped at 3500 ms and shown again at 3501 ms, even if it was
    // repeated throughout. A different text in between replaces the remembered one and ends the
    // quiet time.
    if (text == noticeText && noticeText.isNotEmpty() && now - noticeAt <= noticeQuietMs)
        return;

    noticeText = text;
    noticeAt = now;
    session.host().surfaceNotice (text);
}

bool SurfaceWiring::invoke (const juce::String& key, const juce::var& arguments)
{
    // A key the catalogue does not know fails silently: nothing is run and no notice is shown.
    if (dawcmd::idForKey (key) < 0)
        return false;

    const auto reply = session.run (key, arguments);

    // An object reply without an "ok" property counts as a refusal, while a reply that is not an
    // object counts as success.
    if (reply.isObject() && ! (bool) reply.getProperty ("ok", false))
    {
        const auto error = reply.getProperty ("error", {}).toString();
        say (error.isNotEmpty() ? error : juce::String ("that didn't apply"));
        return false;
    }

    return true;
}

std::optional<float> SurfaceWiring::faderPositionOf (te::DeviceChainPlugin* chain) const
{
    using namespace surface_wiring_detail;

    if (chain == nullptr)
        return std::nullopt;

    // The stored gain is the fallback: it stays in place unless the lane reports a value for the
    // playhead's time.
    float level = chain->getStemGainDb();

    if (auto* edit = session.edit())
    {
        float played = 0.0f;

        if (chain->playedLaneValue ("gain.gain_db", edit->getTransport().getPosition().inSeconds(), played))
            level = played;
    }

    return positionOfLevel (level);
}

// Works out the wanted level, starts the hold, then runs the gain command only if the rounded
// level differs. It returns true on every path, refusals included, so the result says nothing
// about whether the level changed.
bool SurfaceWiring::movedFader (const juce::String& name, te::DeviceChainPlugin* chain, float value, bool isDelta)
{
    using namespace surface_wiring_detail;

    if (chain == nullptr)
        return true;

    const float current = chain->getStemGainDb();
    // A relative move is added in fader position, not in dB, so the same turn changes the level by
    // different amounts along the fader's travel. It starts from the chain's stored gain, not from
    // the level a lane is playing.
    const float position = isDelta ? value + positionOfLevel (current) : value;
    const double target = levelOfPosition (position);

    // The hand holds the fader for a moment: the sync does not push it back meanwhile.
    touchHolds[name] = session.host().millisecondCounter() + holdMs;
    const float rounded = roundedLevel (target, 6.0);

    // The threshold is half the 0.1 dB step. A smaller move runs no command, yet the hold taken
    // above stands, so a hand that barely moves still keeps its fader from being pushed.
    if (std::abs (rounded - current) < 0.05f)
        return true;

    if (! invoke ("track.set_gain", args ({ { "track", name }, { "gain_db", rounded } })))
    {
        // A refused move gives up the hold and sends the session's own position at once, so the
        // surface fader does not stay where the hand left it.
        touchHolds.erase (name);
        pushFader (name);
        return true;
    }

    // Recording the rounded level's position lets syncFaders find nothing to send after the hold,
    // as long as the shown level is still this one.
    lastFader[name] = positionOfLevel (rounded);
    // The matching surfaceRelease comes from syncFaders when the hold runs out. It also comes for
    // holds whose moves were all too small to get here, so a release can arrive without a move.
    gainride::surfaceMove (session, name, rounded);
    return true;
}

bool SurfaceWiring::movedPan (te::Track& track, float value, bool isDelta)
{
    auto* audio = dynamic_cast<te::AudioTrack*> (&track);
    auto* volume = audio != nullptr ? audio->getVolumePlugin() : nullptr;

    if (volume == nullptr)
        return true;

    const float current = volume->getPan();
    float pan = isDelta ? value + current : value;
    // The pan is limited to -1..1 and rounded to hundredths: 0.504 becomes 0.5, and 1.3 becomes
    // 1.0. The test below uses a threshold under half that step, so a change of one step still
    // runs the command.
    pan = pan < -1.0f ? -1.0f : (float) (std::round (juce::jmin (pan, 1.0f) * 100.0) / 100.0);

    if (std::abs (pan - current) >= 0.004f)
        invoke ("track.set_pan", args ({ { "track", track.getName() }, { "pan", pan } }));

    return true;
}

bool SurfaceWiring::movedSend (te::AudioTrack& track, te::AuxSendPlugin& send, float position)
{
    using namespace surface_wiring_detail;
    auto* edit = session.edit();

    if (edit == nullptr)
        return true;

    const auto returnId = dawsession::returnIdOfSend (*edit, send);

    // A send for which no return id is found cannot be named to the command, so the move is
    // swallowed.
    if (returnId.isEmpty())
        return true;

    // Sends are capped at 0 dB where faders may reach +6 dB, so a position worth +3 dB sets 0 dB.
    const float rounded = roundedLevel (position <= 0.0f ? -60.0 : te::volumeFaderPositionToDB (juce::jmin (position, 1.0f)), 0.0);

    if (std::abs (rounded - send.getGainDb()) >= 0.05f)
        invoke ("send.set", args ({ { "source", track.getName() }, { "return", returnId }, { "gain_db", rounded } }));

    return true;
}

//==============================================================================
void SurfaceWiring::wire()
{
    using namespace surface_wiring_detail;

    auto& manager = session.engine().getExternalControllerManager();
    // The hooks live in the engine's manager and may be called after the session is gone. They
    // therefore hold a weak reference and look the session up on each call instead of capturing
    // this.
    juce::WeakReference<Session> weak (&session);
    wired = true;

    // The key, parameter and light hooks.
    manager.onKeyPressed = [weak] (te::ControlSurface&, te::SurfaceKey key, float value)
    {
        auto* s = weak.get();
        // With the session gone the key counts as handled. Otherwise pressedKey decides, and its
        // false passes the key on to the engine.
        return s == nullptr || s->surfaces().pressedKey (key, value);
    };

    manager.onParameterMoved = [weak] (te::AutomatableParameter& parameter, float value)
    {
        auto* s = weak.get();
        return s == nullptr || s->surfaces().movedParameter (parameter, value, false);
    };

    manager.onParameterPressed = [weak] (te::AutomatableParameter& parameter)
    {
        auto* s = weak.get();
        // A press carries no value, so 0 is passed and the last argument tells movedParameter that
        // this was a press.
        return s == nullptr || s->surfaces().movedParameter (parameter, 0.0f, true);
    };

    manager.keyLightOverride = [weak] (te::SurfaceKey key) -> std::optional<bool>
    {
        auto* s = weak.get();
        return s != nullptr ? s->surfaces().keyLight (key) : std::nullopt;
    };

    // The strips: every hook answers true, also when it did nothing.
    auto live = [weak] (const te::Track& track) -> SurfaceWiring*
    {
        auto* s = weak.get();
        return s != nullptr && ! s->host().remoteHeldOff() && s->surfaces().isOurs (track) ? &s->surfaces() : nullptr;
    };

    auto liveSurfaceTrack = [live] (const te::Track& track) -> SurfaceWiring*
    {
        return dawsession::isSurfaceChannel (track) ? live (track) : nullptr;
    };

    auto liveEdit = [weak] (const te::Edit& e) -> SurfaceWiring*
    {
        auto* s = weak.get();
        return s != nullptr && ! s->host().remoteHeldOff() && &e == s->edit() ? &s->surfaces() : nullptr;
    };

    manager.channelTrackFilter = [] (const te::Track& track) { return dawsession::isSurfaceChannel (track); };

    // Only answers a query, so unlike the move hooks it does not ask whether the host holds the
    // session off. No value comes back for tracks that are not surface channels or have no device
    // chain.
    manager.faderPositionOverride = [weak] (te::Track& track) -> std::optional<float>
    {
        auto* s = weak.get();

        if (s == nullptr || ! dawsession::isSurfaceChannel (track))
            return std::nullopt;

        return s->surfaces().faderPositionOf (firstChainOf (track.pluginList));
    };

    manager.masterFaderPositionOverride = [weak] (te::Edit& e) -> std::optional<float>
    {
        auto* s = weak.get();
        return s != nullptr ? s->surfaces().faderPositionOf (firstChainOf (e.getMasterPluginList())) : std::nullopt;
    };

    manager.onFaderMoved = [liveSurfaceTrack] (te::Track& track, float value, bool isDelta)
    {
        if (auto* s = liveSurfaceTrack (track))
            s->movedFader (track.getName(), firstChainOf (track.pluginList), value, isDelta);

        return true;
    };

    manager.onMasterFaderMoved = [liveEdit] (te::Edit& e, float value, bool isDelta)
    {
        if (auto* s = liveEdit (e))
            s->movedFader ("master", firstChainOf (e.getMasterPluginList()), value, isDelta);

        return true;
    };

    manager.onPanMoved = [liveSurfaceTrack] (te::Track& track, float value, bool isDelta)
    {
        if (auto* s = liveSurfaceTrack (track))
            s->movedPan (track, value, isDelta);

        return true;
    };

    manager.onMutePressed = [liveSurfaceTrack] (te::Track& track, bool)
    {
        // The button's own flag is ignored: the command toggles whatever state the track is in.
        if (auto* s = liveSurfaceTrack (track))
            s->invoke ("track.mute_toggle", args ({ { "track", track.getName() } }));

        return true;
    };

    manager.onSoloPressed = [liveSurfaceTrack] (te::Track& track, bool isolate)
    {
        if (auto* s = liveSurfaceTrack (track))
        {
            if (isolate)
                s->say ("Solo-safe is not set from a control surface (FX returns are solo-safe already)");
            else
                s->invoke ("track.solo", args ({ { "track", track.getName() }, { "exclusive", false } }));
        }

        return true;
    };

    manager.onRecEnablePressed = [liveSurfaceTrack] (te::Track& track, bool inputMonitor)
    {
        if (auto* s = liveSurfaceTrack (track))
        {
            if (inputMonitor)
                s->say ("Input monitoring is set on the track's header, not from a control surface");
            else
                s->invoke ("record.arm", args ({ { "track", track.getName() } }));
        }

        return true;
    };

    manager.onAuxMoved = [liveSurfaceTrack] (te::AudioTrack& track, te::AuxSendPlugin& send, float position)
    {
        if (auto* s = liveSurfaceTrack (track))
            s->movedSend (track, send, position);

        return true;
    };

    manager.onAuxPressed = [live] (te::AudioTrack& track, te::AuxSendPlugin&)
    {
        // Uses the plain track test, so the notice also appears for tracks that are not surface
        // channels.
        if (auto* s = live (track))
            s->say ("A send has no switch: turn it all the way down to take it out");

        return true;
    };
}

void SurfaceWiring::unwire()
{
    // Cleared so that the destructor does not empty the hooks a second time. The list below must
    // match the hooks set in wire: one added there needs its line here.
    wired = false;
    auto& manager = session.engine().getExternalControllerManager();
    manager.channelTrackFilter = nullptr;
    manager.faderPositionOverride = nullptr;
    manager.masterFaderPositionOverride = nullptr;
    manager.onFaderMoved = nullptr;
    manager.onMasterFaderMoved = nullptr;
    manager.onPanMoved = nullptr;
    manager.onMutePressed = nullptr;
    manager.onSoloPressed = nullptr;
    manager.onRecEnablePressed = nullptr;
    manager.onAuxMoved = nullptr;
    manager.onAuxPressed = nullptr;
    manager.onKeyPressed = nullptr;
    manager.onParameterMoved = nullptr;
    manager.onParameterPressed = nullptr;
    manager.keyLightOverride = nullptr;
}

//==============================================================================
void SurfaceWiring::pushFader (const juce::String& channel)
{
    using namespace surface_wiring_detail;
    auto* edit = session.edit();

    // Holds are not checked here, only in syncFaders, so a direct call moves the surface fader
    // even under a hand.
    if (edit == nullptr || session.host().remoteHeldOff())
        return;

    // Counted before the channel is looked up, so a push for a name without a track counts too.
    ++pushCount;
    auto& manager = session.engine().getExternalControllerManager();

    if (channel == "master")
    {
        if (const auto p = faderPositionOf (firstChainOf (edit->getMasterPluginList())))
        {
            lastFader[channel] = *p;
            manager.moveMasterFader (*p);
        }

        return;
    }

    auto* track = session.tracks().trackByExactName (channel);

    if (track == nullptr)
        return;

    if (const auto p = faderPositionOf (firstChainOf (track->pluginList)))
    {
        lastFader[channel] = *p;
        // The manager is given the track's index among all of the edit's tracks, not its place
        // among the surface channels.
        manager.moveFader (edit->getTrackList().getAllTracks().indexOf (track), *p);
    }
}

void SurfaceWiring::syncFaders()
{
    using namespace surface_wiring_detail;
    auto* edit = session.edit();

    if (edit == nullptr || session.host().remoteHeldOff() || ! present)
        return;

    const auto now = session.host().millisecondCounter();

    // Expired holds are cleared before the faders are compared, so a fader just let go is brought
    // up to date in the same pass.
    for (auto it = touchHolds.begin(); it != touchHolds.end();)
    {
        // The signed difference keeps working when the millisecond counter wraps: with a deadline
        // of 100 just after the wrap and the clock at 4294967290, it is -106, so the hold
        // continues.
        if ((juce::int32) (now - it->second) >= 0)
        {
            // The name is copied because erasing the entry destroys the key it refers to.
            const auto channel = it->first;
            it = touchHolds.erase (it);
            gainride::surfaceRelease (session, channel);
        }
        else
        {
            ++it;
        }
    }

    const auto sync = [this] (const juce::String& channel, te::DeviceChainPlugin* chain)
    {
        if (touchHolds.count (channel) != 0)
            return;

        const auto pos = faderPositionOf (chain);

        if (! pos)
            return;

        // A channel with no recorded position is pushed whatever its level, which covers the first
        // pass.
        if (const auto sent = lastFader.find (channel); sent != lastFader.end() && std::abs (sent->second - *pos) <= samePosition)
            return;

        pushFader (channel);
    };

    for (auto* track : te::getAudioTracks (*edit))
        if (dawsession::isSurfaceChannel (*track))
            sync (track->getName(), firstChainOf (track->pluginList));

    sync ("master", firstChainOf (edit->getMasterPluginList()));
}

void SurfaceWiring::syncLights()
{
    if (session.edit() == nullptr || session.host().remoteHeldOff() || ! present)
        return;

    const bool armed = automationArmed (session);
    // When the host has no answer for snap or follow, the light is treated as off.
    const bool snap = session.host().snapShown().value_or (false);
    const bool follow = session.host().followShown().value_or (false);
    // Packs the three states into one number for comparison: armed and follow without snap give 1
    // + 4 = 5. The result is 0 to 7, so the initial lightBits of -1 never matches and the first
    // pass sends the lights.
    const int bits = (armed ? 1 : 0) | (snap ? 2 : 0) | (follow ? 4 : 0);

    if (bits == lightBits)
        return;

    // Any one change sends all the lights again, not just the one that differs.
    lightBits = bits;
    auto& manager = session.engine().getExternalControllerManager();
    manager.automationModeChanged (true, armed);
    manager.snapChanged (snap);
    manager.updateScrollLights();
}
}
