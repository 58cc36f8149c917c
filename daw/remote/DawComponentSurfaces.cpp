#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/SelectionManager.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/plugins/AuxSendPlugin.h"

namespace te = tracktion::engine;

namespace dawcomponentsurfaces_detail
{
    static te::MonitorChainPlugin* firstChainOf (te::PluginList& list)
    {
        return list.findFirstPluginOfType<te::MonitorChainPlugin>();
    }

    static juce::var argsOf (std::initializer_list<std::pair<const char*, juce::var>> pairs)
    {
        auto* object = new juce::DynamicObject();

        for (auto& [key, value] : pairs)
            object->setProperty (key, value);

        return juce::var (object);
    }
}

//==============================================================================
bool DawComponent::surfaceTrackIsOurs (const te::Track& track) const
{
    return edit != nullptr && &track.edit == edit.get();
}

void DawComponent::surfaceSay (const juce::String& text)
{
    setStatus (text);
}

bool DawComponent::surfaceInvoke (const juce::String& key, const juce::var& args)
{
    const int id = dawcmd::idForKey (key);

    if (id < 0)
        return false;

    const auto reply = invokeCommand (id, args);

    if (! (bool) reply.getProperty ("ok", false))
        surfaceSay (reply.getProperty ("error", "that didn't apply").toString());

    return true;
}

std::optional<float> DawComponent::surfaceFaderPosOf (te::MonitorChainPlugin* chain)
{
    if (chain == nullptr)
        return std::nullopt;

    return (float) te::decibelsToVolumeFaderPosition (chain->getStemGainDb());
}

void DawComponent::surfaceMovedFader (const juce::String& name, float position)
{
    // The hand holds the fader for a moment: the timer does not push it back meanwhile.
    touchHolds[name] = nowMs() + surfaceHoldMs;
    const double db = juce::jlimit (-60.0, 6.0, te::volumeFaderPositionToDB (position));
    const int id = dawcmd::idForKey ("track.set_gain");
    const auto reply = id >= 0 ? invokeCommand (id, dawcomponentsurfaces_detail::argsOf ({ { "track", name }, { "gain_db", db } }))
                               : juce::var();

    if (! (bool) reply.getProperty ("ok", false))
    {
        surfaceSay (reply.getProperty ("error", "that didn't apply").toString());
        touchHolds.erase (name);
        pushSurfaceFader (name);
        return;
    }

    lastSurfaceFader[name] = position;
    ridingTracks.addIfNotAlreadyThere (name);
    rideGain (name, (float) db);
}

void DawComponent::surfaceMovedPan (const juce::String& name, float pan)
{
    surfaceInvoke ("track.set_pan", dawcomponentsurfaces_detail::argsOf ({ { "track", name }, { "pan", juce::jlimit (-1.0f, 1.0f, pan) } }));
}

void DawComponent::surfaceMovedSend (te::AuxSendPlugin& send, float position)
{
    // A send level is a gesture on the send itself, one undo step.
    send.setGainDb ((float) juce::jlimit (-60.0, 0.0, te::volumeFaderPositionToDB (position)));
}

//==============================================================================
void DawComponent::wireSurfaceStrips()
{
    using namespace dawcomponentsurfaces_detail;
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

    manager.onFaderMoved = [liveSurfaceTrack] (te::Track& track, float value, bool)
    {
        if (auto* w = liveSurfaceTrack (track))
            w->surfaceMovedFader (track.getName(), value);

        return true;
    };

    manager.onMasterFaderMoved = [weak] (te::Edit& e, float value, bool)
    {
        if (auto* w = weak.get(); w != nullptr && ! w->backgrounded && &e == w->edit.get())
            w->surfaceMovedFader ("master", value);

        return true;
    };

    manager.onPanMoved = [liveSurfaceTrack] (te::Track& track, float value, bool)
    {
        if (auto* w = liveSurfaceTrack (track))
            w->surfaceMovedPan (track.getName(), value);

        return true;
    };

    manager.onMutePressed = [live] (te::Track& track, bool)
    {
        if (auto* w = live (track))
            w->surfaceInvoke ("track.mute_toggle", argsOf ({ { "track", track.getName() } }));

        return true;
    };

    manager.onSoloPressed = [liveSurfaceTrack] (te::Track& track, bool isolate)
    {
        if (auto* w = liveSurfaceTrack (track))
        {
            if (isolate)
                w->surfaceSay ("Solo-safe is not set from a control surface (FX returns are solo-safe already)");
            else
                w->surfaceInvoke ("track.solo", argsOf ({ { "track", track.getName() }, { "exclusive", true } }));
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
                w->surfaceInvoke ("record.arm", argsOf ({ { "track", track.getName() } }));
        }

        return true;
    };

    manager.onAuxMoved = [liveSurfaceTrack] (te::AudioTrack& track, te::AuxSendPlugin& send, float position)
    {
        if (auto* w = liveSurfaceTrack (track))
            w->surfaceMovedSend (send, position);

        return true;
    };

    manager.onAuxPressed = [liveSurfaceTrack] (te::AudioTrack& track, te::AuxSendPlugin&)
    {
        if (auto* w = liveSurfaceTrack (track))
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
