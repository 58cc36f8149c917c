// The session window's side of the preferences window: what the pages are shown besides
// the preferences record, the operations they call into the window, saving and applying
// the record, the model key's errands, the folder for new projects and the remote-access
// texts.
#include "daw/window/DawComponent.h"

#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/ClickPlugin.h"
#include "daw/look/Alerts.h"
#include "daw/look/TextScale.h"
#include "daw/mixer/MeterLook.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpServer.h"
#include "daw/remote/McpTunnel.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/window/WindowTexts.h"

#include "engine/devices/DeviceManager.h"

namespace prefs_window_detail
{
    juce::String u8 (const char* text)  { return juce::String::fromUTF8 (text); }

    /** The words for the model key's state and the note beside it. */
    juce::String apiKeyWords (bool set, const juce::String& source, const juce::String& note, bool refused)
    {
        if (! set)
            return note.isNotEmpty() ? note : u8 ("Not set \xe2\x80\x94 the engineer needs one to think");

        if (refused)
            return u8 ("Refused by Anthropic \xe2\x80\x94 the key in use was turned down; enter a new one");

        auto words = source == "env" ? juce::String ("Set by this shell's environment (a developer key)")
                                     : windowtexts::apiKeyStored();
        return note.isNotEmpty() ? words + u8 (" \xc2\xb7 ") + note : words;
    }
}

//==============================================================================
dawprefs::PanelData DawComponent::collectPrefsData()
{
    using namespace prefs_window_detail;
    dawprefs::PanelData d;

    for (auto& in : dawsession::midiInputs (engine))
    {
        d.midiInputNames.add (in.name);
        dawprefs::MidiInInfo info;
        info.name = in.name;
        info.enabled = in.enabled;
        info.channelMask = in.channels;
        info.toChannel = in.forceChannel;
        info.noteLow = in.noteLow;
        info.noteHigh = in.noteHigh;
        info.fixedVelocity = in.velocityOverride;
        info.offsetMs = in.adjustMs;
        info.recordMode = in.recordMode;
        info.quantize = in.inputQuantise;
        info.mpe = in.mpe;
        d.midiInputs.push_back (info);
    }

    d.quantizeChoices = dawsession::midiInputQuantizeChoices();

    for (auto& out : dawsession::midiOutputs (engine))
        d.midiOutputNames.add (out.name);

    for (auto& s : dawsession::listControlSurfaces (engine))
        d.surfaces.push_back ({ s.name, s.midiIn.isNotEmpty(), s.midiIn, s.midiOut });

    for (auto& s : dawsession::listMidiSync (engine))
        d.syncOutputs.push_back ({ s.device, s.clock, s.timecode, s.mmc });

    const auto osc = dawsession::getOscConfig (engine);
    d.oscEnabled = osc.first;
    d.oscPort = osc.second;

    d.mcpRunning = mcpServer != nullptr && mcpServer->isThreadRunning();
    d.mcpPublicUrl = remoteMcpPublicUrl();
    d.mcpLocalUrl = remoteMcpLocalUrl();
    d.tunnelNote = remoteMcpTunnelNote();
    d.tunnelStarting = mcptunnel::shared().state() == mcptunnel::starting;
    d.mcpAllowedApps = mcpauth::store().connectedNames();
    d.mcpPort = remoteMcpPort();

    if (edit != nullptr)
    {
        d.metronomeOn = edit->clickTrackEnabled.get();
        d.metronomeRecordOnly = edit->clickTrackRecordingOnly.get();
        d.punchOn = edit->isPunchEnabled();
        d.countInBars = dawprefs::countInBarsOf (edit->countInMode.get());

        if (auto* click = dawsession::ensureMetronome (*edit))
        {
            d.metronomeSound = click->getSound();
            d.metronomeRhythm = click->getRhythm();
        }
    }

    d.skinIndex = getTheme ? getTheme() : 0;
    d.meterStyle = dawprefs::meterStyleId ((int) meterlook::current());
    d.interfaceSize = getZoom ? getZoom() : 1.0f;
    d.textSize = getTextSize ? getTextSize() : 1.0f;
    d.projectRootText = dawprefs::projectRoot (dawprefs::live()).getFullPathName();
    d.roundTripSummary = audioRoundTripSummary().replace ("latency ", "");

    auto* app = juce::JUCEApplicationBase::getInstance();
    d.versionLine = windowtexts::versionLine (app != nullptr ? app->getApplicationVersion() : juce::String ("0.19.7"));
    d.noticesLine = u8 ("Uses JUCE and SoundTouch (LGPL) \xc2\xb7 third-party notices ship with the app");

    d.apiKeySet = apiKeySet.load();
    d.apiKeyStatus = apiKeyWords (d.apiKeySet, apiKeySource, apiKeyNote, apiKeyRefused.load());
    return d;
}

dawprefs::Callbacks DawComponent::prefsCallbacks()
{
    juce::WeakReference<DawComponent> weak (this);
    dawprefs::Callbacks c;

    // Each runs on the window while it exists and does nothing after.
    auto on = [weak] (auto call)
    {
        return [weak, call] (auto&&... args)
        {
            if (auto* w = weak.get())
                call (*w, args...);
        };
    };

    c.runCommand = on ([] (DawComponent& w, const juce::String& key, const juce::var& args)
    {
        const int id = dawcmd::idForKey (key);
        if (id > 0)
            w.invokeChecked (id, args);
    });
    c.prefsChanged = on ([] (DawComponent& w) { w.applyAndSavePrefs(); });
    c.collectData = [weak]
    {
        auto* w = weak.get();
        return w != nullptr ? w->collectPrefsData() : dawprefs::PanelData();
    };
    c.setInterfaceSize = on ([] (DawComponent& w, float f) { if (w.onZoom) w.onZoom (f); });
    c.setTextSize = on ([] (DawComponent& w, float f) { if (w.onTextSize) w.onTextSize (f); });
    c.setSkin = on ([] (DawComponent& w, int index) { if (w.onTheme) w.onTheme (index); });
    c.setMeterStyle = on ([] (DawComponent& w, const juce::String& id)
    {
        w.invokeCommand (dawcmd::idForKey ("view.meter_style"), dawprefs::PrefsPanel::arg1 ("style", id));
    });
    c.setAutoWarp = on ([] (DawComponent& w, bool warp)
    {
        w.autoWarpImport = warp;
        w.persistDeviceAndUiState();
    });
    c.autoWarp = [weak]
    {
        auto* w = weak.get();
        return w != nullptr && w->autoWarpImport;
    };
    c.openPluginManager = on ([] (DawComponent& w) { w.openPluginScanDialog(); });
    c.checkForUpdates = on ([] (DawComponent& w) { if (w.onCheckForUpdates) w.onCheckForUpdates(); });
    c.revealLogs = on ([] (DawComponent& w) { if (w.onRevealCrashReports) w.onRevealCrashReports(); });
    c.showNotices = on ([] (DawComponent& w) { if (w.onShowNotices) w.onShowNotices(); });
    c.chooseProjectFolder = on ([] (DawComponent& w) { w.chooseDefaultProjectFolder(); });
    c.submitApiKey = on ([] (DawComponent& w, const juce::String& key) { w.submitApiKey (key); });
    c.clearApiKey = on ([] (DawComponent& w)
    {
        if (! w.startAction ("clear_api_key"))
            w.setStatus (prefs_window_detail::u8 ("busy \xe2\x80\x94 try again after the run"), true);
    });
    c.setRemoteMcp = remoteSwitchCallback();
    c.revokeRemoteMcp = remoteRevokeCallback();
    c.connectedApps = [] { return mcpauth::store().connectedNames(); };
    return c;
}

//==============================================================================
void DawComponent::applyAndSavePrefs()
{
    auto& live = dawprefs::live();
    live = dawprefs::clamped (live);
    dawprefs::save (dawprefs::defaultPrefsFile(), live);
    applyLivePrefs();
}

void DawComponent::submitApiKey (const juce::String& key)
{
    using prefs_window_detail::u8;
    pendingApiKey = key;

    if (startAction ("set_api_key"))
    {
        setApiKeyNote (u8 ("checking the key with Anthropic\xe2\x80\xa6"));
        return;
    }

    pendingApiKey.clear();
    const auto busy = u8 ("busy \xe2\x80\x94 save the key again after the run");
    setApiKeyNote (busy);
    setStatus (busy, true);
}

void DawComponent::chooseDefaultProjectFolder()
{
    juce::WeakReference<DawComponent> weak (this);

    dawalerts::choose (chooserSlot, "Choose a folder for new projects", dawprefs::projectRoot (dawprefs::live()), {},
                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                       [weak] (const juce::File& chosen)
                       {
                           auto* w = weak.get();

                           if (w == nullptr || ! chosen.isDirectory())
                               return;

                           dawprefs::live().projectFolder = chosen.getFullPathName();
                           w->applyAndSavePrefs();
                           w->setStatus ("new projects will be created in " + chosen.getFullPathName());
                           w->refreshPrefsDialog();
                       });
}

//==============================================================================
juce::String DawComponent::publicMcpUrlFor (bool serving, int tunnelState, const juce::String& address)
{
    return serving && tunnelState == mcptunnel::online && address.isNotEmpty() ? address + "/mcp" : juce::String();
}

juce::String DawComponent::remoteMcpPublicUrl() const
{
    auto& tunnel = mcptunnel::shared();
    const int state = tunnel.state();
    const auto address = state == mcptunnel::online ? tunnel.address() : juce::String();
    return publicMcpUrlFor (mcpServer != nullptr && mcpServer->isThreadRunning(), state, address);
}

juce::String DawComponent::remoteMcpLocalUrl() const
{
    if (mcpServer != nullptr && mcpServer->isThreadRunning())
        return "http://127.0.0.1:" + juce::String (mcpServer->getPort()) + "/mcp";

    return {};
}

juce::String DawComponent::tunnelNoteFor (int state, const juce::String& failure)
{
    const juce::String home ("https://zrok.io");

    switch (state)
    {
        case mcptunnel::starting:
            return "Putting it online with zrok...";
        case mcptunnel::notInstalled:
            return "zrok is not installed, so the door is on this computer only. Install zrok2 (" + home
                   + ", free) and run  zrok2 enable <your token>  once; then switch this off and on.";
        case mcptunnel::notEnabled:
            return "zrok is installed but not enabled on this computer: run  zrok2 enable <your token>  once ("
                   + home + "), then switch this off and on.";
        case mcptunnel::failed:
            return "zrok could not put it online: " + failure;
        default:
            return {};
    }
}

juce::String DawComponent::remoteMcpTunnelNote()
{
    auto& tunnel = mcptunnel::shared();
    const int state = tunnel.state();
    return tunnelNoteFor (state, state == mcptunnel::failed ? tunnel.message() : juce::String());
}

juce::String DawComponent::audioRoundTripSummary()
{
    auto* device = engine.getDeviceManager().getCurrentAudioDevice();

    if (device == nullptr || ! (device->getCurrentSampleRate() > 0.0))
        return {};

    const auto rate = device->getCurrentSampleRate();
    const auto inMs = device->getInputLatencyInSamples() * 1000.0 / rate;
    const auto outMs = device->getOutputLatencyInSamples() * 1000.0 / rate;
    return "latency in " + juce::String (inMs, 1) + " ms / out " + juce::String (outMs, 1) + " ms (round-trip "
           + juce::String (inMs + outMs, 1) + " ms)";
}

dawprefs::PrefsPanel* DawComponent::openPrefsPanel() const
{
    if (preferencesWindow == nullptr)
        return nullptr;

    auto* content = preferencesWindow->getContentComponent();

    if (auto* holder = dynamic_cast<textscale::Holder*> (content))
        content = holder->getContent();

    return dynamic_cast<dawprefs::PrefsPanel*> (content);
}
