// The preferences window of a session window: for now the audio and MIDI device settings
// of the engine's device manager, in a dialog the window keeps at most once. The full
// preferences panel with its pages takes this dialog's place.
#include "daw/window/DawComponent.h"

#include "daw/window/DialogLaunch.h"

#include "engine/devices/DeviceManager.h"

#include <juce_audio_utils/juce_audio_utils.h>

void DawComponent::showPreferences (int category)
{
    juce::ignoreUnused (category);   // the device settings are its only page

    if (preferencesWindow != nullptr)
    {
        preferencesWindow->toFront (true);
        return;
    }

    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (engine.getDeviceManager().deviceManager,
                                                                          0, 256, 0, 256, true, true, true, false);
    selector->setSize (560, 480);
    preferencesWindow = dawwindow::launchOwnDialog (std::move (selector), "Preferences");
}
