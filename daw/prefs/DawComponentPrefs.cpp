// The session window's side of the preferences window: what the pages are shown besides
// the preferences record, the operations they call into the window, saving and applying
// the record, the model key's errands (the session's, daw/core/brain/HousekeepingErrands.h),
// the folder for new projects and the remote-access texts.
#include "daw/window/DawComponent.h"

#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/PrefsOps.h"
#include "daw/core/brain/HousekeepingErrands.h"
#include "daw/core/TransportPicks.h"
#include "daw/look/Alerts.h"
#include "daw/look/TextScale.h"
#include "daw/mixer/MeterLook.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpTunnel.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/snapshot/SessionDeviceLists.h"
#include "daw/window/WindowTexts.h"

#include "engine/devices/DeviceManager.h"

namespace prefs_window_detail
{
    juce::String u8 (const char* text)  { return juce::String::fromUTF8 (text); }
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

    auto& remote = session->remoteMcp();
    d.mcpRunning = remote.serving();
    d.mcpPublicUrl = remote.publicUrl();
    d.mcpLocalUrl = remote.localUrl();
    d.tunnelNote = dawcore::RemoteMcp::tunnelNote();
    d.tunnelStarting = mcptunnel::shared().state() == mcptunnel::starting;
    d.mcpAllowedApps = mcpauth::store().connectedNames();
    d.mcpPort = remoteMcpPort();

    if (const auto metronome = dawcore::transportpicks::metronomeOf (*session))
    {
        d.metronomeOn = metronome->on;
        d.metronomeRecordOnly = metronome->recordOnly;
        d.punchOn = metronome->punch;
        d.countInBars = metronome->countInBars;
        d.metronomeSound = metronome->sound;
        d.metronomeRhythm = metronome->rhythm;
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
    d.apiKeyStatus = dawcore::housekeeping::apiKeyWords (*session);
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
    c.clearApiKey = on ([] (DawComponent& w) { dawcore::housekeeping::clearKey (*w.session); });
    c.setRemoteMcp = remoteSwitchCallback();
    c.revokeRemoteMcp = remoteRevokeCallback();
    c.connectedApps = [] { return mcpauth::store().connectedNames(); };
    return c;
}

//==============================================================================
void DawComponent::applyAndSavePrefs()
{
    dawcore::prefsops::storeLive();
    applyLivePrefs();
}

void DawComponent::submitApiKey (const juce::String& key)
{
    dawcore::housekeeping::submitKey (*session, key);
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

                           dawcore::prefsops::newProjectsIn (*w->session, chosen);
                           w->applyLivePrefs();
                           w->refreshPrefsDialog();
                       });
}

//==============================================================================
juce::String DawComponent::publicMcpUrlFor (bool serving, int tunnelState, const juce::String& address)
{
    return dawcore::RemoteMcp::publicUrlFor (serving, tunnelState, address);
}

juce::String DawComponent::remoteMcpPublicUrl() const      { return session->remoteMcp().publicUrl(); }
juce::String DawComponent::remoteMcpLocalUrl() const       { return session->remoteMcp().localUrl(); }
juce::String DawComponent::remoteMcpTunnelNote()           { return dawcore::RemoteMcp::tunnelNote(); }
juce::String DawComponent::audioRoundTripSummary()         { return dawcore::prefsops::roundTripSummary (engine); }

juce::String DawComponent::tunnelNoteFor (int state, const juce::String& failure)
{
    return dawcore::RemoteMcp::tunnelNoteFor (state, failure);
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
