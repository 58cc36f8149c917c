#include "DawDetachedRender.h"
#include "DawLatencyRules.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/graph/Renderer.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginList.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace te = tracktion::engine;

namespace detached_render_detail
{
    /** One entry per live lift; touched under the message-manager lock. */
    static std::vector<const te::Edit*>& liftedEdits()
    {
        static std::vector<const te::Edit*> edits;
        return edits;
    }

    static bool isLifted (const te::Edit& edit)
    {
        auto& lifted = liftedEdits();
        return std::find (lifted.begin(), lifted.end(), &edit) != lifted.end();
    }

}

void dawsession::setTrackKeepsLatency (te::Track& track, bool keep, juce::UndoManager* undoManager)
{
    if (keep)
        track.state.removeProperty (keepLatencyProp, undoManager);
    else
        track.state.setProperty (keepLatencyProp, false, undoManager);
}

void dawsession::applyKeepLatency (te::Edit& edit, const std::function<bool (te::AudioTrack&)>& isArmed)
{
    using namespace detached_render_detail;
    const auto lifted = isLifted (edit);

    for (auto* track : te::getAudioTracks (edit))
    {
        const auto armed = isArmed ? isArmed (*track) : trackIsArmedForLatency (edit, *track);
        const auto keeps = lifted || ! armed || trackKeepsLatency (*track);

        for (auto* plugin : track->pluginList.getPlugins())
        {
            if (dynamic_cast<te::DeviceChainPlugin*> (plugin) != nullptr)
                continue;

            const auto marked = (bool) plugin->state.getProperty (latencyBypassMark, false);

            if (! marked && ! keeps && plugin->isEnabled() && plugin->canBeDisabled() && plugin->getLatencySeconds() > 0.0)
            {
                plugin->state.setProperty (latencyBypassMark, true, nullptr);
                plugin->state.setProperty (te::IDs::enabled, false, nullptr);
            }
            else if (keeps && marked)
            {
                plugin->state.removeProperty (latencyBypassMark, nullptr);
                plugin->state.setProperty (te::IDs::enabled, true, nullptr);
            }
        }
    }
}

//==============================================================================
dawsession::KeepLatencyLift::KeepLatencyLift (te::Edit& e) : edit (e)
{
    detached_render_detail::liftedEdits().push_back (&edit);
    applyKeepLatency (edit);
}

dawsession::KeepLatencyLift::~KeepLatencyLift()
{
    if (! ended)
        end (true);
}

void dawsession::KeepLatencyLift::end (bool reapply)
{
    if (ended)
        return;

    ended = true;
    auto& lifted = detached_render_detail::liftedEdits();

    if (auto found = std::find (lifted.begin(), lifted.end(), &edit); found != lifted.end())
        lifted.erase (found);

    if (reapply)
        applyKeepLatency (edit);
}

//==============================================================================
dawsession::ScopedDetachedRender::ScopedDetachedRender (te::Engine& en, te::Edit& ed) : engine (en), edit (ed)
{
    // The count tells the engine that muted tracks need not play while a render runs. A copy
    // made only to be rendered renders beside the open edits, whose graphs must keep playing
    // their muted tracks as before: it is not counted.
    if (edit.getEditRole() != te::Edit::EditRole::forRendering)
        behaviour = dynamic_cast<DawEngineBehaviour*> (&engine.getEngineBehaviour());

    if (behaviour != nullptr)
        ++behaviour->detachedRenders;

    // Without the lock nothing is touched (the thread is asked to end): the device's
    // callback may be running the plug-ins, and the render that follows is refused.
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (lock.lockWasGained())
    {
        hadPlaybackContext = edit.getTransport().getCurrentPlaybackContext() != nullptr;

        // A copy made only to be rendered has no live graph and shares no plug-in with the
        // open edits: they keep playing while it renders.
        if (edit.getEditRole() != te::Edit::EditRole::forRendering)
            te::TransportControl::stopAllTransports (engine, false, true);

        // The live graph goes first (its context is freed, so the device's callback no
        // longer runs it): only then are the plug-ins it played touched for the render.
        renderStatus = std::make_unique<te::Edit::ScopedRenderStatus> (edit, false);
        te::Renderer::turnOffAllPlugins (edit);
        latencyLift = std::make_unique<KeepLatencyLift> (edit);
    }
}

dawsession::ScopedDetachedRender::~ScopedDetachedRender()
{
    std::optional<juce::MessageManagerLock> lock;
    lock.emplace (juce::Thread::getCurrentThread());
    const auto locked = lock->lockWasGained();

    if (locked && renderStatus != nullptr)
        te::Renderer::turnOffAllPlugins (edit);

    if (latencyLift != nullptr)
        latencyLift->end (locked);

    renderStatus.reset();

    if (behaviour != nullptr)
        --behaviour->detachedRenders;

    if (locked && hadPlaybackContext && ! edit.isLoading())
        edit.getTransport().ensureContextAllocated (false);

    // The lock goes first: deleting an ended lift touches nothing of the edit.
    lock.reset();
    latencyLift.reset();
}
