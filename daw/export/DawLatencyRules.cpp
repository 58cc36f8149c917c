/*
 * Answers two yes-or-no questions about a track from the live edit, changing nothing: whether it
 * can sound by itself, and whether it counts as armed. The second is the fallback of
 * applyKeepLatency when its caller passes no predicate.
 */
#include "DawLatencyRules.h"

#include "daw/devices/DeviceChainPlugin.h"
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
    // Tested first, so a lane of these kinds answers false even if it holds clips.
    if (isAgentTrack (&track) || isSinkTrack (&track))
        return false;

    if (! track.getClips().isEmpty())
        return true;

    for (auto* slot : track.getClipSlotList().getClipSlots())
        if (slot != nullptr && slot->getClip() != nullptr)
            return true;

    // A switched-off generator does not count.
    for (auto* plugin : track.pluginList)
        if (plugin != nullptr && plugin->isEnabled() && plugin->producesAudioWhenNoAudioInput())
            return true;

    return ! track.edit.getEditInputDevices().getDevicesForTargetTrack (track).isEmpty();
}

bool dawsession::trackIsArmedForLatency (te::Edit& edit, te::AudioTrack& track)
{
    // With an instrument, MIDI arming alone decides: an audio input recording into the track is
    // not looked at.
    if (trackInstrument (track) != nullptr)
        return isTrackMidiArmed (edit, track);

    // Any input recording into the track arms it, a MIDI input on a track without an
    // instrument too.
    for (auto* input : edit.getEditInputDevices().getDevicesForTargetTrack (track))
        if (input->isRecordingEnabled (track.itemID))
            return true;

    return false;
}

