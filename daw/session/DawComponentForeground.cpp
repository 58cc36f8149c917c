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
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/look/PelPalette.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/EngineSettings.h"

#include "engine/devices/DeviceManager.h"
#include "engine/playback/TransportControl.h"

namespace foreground_detail
{
    dawsession::EngineSettings* settingsStoreOf (tracktion::engine::Engine& engine)
    {
        return dynamic_cast<dawsession::EngineSettings*> (&engine.getPropertyStorage());
    }

    /** The names of `from` that `other` lacks, compared without regard to case. */
    juce::StringArray namesMissingFrom (const juce::StringArray& from, const juce::StringArray& other)
    {
        juce::StringArray missing;

        for (const auto& name : from)
            if (! other.contains (name, true))
                missing.addIfNotAlreadyThere (name, true);

        return missing;
    }
}

//==============================================================================
void DawComponent::leaveForeground()
{
    using namespace foreground_detail;

    // The choices that live in the preferences, and the notes the typing keys hold.
    // A running dictation stops: the microphone is not listened to behind another window.
    stopDictation();
    capturePrefsFromUi();
    computerKeyboard.panic();

    // Behind: the periodic tasks rest and the device set-up is no longer this window's to store.
    backgrounded = true;

    if (frontProject == this)
        frontProject = nullptr;

    if (auto* store = settingsStoreOf (engine))
        store->inBackground.store (true);

    // The remote ports go free for the window in front.
    if (osc != nullptr)
        osc->stop();

    stopRemoteMcp();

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

    // Device notices are not this window's while it is behind; what the brain has
    // not heard yet goes now.
    devicesClosedForBackground = true;
    kickCoeditFlush();

    // Nothing plays behind: the transport stops (keeping any take) and the device closes.
    if (edit != nullptr)
    {
        auto& transport = edit->getTransport();
        transport.stop (false, false, true);
        transport.freePlaybackContext();
    }

    engine.getDeviceManager().closeDevices();
}

void DawComponent::enterForeground()
{
    using namespace foreground_detail;

    // In front again.
    backgrounded = false;
    frontProject = this;

    if (auto* store = settingsStoreOf (engine))
        store->inBackground.store (false);

    // The audio device, the MIDI devices and what other windows stored in the engine settings.
    focusForForeground();
    engine.getDeviceManager().rescanMidiDeviceList();
    dawsession::rereadEngineSettings (engine);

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
    syncQuarantineFromDisk();
    session->mediaWatch().sampleRetryOwed = true;

    // The remote ports, when another program has not taken them meanwhile.
    if (! applyOscConfig())
        setStatus ("OSC remote: could not listen on port " + juce::String (dawsession::getOscConfig (engine).second)
                   + " (in use) - it is off for now");

    if (mcpWanted.load() && ! startRemoteMcp())
        setStatus ("Remote MCP: could not listen on port " + juce::String (remoteMcpPort()) + " (in use) - it is off for now");
}

void DawComponent::focusForForeground()
{
    auto& devices = engine.getDeviceManager();

    // Inputs only when the window had opened them for recording.
    devices.initialise (inputsOpened ? 64 : 0, 2);

    if (! inputsOpened)
        dawsession::keepOutputOnly (engine);

    // The device opened here is no change to report: it is taken as the one known.
    devicesClosedForBackground = false;
    audioDeviceSig = currentAudioDevSig();

    if (auto* device = devices.getCurrentAudioDevice())
    {
        audioDeviceName = device->getName();
    }
    else
    {
        audioDeviceName.clear();
        reportAudioDeviceDead();
    }

    // A new playback context on the device, unless a render (a freeze) holds the edit.
    if (edit != nullptr && edit->getNumRendersInProgress() <= 0)
        edit->getTransport().ensureContextAllocated (true);
}

//==============================================================================
void DawComponent::syncQuarantineFromDisk()
{
    using namespace foreground_detail;
    auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&engine.getEngineBehaviour());

    if (behaviour == nullptr)
        return;

    const auto before = behaviour->quarantined;
    behaviour->quarantined = dawguard::loadQuarantine (dawguard::defaultPaths());

    const auto added = namesMissingFrom (behaviour->quarantined, before);
    const auto lifted = namesMissingFrom (before, behaviour->quarantined);

    // Marks made to follow another window are no step of this edit's undo history.
    for (const auto& name : added)
        quarantineInThisEdit (name, nullptr);

    for (const auto& name : lifted)
        trustInThisEdit (name, nullptr);

    if (added.isEmpty() && lifted.isEmpty())
        return;

    refreshPluginPedal();
    markSnapshotOwed (false);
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
