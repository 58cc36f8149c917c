#pragma once

#include "InputDevice.h"

#include <mutex>
#include <vector>

namespace tracktion::engine
{

/** A MIDI input: a port of the system (through juce::MidiInput) or a virtual input that
    tests and the program play into. What arrives passes the device's filters (allowed
    channels, note range), then is rewritten (forced channel, full velocity) before the
    consumers hear it. */
class MidiInputDevice : public InputDevice,
                        private juce::MidiInputCallback
{
public:
    /** A port of the system; it is opened while the device is enabled. */
    MidiInputDevice (DeviceManager&, const juce::MidiDeviceInfo&);
    /** A virtual input: nothing but handleIncomingMidiMessage plays into it. */
    MidiInputDevice (DeviceManager&, const juce::String& virtualName);
    ~MidiInputDevice() override;

    void setEnabled (bool) override;

    /** Receives what the device plays (MIDI thread, or the caller's thread for a virtual
        device). Filters it, updates the keyboard state and passes it to the consumers. */
    void handleIncomingMidiMessage (const juce::MidiMessage&);

    /** Who hears the device: the edits' input instances. Add and remove on the message
        thread; they are called on the thread the message arrives on and must not block.
        After removeConsumer returns the consumer is not called again; a consumer must not
        add or remove consumers from inside its own call. */
    struct Consumer
    {
        virtual ~Consumer() = default;
        virtual void handleIncomingMidiMessage (const juce::MidiMessage&) = 0;
    };

    void addConsumer (Consumer*);
    void removeConsumer (Consumer*);

    /** The notes held on the device, for keyboards on screen. */
    juce::MidiKeyboardState& getKeyboardState() noexcept    { return keyboardState; }

    //==============================================================================
    /** MIDI channels 1 … 16 that pass; channel messages on the others are dropped. */
    bool isChannelAllowed (int midiChannel) const noexcept;
    void setChannelAllowed (int midiChannel, bool);
    /** The channel indexes (0 … 15) that do not pass. */
    juce::BigInteger getDisallowedChannels() const;

    /** 0 keeps each message's channel; 1 … 16 rewrites every channel message to it. */
    int getChannelToUse() const noexcept                    { return channelToUse.load(); }
    void setChannelToUse (int midiChannel);

    /** The notes that pass, end exclusive (default 0 … 128). */
    juce::Range<int> getNoteFilterRange() const noexcept;
    void setNoteFilterRange (juce::Range<int>);

    /** When set, note-ons arrive with full velocity. */
    bool isOverridingNoteVelocities() const noexcept        { return overrideVelocity.load(); }
    void setOverridingNoteVelocities (bool);

    double getManualAdjustmentMs() const noexcept           { return manualAdjustMs; }
    void setManualAdjustmentMs (double);

    /** Recorded notes shorter than this are lengthened to it. */
    double getMinimumLengthMs() const noexcept              { return minimumLengthMs; }
    void setMinimumLengthMs (double);

    /** How a recording meets the clips it covers: merged into them, replacing them, or
        neither (a new clip). */
    bool isMergingRecordings() const noexcept               { return mergeRecordings; }
    void setMergingRecordings (bool);
    bool isReplacingExistingClips() const noexcept          { return replaceExistingClips; }
    void setReplacingExistingClips (bool);

    /** The quantise type recordings from this input get, by name; empty for none. */
    juce::String getQuantisationType() const                { return quantisationType; }
    void setQuantisationType (const juce::String&);

    bool isMPEDevice() const noexcept                       { return mpe; }
    void setMPEDevice (bool);

    void saveProps() override;

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;
    /** Applies the filters; false when the message is dropped. */
    bool filterMessage (juce::MidiMessage&) const noexcept;
    void openPort();
    void closePort();
    void loadProps();

    juce::MidiDeviceInfo info;
    std::unique_ptr<juce::MidiInput> port;

    std::mutex consumerLock;
    std::vector<Consumer*> consumers;
    juce::MidiKeyboardState keyboardState;

    std::atomic<uint32_t> disallowedChannels { 0 };
    std::atomic<int> channelToUse { 0 }, noteLow { 0 }, noteEnd { 128 };
    std::atomic<bool> overrideVelocity { false };
    double manualAdjustMs = 0.0, minimumLengthMs = 0.0;
    bool mergeRecordings = true, replaceExistingClips = false, mpe = false, storedEnabled = false;
    juce::String quantisationType;

    JUCE_DECLARE_NON_COPYABLE (MidiInputDevice)
};

} // namespace tracktion::engine
