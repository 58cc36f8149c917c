#pragma once

#include "../devices/DeviceManager.h"
#include "../graph/GraphHandover.h"
#include "../model/launcher/MonotonicBeat.h"
#include "ClickGenerator.h"
#include "MidiSyncSender.h"
#include "PlayHead.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <optional>

namespace tracktion::engine
{
class Edit;
class TransportControl;
class InputDeviceInstance;
class EditRecording;
class RecordingClock;
class RetrospectiveBuffer;
class Clip;

/** An edit playing into the engine's audio device: the edit's render graph built for the
    device's rate and block size, its play head, the click and the count-in. While it exists
    it is one of the device manager's clients.

    The graph is built on the message thread and handed to the audio thread without a lock
    or an allocation there; the graph it replaces is deleted on the message thread, on a
    timer. It is built at the start, when a device starts, on restartPlayback, and whenever
    the edit changes what the graph was built from (see graphrebuild::changeNeedsRebuild):
    such changes are gathered and cost one rebuild once the message thread is free again, or
    once the engine's behaviour stops holding them (a gesture or an assistant's turn), so a
    burst of changes is one rebuild.

    Latency: the graph delays every path to its own latency L. The play head counts what is
    heard: the block that plays timeline sample t renders the graph at t + L, so the sound at
    the device's output is the edit at the play head's position and a click on a beat lines up
    with the beat's own audio. (Loops therefore cut the graph's L-sample run-up short at the
    wrap; with no plug-in latency, L is 0 and nothing is cut.) */
class EditPlaybackContext : public DeviceManager::AudioClient,
                            private juce::Timer,
                            private juce::AsyncUpdater,
                            private juce::ValueTree::Listener
{
public:
    explicit EditPlaybackContext (TransportControl&);
    ~EditPlaybackContext() override;

    Edit& edit;
    TransportControl& transport;

    //==============================================================================
    /** Builds the graph again from the edit as it is now (message thread). */
    void rebuildGraph();
    /** Asks for the graph to be built again soon, once for all the changes asked for until
        then (message thread): right after the current message, unless the engine's
        behaviour holds rebuilds, then when it stops or the longest hold has passed. */
    void requestRebuild();
    /** restartPlayback's rebuild: made now, unless rebuilds are held (then it joins the
        held ones). Message thread. */
    void restartNow();
    int getNumGraphBuilds() const noexcept              { return numBuilds; }
    /** How many chains of the graph built last slept through their last block (they sleep
        while idle: GraphNode::prepareIdleRule). Message thread. */
    int getNumChainsAsleep() const noexcept;
    /** How many times a click sound was made (a click file read and resampled). */
    int getNumClickSoundsMade() const noexcept          { return clickSounds.getNumMade(); }
    /** The message thread's time spent building graphs since the context was made. */
    double getSecondsSpentBuilding() const noexcept     { return secondsBuilding; }
    /** Whether a rebuild of the graph was asked for (an edit change, a tempo change, the
        device starting) and is not made yet. Message thread. */
    bool isRestartPending() const noexcept              { return rebuildOwed || isUpdatePending(); }

    /** The longest a change waits for a rebuild while the engine's behaviour holds them. */
    static constexpr double longestRebuildHoldMs = 2000.0;
    /** Whether the graph built last has reached the audio thread, which plays it from the
        play head (false before the first block took it). */
    bool isGraphInPlay() const noexcept                 { return numBuilds > 0 && ! graphs.isGraphWaiting(); }
    /** Deletes the graphs the audio thread has let go of (message thread; also on a timer). */
    void collectGarbage();

    double getSampleRate() const noexcept               { return sampleRate.load(); }
    int getBlockSize() const noexcept                   { return blockSize.load(); }
    /** The latency of the graph being built last (samples at the device's rate). */
    int getLatencySamples() const noexcept              { return latencySamples.load(); }

    /** The play head (its positions are samples at the device's rate). */
    tracktion::graph::PlayHead* getNodePlayHead() noexcept { return &playHead; }
    tracktion::graph::PlayHead& getPlayHead() noexcept  { return playHead; }

    /** The MIDI clock and timecode this playback sends to the MIDI outputs. */
    MidiSyncSender& getMidiSync() noexcept              { return midiSync; }

    /** The moment playback reached at the end of the last block played: its monotonic beat
        (beats played since the context was made, never going back) and the edit beat there.
        None before the first block that played. */
    std::optional<SyncPoint> getSyncPoint() const noexcept;

    /** The edit's input instances (its inputs and their targets). */
    juce::Array<InputDeviceInstance*> getAllInputs();

    //==============================================================================
    /** Recording's click state: whether the edit records (for a click only while recording),
        and the count-in: beats clicked from countInStart, each beatLength samples, before
        the recording starts at countInStart + numBeats × beatLength. Message thread. */
    void setRecording (bool);
    void setCountIn (juce::int64 countInStart, int numBeats, double beatLengthSamples, int beatsPerBar);
    void clearCountIn()                                 { setCountIn (0, 0, 0.0, 4); }
    /** Whether the play head is still inside the count-in. */
    bool isInCountIn() const noexcept;
    /** The count-in as last set, in timeline samples at the device's rate; safe on the
        audio thread. */
    ClickGenerator::CountIn getCountIn() const noexcept { return click.getCountIn(); }
    /** Whether the edit records (as setRecording last said); safe on the audio thread. */
    bool isRecording() const noexcept                   { return click.recording.load(); }

    /** Hands a recording to the audio thread (null takes it back). Message thread; when
        this returns, the audio thread no longer uses the recording handed over before. */
    void setRecordingSession (EditRecording*);
    EditRecording* getRecordingSession() const noexcept { return recordingSession.load(); }

    /** Turns what the inputs heard lately into clips (see retrospective::apply): with
        armedOnly only armed inputs count, otherwise every input routed to a track. Fails with
        a message containing "no inputs are assigned" or "buffers are empty". */
    juce::Result applyRetrospectiveRecord (juce::Array<Clip*>& clipsMade, bool armedOnly);
    /** Makes the inputs' retrospective buffers again when the enabled inputs, their lengths
        or the rate have changed (message thread; also on the context's timer). */
    void refreshRetrospectiveBuffer();

    //==============================================================================
    // DeviceManager::AudioClient
    void deviceAboutToStart (double sampleRate, int blockSize) override;
    void renderBlock (const float* const* inputs, int numInputs,
                      float* const* outputs, int numOutputs, int numSamples) noexcept override;
    void deviceStopped() override;

    /** How often the replaced graphs are deleted. */
    static constexpr int garbageIntervalMs = 100;
    /** How often a held rebuild looks whether the hold is over. */
    static constexpr int heldRebuildPollMs = 10;

private:
    tracktion::graph::PlayHead playHead;
    GraphHandover graphs;
    ClickGenerator click;
    ClickGenerator::Sounds clickSounds;
    MidiSyncSender midiSync;

    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> blockSize { 512 }, latencySamples { 0 };
    int numBuilds = 0;
    double secondsBuilding = 0.0;
    bool rebuildOwed = false, building = false;
    std::atomic<bool> deviceStartOwed { false };            // set by a device starting, on any thread
    std::atomic<bool> deviceStoppedSinceStart { false };    // set by the device stopping
    double rebuildOwedSinceMs = 0.0;
    int msSinceHousekeeping = 0;
    EditRenderGraph* newestGraph = nullptr;   // the graph built last (message thread)
    bool registered = false;
    static constexpr int maxPieceSize = 8192;
    juce::AudioBuffer<float> scratch;

    // The device's inputs of the block being played (audio thread), handed to the graph
    // advanced to each piece and chunk.
    const float* const* deviceInputs = nullptr;
    int numDeviceInputs = 0, deviceInputOffset = 0;
    std::array<const float*, GraphNode::LiveInputs::maxChannels> liveInputPointers {};

    // Where the graph runs while the play head stands: far before the edit's start, where no
    // clip plays, so live notes and effect tails still sound without the timeline repeating.
    static constexpr juce::int64 idleRegionStart = -((juce::int64) 1 << 40);
    juce::int64 idlePosition = idleRegionStart;

    struct Sync
    {
        bool valid = false;
        double monotonicBeat = 0, beat = 0;
    };

    // Written by the audio thread at the end of each block that played.
    SharedRecord<Sync> sync;
    double monotonicBeats = 0.0;
    juce::Random launcherRandom;   // follow actions' choices (audio thread), seeded once

    std::atomic<EditRecording*> recordingSession { nullptr };
    std::unique_ptr<RetrospectiveBuffer> retrospective;
    std::atomic<RetrospectiveBuffer*> liveRetrospective { nullptr };
    std::atomic<int> recordingReaders { 0 };
    RecordingClock& recordingClock;

    void render (EditRenderGraph*, const ClickGenerator::Frame*, int numSamples) noexcept;
    void record (const tracktion::graph::PlayHead::Chunk*, int numChunks, int numSamples) noexcept;
    void passLiveInputs (EditRenderGraph&, int offsetInPiece) noexcept;
    void publishSyncPoint (double beat) noexcept;
    void refreshClickSettings();

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void rebuildIfDue();
    void followEditChange (const juce::ValueTree&, const juce::Identifier*);
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    JUCE_DECLARE_NON_COPYABLE (EditPlaybackContext)
};

} // namespace tracktion::engine
