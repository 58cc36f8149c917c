#pragma once

#include "ControlSurface.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tracktion::engine
{
class Edit;
class ExternalControllerManager;

/** One control surface the engine knows, by name: its MIDI input and back-channel
    (output) device names, its enabled switch and the protocol object that speaks to it.
    Incoming MIDI may arrive on any thread; it is queued under a lock and handled on
    the message thread. */
class ExternalController : private juce::AsyncUpdater
{
public:
    ExternalController (ExternalControllerManager&, const juce::String& name, int firstStripOffset);
    ~ExternalController() override;

    ExternalControllerManager& getManager() const noexcept  { return manager; }
    const juce::String& getName() const noexcept            { return name; }

    void setControlSurface (std::unique_ptr<ControlSurface>);
    ControlSurface* getControlSurface() const noexcept      { return surface.get(); }
    SurfaceKind getKind() const;
    int getNumberOfFaderChannels() const;

    //==============================================================================
    bool isEnabled() const noexcept                         { return enabled.load(); }
    void setEnabled (bool);

    /** The MIDI input device names; a surface uses one, at index 0. Empty: none. */
    int getNumMidiInputDevices() const noexcept             { return 1; }
    juce::String getMidiInputDevice (int index) const;
    void setMidiInputDevice (int index, const juce::String& deviceName);
    /** Whether this controller is enabled and reads this input device; any thread. */
    bool listensTo (const juce::String& inputDeviceName) const;
    /** The MIDI output device the surface's lights, faders and display are sent to. */
    int getNumBackChannelDevices() const noexcept           { return 1; }
    juce::String getBackChannelDevice (int index) const;
    void setBackChannelDevice (int index, const juce::String& deviceName);

    /** The edit this surface follows, or null after it was detached. */
    Edit* getEdit() const;

    /** The surface channel of this unit's first strip (the manager's bank plus this
        unit's place among the units). */
    int getChannelStart() const;

    //==============================================================================
    /** Queues a message from the device; any thread. Ignored while disabled. */
    void acceptMidiMessage (const juce::MidiMessage&);
    /** Splits a raw byte stream (running status and sysex included) into messages and
        queues them; any thread. */
    void acceptMidiBytes (const void* data, int numBytes);
    /** Handles the queued messages now; message thread. */
    void dispatchPendingMessages();

    /** Sends to the back channel; nothing while disabled or without an output device. */
    void sendMidi (const juce::MidiMessage&);

    /** The engine's state changed in a way the whole surface must show again. */
    void refresh();

private:
    friend class ExternalControllerManager;

    ExternalControllerManager& manager;
    const juce::String name;
    const int stripOffset;
    std::unique_ptr<ControlSurface> surface;
    std::atomic<bool> enabled { false };
    juce::String midiInputName, backChannelName;
    juce::WeakReference<Edit> currentEdit;

    mutable juce::CriticalSection pendingLock;
    std::vector<juce::MidiMessage> pending;
    juce::uint8 runningStatus = 0;

    void setEdit (Edit*);
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (ExternalController)
};

} // namespace tracktion::engine
