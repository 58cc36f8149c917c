#pragma once

#include "InputDeviceInstance.h"
#include "../recording/RecordingClock.h"

#include <juce_events/juce_events.h>

namespace tracktion::engine
{
class AudioTrack;
class ClipSlot;
class WaveInputDevice;

/** The input side of one edit: an instance of each of the engine's input devices (the
    wave inputs, then the MIDI inputs), whose targets are kept in the edit's
    "INPUTDEVICES" tree. The list follows the engine's devices as they come and go; an
    edit that is only examined or rendered has no instances. Message thread. */
class EditInputDevices : private juce::ValueTree::Listener,
                         private juce::ChangeListener
{
public:
    explicit EditInputDevices (Edit&);
    ~EditInputDevices() override;

    Edit& edit;

    /** Every instance, in the engine's device order. */
    juce::Array<InputDeviceInstance*> getAllInputs();
    /** The instance of one device, or null. */
    InputDeviceInstance* getInstanceForDevice (const InputDevice&);

    /** The instance that feeds a track at a lane: the first, in input order, with a
        destination for the track whose lane index is the one asked for; null when none. */
    InputDeviceInstance* getInputInstance (const AudioTrack&, int index);
    /** Every instance with a destination for the track. */
    juce::Array<InputDeviceInstance*> getDevicesForTargetTrack (const AudioTrack&);
    /** Whether any destination of any instance records into the track. */
    bool isTrackArmed (const AudioTrack&);
    /** The audio device's input channels heard live through a track: those of every audio
        input that plays through into it, in input order, left before right. Read when the
        playback graph is built. */
    std::vector<int> getLiveInputChannels (const AudioTrack&);
    /** The enabled audio inputs that play through into a track, in input order. */
    juce::Array<WaveInputDevice*> getLiveWaveInputs (const AudioTrack&);

    /** The "INPUTDEVICES" tree (made when missing). */
    juce::ValueTree getState();
    /** The tree of one device's instance, found by the device's id (made when missing). */
    juce::ValueTree getInstanceStateForDevice (const InputDevice&);

    /** Drops every destination that targets one of these tracks or one of their clip
        slots, through the undo manager; called as tracks are deleted. */
    void removeTargetsOfTracks (const juce::Array<Track*>&, juce::UndoManager*);

    /** For the transport as it starts and stops recording: every instance's armed targets
        get fresh recording queues (InputDeviceInstance::recordingStarted / recordingStopped). */
    void recordingStarted (TimePosition punchIn);
    void recordingStopped();

    /** Where the edit's playback is, for stamping recorded MIDI (written by the playback
        context each block). */
    RecordingClock& getRecordingClock() noexcept        { return recordingClock; }

    /** Brings the instances in line with the engine's device lists. */
    void updateInstances();

private:
    RecordingClock recordingClock;
    juce::OwnedArray<InputDeviceInstance> instances;
    bool listeningToDevices = false;
    std::vector<int> waveInputLayout;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void tracksChanged (const juce::ValueTree& child);
    std::vector<int> getWaveInputLayout() const;

    JUCE_DECLARE_NON_COPYABLE (EditInputDevices)
};

} // namespace tracktion::engine
