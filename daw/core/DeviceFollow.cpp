// The session's sound and MIDI devices opened, and followed as they change.
#include "daw/core/DeviceFollow.h"

#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/Engine.h"

namespace te = tracktion::engine;

namespace dawcore
{
namespace audiodevices
{
juce::String openOutputs (te::Engine& engine)
{
    auto& dm = engine.getDeviceManager();
    // Asks for no input channels and two outputs.
    dm.initialise (0, 2);
    dawsession::keepOutputOnly (engine);

    // Null when no device could be opened, which is a normal outcome here and gives an empty name.
    auto* device = dm.getCurrentAudioDevice();
    return device != nullptr ? device->getName() : juce::String();
}

void openMidi (te::Engine& engine)
{
    dawsession::enableMidiInputs (engine);
    dawsession::restoreMidiSyncMmc (engine);
}
}

DeviceFollow::DeviceFollow (te::Engine& e) : engine (e)
{
    engine.getDeviceManager().addChangeListener (this);
}

DeviceFollow::~DeviceFollow()
{
    // Unregistered first, so no change can call into an object being destroyed.
    engine.getDeviceManager().removeChangeListener (this);
    onChange = nullptr;
}

void DeviceFollow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Applied anew on every change, since a device that has just arrived has not had them yet, and
    // before onChange, so its handler finds the preferences in place.
    dawsession::applyRecordPrefs (engine);
    dawsession::restoreMidiSyncMmc (engine);

    if (onChange != nullptr)
        onChange();
}
}
