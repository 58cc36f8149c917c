#pragma once

#include "OutputDevice.h"

#include <mutex>

namespace tracktion::engine
{

/** A MIDI output: a port of the system, or a virtual output that keeps what it is sent
    (for tests). Besides the tracks' MIDI it may send MIDI clock, timecode and MIDI machine
    control; those switches are kept in the engine's settings. */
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

    /** Sends at once (any thread). Does nothing while disabled. */
    void sendMessageNow (const juce::MidiMessage&);

    /** What a virtual output was sent since the last call (tests). */
    juce::Array<juce::MidiMessage> takeSentMessages();

    void saveProps();

private:
    void loadProps();
    void openPort();

    juce::MidiDeviceInfo info;
    const bool virtualDevice;
    std::unique_ptr<juce::MidiOutput> port;
    std::atomic<bool> sendingClock { false }, sendingTimecode { false }, sendingMMC { false };
    std::mutex sentLock;
    juce::Array<juce::MidiMessage> sent;

    JUCE_DECLARE_NON_COPYABLE (MidiOutputDevice)
};

} // namespace tracktion::engine
