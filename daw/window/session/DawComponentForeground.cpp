// A project window in front and behind. Every project opened since start keeps its window;
// only the one in front holds the audio device, the OSC port and the remote MCP server and
// may store the device set-up. A window going behind gives those up and keeps its edit
// loaded; a window coming back takes them again and re-reads what the others may have
// changed meanwhile: the engine settings, the key mappings, the preferences, the theme and
// the plug-in quarantine.
#include "daw/window/DawComponent.h"

#include "daw/app/Prefs.h"
#include "daw/app/UiState.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/core/project/Foreground.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/look/PelPalette.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"
#include "engine/playback/TransportControl.h"

//==============================================================================
void DawComponent::leaveForeground()
{
    // The choices that live in the preferences, and the notes the typing keys hold.
    // A running dictation stops: the microphone is not listened to behind another window.
    stopDictation();
    capturePrefsFromUi();
    computerKeyboard.panic();

    // Behind: the periodic tasks rest and the device set-up is no longer this window's to store.
    backgrounded = true;

    if (frontProject == this)
        frontProject = nullptr;

    // The remote ports go free for the window in front.
    dawcore::foreground::freeRemotes (*session);

    // The browser's audition stops and its player leaves the device.
    if (browser != nullptr)
    {
        browser->stopPreview();

        if (browser->previewDeviceManager() != nullptr)
        {
            browser->unbindPreview();
            previewDetached = true;
        }
    }

    // The session gives up the engine settings, tells the brain what it is owed, stops the
    // transport and closes the devices (its device watch rests while it is behind).
    dawcore::foreground::leave (*session);
}

void DawComponent::enterForeground()
{
    // In front again.
    backgrounded = false;
    frontProject = this;

    // The audio device, the MIDI devices and what other windows stored in the engine settings.
    focusForForeground();

    // Key mappings another window saved. Loading them is no change of this window's to
    // write back.
    if (auto* mappings = commandManager.getKeyMappings())
    {
        mappings->removeChangeListener (&keyMapSaver);
        dawui::loadKeyMappings (dawui::defaultKeyMappingsFile(), commandManager);
        mappings->dispatchPendingMessages();
        mappings->addChangeListener (&keyMapSaver);
    }

    // Preferences and a theme changed while this window was behind.
    applyLivePrefs();

    if (paletteSignature() != themeSignature)
        refreshTheme();

    // The browser's lists may have been changed by other windows.
    if (browser != nullptr)
    {
        if (previewDetached)
        {
            browser->bindPreviewTo (engine.getDeviceManager().deviceManager);
            previewDetached = false;
        }

        browser->loadFavorites();
        browser->loadRecents();
        browser->loadFolds();
        browser->loadPluginPins();
        browser->loadPlaces();
        browser->refresh();
    }

    // Plug-ins quarantined (or trusted) meanwhile; samples whose drive came back.
    dawcore::foreground::takeUpChanges (*session);

    // The remote ports, when another program has not taken them meanwhile.
    dawcore::foreground::takeRemotesBack (*session);
}

void DawComponent::focusForForeground()
{
    // The session opens the device (inputs only when the window had opened them for
    // recording), takes it as the one known (none is said), and reads the MIDI devices and the
    // engine settings again.
    dawcore::foreground::enter (*session, inputsOpened);
}

//==============================================================================
void DawComponent::syncQuarantineFromDisk()
{
    dawcore::foreground::syncQuarantine (*session);
}

//==============================================================================
juce::int32 DawComponent::paletteSignature()
{
    // Unsigned arithmetic wraps as the signature wants; the result is taken bit for bit.
    const auto value = PelPalette::accent.getARGB() * 31u + PelPalette::lcd.getARGB() * 7u + PelPalette::laneBg.getARGB();
    return (juce::int32) value;
}

void DawComponent::refreshTheme()
{
    // The palette the window takes on, into its look.
    themeSignature = paletteSignature();
    lookAndFeel.applyPalette();

    // The engineer panel, the browser and the reference card paint from the palette;
    // the two pickers keep colours of their own.
    if (engineerPanel != nullptr)
        engineerPanel->applyColours();

    if (browser != nullptr)
        browser->applyColours();

    for (auto* picker : { &editPicker, &projectPicker })
    {
        picker->setColour (juce::ComboBox::backgroundColourId, PelPalette::lcd);
        picker->setColour (juce::ComboBox::textColourId, PelPalette::accent);
    }

    // Every child hears of the new look; the device views build again in it.
    sendLookAndFeelChange();

    if (deviceView != nullptr)
        deviceView->scheduleRebuild();

    if (auto* zoomed = dynamic_cast<DeviceChainView*> (dockOverlay.get()))
        zoomed->scheduleRebuild();

    if (pianoRoll != nullptr)
        pianoRoll->applyColours();

    if (stepGrid != nullptr)
    {
        stepGrid->applyColours();
        stepGrid->repaint();
    }

    repaint();
}
