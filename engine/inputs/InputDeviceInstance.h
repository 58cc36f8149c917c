#pragma once

#include "RecordingNotesQueue.h"
#include "../recording/RetrospectiveMidi.h"
#include "../devices/InputDevice.h"
#include "../core/TimeTypes.h"
#include "../model/EditItemID.h"
#include "engine/io/CheckedNumbers.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

namespace tracktion::engine
{
class Edit;
class Track;
class AudioTrack;
class InputDevice;
class RecordingClock;

/** One input device of the engine as one edit sees it: where the device records and plays
    into. Its state ("INPUTDEVICE" in the edit's "INPUTDEVICES", matched to the device by
    "deviceID") holds one "INPUTDEVICEDESTINATION" per target: an audio track or a launcher
    clip slot, its "targetID", its "armed" flag and its own monitor mode.

    Message thread, apart from the live MIDI path: a MIDI device's messages reach the tracks
    the input plays through and the recording queues of its armed targets without locking,
    allocating or reading the tree (a list kept ready on the message thread). */
class InputDeviceInstance : private juce::ValueTree::Listener,
                            private InputDevice::Listener
{
public:
    InputDeviceInstance (InputDevice&, Edit&, const juce::ValueTree& instanceState);
    ~InputDeviceInstance() override;

    InputDevice& owner;
    Edit& edit;
    juce::ValueTree state;

    bool isMidi() const noexcept;

    //==============================================================================
    /** One target of the input: a child of the instance's state. */
    struct Destination
    {
        Destination (InputDeviceInstance&, juce::ValueTree);

        InputDeviceInstance& input;
        juce::ValueTree state;

        /** Which lane of the target this input feeds ("targetIndex"). */
        juce::CachedValue<int> targetIndex;
        /** "armed": the input records into the target. */
        juce::CachedValue<bool> recordEnabled;
        /** The destination's own monitor mode (0 off, 1 automatic, 2 on); -1 follows the
            device. */
        juce::CachedValue<int> quorvelMonitorMode;

        EditItemID getTargetID() const;
        /** The audio track the destination targets, or null (a slot, or a missing track). */
        AudioTrack* getTargetTrack() const;
        /** The track of a clip slot target, or the target track itself. */
        AudioTrack* getOwnerTrack() const;

        std::shared_ptr<RecordingNotesQueue> recordingNotes;
        TimePosition punchInTime;

        /** Set by the recording while it records into this destination, with the file an
            audio input records into (views find the take's thumbnail by it). */
        bool recordingNow = false;
        juce::File recordingFile;

        JUCE_DECLARE_NON_COPYABLE (Destination)
    };

    /** The destinations in the order of the state's children. */
    juce::Array<Destination*> getDestinations() const;
    /** The first destination of a target, or null. */
    Destination* getDestination (EditItemID targetID) const;
    /** Every target, once each, in destination order. */
    juce::Array<EditItemID> getTargets() const;
    bool hasTarget (EditItemID targetID) const  { return getDestination (targetID) != nullptr; }
    /** The tracks this input feeds: target tracks, and the tracks of target slots. */
    juce::Array<AudioTrack*> getTargetTracks() const;

    /** Makes a track or a clip slot of the edit a target. With moveToTrack the input leaves
        every other target first. A target it has already keeps its destination (the lane
        index is updated). Fails for anything but an audio track or a clip slot of this
        edit. */
    juce::Result setTarget (EditItemID targetID, bool moveToTrack, juce::UndoManager*, int targetIndex = 0);
    /** Removes every destination of a target; fails when it is not a target. */
    juce::Result removeTarget (EditItemID targetID, juce::UndoManager*);
    void removeAllTargets (juce::UndoManager*);

    /** Whether the input records into a target ("armed" on its destination). */
    bool isRecordingEnabled (EditItemID targetID) const;
    /** Arms or disarms every destination of a target (not an undoable change). */
    void setRecordingEnabled (EditItemID targetID, bool);
    bool isRecordingActive() const;

    /** Whether live input plays through into a track: the first of the track's destinations
        whose mode is usable decides (its own mode, or the device's when it has none: off,
        on, or automatic = while one of the track's destinations is armed). */
    bool isLivePlayEnabled (const Track&) const;

    /** The id of the per-destination monitor mode property ("quorvelMonitorMode"). */
    static const juce::Identifier& quorvelMonitorModeID();

    //==============================================================================
    /** The queue of the MIDI this input is recording into a target: there while the
        target is armed; a recording that starts or stops replaces it, so the holder of an
        earlier one sees it released. Null when the target is not armed. */
    std::shared_ptr<RecordingNotesQueue> getRecordingNotes (EditItemID targetID) const;
    /** Where the recording into the target began (edit time). */
    TimePosition getPunchInTime (EditItemID targetID) const;

    /** Whether the input records into the target now. */
    bool isRecording (EditItemID targetID) const;
    /** The file an audio input records into the target now (none when it does not). */
    juce::File getRecordingFile (EditItemID targetID) const;

    /** The clock of the edit's playback that stamps recorded MIDI with edit time (set once
        by the edit's inputs). Without one, or while playback stands, messages are stamped
        from the punch-in by the system clock. */
    void setRecordingClock (const RecordingClock* c) noexcept   { recordingClock = c; }

    /** Called as the transport starts recording at an edit time, and as it stops: the armed
        targets get fresh queues, and messages are stamped with the edit time from then on. */
    void recordingStarted (TimePosition punchIn);
    void recordingStopped();

    /** What a MIDI input played lately, with edit times (for retrospective record). */
    const RetrospectiveMidi& getRetrospectiveMidi() const noexcept  { return retrospectiveMidi; }

    /** Plays a message from the device into the input (the device's thread; never blocks or
        allocates): into every track the input plays through, every armed target's
        recording queue and the input's retrospective buffer. */
    void handleIncomingMidiMessage (const juce::MidiMessage&) noexcept;

    /** The tracks live MIDI currently goes to, as the MIDI thread sees them. */
    juce::Array<AudioTrack*> getLivePlayTracks() const;

    /** Rebuilds what the MIDI thread uses from the state (targets, arming, modes); called
        when tracks come and go. */
    void updateLiveRouting();

private:
    struct MidiConsumer;
    struct LiveRouting;

    juce::OwnedArray<Destination> destinations;
    std::unique_ptr<MidiConsumer> midiConsumer;

    std::atomic<LiveRouting*> liveRouting { nullptr };
    std::atomic<int> liveReaders { 0 };
    // Edit time of a message = system time + this offset (seconds), unless the clock says.
    std::atomic<double> editTimeOffset { 0.0 };
    std::atomic<const RecordingClock*> recordingClock { nullptr };
    RetrospectiveMidi retrospectiveMidi;

    void rebuildDestinations();
    void publishLiveRouting (std::unique_ptr<LiveRouting>);
    bool isDestinationState (const juce::ValueTree&) const;
    bool isPlaybackRestartAllowed() const;
    void renewRecordingQueues (TimePosition punchIn);
    bool followsDeviceMode() const;

    void monitorModeChanged (InputDevice&) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    JUCE_DECLARE_NON_COPYABLE (InputDeviceInstance)
};

} // namespace tracktion::engine
