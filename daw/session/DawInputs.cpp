/*
 * Connects tracks to audio and MIDI inputs, stores their monitor mode and sets up the hardware
 * input channels. Routing goes through the input instances of the edit's playback context, so both
 * routing functions first ask contextOf for one and give up without it. They then detach the track
 * from its inputs of that kind, remember whether it was armed, and attach the new input with that
 * arming restored. Monitor modes and the check for armed audio tracks work on the edit's stored
 * input destinations instead, and channel setup talks to the device manager.
 */
#include "daw/session/DawInputs.h"

#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace dawinputs_detail
{
    // Asks the transport to allocate a context first, since an edit may not have one yet. The
    // result can still be null, and the callers test for it.
    te::EditPlaybackContext* contextOf (te::Edit& edit)
    {
        auto& transport = edit.getTransport();
        transport.ensureContextAllocated (false);
        return transport.getCurrentPlaybackContext();
    }

    /** Takes the track off every input of the kind; answers whether any of them recorded for it. */
    bool detach (te::EditPlaybackContext& context, te::AudioTrack& track, bool midi, juce::UndoManager* um)
    {
        bool wasArmed = false;

        for (auto* input : context.getAllInputs())
        {
            if (input->isMidi() != midi || ! input->hasTarget (track.itemID))
                continue;

            // Arming is read before the target is removed, because afterwards the input no longer
            // has this track to ask about.
            wasArmed = wasArmed || input->isRecordingEnabled (track.itemID);
            input->removeTarget (track.itemID, um);
        }

        return wasArmed;
    }
}

namespace dawsession
{
bool setTrackInput (te::Edit& edit, te::AudioTrack& track, const juce::String& inputName)
{
    using namespace dawinputs_detail;
    auto* context = contextOf (edit);

    if (context == nullptr)
        return false;

    auto* um = &edit.getUndoManager();
    // The old input goes before the new one is looked up, so when no input of the name accepts the
    // track, false leaves it without an audio input.
    const bool wasArmed = detach (*context, track, false, um);

    if (inputName.isEmpty())
        return true;

    for (auto* input : context->getAllInputs())
    {
        if (input->isMidi() || input->owner.getName() != inputName)
            continue;

        // An input that refuses the track does not end the search; a later one of the same name
        // may still take it.
        if (input->setTarget (track.itemID, false, um, 0).wasOk())
        {
            if (wasArmed)
                input->setRecordingEnabled (track.itemID, true);

            return true;
        }
    }

    return false;
}

bool setTrackMidiInput (te::Edit& edit, te::AudioTrack& track, const juce::String& inputName)
{
    using namespace dawinputs_detail;
    auto* context = contextOf (edit);

    if (context == nullptr)
        return false;

    // Detaching from all MIDI inputs first means the new choice replaces the old one instead of
    // adding to it.
    const bool wasArmed = detach (*context, track, true, nullptr);

    if (inputName.isEmpty())
        return true;

    const auto mode = preferredMonitorMode();
    int routed = 0;

    for (auto* input : context->getAllInputs())
    {
        if (! input->isMidi() || (inputName != "*" && input->owner.getName() != inputName))
            continue;

        if (! input->setTarget (track.itemID, false, nullptr, 0).wasOk())
            continue;

        if (wasArmed)
            input->setRecordingEnabled (track.itemID, true);

        // The mode is set on the device behind the input, not on this track's destination as
        // setTrackMonitorMode does.
        input->owner.setMonitorMode (mode);
        ++routed;
    }

    return routed > 0;
}

te::MidiInputDevice* findMidiInput (te::Engine& engine, const juce::String& name)
{
    auto& dm = engine.getDeviceManager();

    for (int i = 0; i < dm.getNumMidiInDevices(); ++i)
        if (auto* in = dm.getMidiInDevice (i); in != nullptr && in->getName() == name)
            return in;

    return nullptr;
}

bool ensureTrackHasWaveInput (te::Edit& edit, te::AudioTrack& track)
{
    // An input the track already has is kept, even if it is not among the enabled ones.
    if (trackInputName (edit, track).isNotEmpty())
        return true;

    for (auto& input : listWaveInputs (edit.engine))
        if (input.enabled)
            return setTrackInput (edit, track, input.name);

    return false;
}

std::optional<MonitorMode> monitorModeFromName (const juce::String& name)
{
    if (name.equalsIgnoreCase ("off"))   return MonitorMode::off;
    if (name.equalsIgnoreCase ("auto"))  return MonitorMode::automatic;
    if (name.equalsIgnoreCase ("in"))    return MonitorMode::on;
    return std::nullopt;
}

juce::String monitorModeName (MonitorMode mode)
{
    return mode == MonitorMode::off ? "off" : mode == MonitorMode::automatic ? "auto" : "in";
}

int setTrackMonitorMode (te::Edit& edit, te::AudioTrack& track, MonitorMode mode, juce::UndoManager* um)
{
    const int value = mode == MonitorMode::off ? 0 : mode == MonitorMode::automatic ? 1 : 2;
    const auto destinations = trackMonitorDestinations (edit, track);

    // A destination without the stored property is written even when its cached value already
    // equals the mode, so the choice is held explicitly. Skipping equal values avoids needless
    // undo entries.
    for (auto* destination : destinations)
        if (! destination->state.hasProperty (te::InputDeviceInstance::quorvelMonitorModeID())
            || destination->quorvelMonitorMode.get() != value)
            destination->state.setProperty (te::InputDeviceInstance::quorvelMonitorModeID(), value, um);

    return destinations.size();
}

juce::Result setAudioInChannel (te::Engine& engine, int channel, const juce::var& settings)
{
    auto& dm = engine.getDeviceManager();
    auto* device = dm.getCurrentAudioDevice();

    if (device == nullptr)
        return juce::Result::fail ("no audio device is open");

    const int count = device->getInputChannelNames().size();

    if (channel < 0 || channel >= count)
        return juce::Result::fail ("channel " + juce::String (channel) + " is out of range (0.." + juce::String (count - 1) + ")");

    if (settings.hasProperty ("stereo"))
    {
        const bool stereo = (bool) settings.getProperty ("stereo", true);

        // Pairs start on even channels, so channel | 1 is the upper half: 2 and 3 both give 3.
        // With five channels, 4 would need channel 5 and is refused before anything changes.
        if (stereo && (channel | 1) >= count)
            return juce::Result::fail ("channel " + juce::String (channel) + " has no channel after it to pair with");

        dm.setDeviceInChannelStereo (channel, stereo);
    }

    // Handled after "stereo" so that the pairing just set decides whether the partner is switched
    // too. channel ^ 1 finds it from either side: 2 gives 3, and 3 gives 2.
    if (settings.hasProperty ("enabled"))
    {
        std::vector<int> channels { channel };
        const int partner = channel ^ 1;

        if (dm.isDeviceInChannelStereo (channel) && partner < count)
            channels.push_back (partner);

        dm.setWaveInChannelsEnabled (channels, (bool) settings.getProperty ("enabled", true));
    }

    dm.dispatchPendingMessages();
    return juce::Result::ok();
}
}

bool dawsession::takeNeedsAudioInputs (tracktion::engine::Edit& edit)
{
    namespace te = tracktion::engine;

    // An edit without stored inputs yields an invalid tree with no children, so the loops do not
    // run. A destination whose track no longer exists gives null and is passed over.
    for (const auto& device : edit.state.getChildWithName (te::IDs::INPUTDEVICES))
        for (const auto& destination : device)
            if (destination.hasType (te::IDs::INPUTDEVICEDESTINATION) && (bool) destination.getProperty (te::IDs::armed, false))
                if (auto* track = dynamic_cast<te::AudioTrack*> (edit.findTrackForID (te::EditItemID::fromProperty (destination, te::IDs::targetID))))
                    if (! isMidiTrack (*track))
                        return true;

    return false;
}
