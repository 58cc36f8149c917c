#pragma once

#include "OutputDevice.h"

#include <array>
#include <mutex>

namespace tracktion::engine
{

/** A MIDI output: a port of the system, or a virtual output that keeps what it is sent
    (for tests). Besides the tracks' MIDI it may send MIDI clock, timecode and MIDI machine
    control; those switches are kept in the engine's settings.

    The playback contexts give it their clock and timecode from the audio thread through
    queueTimedMessage (no lock, no allocation); a thread of the device hands them to the port
    at their times. Everything sent to a port goes through the port's own timed queue, so
    messages from the message thread and from playback never reach the port at once. */
class MidiOutputDevice : public OutputDevice
{
public:
    /** A port of the system; it is opened while the device is enabled. */
    MidiOutputDevice (DeviceManager&, const juce::MidiDeviceInfo&);
    /** A virtual output: what it is sent is kept, see takeSentMessages. */
    explicit MidiOutputDevice (DeviceManager&, const juce::String& virtualName);
    ~MidiOutputDevice() override;

    bool isMidi() const noexcept override                   { return true; }
    bool isVirtual() const noexcept                         { return virtualDevice; }
    void setEnabled (bool) override;

    bool isSendingClock() const noexcept                    { return sendingClock.load(); }
    void setSendingClock (bool);
    bool isSendingTimecode() const noexcept                 { return sendingTimecode.load(); }
    /** Turns timecode sending on when it is off and off when it is on. */
    void flipSendingTimecode();
    bool isSendingMMC() const noexcept                      { return sendingMMC.load(); }
    void setSendingMMC (bool);

    /** Sends at once (any thread but the audio thread). Does nothing while disabled. */
    void sendMessageNow (const juce::MidiMessage&);

    /** Audio thread (one writer at a time): queues a short message (at most maxTimedBytes)
        to go out at a time of juce::Time::getMillisecondCounterHiRes. timelineSample is the
        edit sample it belongs to: a virtual output keeps it as the message's time stamp.
        Answers false, dropping the message, when the queue is full (nothing is delivered
        while the device is disabled). */
    bool queueTimedMessage (const juce::uint8* data, int numBytes, double timeMs, juce::int64 timelineSample) noexcept;

    /** What a virtual output was sent since the last call (tests), in the order sent. */
    juce::Array<juce::MidiMessage> takeSentMessages();
    /** Timed messages dropped because the queue was full. */
    int getNumDroppedMessages() const noexcept              { return numDropped.load(); }

    void saveProps();

    static constexpr int maxTimedBytes = 12;
    static constexpr int timedQueueSize = 2048;

private:
    class Sender;

    struct TimedMessage
    {
        juce::uint8 data[maxTimedBytes];
        int numBytes = 0;
        double timeMs = 0;
        juce::int64 timelineSample = 0;
    };

    void loadProps();
    void openPort();
    void closePort();
    void updateSender();
    /** Hands the queued messages on: to the port, or to the kept list of a virtual output. */
    void deliverQueued();
    void deliverQueuedLocked();

    juce::MidiDeviceInfo info;
    const bool virtualDevice;
    std::unique_ptr<juce::MidiOutput> port;
    std::unique_ptr<Sender> sender;
    std::atomic<bool> sendingClock { false }, sendingTimecode { false }, sendingMMC { false };
    std::atomic<int> numDropped { 0 };

    juce::AbstractFifo timedFifo { timedQueueSize };
    std::array<TimedMessage, (size_t) timedQueueSize> timedMessages;

    // Held by whoever takes messages out of the queue, and while the port changes.
    std::mutex deliveryLock;
    juce::Array<juce::MidiMessage> sent;

    JUCE_DECLARE_NON_COPYABLE (MidiOutputDevice)
};

} // namespace tracktion::engine
