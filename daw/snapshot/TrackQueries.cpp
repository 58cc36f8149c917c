#include "daw/snapshot/TrackQueries.h"

#include "daw/app/Prefs.h"
#include "daw/app/StoredIds.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/devices/OutputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"

#include <cmath>

namespace te = tracktion::engine;

namespace track_queries_detail
{
    // Stored type names of the engine's own instruments and of hosted plug-ins, as edit
    // files spell them: an edit answers the same whether or not this build makes them.
    constexpr const char* engineSamplerType = "sampler";
    constexpr const char* hostedType = "vst";

    const juce::Identifier keepLatencyId { "keepLatency" };

    te::EditPlaybackContext* playbackContext (te::Edit& edit)
    {
        return edit.getTransport().getCurrentPlaybackContext();
    }

    /** The return id of a "return:" track: the text after the prefix; empty otherwise. */
    juce::String returnIdOf (const te::Track& track)
    {
        const auto name = track.getName();
        return name.startsWith ("return:") ? name.fromFirstOccurrenceOf ("return:", false, false) : juce::String();
    }
}

namespace dawsession
{
    std::map<int, juce::String> returnIdsByBus (te::Edit& edit)
    {
        std::map<int, juce::String> ids;

        for (auto* track : te::getAudioTracks (edit))
            if (isReturnTrack (track))
                if (auto* aux = track->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>())
                    ids[aux->getBusNumber()] = track_queries_detail::returnIdOf (*track);

        return ids;
    }

    juce::String returnIdOfBus (te::Edit& edit, int busNumber)
    {
        for (auto* track : te::getAudioTracks (edit))
        {
            if (! isReturnTrack (track))
                continue;

            for (auto* plugin : track->pluginList)
                if (auto* aux = dynamic_cast<te::AuxReturnPlugin*> (plugin); aux != nullptr && aux->getBusNumber() == busNumber)
                    return track_queries_detail::returnIdOf (*track);
        }

        return {};
    }

    std::map<juce::String, double> trackSendsDb (const std::map<int, juce::String>& returnIds, te::AudioTrack& track)
    {
        std::map<juce::String, double> sends;

        for (auto* plugin : track.pluginList)
        {
            auto* send = dynamic_cast<te::AuxSendPlugin*> (plugin);
            if (send == nullptr)
                continue;

            auto found = returnIds.find (send->getBusNumber());
            if (found == returnIds.end())
                continue;

            // The level parameter moves on the fader's travel; people and the brain read dB.
            const double position = send->gainParam != nullptr ? send->gainParam->getCurrentValue() : (double) send->gain.get();
            sends[found->second] = te::volumeFaderPositionToDB (position);
        }

        return sends;
    }

    juce::Array<te::InputDeviceInstance::Destination*> trackMonitorDestinations (te::Edit& edit, te::AudioTrack& track)
    {
        juce::Array<te::InputDeviceInstance::Destination*> result;

        if (auto* context = track_queries_detail::playbackContext (edit))
            for (auto* input : context->getAllInputs())
                for (auto* destination : input->getDestinations())
                    if (destination->getTargetID() == track.itemID)
                        result.add (destination);

        return result;
    }

    bool trackCanMonitor (te::Edit& edit, te::AudioTrack& track)
    {
        return ! trackMonitorDestinations (edit, track).isEmpty();
    }

    int trackMonitorMode (te::Edit& edit, te::AudioTrack& track)
    {
        for (auto* destination : trackMonitorDestinations (edit, track))
            if (const int own = destination->quorvelMonitorMode.get(); own >= 0)
                return own;

        if (auto* context = track_queries_detail::playbackContext (edit))
            for (auto* input : context->getAllInputs())
                if (input->hasTarget (track.itemID))
                    if (const int mode = (int) input->owner.getMonitorMode(); mode < 3)
                        return mode;

        switch (dawprefs::live().inputMonitorMode)
        {
            case 0:     return 0;
            case 2:     return 2;
            default:    return 1;
        }
    }

    juce::String trackMidiInputName (te::Edit& edit, te::AudioTrack& track)
    {
        const auto names = trackMidiInputNames (edit, track);

        if (names.isEmpty())
            return {};

        return names.size() == 1 ? names[0] : juce::String ("*");
    }

    juce::String trackInputName (te::Edit& edit, te::AudioTrack& track)
    {
        if (auto* context = track_queries_detail::playbackContext (edit))
            for (auto* input : context->getAllInputs())
                if (! input->isMidi() && input->getTargets().contains (track.itemID))
                    return input->owner.getName();

        return {};
    }

    juce::String trackMidiOutputName (te::AudioTrack& track)
    {
        auto& output = track.getOutput();
        auto& devices = track.edit.engine.getDeviceManager();

        if (output.usesDefaultMidiOut())
            if (auto* device = devices.getDefaultMidiOutDevice())
                return device->getName();

        const auto name = output.getOutputDeviceName();
        if (name.isEmpty())
            return {};

        auto* device = devices.findOutputDeviceWithName (name);
        return device != nullptr && device->isMidi() ? name : juce::String();
    }

    StemSource trackStemSource (te::AudioTrack& track)
    {
        for (auto* clip : track.getClips())
            if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
                if (auto file = wave->getOriginalFile(); file.existsAsFile())
                    return { file, juce::jmax (0.0, wave->getPosition().getStart().inSeconds()) };

        return {};
    }

    juce::String trackInstrumentType (te::AudioTrack& track)
    {
        if (drumRackInstance (track) != nullptr)
            return "drum_rack";

        auto* instrument = trackInstrument (track);
        if (instrument == nullptr)
            return "none";

        const auto type = instrument->getPluginType();
        if (type == track_queries_detail::hostedType)
            return "plugin";
        if (type == track_queries_detail::engineSamplerType)
            return "drums";
        if (dynamic_cast<te::SimplerPlugin*> (instrument) != nullptr)
            return "sampler";

        return "4osc";
    }

    juce::String brainAudioSource (const te::Track& track)
    {
        return track.state[storedids::brainSource].toString();
    }

    juce::String liveSlotSource (te::AudioTrack& track)
    {
        using PlayState = te::LaunchHandle::PlayState;
        using QueueState = te::LaunchHandle::QueueState;

        for (auto* slot : track.getClipSlotList().getClipSlots())
        {
            auto* clip = dynamic_cast<te::AudioClipBase*> (slot->getClip());
            if (clip == nullptr)
                continue;

            auto handle = clip->getLaunchHandle();
            if (handle == nullptr)
                continue;

            if (handle->getPlayingStatus() == PlayState::playing || handle->getQueuedStatus() == QueueState::playQueued)
                return clip->getOriginalFile().getFullPathName();
        }

        return {};
    }

    bool isTrackMidiArmed (te::Edit& edit, te::AudioTrack& track)
    {
        if (auto* context = track_queries_detail::playbackContext (edit))
            for (auto* input : context->getAllInputs())
                if (input->isMidi() && input->isRecordingEnabled (track.itemID))
                    return true;

        return false;
    }

    bool trackKeepsLatency (const te::Track& track)
    {
        return (bool) track.state.getProperty (track_queries_detail::keepLatencyId, true);
    }
}

namespace dawcmd
{
    juce::String panReadout (double pan)
    {
        // Halves go away from zero, so 0.25 (12.5) reads 13R, also for a value a slider's step
        // left a hair below it (-0.25 as -0.2499...). The header, the strip, its tooltip and the
        // commands' answers all read a pan through here.
        const auto n = (int) std::floor (std::abs (pan) * 50.0 + 0.5 + 1.0e-9);

        if (n == 0)
            return "C";

        return juce::String (n) + (pan < 0.0 ? "L" : "R");
    }
}
