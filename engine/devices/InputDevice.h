#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace tracktion::engine
{
class DeviceManager;
class Engine;

/** A source that edits can record from or play through: a pair or single channel of the
    audio device, a MIDI input port or a virtual MIDI input. Its settings are kept per
    device in the engine's settings: setters change the device, saveProps stores it. Message thread, apart from the getters
    the audio and MIDI threads read (enabled, monitor mode), which are atomic. */
class InputDevice
{
public:
    enum DeviceType
    {
        waveDevice,
        midiDevice,
        virtualMidiDevice
    };

    /** How live input is heard through the tracks it feeds; stored as 0, 1 and 2. */
    enum class MonitorMode
    {
        off = 0,
        automatic = 1,
        on = 2
    };

    InputDevice (DeviceManager&, DeviceType, juce::String name, juce::String deviceID);
    virtual ~InputDevice();

    DeviceManager& getDeviceManager() const noexcept        { return deviceManager; }
    Engine& getEngine() const noexcept;

    DeviceType getDeviceType() const noexcept               { return type; }
    bool isMidi() const noexcept                            { return type != waveDevice; }
    const juce::String& getName() const noexcept            { return name; }
    /** A name that stays the same across restarts of the device (the port's identifier). */
    const juce::String& getDeviceID() const noexcept        { return deviceID; }

    bool isEnabled() const noexcept                         { return enabled.load(); }
    virtual void setEnabled (bool);

    MonitorMode getMonitorMode() const noexcept             { return monitorMode.load(); }
    /** Tells the listeners when the mode changes. */
    void setMonitorMode (MonitorMode);

    /** Hears changes of the device's monitor mode (message thread): the playback graphs
        decide which inputs play through when they are built. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void monitorModeChanged (InputDevice&) = 0;
    };

    void addListener (Listener* l)                          { listeners.add (l); }
    void removeListener (Listener* l)                       { listeners.remove (l); }

    /** How many seconds of input are kept for recording after the fact (0 keeps none); a new
        device starts with the engine's setting "retrospectiveRecord" (30 s when unset). */
    double getRetrospectiveLength() const noexcept          { return retrospectiveLength.load(); }
    void setRetrospectiveLength (double seconds);

    /** Writes the device's settings to the engine's settings. */
    virtual void saveProps() = 0;

protected:
    /** The state of the common settings, for the subclass's saveProps and loadProps. */
    void writeCommonProps (juce::XmlElement&) const;
    void readCommonProps (const juce::XmlElement&);

    DeviceManager& deviceManager;

private:
    const DeviceType type;
    const juce::String name, deviceID;
    std::atomic<bool> enabled { false };
    std::atomic<MonitorMode> monitorMode { MonitorMode::automatic };
    std::atomic<double> retrospectiveLength { 0.0 };
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (InputDevice)
};

} // namespace tracktion::engine
