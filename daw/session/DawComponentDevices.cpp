/*
 * Opens the audio device and keeps the recording and MIDI settings in step with later device
 * changes. openDevices initialises the device manager and then creates the WaveInputWatch, which
 * registers itself as a change listener. On each change the watch reapplies the preferences,
 * attaches the blink listener to the MIDI inputs again and calls back into the window.
 */
#include "daw/window/DawComponent.h"

#include "daw/app/Splash.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"

namespace te = tracktion::engine;

void DawComponent::openDevices()
{
    qsplash::setStatus ("Opening audio device", 2);

    // Outputs only: an input is opened when a track wants one. Without any sound hardware
    // this leaves no device open, and the window works on without sound.
    auto& dm = engine.getDeviceManager();
    dm.initialise (0, 2);
    dawsession::keepOutputOnly (engine);

    if (auto* device = dm.getCurrentAudioDevice())
        audioDeviceName = device->getName();

    dm.deviceManager.addChangeListener (this);
    waveInputWatch = std::make_unique<WaveInputWatch> (engine);
    // Must be set before listenToMidiInputs is called below, which returns at once while this is
    // null.
    waveInputWatch->midiInBlink = &midiInBlink;
    waveInputWatch->callback = [this] { midiArmFollowsInputs(); };
    audioDeviceSig = currentAudioDevSig();

    dawsession::enableMidiInputs (engine);
    dawsession::restoreMidiSyncMmc (engine);
    waveInputWatch->listenToMidiInputs();
}

//==============================================================================
dawwindow::WaveInputWatch::WaveInputWatch (te::Engine& e) : engine (e)
{
    engine.getDeviceManager().addChangeListener (this);
}

dawwindow::WaveInputWatch::~WaveInputWatch()
{
    auto& dm = engine.getDeviceManager();
    dm.removeChangeListener (this);

    // The inputs belong to the device manager, so their keyboard states would otherwise keep
    // calling the listener after the watch is gone.
    if (midiInBlink != nullptr)
        for (int i = 0; i < dm.getNumMidiInDevices(); ++i)
            if (auto* input = dm.getMidiInDevice (i))
                input->getKeyboardState().removeListener (midiInBlink);

    callback = nullptr;
}

void dawwindow::WaveInputWatch::listenToMidiInputs()
{
    if (midiInBlink == nullptr)
        return;

    auto& dm = engine.getDeviceManager();

    for (int i = 0; i < dm.getNumMidiInDevices(); ++i)
        if (auto* input = dm.getMidiInDevice (i))
        {
            // Removing first lets this run on every device change without registering the listener
            // twice on an input that was already there.
            input->getKeyboardState().removeListener (midiInBlink);
            input->getKeyboardState().addListener (midiInBlink);
        }
}

void dawwindow::WaveInputWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    dawsession::applyRecordPrefs (engine);
    dawsession::restoreMidiSyncMmc (engine);
    listenToMidiInputs();

    if (callback != nullptr)
        callback();
}
