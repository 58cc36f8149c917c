#include "daw/window/DawComponent.h"

#include "daw/app/Splash.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"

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

    dawsession::enableMidiInputs (engine);
    dawsession::restoreMidiSyncMmc (engine);
}

//==============================================================================
dawwindow::WaveInputWatch::WaveInputWatch (te::Engine& e) : engine (e)
{
    engine.getDeviceManager().addChangeListener (this);
}

dawwindow::WaveInputWatch::~WaveInputWatch()
{
    engine.getDeviceManager().removeChangeListener (this);
}

void dawwindow::WaveInputWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    dawsession::applyRecordPrefs (engine);
    dawsession::restoreMidiSyncMmc (engine);

    if (callback != nullptr)
        callback();
}
