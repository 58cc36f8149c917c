#pragma once

#include "../core/TimeTypes.h"
#include "../model/tempo/InternalTempoSequence.h"
#include "PlayHead.h"
#include "SharedRecord.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>

namespace tracktion::engine
{
class DeviceManager;
class MidiOutputDevice;

/** What a playing edit tells the MIDI outputs that follow it: MIDI clock (24 a beat, each at
    the sample of its beat in the tempo map, with Start, Continue, Stop and song position
    pointers as playback starts, jumps, wraps round its loop and stops) and MIDI timecode
    (quarter frames while playing, a full frame where playback starts or jumps), to every
    output whose clock or timecode switch is on. Machine control (MMC) goes from the
    transport on the message thread, through the static functions here.

    The audio thread works out each block what goes out and when, and queues it on the
    outputs without locking or allocating; the outputs deliver it (MidiOutputDevice). */
class MidiSyncSender : private juce::ChangeListener
{
public:
    explicit MidiSyncSender (DeviceManager&);
    /** Message thread, once the audio thread no longer calls: outputs still running their
        clock are told to stop. */
    ~MidiSyncSender() override;

    static constexpr int clocksPerBeat = 24;
    static constexpr int defaultFramesPerSecond = 25;
    static constexpr int maxOutputs = 16;

    /** The timecode's frame rate: 24, 25 or 30 (anything else gives 25). */
    void setFramesPerSecond (int);
    int getFramesPerSecond() const noexcept             { return framesPerSecond.load(); }

    /** Reads the device manager's MIDI outputs again (also done when its devices change). */
    void refreshOutputs();

    //==============================================================================
    /** Audio thread: a device block starts (its pieces follow, in order). */
    void beginBlock (double sampleRate) noexcept;
    /** Audio thread: one piece of the block, as the play head cut it into chunks (none while
        stopped), with the tempo map of the block (null: no clock). */
    void processPiece (const tracktion::graph::PlayHead&, const tracktion::graph::PlayHead::Chunk* chunks,
                       int numChunks, const tempo::Sequence* tempo, int numSamples) noexcept;

    //==============================================================================
    /** Machine control commands (message thread). */
    enum class MMCCommand { stop = 0x01, play = 0x02 };

    /** Whether any MIDI output of the device manager sends machine control. */
    static bool isAnyOutputSendingMMC (DeviceManager&);
    /** Sends a command to every output whose machine control is on. */
    static void sendMMC (DeviceManager&, MMCCommand);
    /** Sends a locate (MMC goto) to a time, as timecode at that frame rate. */
    static void sendMMCLocate (DeviceManager&, TimePosition, int framesPerSecond);

    static juce::MidiMessage makeMMCCommand (MMCCommand);
    static juce::MidiMessage makeMMCLocate (TimePosition, int framesPerSecond);

    /** A time as hours (0 to 23, wrapping), minutes, seconds and frames (negative times: 0). */
    struct Timecode { int hours = 0, minutes = 0, seconds = 0, frames = 0; };
    static Timecode toTimecode (juce::int64 totalFrames, int framesPerSecond) noexcept;
    /** The frame rate's code in timecode messages (24: 0, 25: 1, 30: 3). */
    static int rateCode (int framesPerSecond) noexcept;

private:
    static constexpr juce::int64 notRunning = std::numeric_limits<juce::int64>::min();

    struct Outputs
    {
        std::array<MidiOutputDevice*, maxOutputs> devices {};
        int num = 0;
    };

    /** The audio thread's view of one output: the next clock and quarter frame it is due
        (notRunning while it does not follow). */
    struct Link
    {
        MidiOutputDevice* device = nullptr;
        juce::int64 nextClock = notRunning, nextQuarterFrame = notRunning;
    };

    DeviceManager& deviceManager;
    SharedRecord<Outputs> outputs;
    std::atomic<int> framesPerSecond { defaultFramesPerSecond };
    std::atomic<double> outputLatencyMs { 0.0 };

    // Audio thread only.
    std::array<Link, maxOutputs> links;
    int numLinks = 0;
    bool wasPlaying = false;
    juce::int64 expectedNext = 0;
    double rate = 44100.0, blockStartMs = 0;
    int pieceOffset = 0;

    using Chunk = tracktion::graph::PlayHead::Chunk;

    void startClock (Link&, const Chunk&, const tempo::Sequence&, bool wrapped) noexcept;
    void startTimecode (Link&, const Chunk&, int fps) noexcept;
    void sendClocks (const Chunk&, const tempo::Sequence&) noexcept;
    void sendQuarterFrames (const Chunk&, int fps) noexcept;
    void stopAll (juce::int64 atSample) noexcept;

    bool anyFollowing (juce::int64 Link::* next) const noexcept;
    void sendToFollowers (juce::int64 Link::* next, juce::int64 index, const juce::uint8*, int numBytes,
                          const Chunk&, juce::int64 sample) noexcept;
    juce::int64 sampleOfClock (const tempo::Sequence&, juce::int64 clock) const noexcept;
    juce::int64 sampleOfQuarterFrame (juce::int64 quarterFrame, int fps) const noexcept;
    void queue (Link&, std::initializer_list<juce::uint8>, const Chunk&, juce::int64 sample) noexcept;
    void queue (Link&, const juce::uint8*, int numBytes, int offsetInBlock, juce::int64 sample) noexcept;

    static void sendToMMCOutputs (DeviceManager&, const juce::MidiMessage&);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE (MidiSyncSender)
};

} // namespace tracktion::engine
