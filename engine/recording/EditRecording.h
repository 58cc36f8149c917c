#pragma once

#include "AudioTakeRecorder.h"
#include "MidiTakeRecorder.h"
#include "RecordingDiskWriter.h"

#include <juce_events/juce_events.h>

namespace tracktion::engine
{
class Edit;
class Clip;
class InputDeviceInstance;

/** One recording of an edit, from the transport's record to its stop: a recorder for every
    armed destination (an input device instance and one of its targets), the disk writer
    that drains them, and at the end the clips the takes become.

    Everything is made on the message thread before the audio thread sees it; the playback
    context hands the session to the audio thread atomically and takes it back before the
    session ends. */
class EditRecording : private juce::Timer
{
public:
    /** Prepares the recorders of every armed destination: audio recorders with their first
        file open (a destination whose file cannot be made is refused with a warning naming
        the file; the others record) and MIDI recorders on the targets' fresh queues.
        punchIn and the loop are in edit samples at the device's rate. */
    EditRecording (Edit&, double sampleRate, TimePosition punchIn);
    ~EditRecording() override;

    Edit& edit;
    const double sampleRate;
    const TimePosition punchIn;

    /** Audio thread: what the device's inputs heard during a piece of the block. */
    void process (const float* const* inputs, int numInputs, int pieceOffset,
                  const tracktion::graph::PlayHead::Chunk* chunks, int numChunks) noexcept;

    /** Ends the recording (the audio thread must have let go of the session). The writer
        finishes every file; overruns are reported; unless discarding, the takes become
        clips in one undo transaction; discarding deletes the files. stopTime is where
        playback stood. Answers the clips made. */
    juce::Array<Clip*> finish (bool discard, TimePosition stopTime);

    /** Whether writing one of the takes failed (a full disk): what it wrote stays, and the
        rest of it is lost until the recording ends. Message thread. */
    bool hasWriteFailure() const noexcept;

    /** The audio recorders (for tests and views). */
    int getNumAudioRecorders() const noexcept               { return (int) audio.size(); }
    AudioTakeRecorder& getAudioRecorder (int i)             { return *audio[(size_t) i]->recorder; }
    int getNumMidiRecorders() const noexcept                { return (int) midi.size(); }
    RecordingDiskWriter& getWriter() noexcept               { return writer; }

    /** The text an overrun is reported with: the file and the seconds of audio lost. */
    static juce::String getOverrunMessage (const juce::File&, double secondsLost);
    /** The text a take is reported with whose file could not be written to its end (a full
        disk): the file, why, what the take keeps and what was lost. */
    static juce::String getWriteFailureMessage (const juce::File&, const juce::String& why,
                                                double secondsKept, double secondsLost);

    /** How often the MIDI being recorded is moved off its queues. */
    static constexpr int midiDrainIntervalMs = 50;

private:
    struct AudioEntry
    {
        std::unique_ptr<AudioTakeRecorder> recorder;
        InputDeviceInstance* input = nullptr;
        EditItemID target;
        juce::String name;
        int mergeMode = 0;
    };

    struct MidiEntry
    {
        std::unique_ptr<MidiTakeRecorder> recorder;
        InputDeviceInstance* input = nullptr;
        juce::String name;
    };

    std::vector<std::unique_ptr<AudioEntry>> audio;
    std::vector<std::unique_ptr<MidiEntry>> midi;
    RecordingDiskWriter writer;
    bool looping = false, punch = false;
    TimeRange loopRange;
    bool finished = false;

    void prepareAudio (InputDeviceInstance&, EditItemID target);
    void prepareMidi (InputDeviceInstance&, EditItemID target);
    void endRecorders();
    void reportLosses();
    void markDestinations (bool recordingNow);
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (EditRecording)
};

} // namespace tracktion::engine
