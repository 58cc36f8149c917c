// The session window's sound and MIDI devices: opened and followed as the session's are
// (daw/core/DeviceFollow.h), with the window's own watch of the device manager and the MIDI-in
// lamp on every MIDI input.
#include "daw/window/DawComponent.h"

#include "daw/app/Splash.h"
#include "daw/core/DeviceFollow.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"

namespace te = tracktion::engine;

// The order matters: the outputs are opened before the watch is made and the device signature
// taken, and the MIDI inputs are open before the lamp listens to them.
void DawComponent::openDevices()
{
    qsplash::setStatus ("Opening audio device", 2);

    audioDeviceName = dawcore::audiodevices::openOutputs (engine);

    auto& dm = engine.getDeviceManager();
    dm.deviceManager.addChangeListener (this);
    waveInputWatch = std::make_unique<WaveInputWatch> (engine);
    // Set before listenToMidiInputs runs, which does nothing while the lamp is null.
    waveInputWatch->midiInBlink = &midiInBlink;
    waveInputWatch->callback = [this] { midiArmFollowsInputs(); };
    audioDeviceSig = currentAudioDevSig();

    dawcore::audiodevices::openMidi (engine);
    waveInputWatch->listenToMidiInputs();
}

//==============================================================================
dawwindow::WaveInputWatch::WaveInputWatch (te::Engine& e) : engine (e), follow (e)
{
    // On a device change the lamp is attached to the present inputs first, then the window is
    // told.
    follow.onChange = [this]
    {
        listenToMidiInputs();

        if (callback != nullptr)
            callback();
    };
}

dawwindow::WaveInputWatch::~WaveInputWatch()
{
    // Cleared first, as the handler captures this and must not run during teardown.
    follow.onChange = nullptr;
    auto& dm = engine.getDeviceManager();

    // The inputs belong to the engine and can outlive this watch, so the lamp is taken off each of
    // them.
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
            // Removing before adding keeps the lamp registered once per input, however often this
            // runs.
            input->getKeyboardState().removeListener (midiInBlink);
            input->getKeyboardState().addListener (midiInBlink);
        }
}
