// The preferences window of a session window: opened at a category, or brought to the
// front when it is open, with the pages' data and operations; the window keeps it at most
// once and only by a weak reference.
#include "daw/window/DawComponent.h"

#include "daw/app/Prefs.h"
#include "daw/look/TextScale.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/window/DialogLaunch.h"

#include "engine/devices/DeviceManager.h"

#include <juce_audio_utils/juce_audio_utils.h>

void DawComponent::showPreferences (int category)
{
    if (preferencesWindow != nullptr)
    {
        if (category >= 0)
            if (auto* panel = openPrefsPanel())
                panel->showCategory (category);

        preferencesWindow->toFront (true);
        return;
    }

    capturePrefsFromUi();

    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (engine.getDeviceManager().deviceManager,
                                                                          0, 64, 2, 2, true, true, true, false);
    selector->setSize (520, 420);

    auto panel = std::make_unique<dawprefs::PrefsPanel> (dawprefs::live(), collectPrefsData(), prefsCallbacks(),
                                                         std::move (selector));

    juce::WeakReference<DawComponent> weak (this);
    panel->onClose = [weak]
    {
        if (auto* w = weak.get())
            w->persistDeviceAndUiState();
    };

    if (category >= 0)
        panel->showCategory (category);

    preferencesWindow = dawwindow::launchFittedDialog (std::make_unique<textscale::Holder> (std::move (panel)),
                                                       "Preferences", true);
}
