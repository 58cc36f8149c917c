#include "DawLatencyRules.h"

#include "daw/devices/MonitorChainPlugin.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/inputs/EditInputDevices.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"

namespace te = tracktion::engine;

namespace
{
    const juce::Identifier latencyBypassId ("qorLatencyBypass");
}

bool dawsession::trackHasOwnSignal (te::AudioTrack& track)
{
    if (isAgentTrack (&track) || isSinkTrack (&track))
        return false;

    if (! track.getClips().isEmpty())
        return true;

    for (auto* slot : track.getClipSlotList().getClipSlots())
        if (slot != nullptr && slot->getClip() != nullptr)
            return true;

    for (auto* plugin : track.pluginList)
        if (plugin != nullptr && plugin->isEnabled() && plugin->producesAudioWhenNoAudioInput())
            return true;

    return ! track.edit.getEditInputDevices().getDevicesForTargetTrack (track).isEmpty();
}

bool dawsession::trackIsArmedForLatency (te::Edit& edit, te::AudioTrack& track)
{
    if (trackInstrument (track) != nullptr)
        return isTrackMidiArmed (edit, track);

    for (auto* input : edit.getEditInputDevices().getDevicesForTargetTrack (track))
        if (! input->isMidi() && input->isRecordingEnabled (track.itemID))
            return true;

    return false;
}

void dawsession::applyKeepLatency (te::Edit& edit, const std::function<bool (te::AudioTrack&)>& isArmed)
{
    for (auto* track : te::getAudioTracks (edit))
    {
        const bool bypass = ! trackKeepsLatency (*track)
                            && (isArmed ? isArmed (*track) : trackIsArmedForLatency (edit, *track));

        for (auto* plugin : track->pluginList)
        {
            if (plugin == nullptr || dynamic_cast<te::MonitorChainPlugin*> (plugin) != nullptr)
                continue;

            const bool marked = (bool) plugin->state.getProperty (latencyBypassId, false);

            if (bypass && ! marked && plugin->isEnabled() && plugin->getLatencySeconds() > 0.0)
            {
                plugin->state.setProperty (latencyBypassId, true, nullptr);
                plugin->setEnabled (false);
            }
            else if (! bypass && marked)
            {
                plugin->state.removeProperty (latencyBypassId, nullptr);
                plugin->setEnabled (true);
            }
        }
    }
}
