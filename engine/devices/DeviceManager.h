#pragma once

#include "engine/devices/KeptJackDevices.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tracktion::engine
{
class Engine;
class InputDevice;
class WaveInputDevice;
class MidiInputDevice;
class OutputDevice;
class WaveOutputDevice;
class MidiOutputDevice;

/** The engine's audio and MIDI devices over a juce::AudioDeviceManager: the device set-up
    (kept in the engine's settings), the wave and MIDI inputs and outputs made from it, and
    the audio callback that lets the playback contexts render into the device.

    Nothing is opened until initialise(); without any sound hardware initialise still
    succeeds and the rate and block size read 44100 and 512. A change of the audio device
    or of the MIDI devices is broadcast (ChangeBroadcaster, message thread). */
class DeviceManager : public juce::ChangeBroadcaster,
                      private juce::AudioIODeviceCallback,
                      private juce::ChangeListener
{
public:
    explicit DeviceManager (Engine&);
    ~DeviceManager() override;

    Engine& engine;
    AudioDeviceManagerWithKeptJack deviceManager;

    /** Opens the audio device last used (from the engine's settings), else the default
        one, with up to that many channels, and scans the MIDI ports. Works, and leaves no
        device open, on a machine without sound hardware. Calling it again reopens. */
    void initialise (int numInputChannels = 0, int numOutputChannels = 2);
    /** Closes the audio device (kept in the settings for the next initialise). */
    void closeDevices();

    /** The audio device is there but no longer open, though nobody closed it: its server or
        driver went away under it (a JACK server that stopped closes its device this way). */
    bool hasLostAudioDevice() const;

    /** Lets go of a lost device, keeping its set-up for reopenLostAudioDevice; the wave
        inputs and outputs stay listed, so what plays into them finds them again. */
    void releaseLostAudioDevice();

    /** Opens the last audio device again with its set-up, the device type looking for its
        devices first (a server that came back is found again). True when it is open;
        a change is broadcast then. Message thread. */
    bool reopenLostAudioDevice();
    bool isInitialised() const noexcept                     { return initialised; }

    juce::AudioIODevice* getCurrentAudioDevice() const      { return deviceManager.getCurrentAudioDevice(); }

    /** The device's rate and block size; 44100 and 512 while no device is open. */
    double getSampleRate() const noexcept                   { return sampleRate.load(); }
    int getBlockSize() const noexcept                       { return blockSize.load(); }
    double getBlockSizeMs() const noexcept                  { return getBlockSize() * 1000.0 / getSampleRate(); }
    /** Latencies the open device reports; 0 without a device. */
    int getInputLatencySamples() const;
    int getOutputLatencySamples() const;
    double getInputLatencySeconds() const;
    double getOutputLatencySeconds() const;

    //==============================================================================
    /** What plays into the device: the playback contexts. Called on the audio thread with
        the device's inputs; ADDS into outputs (outputs are cleared before the first client). */
    struct AudioClient
    {
        virtual ~AudioClient() = default;
        virtual void deviceAboutToStart (double sampleRate, int blockSize) = 0;
        virtual void renderBlock (const float* const* inputs, int numInputs,
                                  float* const* outputs, int numOutputs, int numSamples) noexcept = 0;
        virtual void deviceStopped() = 0;
    };

    /** Message thread. After removeAudioClient returns the client is never called again.
        Adding to a running device calls deviceAboutToStart first. */
    void addAudioClient (AudioClient*);
    void removeAudioClient (AudioClient*);

    /** Blocks the audio callback has run, and blocks it skipped because the client list was
        being changed at that moment (the outputs are silent then). */
    int64_t getNumCallbacks() const noexcept                { return numCallbacks.load(); }
    int64_t getNumSkippedCallbacks() const noexcept         { return numSkippedCallbacks.load(); }

    //==============================================================================
    /** Every input: the wave inputs, then the MIDI inputs. */
    int getNumInputDevices() const;
    InputDevice* getInputDevice (int index) const;

    /** One wave input per open input channel pair (or single channel, when the pair is not
        stereo or has one channel open); none while the device is open without inputs. */
    int getNumWaveInDevices() const                         { return (int) waveInputs.size(); }
    WaveInputDevice* getWaveInDevice (int index) const;
    int getNumMidiInDevices() const                         { return (int) midiInputs.size(); }
    MidiInputDevice* getMidiInDevice (int index) const;
    MidiInputDevice* findMidiInputDeviceForID (const juce::String& deviceID) const;

    /** Every output: the wave outputs, then the MIDI outputs. */
    int getNumOutputDevices() const;
    OutputDevice* getOutputDeviceAt (int index) const;
    OutputDevice* findOutputDeviceForID (const juce::String& deviceID) const;
    OutputDevice* findOutputDeviceWithName (const juce::String& name) const;

    int getNumWaveOutDevices() const                        { return (int) waveOutputs.size(); }
    WaveOutputDevice* getWaveOutDevice (int index) const;
    int getNumMidiOutDevices() const                        { return (int) midiOutputs.size(); }
    MidiOutputDevice* getMidiOutDevice (int index) const;

    /** The wave output tracks play to by default; null without an audio device. */
    WaveOutputDevice* getDefaultWaveOutDevice() const;
    /** Makes the wave output at that index the default (kept in the settings). */
    void setDefaultWaveOutDevice (int index);
    /** The default wave output's name ("(none)" when there is none; translated on request). */
    juce::String getDefaultAudioOutDeviceName (bool translated) const;

    MidiOutputDevice* getDefaultMidiOutDevice() const;
    void setDefaultMidiOutDevice (int index);
    juce::String getDefaultMidiOutDeviceName (bool translated) const;

    //==============================================================================
    /** Input channels of the audio device that make wave inputs. */
    bool isDeviceInEnabled (int channel) const noexcept     { return inEnabled[channel]; }
    const juce::BigInteger& getInputChannelsEnabled() const noexcept { return inEnabled; }
    void setWaveInChannelsEnabled (const std::vector<int>& channels, bool enabled);
    /** Whether the channel's pair (channel / 2) makes one stereo input rather than two mono. */
    bool isDeviceInChannelStereo (int channel) const noexcept { return inStereoPairs[channel / 2]; }
    const juce::BigInteger& getStereoInputPairs() const noexcept { return inStereoPairs; }
    void setDeviceInChannelStereo (int channel, bool isStereoPair);

    //==============================================================================
    /** Reads the system's MIDI ports again (none where there is no MIDI system). Devices
        that are gone are dropped from the lists; virtual devices stay. */
    void rescanMidiDeviceList();
    /** A MIDI input that only handleIncomingMidiMessage plays into, listed with the others
        and enabled. A second call with the same name gives the same device. */
    MidiInputDevice& createVirtualMidiDevice (const juce::String& name);
    /** A MIDI output that keeps what it is sent, listed with the others. */
    MidiOutputDevice& createVirtualMidiOutputDevice (const juce::String& name);
    void deleteVirtualMidiDevice (MidiInputDevice&);

private:
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                           float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void loadChannelSettings();
    void saveChannelSettings();
    void saveDeviceSetup();
    void rebuildWaveDeviceLists();
    void updateRateAndBlockSize();

    void noteOpenSetup();

    bool initialised = false;
    // The set-up as it was when the device was last seen open: a device its server closed
    // reports no channels and no rate afterwards, and is opened again with this one.
    juce::AudioDeviceManager::AudioDeviceSetup lastOpenSetup;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> blockSize { 512 };

    std::mutex clientLock;
    std::vector<AudioClient*> clients;
    bool deviceRunning = false;
    std::atomic<int64_t> numCallbacks { 0 }, numSkippedCallbacks { 0 };

    juce::BigInteger inEnabled, inStereoPairs;
    int defaultWaveOutIndex = 0, defaultMidiOutIndex = -1;

    std::vector<std::unique_ptr<WaveInputDevice>> waveInputs;
    std::vector<std::unique_ptr<WaveOutputDevice>> waveOutputs;
    std::vector<std::unique_ptr<MidiInputDevice>> midiInputs;
    std::vector<std::unique_ptr<MidiOutputDevice>> midiOutputs;
    // Devices that left the lists stay alive: input instances of open edits may still
    // hold them until they hear the change.
    std::vector<std::unique_ptr<InputDevice>> retiredInputs;
    std::vector<std::unique_ptr<OutputDevice>> retiredOutputs;

    JUCE_DECLARE_NON_COPYABLE (DeviceManager)
};

} // namespace tracktion::engine
