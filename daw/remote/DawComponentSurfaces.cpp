#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/SelectionManager.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>

namespace te = tracktion::engine;

namespace dawcomponentsurfaces_detail
{
    static te::DeviceChainPlugin* firstChainOf (te::PluginList& list)
    {
        return list.findFirstPluginOfType<te::DeviceChainPlugin>();
    }

    /** A level at or below this is the fader's bottom. */
    constexpr float bottomDb = -59.95f;

    /** The surface fader position that shows a level: 0 at the bottom, +6 dB at most. */
    static float positionOfLevel (float db)
    {
        if (! std::isfinite (db) || db <= bottomDb)
            return 0.0f;

        return juce::jlimit (0.0f, 1.0f, (float) te::decibelsToVolumeFaderPosition (juce::jmin (db, 6.0f)));
    }

    /** A surface's level: -60 dB below the bottom, else capped and rounded to 0.1 dB
        (halves away from zero). */
    static float roundedLevel (double db, double cap)
    {
        if (db < -60.0)
            return -60.0f;

        return (float) (std::round (juce::jmin (db, cap) * 10.0) / 10.0);
    }

    static double levelOfPosition (float position)
    {
        return position <= 0.0f ? -60.0 : te::volumeFaderPositionToDB (juce::jmin (position, 1.0f));
    }
}

//==============================================================================
bool DawComponent::surfaceTrackIsOurs (const te::Track& track) const
{
    return edit != nullptr && &track.edit == edit.get();
}

std::optional<float> DawComponent::surfaceFaderPosOf (te::DeviceChainPlugin* chain) const
{
    using namespace dawcomponentsurfaces_detail;

    if (chain == nullptr)
        return std::nullopt;

    float level = chain->getStemGainDb();

    if (edit != nullptr)
    {
        float played = 0.0f;

        if (chain->playedLaneValue ("gain.gain_db", edit->getTransport().getPosition().inSeconds(), played))
            level = played;
    }

    return positionOfLevel (level);
}

bool DawComponent::surfaceMovedFader (const juce::String& name, te::DeviceChainPlugin* chain, float value, bool isDelta)
{
    using namespace dawcomponentsurfaces_detail;

    if (chain == nullptr)
        return true;

    const float current = chain->getStemGainDb();
    const float position = isDelta ? value + positionOfLevel (current) : value;
    const double target = levelOfPosition (position);

    // The hand holds the fader for a moment: the timer does not push it back meanwhile.
    touchHolds[name] = nowMs() + surfaceHoldMs;
    const float rounded = roundedLevel (target, 6.0);

    if (std::abs (rounded - current) < 0.05f)
        return true;

    if (! surfaceInvoke ("track.set_gain", surfaceArgs ({ { "track", name }, { "gain_db", rounded } })))
    {
        touchHolds.erase (name);
        pushSurfaceFader (name);
        return true;
    }

    lastSurfaceFader[name] = positionOfLevel (rounded);
    ridingTracks.addIfNotAlreadyThere (name);
    rideGain (name, rounded);
    return true;
}

bool DawComponent::surfaceMovedPan (te::Track& track, float value, bool isDelta)
{
    auto* audio = dynamic_cast<te::AudioTrack*> (&track);
    auto* volume = audio != nullptr ? audio->getVolumePlugin() : nullptr;

    if (volume == nullptr)
        return true;

    const float current = volume->getPan();
    float pan = isDelta ? value + current : value;
    pan = pan < -1.0f ? -1.0f : (float) (std::round (juce::jmin (pan, 1.0f) * 100.0) / 100.0);

    if (std::abs (pan - current) >= 0.004f)
        surfaceInvoke ("track.set_pan", surfaceArgs ({ { "track", track.getName() }, { "pan", pan } }));

    return true;
}

bool DawComponent::surfaceMovedSend (te::AudioTrack& track, te::AuxSendPlugin& send, float position)
{
    using namespace dawcomponentsurfaces_detail;

    if (edit == nullptr)
        return true;

    const auto returnId = dawsession::returnIdOfSend (*edit, send);

    if (returnId.isEmpty())
        return true;

    const float rounded = roundedLevel (position <= 0.0f ? -60.0 : te::volumeFaderPositionToDB (juce::jmin (position, 1.0f)), 0.0);

    if (std::abs (rounded - send.getGainDb()) >= 0.05f)
        surfaceInvoke ("send.set", surfaceArgs ({ { "source", track.getName() }, { "return", returnId }, { "gain_db", rounded } }));

    return true;
}

//==============================================================================
void DawComponent::wireSurfaceStrips()
{
    using namespace dawcomponentsurfaces_detail;
    wireSurfaceKeys();

    auto& manager = engine.getExternalControllerManager();
    juce::WeakReference<DawComponent> weak (this);

    // Every hook of an event answers true, also when it did nothing, so the manager never
    // falls back to its own handling; a window in the background ignores the surfaces.
    auto live = [weak] (const te::Track& track) -> DawComponent*
    {
        auto* w = weak.get();
        return w != nullptr && ! w->backgrounded && w->surfaceTrackIsOurs (track) ? w : nullptr;
    };

    auto liveSurfaceTrack = [live] (const te::Track& track) -> DawComponent*
    {
        return dawsession::isSurfaceChannel (track) ? live (track) : nullptr;
    };

    auto liveEdit = [weak] (const te::Edit& e) -> DawComponent*
    {
        auto* w = weak.get();
        return w != nullptr && ! w->backgrounded && &e == w->edit.get() ? w : nullptr;
    };

    manager.channelTrackFilter = [] (const te::Track& track) { return dawsession::isSurfaceChannel (track); };

    manager.faderPositionOverride = [weak] (te::Track& track) -> std::optional<float>
    {
        auto* w = weak.get();

        if (w == nullptr || ! dawsession::isSurfaceChannel (track))
            return std::nullopt;

        return w->surfaceFaderPosOf (firstChainOf (track.pluginList));
    };

    manager.masterFaderPositionOverride = [weak] (te::Edit& e) -> std::optional<float>
    {
        auto* w = weak.get();
        return w != nullptr ? w->surfaceFaderPosOf (firstChainOf (e.getMasterPluginList())) : std::nullopt;
    };

    manager.onFaderMoved = [liveSurfaceTrack] (te::Track& track, float value, bool isDelta)
    {
        if (auto* w = liveSurfaceTrack (track))
            w->surfaceMovedFader (track.getName(), firstChainOf (track.pluginList), value, isDelta);

        return true;
    };

    manager.onMasterFaderMoved = [liveEdit] (te::Edit& e, float value, bool isDelta)
    {
        if (auto* w = liveEdit (e))
            w->surfaceMovedFader ("master", firstChainOf (e.getMasterPluginList()), value, isDelta);

        return true;
    };

    manager.onPanMoved = [liveSurfaceTrack] (te::Track& track, float value, bool isDelta)
    {
        if (auto* w = liveSurfaceTrack (track))
            w->surfaceMovedPan (track, value, isDelta);

        return true;
    };

    manager.onMutePressed = [liveSurfaceTrack] (te::Track& track, bool)
    {
        if (auto* w = liveSurfaceTrack (track))
            w->surfaceInvoke ("track.mute_toggle", surfaceArgs ({ { "track", track.getName() } }));

        return true;
    };

    manager.onSoloPressed = [liveSurfaceTrack] (te::Track& track, bool isolate)
    {
        if (auto* w = liveSurfaceTrack (track))
        {
            if (isolate)
                w->surfaceSay ("Solo-safe is not set from a control surface (FX returns are solo-safe already)");
            else
                w->surfaceInvoke ("track.solo", surfaceArgs ({ { "track", track.getName() }, { "exclusive", false } }));
        }

        return true;
    };

    manager.onRecEnablePressed = [liveSurfaceTrack] (te::Track& track, bool inputMonitor)
    {
        if (auto* w = liveSurfaceTrack (track))
        {
            if (inputMonitor)
                w->surfaceSay ("Input monitoring is set on the track's header, not from a control surface");
            else
                w->surfaceInvoke ("record.arm", surfaceArgs ({ { "track", track.getName() } }));
        }

        return true;
    };

    manager.onAuxMoved = [liveSurfaceTrack] (te::AudioTrack& track, te::AuxSendPlugin& send, float position)
    {
        if (auto* w = liveSurfaceTrack (track))
            w->surfaceMovedSend (track, send, position);

        return true;
    };

    manager.onAuxPressed = [live] (te::AudioTrack& track, te::AuxSendPlugin&)
    {
        if (auto* w = live (track))
            w->surfaceSay ("A send has no switch: turn it all the way down to take it out");

        return true;
    };
}

void DawComponent::unwireSurfaceStrips()
{
    auto& manager = engine.getExternalControllerManager();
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
void dawwindow::SurfaceSelection::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (window == nullptr || window->edit == nullptr)
        return;

    auto& selection = window->selectionManager;
    const auto items = selection.getSelectedObjects();

    for (auto* item : items)
        if (auto* track = dynamic_cast<te::Track*> (item))
        {
            if (! window->surfaceTrackIsOurs (*track))
            {
                // A track of another edit is a stale selection.
                selection.deselect (track);
                return;
            }

            const auto name = track->getName();

            if (name.isNotEmpty() && name != window->focusedNode)
                window->focusNode (name);

            return;
        }

    if (window->backgrounded)
        return;

    for (auto* item : items)
        if (auto* plugin = dynamic_cast<te::Plugin*> (item))
        {
            if (auto* track = plugin->getOwnerTrack();
                track != nullptr && window->surfaceTrackIsOurs (*track) && dawsession::isSurfaceChannel (*track))
                dawsession::selectTrackOnSurfaces (selection, track);

            return;
        }
}
