#pragma once

#include "daw/agent/AgentRecords.h"
#include "daw/core/TurnGate.h"
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/agent/AgentGlow.h"
#include "daw/agent/BrainClient.h"
#include "daw/app/RescueSave.h"
#include "daw/app/StoredIds.h"
#include "daw/app/UiState.h"
#include "daw/core/SessionHost.h"
#include "daw/core/Session.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/brain/MixResults.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportBorrow.h"
#include "daw/export/ExportStems.h"
#include "daw/export/MixHearing.h"
#include "daw/prefs/PanelData.h"
#include "daw/session/DawNameTempoKey.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawSaving.h"
#include "daw/session/DawTakeHold.h"
#include "daw/session/DawTrackClipboard.h"
#include "daw/session/DawLauncherCapture.h"
#include "engine/model/launcher/MonotonicBeat.h"
#include "daw/agent/Dictation.h"
#include "daw/snapshot/AgentPictures.h"
#include "daw/snapshot/ChatSessionMeta.h"
#include "daw/snapshot/SnapshotSelection.h"
#include "daw/timeline/LaneLayout.h"
#include "daw/look/PelvaronLookAndFeel.h"
#include "daw/window/ComputerKeyboard.h"
#include "daw/window/RenderScope.h"
#include "daw/window/WindowCommandState.h"
#include "daw/window/WindowEntryState.h"
#include "daw/window/WindowErrandState.h"
#include "daw/window/WindowExportState.h"
#include "daw/window/WindowFocusState.h"
#include "daw/window/WindowLayoutState.h"
#include "daw/window/WindowMixState.h"
#include "daw/window/WindowProjectState.h"
#include "daw/window/WindowSnapshotState.h"
#include "daw/window/WindowTimerState.h"
#include "daw/window/WindowTrackState.h"
#include "daw/window/WindowWatchState.h"
#include "daw/window/WindowKeys.h"
#include "daw/window/WindowWatches.h"
#include "daw/window/WindowWorkers.h"

#include "daw/timeline/TrackHeadColumn.h"
#include "daw/look/TimerPace.h"
#include "daw/launcher/LauncherPanel.h"
#include "daw/window/SplitterBar.h"
#include "daw/window/TipWindow.h"
#include "daw/window/ViewToggle.h"
#include "daw/window/WorkspaceFit.h"
#include "daw/agent/ChatSessions.h"
#include "daw/session/DawRouting.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/DawMonitorHost.h"
#include "daw/mixer/GhostStrip.h"
#include "daw/mixer/MixerWall.h"
#include "daw/session/KeptSelection.h"

#include "engine/model/AutomatableParameter.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/Engine.h"
#include "engine/model/MidiLearnState.h"
#include "engine/model/projects/Project.h"
#include "engine/model/Selectable.h"
#include "engine/model/SelectionManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <deque>
#include <set>
#include <functional>
#include <map>
#include <memory>
#include <optional>

/** The session window: one instance owns everything one open project needs — its
    engine and edit, the panels, the brain client and the worker threads. The application
    creates one per project folder and shows it as the main window's content; it is
    always made on the heap. Its methods are implemented by area, in the folder of each
    area (DawComponentProject.cpp in session/, DawComponentBrain.cpp in agent/ …); its
    plain state is kept by area in the records it derives from (daw/window/Window*State.h),
    while what owns engine objects, views, hooks and threads stays declared here, in the
    order their lifetimes need. */
namespace dawcmd { struct Spec; }
class ArrangeView;
struct ArrangeDropPlan;
class ChannelStrip;
class DeviceChainView;
class ReferenceCard;
class ImportReportCard;
class TransportBar;
class AudioClipView;
class PianoRollView;
class StepGridView;
class SimplerEditorView;
class DrumRackView;
class PluginScanPanel;
namespace tracktion::engine { class AudioClipBase; class Clip; class StepClip; }
class EditWatcher;
namespace tracktion::engine { class DeviceChainPlugin; class Plugin; class AuxSendPlugin; class RackType; class MacroParameter; class SimplerPlugin; }
namespace tracktion::engine { class MidiClip; }
namespace tracktion::engine { class PluginList; }
namespace tracktion::engine { class ArpPlugin; }
namespace oscbridge { class OscBridge; }
namespace snapshotcache { class RecordCache; }
namespace mcpbridge { class Server; struct Handlers; }
namespace mcpauth { struct Ask; }
namespace dawprefs { class PrefsPanel; }
namespace dawexport { class ExportPanel; }
namespace dawcore::stripinputs { struct Pick; }

class DawComponent : public juce::Component,
                     public juce::TooltipClient,
                     public juce::DragAndDropContainer,
                     public juce::ApplicationCommandTarget,
                     private juce::Timer,
                     private juce::ChangeListener,
                     public dawwindow::FocusState,
                     public dawwindow::ProjectState,
                     public dawwindow::ExportState,
                     public dawwindow::ErrandState,
                     public dawwindow::MixState,
                     public dawwindow::SnapshotState,
                     public dawwindow::EntryState,
                     public dawwindow::LayoutState,
                     public dawwindow::TrackState,
                     public dawwindow::CommandState,
                     public dawwindow::TimerState,
                     public dawwindow::WatchState,
                     public dawcore::SessionHost
{
public:
    explicit DawComponent (juce::File folder);
    ~DawComponent() override;

    // The window's helpers declared on their own reach into it as its nested types did.
    friend class dawwindow::FreezeRenderScope;
    friend class dawwindow::KeyClashWatch;

    //==============================================================================
    // Static members
    static DawComponent* frontProject;
    static inline const juce::Identifier& kViewProp = storedids::view;
    static inline const juce::Identifier& kRefPathProp = storedids::referencePath;
    static inline const juce::Identifier& kQuarantineOff = storedids::quarantineOff;

    /** How long retirement waits for each worker thread, in milliseconds. */
    static int workerJoinMs;

    /** Windows set aside because a worker thread would not stop; never emptied, never deleted. */
    static std::vector<DawComponent*>& abandoned();

    //==============================================================================
    // The engine, the edit and the device hosts. Declared before every view, panel, hook
    // and worker of the window: once the destructor's body has run, what reads the edit
    // goes before it and the edit before the engine. The worker threads are declared
    // last, so they go first.

private:
    tracktion::engine::Engine engine;

    using WaveInputWatch = dawwindow::WaveInputWatch;

public:
    using MidiInBlink = dawwindow::MidiInBlink;
    /** The MIDI-in lamp's time: every MIDI input's notes and every typed note move it. */
    MidiInBlink midiInBlink;

private:
    std::unique_ptr<WaveInputWatch> waveInputWatch;
    juce::File projectFolder, projectDir, editFile;

public:
    /** The open project without a screen (daw/core/Session.h): it owns the edit, and it runs
        the commands through the window's frame. Declared before every view, panel and worker,
        so that it goes after them. */
    std::unique_ptr<dawcore::Session> session { std::make_unique<dawcore::Session> (
        engine, *this, [this] { return projectFolder; },
        [this] (int commandId, const juce::var& args) { return invokeCommand (commandId, args); }) };

private:
    /** The open edit: the session's. What the window opens, switches to or lets go of is
        the session's edit. */
    std::unique_ptr<tracktion::engine::Edit>& edit = session->ownedEdit();
    std::unique_ptr<tracktion::engine::EditFileOperations>& fileOperations = session->fileOperations();
    /** The audio device's name as last known (empty while none is open): the session's. */
    juce::String& audioDeviceName = session->audioWatch().deviceName;
    /** The recorded takes known to the take check, the session's (daw/core/TakeCheck.h). */
    juce::StringArray& knownTakes = session->knownTakes();

public:
    /** The channels whose fader a hand holds (a strip's, a track head's or a control
        surface's): their gain rides stay open, the session's (daw/core/GainRide.h). */
    juce::StringArray& ridingTracks = session->gainRides().held;

private:

public:
    /** What opening the folder left, the session's (daw/core/project/Opening.h): another live
        copy's pid when it held the lock at opening (else 0), an unreadable edit file that
        could be neither moved nor copied aside (a save must not write over it), why the
        scratch folder became a project (empty while it has not), whether the other copy was
        named when it did, and whether the project has recovery snapshots to offer. */
    int& lockHolderAtOpen = session->opening().lockHolderAtOpen;
    bool& editFileUnkept = session->opening().editFileUnkept;
    juce::String& becameProjectReason = session->opening().becameProjectReason;
    bool& lockWarningShown = session->opening().lockWarningShown;
    bool& recoveryOffered = session->opening().recoveryOffered;

    /** The device hosts of the dock and of the zoomed device view, each starting on
        "master" with a fallback chain of its own (daw/devices/DawMonitorHost.h). */
    DawMonitorHost dockHost, zoomHost;

    //==============================================================================
    // Project
    const juce::File& getProjectFolder() const noexcept     { return projectFolder; }
    tracktion::engine::Engine& getEngine() noexcept          { return engine; }
    tracktion::engine::Edit* getEdit() const noexcept        { return edit.get(); }

    /** True when the folder held no entry, or only hidden ones, when the window opened. */
    bool folderWasEmpty() const noexcept                     { return folderLooksEmpty; }

    /** Writes the edit's temporary version (what recovery offers on the next start): a copy
        of the edit's state is taken here and written off the message thread, whatever errand
        runs. Nothing is written when it equals the saved edit file. */
    void autosaveTempVersion();
    /** Drops a temporary version not yet begun (when asked) and waits up to the time for
        the one being written; true when none is left running. */
    bool settleTempVersion (int timeoutMs, bool dropWaiting);
    /** A temporary-version write finished (message thread). */
    void tempVersionLanded (juce::int64 version, int generation, dawsession::TempVersionWriter::Outcome outcome);

    /** Saves the edit to its file (the session's save, Session::save); false when it could
        not be written. */
    bool saveSession();

    //==============================================================================
    // Rescue copies (daw/window/session/DawComponentRescue.cpp)
    /** The window's rescue fill: a fresh copy of the edit when it holds changes that
        are on disk neither as a save nor as a rescue copy. Any thread. */
    bool rescueCopy (bool onMessageThread, rescuesave::Copy& copy);
    /** Fills every field of a copy from the window. */
    void fillRescueCopy (rescuesave::Copy& copy, bool bumpVersion);
    /** The edit version; 0 when there is no edit. Follows the edit to a new state tree. */
    juce::int64 editVersion();
    /** Empties the standing copy and withdraws it from the rescue thread. */
    void dropStandingCopy();
    /** The newest edit version on disk as a temporary version or a rescue copy. */
    const std::shared_ptr<std::atomic<juce::int64>>& versionOnDiskCell() const noexcept { return versionOnDisk; }
    /** Sets this window's bit in the crash reporter's unsaved-edits mask exactly while the
        edit holds changes that are neither saved nor on disk as a temporary version or a
        rescue copy; clears it otherwise. A window without a rescue slot has no bit. */
    void noteUnsavedEditsBit();
    /** Writes the state of each hosted plug-in that is due and changed into the edit; each
        flush pushes that plug-in's next turn 100 times its measured cost ahead (0.5 to
        60 s). Answers whether any state was written. */
    bool flushChangedHostedStates();
    /** The earliest time (32-bit millisecond counter) a hosted plug-in may flush again;
        0 when none waits. */
    juce::uint32 earliestHostedFlush() const noexcept       { return session->recovery().hostedFlushEarliest; }

    using TreeVersion = dawcore::TreeVersion;

    //==============================================================================
    // Opening and saving (daw/window/session/DawComponentProject.cpp)
    /** Turns the window's scratch folder into a project (the session's becomeProject, then
        the chat files); does nothing when the folder already is one. Callable from any thread. */
    void becomeProject (const juce::String& reason);
    /** True while nothing may be written into the folder (a scratch folder). */
    bool isScratch() const noexcept override                 { return scratch.load(); }
    /** The brain folder of the open edit (the project folder for the main edit). */
    const juce::File& getBrainFolder() const noexcept        { return projectDir; }
    /** Stores the view state in the edit's pelvaronView property (no undo). */
    void writeViewToEdit();
    /** The window's edit-file operations, made for the current edit on first use. */
    tracktion::engine::EditFileOperations& fileOps();
    /** Records the saved checkpoint for the brain, now or when the running flush ends. */
    void markSavedCheckpoint();
    /** Starts the errand "flush_coedits" when co-edits wait and no errand runs. */
    void kickCoeditFlush();
    /** Fills the tracked-node map from the edit; answers the plain track names. */
    juce::StringArray harvestNodes();
    /** Rebuilds the rack entries ("rack:…") of the tracked-node map. */
    void syncRackChainNodes();
    /** The node id of the rack chain whose native node is `node`; with none, of the first
        chain that has no native node; empty when nothing matches (daw/devices/DawComponentRacks.cpp). */
    juce::String nodeIdForRackNode (tracktion::engine::RackType&, tracktion::engine::DeviceChainPlugin* node);
    /** The plug-in at argument "chain" (default -1), "slot" (default -1) of the rack's
        chains; none when either is outside its list. No side effects. */
    tracktion::engine::Plugin* rackDeviceAt (tracktion::engine::RackType&, const juce::var& args);
    /** The rack arguments name: the first rack of the edit named exactly "rack", else the
        rack of the first rack instance on the channel "track"; none without an open edit. */
    tracktion::engine::RackType* rackFromArgs (const juce::var& args) const;
    /** The rack of the rack instance at that index of the focused channel's plug-in list;
        none when the channel, the index or the instance is missing. */
    tracktion::engine::RackType* rackAt (int pluginIndex) const;
    /** Resolves a built-in device's knob `target` inside chain argument "chain" (default
        -1) of the rack: empty and the chain's device-chain plug-in in `node`, else the
        refusal text and `node` none. */
    static juce::String rackNativeTarget (tracktion::engine::RackType&, const juce::var& args, const juce::String& target,
                                          tracktion::engine::DeviceChainPlugin*& node);
    /** The macro "macro:" + rack name + "#" + index names (a rest without "#" is the rack
        name, index 0; an index that is not a number reads as 0); none without an edit, for
        another text, or when no rack of exactly that name has that macro. */
    tracktion::engine::MacroParameter* macroParamFromTarget (const juce::String& text) const;
    /** The rack an armed map-by-touch maps onto; none while idle or when it is gone. */
    tracktion::engine::RackType* macroArmedRack() const;
    /** The sampler of the drum pad that plays the note on the track: empty and `out` set, or
        a refusal ("no edit", "no drum kit on this track to address by note", "no pad at
        note " and the note, the frozen-track refusal or the promotion's). A kit on the
        engine's sampler with a sound on that note is promoted to a drum rack first, in the
        undo step "promote drum kit" (the assistant's own step during its turn), and the
        track views are rebuilt (dawcore::instrumentops::padSamplerFor, daw/core/InstrumentOps.cpp). */
    juce::String padSamplerFor (tracktion::engine::AudioTrack& track, int note, tracktion::engine::SimplerPlugin*& out);

    //==============================================================================
    // Control surfaces and OSC: the session's (daw/core/SurfaceWiring.h), under the window's
    // names.
    /** Installs the session's hooks on the engine's control-surface manager: the key,
        parameter and light hooks, then the eleven strip hooks. */
    void wireSurfaceStrips();
    /** Empties every hook wireSurfaceStrips installed. */
    void unwireSurfaceStrips();
    /** Stops the OSC bridge, then starts it again from the stored settings when OSC is on
        and the window is in front; false only when it should listen and could not (the
        session's applyOsc). */
    bool applyOscConfig();
    /** The surface side: whether a track belongs to this window's edit, what a surface is
        told, a command a surface runs, and the fader, pan and send moves. */
    bool surfaceTrackIsOurs (const tracktion::engine::Track& track) const;
    void surfaceSay (const juce::String& text);
    bool surfaceInvoke (const juce::String& key, const juce::var& args);
    std::optional<float> surfaceFaderPosOf (tracktion::engine::DeviceChainPlugin* chain) const;
    bool surfaceMovedFader (const juce::String& name, tracktion::engine::DeviceChainPlugin* chain, float value, bool isDelta);
    bool surfaceMovedPan (tracktion::engine::Track& track, float value, bool isDelta);
    bool surfaceMovedSend (tracktion::engine::AudioTrack& track, tracktion::engine::AuxSendPlugin& send, float position);
    /** The surface keys, parameter controls and key lights. */
    bool surfacePressedKey (tracktion::engine::SurfaceKey key, float value);
    bool surfaceTrackArmed (tracktion::engine::AudioTrack& track);
    bool surfaceMovedParameter (tracktion::engine::AutomatableParameter& parameter, float value, bool pressed);
    std::optional<bool> surfaceKeyLight (tracktion::engine::SurfaceKey key) const;
    /** Runs a command an OSC sender asked for, after the OSC guard (daw/remote/DawComponentOsc.cpp). */
    void runOscCommand (const juce::String& key, const juce::var& args);

    /** Moves the window's focus to a node (track name, "bus:…", "return:…", "master"). */
    void focusNode (const juce::String& id);

    /** In the background: backgrounded, or another project window is the front project. */
    bool isBehindAnotherWindow() const noexcept;
    /** Focus and selection (daw/window/DawComponentFocus.cpp): moves the focus, and with a
        change the engine's selection and the MIDI arm, then points the dock at the node. */
    void applyFocus (const juce::String& id);
    /** Arms the node's MIDI track for the MIDI inputs, disarming the track armed before. */
    void followSelectionWithMidiArm (const juce::String& id);
    /** Closes the zoomed device in the bottom area (nothing when none is open). */
    void closeDeviceZoom();

    // Input watch and device changes (daw/window/DawComponentInputWatch.cpp)
    /** The open audio device as "name@rate+" ("-" at the end while it is closed); empty
        without a current audio device. */
    juce::String currentAudioDevSig() const;
    /** Re-applies the MIDI arm that follows the focus after the MIDI inputs changed: the
        pending track is armed once it can be, the followed one armed again. */
    void midiArmFollowsInputs();
    /** Says that the audio output stopped (status line and the engineer's feed: the
        session's Session::audioDeviceDead). */
    void reportAudioDeviceDead();
    /** Switches on the input channels of a named input device that has none on (the
        session's Session::openNamedInputChannels). */
    void openChannelsOfNamedInput();

    //==============================================================================
    // MIDI learn and learnable parameters (daw/devices/DawComponentMidiLearn.cpp)
    /** The parameter a channel's automation and MIDI mappings reach by name: "pan" the
        volume-and-pan plug-in's pan (the master's on "master"), any other name its volume
        (none on "master"); "macro:", "plugin#", "instrument." and "send:" names through
        their resolvers (DawHostedParams.h); null for an unknown channel or name. */
    tracktion::engine::AutomatableParameter::Ptr automatableParam (const juce::String& channel, const juce::String& name);
    /** The parameter MIDI learn maps for a channel and name: "volume" is the chain's fader
        ("gain.gain_db"), another live target the chain's parameter for it; "pan",
        "post_volume", prefixed names and "volume" without a chain as automatableParam. */
    tracktion::engine::AutomatableParameter::Ptr midiLearnParam (const juce::String& channel, const juce::String& name);
    /** Starts listening for a hardware control for the parameter: the engine's learn state
        goes on, the parameter is touched so the engine takes it as its target, and the
        learn gives up a minute from now. */
    void beginMidiLearn (tracktion::engine::AutomatableParameter& parameter);
    /** Ends a learn that waits: drops the target and its texts, switches the engine's learn
        state off (unless a rack macro is being mapped), and shows the message. */
    void endMidiLearn (const juce::String& message);
    /** The session timer's step: a learn past its deadline ends as cancelled. */
    void tickMidiLearn();


    #include "daw/window/session/DawComponentChainNodeMembers.inc"

    //==============================================================================
    // Library and recovery (daw/window/session/DawComponentLibrary.cpp, DawComponentRecovery.cpp)
    /** Makes sure the open session has its library, with the main edit and its stems. */
    void openLibrary();
    /** The brain folder of an edit item: the project folder for the main edit, else
        ".edits" and the item id in file-name form. */
    juce::File editBrainDir (const juce::ReferenceCountedObjectPtr<tracktion::engine::ProjectItem>& editItem) const;
    /** The brain folder of one of the project's edit files; the empty file for others. */
    juce::File brainDirForEditFile (const juce::File& editFile) const;
    /** Tells the user where the last save went after a recovery. */
    void noteRecovered (const juce::File& kept);

    /** Switches the window to another edit of the project's library: the session's switch
        (Session::openEditItem), which the window shows through its host calls
        (daw/window/session/DawComponentEditSwitch.cpp). {"ok": true}, also for the edit already
        open, or {"ok": false, "error"}. */
    juce::var openEditItem (const juce::ReferenceCountedObjectPtr<tracktion::engine::ProjectItem>& editItem);

    //==============================================================================
    // Interface state
    void applyUiState (const dawui::UiState&);
    void captureLayoutInto (dawui::UiState&) const;
    /** The panels the user has shown (not those hidden for space). */
    dawui::UiState::PanelsShown panelsShown() const;
    void useNewProjectLayout();
    void applySessionRail (bool on);
    void persistDeviceAndUiState();

    /** The interface state to store at quit: the file's, with every window's mixer
        history and the front window's layout. */
    static dawui::UiState uiStateForQuit (const juce::File& stateFile, const std::vector<DawComponent*>& windows,
                                          DawComponent* front);

    /** Copies the window's preference-bearing interface values into the live preferences. */
    void capturePrefsFromUi();

    /** Takes the live preferences into the window. */
    void applyLivePrefs();

    /** The application timer's back-stop: captures the window's choices (when there is a
        window) and writes the preferences when their text differs from the remembered one. */
    static void prefsBackstopTick (DawComponent* window, juce::String& rememberedText);

    void refreshPrefsDialog();
    void refreshTextSize();
    void refreshTheme();

    //==============================================================================
    // Project picker
    void refreshProjectPicker (const juce::StringArray& names, const juce::StringArray& paths, int current);

    //==============================================================================
    // Brain and co-edits
    /** Sends what still waits for the brain, within a time budget. */
    void flushCoeditsNow (int budgetMs) override;
    /** Writes the active transcript and the index; the writes are queued on the chat
        store's own thread (finishChatWrites waits for them). */
    void saveChatHistory (bool final);
    /** Waits for the queued chat writes; a transcript write that failed marks the history
        unsaved again. */
    void finishChatWrites();
    void parkUnheardCoedits();

    //==============================================================================
    // The chat's window side: sessions (daw/agent/DawComponentChatSessions.cpp), the send
    // path (DawComponentChatSend.cpp), the brain's chat events (DawComponentChatEvents.cpp)
    // and the panel's actions (DawComponentPanelActions.cpp). Message thread unless said.
    using EditItemPtr = juce::ReferenceCountedObjectPtr<tracktion::engine::ProjectItem>;
    void loadSessionIntoFeed();
    void startNewSession();
    void switchToSession (const juce::String& id);
    void renameSession (const juce::String& id, const juce::String& title);
    void deleteSession (const juce::String& id);
    /** The session's rail reaches the feed and the rail (SessionHost): saveChatHistory,
        loadSessionIntoFeed, pushSessions. */
    void chatTranscriptSave (bool force) override;
    void chatSessionShown() override;
    void chatSessionsChanged() override;
    /** [{"id", "snippet"}] for the sessions of the project whose transcript holds the query. */
    juce::var searchSessions (const juce::String& query);
    /** The open edit's sessions, then the listed sessions of the project's other edits. */
    chatsessions::List allProjectSessions() const;
    /** The other edit of the project that holds the session, with its name. */
    std::pair<EditItemPtr, juce::String> foreignSession (const juce::String& id) const;
    juce::File brainDirForEdit (const juce::String& editId) const;
    /** Stores the panel callbacks of the chat. */
    void installChatCallbacks();

    void sendChat (const juce::String& message, bool agentMode);
    void sendAsyncChat (const juce::String& message);
    bool retryChat (const juce::String& message, bool askMode);
    bool applyPlanFromFeed (const juce::var& plan, const juce::String& text);
    void chooseLlm (const juce::String& model, const juce::String& effort);
    void chooseFast (bool fast);
    void chooseAgentMode (bool agentMode);
    /** The composer shows the session's model choice (Session::modelChoice). */
    void showModelChoice();
    /** What the chat shows of a message's turn (SessionHost): a notice, a refusal, the
        working line, the pictures kept on the user line; the clock hurried for an aside; the
        brain folder's chats. */
    void chatNotice (const juce::String& text) override;
    void chatRefused (const juce::String& text, bool endsTurn, bool giveBack) override;
    void chatTurnBegins (const juce::String& working) override;
    void chatPicturesKept (const std::vector<agentpictures::Prepared>& kept, const juce::StringArray& stored) override;
    void chatAsideGoes() override;
    juce::File chatFolder() const override;
    void chatAsideAnswered (const juce::String& line) override;
    void chatSpendBooked() override;
    /** The pictures of the composer that go with this message (turnPictures). */
    void sendPicturesWith (const juce::String& message);
    juce::StringArray picturesSentWith (const juce::String& message) const;
    /** The window's hello is done and the brain client is connected and not lost. */
    bool brainLinkUp() const;

    /** The brain's event lines (any thread: the one reading the brain), heard by the session
        (dawcore::chatsend::heard). */
    void handleChatEvent (const juce::var& event);
    /** What the chat shows of a brain's event as it comes: the turn's progress, the measured
        change, a run's progress, the open tool lines settled at a turn's end. */
    void brainEventShown (const juce::var& event) override;
    static juce::String chatToolVerb (const juce::String& toolName);
    void showChatProgress (const juce::var& fields);
    void showChatTool (const juce::String& name, const juce::String& args, const juce::String& key, const juce::String& call);
    void finishChatTool (const juce::String& call, bool ok, const juce::String& error);
    void showRunProgress (const juce::var& event);
    /** Adds a turn's spend to the active session. */
    void bookChatSpend (double costUsd);

    void compareWithBeforeRun (bool before);
    void jumpFromFeed (const juce::String& target, const juce::String& deviceType);
    EngineerPanel::TokenResolution resolveChatToken (const juce::String& kind, const juce::String& target);
    void restoreChains (const std::map<juce::String, juce::var>& chains);
    /** Shows the zoomed face of the occurrence-th device of that type on the track (the
        focused one when empty); an empty type closes the zoom. */
    void openDeviceZoom (const juce::String& deviceType, int occurrence, const juce::String& trackId);
    std::function<void (const juce::String&, int, const juce::String&)> deviceZoomAskedForTest;
    /** After a device was added to the focused track: the dock shows, and the zoom panel shows
        that device (only laid out again when it already does). */
    void showAddedDevice (const juce::String& device, int index);
    /** The name of the rack behind the rack instance at that index of the focused channel;
        empty for anything else. */
    juce::String rackNameAt (int pluginIndex) const;
    /** The callbacks only the dock's chain view gets, after the ones every chain view gets
        (daw/devices/DawComponentDockCallbacks.cpp). */
    void wireDockCallbacks (DeviceChainView& view);
    /** Tests only: puts `replacement` (null: no edit) where the open edit is and answers the
        edit taken out; nothing else of the window follows the exchange. */
    std::unique_ptr<tracktion::engine::Edit> exchangeEditForTest (std::unique_ptr<tracktion::engine::Edit> replacement);

    // Built-in devices moved between channels and the chain view's selection grouped
    // (daw/devices/DawComponentDeviceMoves.cpp); a touched parameter caught for an armed
    // rack macro and what follows a removed device (DawComponentRemovalFollowUp.cpp).
    /** Moves (or copies) the built-in devices of the type, one occurrence or all of it (-1),
        from channel `from` (empty: the focused one) to channel `to` (the dock's pending edits sent
        first when there is one; with none the session moves alone), with their lanes, modulators and controller mappings, as one undo step. Answers the
        refusal, empty on success (and when `from` is `to`); `ridesOut` gets the rides
        re-created, `movedOut` the devices moved (each may be null). */
    juce::String moveDeviceToTrack (const juce::String& type, int occurrence, juce::String from, const juce::String& to,
                                    bool copy, int* ridesOut = nullptr, int* movedOut = nullptr);
    /** Runs rack.group on the selection of the view (the dock when null) and answers its
        reply, a failed reply's error in the status line; with nothing selected, says how to
        select and answers {"ok": false, "error": "select the devices to group"}. */
    juce::var groupSelectedDevices (DeviceChainView* view = nullptr);
    /** Map-by-touch of the armed rack macro onto the built-in device parameter `target`
        ("comp#1.threshold_db") of the chain `chainKey`, when that chain's node is one of the
        armed rack's plug-ins; a refusal is said once per target in a row and keeps the arm. */
    void catchNativeParamForMacro (const juce::String& chainKey, const juce::String& target);
    /** After device `occurrence` of `type` left the chain the view `from` shows (the zoom
        panel's channel when `from` is the panel bound to one, else the focused channel, else
        the master): the rack's macro rows and the rides of later devices of the type move
        down one, both views' folds follow and the zoom panel keeps to its device (closing,
        after the event, when it was the one removed). */
    void followDeviceRemoval (DeviceChainView* from, const juce::String& type, int occurrence);
    /** The rack of the edit whose chain holds the node as its first device-chain plug-in;
        null without an edit or when no rack does. */
    juce::ReferenceCountedObjectPtr<tracktion::engine::RackType> rackOwningNode (tracktion::engine::DeviceChainPlugin& node) const;

    //==============================================================================
    // Brain link: bringing the brain up and the co-edit queue
    // (daw/agent/DawComponentBrain.cpp, DawComponentBrainUp.cpp)
    /** Makes the window's own connection usable: starts or finds the shared brain,
        connects, authenticates and greets. Errand thread only. */
    bool ensureBrain();
    /** Shows the greeting's notices in the status line and the feed; any thread. */
    void sayBrainNotices (const juce::var& notices);
    /** The note shown beside the API key in the preferences; any thread. */
    void setApiKeyNote (const juce::String& note);
    /** Shows a failed brain start in the window; any thread. */
    void postBrainFailure (const juce::String& error);
    /** The brain's extra environment (PELVARON_CLOUD_URL). */
    static juce::StringPairArray brainEnvironment();
    /** The cloud endpoint setting, used when PELVARON_CLOUD_URL is not set. */
    static inline juce::String cloudEndpointSetting { "https://cloud.pelvaron.com" };

    // Export and rendering (daw/export/DawComponentExport.cpp)
    /** Writes a measured pre-limiter loudness into the master chain's last limiter entry,
        with the make-up toward the limiter's loudness target (clamped to 24 dB either way),
        and tells the brain; answers the make-up written (0 when none). Message thread, or
        under the message-manager lock. */
    double applyMeasuredLoudness (double lufs);

    using ExportBorrow = dawsession::ExportBorrow;

    /** The session's export run takes the borrow (launcher tracks back to the arrangement,
        the clean state noted). Under the lock or on the message thread. */
    void takeExportBorrow();
    /** The session's export run gives everything borrowed back (uncutting a cut master chain
        first), keeps a clean edit clean and writes a save that was owed meanwhile. */
    void putBackExportBorrow();
    /** Hands a finished export's reply to the assistant's parked request, at most once. */
    void finishAgentExport (const juce::var& reply);
    /** Opens the export window, or brings the open one to the front. */
    void showExportPanel();
    /** Starts the session's export run on its thread for the filled request (cancel and
        progress cleared). */
    bool startExportThread();
    /** The master chain cut at its last limiter for a measure (the session's run, under the lock). */
    void cutMasterChainForMeasure();
    /** Called with every status line shown through setStatus or sayStatus. */
    std::function<void (const juce::String&)> statusShownForTest;

    /** Queues one co-edit ("/api/<verb>?k=v&…"); any thread. Never merged or reordered. */
    void queueCoedit (const juce::String& url, bool fromUser);
    /** The URL-unescaped value of a co-edit's key, or empty. */
    static juce::String coeditParam (const juce::String& url, const juce::String& key);
    bool trackHasNoBrainStem (const juce::String& trackId);
    void noteDuckTriggerMoved (const juce::String& url);
    juce::String muteCoedit (const juce::String& stem, bool muted);
    static bool coeditIsFactReport (const juce::String& url);
    /** Sends the queue as one "coedit" request; the thread allowed to wait. */
    void flushCoedits (int limitMs);
    /** Returns unanswered co-edits to the front of the queue (capped at coeditCap). */
    void putCoeditsBackInFront (juce::StringArray strings, std::vector<dawsession::CoeditSent> records);
    void applyDuckHits (const juce::var& hits);
    /** Sends the stored edit snapshot as "edit_state" (droppable unless reliable). */
    void pushEditSnapshot (bool reliable);
    /** Stores the edit snapshot that pushEditSnapshot sends; any thread. */
    void storeEditSnapshot (const juce::var& snapshot);
    /** The co-edits waiting (for diagnostics and tests). */
    juce::StringArray queuedCoedits();
    /** A lane's rename carried into the waiting co-edits: its escaped name as a "stem=" or
        "source=" value becomes the new one (daw/window/session/DawTrackRename.cpp). */
    void renameInCoedits (const juce::String& oldName, const juce::String& newName);

    //==============================================================================
    // Errands: the window's launcher and what it shows of them (daw/agent/DawComponentErrands.cpp);
    // every errand is the session's and runs on its errand thread (daw/core/brain/Errands.h)
    /** Starts the named errand on the errand thread; false, changing nothing, while one runs.
        What the start does first is the session's (dawcore::errandstart::prepare, with the
        window's snapshot build); the engineer panel's model choice goes with the turn. */
    bool startAction (const juce::String& name);
    bool startRun()                                          { return startAction ("run"); }
    /** Errands that never turn a scratch folder into a project. */
    static bool actionLeavesFolderAlone (const juce::String& name);
    /** Errands that only talk to the brain (no standing copy of the edit first). */
    static bool actionIsBrainOnly (const juce::String& name);
    /** The words for "still busy" while the named errand runs. */
    static juce::String errandWords (const juce::String& name);
    /** A toggle command's reply {"ok": true, "on": on}. */
    static juce::var onReply (bool on);
    /** A face view command's reply {"ok": true, name: on, "note": …} for a switch the face
        stores but draws one picture for (daw/window/viewcommands/DeviceViews.cpp). */
    static juce::var faceViewFlagReply (const char* name, bool on);
    /** An agent errand runs, or an asynchronous chat is still unanswered. */
    bool agentTurnBusy();
    /** The session timer's queued errands: the first of "register", "restore_stem",
        "extract_clip_groove" and "tune_clip_notes" whose queue holds jobs, while the errand
        thread is idle (dawcore::errandstart::tickStarts). */
    void tickErrandStarts();
    /** While something the assistant touched still glows here: prunes the registry and
        repaints the views whose keys glow. */
    void tickAgentGlow();
    /** Ends the process (exit code 70) rather than free a window under its running worker. */
    [[noreturn]] static void exitUnderStuckWorker (const char* workerName);

    /** Progress reports of the errand thread; each posts to the message thread. */
    void setStatusBar (const juce::String& text);
    void setPhaseStatus (const juce::String& text, bool working);
    void settleChatToolRowsLater (const juce::String& words);
    void settleChatToolRows (const juce::String& words);
    /** Whether a retry could help: the reply's "retryable", or the client's for no reply. */
    bool retryHelps (const juce::var& reply) const;
    /** After the recovery question was answered Recover: waits (at most the time) until the
        requests that waited for the answer have been refused; true when none is left
        (the session's UserHand::settleWaitingOnRecovery). */
    bool settleRequestsWaitingOnRecovery (int timeoutMs);
    /** The session's hold on the requests (daw/core/brain/UserHand.h): the user is in the
        middle of a gesture on a control; the "Recover unsaved work" question is up for this
        window's project (the engineer's and chat apps' requests wait for the answer); the
        answer was Recover (the project opens again in a new window, so the requests that
        waited are refused with a reason); how many requests wait for the answer. */
    std::atomic<bool>& userHandDown = session->userHand().down;
    std::atomic<bool>& recoveryAsking = session->userHand().recoveryAsking;
    std::atomic<bool>& recoveryReopening = session->userHand().recoveryReopening;
    std::atomic<int>& requestsWaitingOnRecovery = session->userHand().waitingOnRecovery;
    /** A cancelled run that did not wind down: stops the brain (the next errand starts one). */
    bool forceStopAfterCancel();
    /** Forgets every asynchronous chat still awaited, saying so in the feed. */
    void dropSideAnswers (const juce::String& note);
    void asidesDropped (const juce::String& note) override;
    /** Refreshes the standing rescue copy of the edit (forced: now, without throttling;
        dawcore::errandstart::refreshStandingCopy). */
    void refreshStandingCopy (bool forced);

    /** One queued registration as its line: path, stem, bus, copy source, optional,
        retries, replace, start seconds, joined by line feeds. */
    static juce::String registerLine (const juce::String& path, const juce::String& stemId, const juce::String& bus,
                                      const juce::String& copySource, bool optional, int retries, bool replace, double startS);
    /** When the track's assistant source is a take file that none of its arrangement clips
        plays any more, makes the file of its first wave clip the source (a take chosen or a
        comp flattened). */
    void followTakeChoice (const juce::String& trackId);
    /** Adds the source of every audio clip that plays a recorded take to knownTakes. */
    void noteKnownTakes();
    /** The take check after every stop of recording: warns in the status line when a new
        take is silent from its start or fell silent before the stop, and makes a track's
        new arrangement take its assistant source unless the current source covers it
        (dawcore::takecheck::afterStop). */
    void afterRecordingStopped();


    const rescuesave::Copy& getStandingCopy() const noexcept { return standingCopy; }

    //==============================================================================
    // First forms of the later errands, called by the dispatcher: each sends its
    // request and hands the reply on (daw/agent/DawComponentLaterErrands.cpp).
    /** The mix result of a brain reply or end event, applied to the window. */
    void applyChainsAndReadout (const juce::var& result, const juce::String& summary, bool resync,
                                bool commandRequest, int turn, const juce::String& label);
    /** Flushes the co-edits and applies the brain's whole state ("boot_sync") as a
        resync; a failed request applies nothing. Errand thread. */
    void resyncChainsFromBrain();
    /** Tells the brain the stem's live gain, pan and mute as co-edits and flushes them;
        a stem new to the brain (or reset) gets its chain (withChain) and sends as well.
        Errand thread (takes the message-thread lock to read the edit). */
    void resyncStripStateToBrain (const juce::String& stem, bool withChain, bool reset);
    /** The stem's live "gain_db", "pan" and "muted", those that are available. */
    juce::var liveStripVar (const juce::String& stem);
    /** Replays the stem's device chain to the brain as co-edits; errand thread. */
    void replayLaneDevicesToBrain (const juce::String& stem);
    /** Sends the pending track renames ("rename_stem"); the thread allowed to wait. */
    void drainPendingRenames (int limitMs);
    /** The readout: "boot_sync", else "analyze" and "observations". */
    void fetchReadout();
    /** A fresh edit snapshot (as the agent sees the window), built on the message thread. */
    juce::var buildFreshEditSnapshot();
    /** Every track's live chain, by track key (dawcore::errandstart::liveChains). */
    std::map<juce::String, juce::var> snapshotLiveChains();
    /** The export errand: the session's export run on the errand thread. */
    void doExport();
    /** A routing reply that timed out while the brain stays connected: marks the chains
        stale and says the mix engine is still working. Errand thread. */
    bool routingStillWorking (const juce::var& reply);
    /** Renames a bus or return track (full names) as an undo step of its own when no track has
        the new name yet, with its chain-node entry and the MIDI mapping rows
        (dawcore::routingerrands::renameTrackInPlace). Message thread. */
    void renameRoutingTrackInPlace (const juce::String& oldName, const juce::String& newName);
    /** A renamed bus or return (ids without prefix): its track and the view state naming it. */
    void rekeyBusViewState (const juce::String& oldId, const juce::String& newId);
    void rekeyReturnViewState (const juce::String& oldId, const juce::String& newId);
    /** Moves the track's wave clips that play `oldFile` (outside the project) onto the
        project's copy `wav` (a path inside the project folder) when that copy is the same
        audio; nothing for a "wav" outside the project folder. Answers whether a clip moved.
        Message thread. */
    bool repointRegisteredClips (const juce::String& trackId, const juce::File& oldFile, const juce::String& wav);
    /** The brain's answer to a peek into another project (message thread): its stems in the
        file browser with their colours, and the status bar's words; or why it failed
        (dawcore::projectimport::showPeeked). */
    void showPeekedProject (const juce::var& answer, const juce::String& lastError);
    /** Adds an imported stem's file (inside the project folder only) as a new track, with
        the colour it had where it came from (dawcore::projectimport::addImportedStem).
        Message thread. */
    void addImportedStem (const juce::var& answer, const juce::String& colourText);
    /** The brain's answers to the analyses (message thread): each lands only on the clip it
        was measured on, still playing the same file, and says what came of it. */
    void takeKeyMatch (const juce::var& reply, const MatchKeyJob& job);
    void takeNoteTuning (const juce::var& reply, const PitchCorrectJob& job);
    void takeExtractedGroove (const juce::var& reply, const ExtractGrooveJob& job);
    /** The end of an assistant's turn the session ran (daw/core/brain/Turns.h), on the errand
        thread: a chat's, a plan's and an advice's end shown in the feed, Auto Mix's chat, a
        run's reply (the session takes a mix result behind it: turns::run). */
    void showTurnEnd (const juce::String& errand, const juce::var& end, const juce::String& message,
                      const juce::String& brief);
    /** Closes the open agent turn (message thread): later edits do not join its step. */
    void closeAgentTurn();

    // Agent turns and plans (daw/agent/DawComponentTurns.cpp, DawComponentPlans.cpp), the
    // agent's undo and stem separation (DawComponentAgentUndo.cpp, DawComponentSeparation.cpp).
    /** The end of a chat turn (message thread): the delta line, the plan's preview, the
        moves and the reply (or the reply held for the chain pass the session runs behind it
        when the event speaks of the mix), the undo offer. */
    void showChatEnd (const juce::var& event, const juce::String& message);
    /** The line a landed Auto Mix shows: what was printed, refused and left out. */
    static juce::String autoMixSummary (const juce::var& event);
    /** The working line of a run: arranging for a brief that asks for structure. */
    static juce::String runWorkingText (const juce::String& brief, const juce::String& agent);
    /** The preview rows of a plan, step by step; empty when "steps" is not an array. */
    std::vector<EngineerPanel::Move> askRowsForPlan (const juce::var& plan) const;
    /** The rows of one plan step (one or more). */
    std::vector<EngineerPanel::Move> movesFromPlanStep (const juce::var& step) const;
    /** The plain words of a catalogue command: its verb, its object and one detail per argument. */
    void describeCommand (const juce::String& key, const juce::var& args, juce::String& verb, juce::String& object,
                          juce::StringArray& details) const;
    /** An applied plan (message thread): its moves (the session says the skipped and failed
        steps behind them, lets go of the plan and runs the chain pass). */
    void showPlanApplied (const juce::var& event);
    /** The line the brain's answer to "undo" makes (dawcore::turns::undoLine). */
    static juce::String agentUndoMessage (const juce::var& answer);
    /** After the agent's undo (message thread; the session let go of the run's mark): the
        run's undo offers go; a refusal is said in the feed. */
    void showUndoResult (const juce::String& gesture, const juce::String& refusal);
    /** Lands the stems of a finished separation on new tracks shaped like the source clip
        and mutes the source track (message thread). */
    void landSplitStems (const juce::var& stems);
    /** Gives the stem track's new clip the place, length, fades and settings of the source
        clip's state, playing the stem file (message thread). */
    void placeSplitStemLike (const juce::String& trackId, const juce::ValueTree& sourceState);
    /** Hands the feed entries the engineer panel has not drawn yet to the panel. */

    // The undo depth (daw/agent/DawComponentAgentUndo.cpp) and the after-turn runner
    // (daw/agent/DawComponentAfterTurn.cpp).
    /** The number of entries of the edit's undo history; 0 without an edit. */
    int undoDepth() const;
    /** Runs the first after-turn job's command; a project switch first leaves a hand-over
        note for the window that opens next. */
    void runNextAfterTurnJob();
    /** The session timer's step: on the third consecutive tick with the errand thread idle
        and no agent turn busy, the next after-turn job runs. */
    void tickAfterTurnJobs();


    // The brain's mix as last taken in (daw/agent/DawComponentMixResult.cpp); message thread.
    /** The message-thread half of applyChainsAndReadout, with what the worker half read. */
    using MixResultTaken = dawagent::MixResultTaken;
    void applyMixResultHere (const MixResultTaken& taken);
    /** The worker half's co-edit bookkeeping: the strings the brain did not take in go back
        behind the sent batches, and the queue is held at coeditCap. */
    void takeBackUnmirrored (const juce::var& unmirrored);
    /** The summary line a result's stop reason, notes and spend make of the caller's. */
    juce::String mixResultSummary (const juce::var& result, juce::String summary) const;
    /** The routing steps of a result with a bus or return plan: the plans realised inside
        one "agent routing" step (joining the result's agent turn), the track views rebuilt,
        new buses coloured and routing uids stamped; answers the ids of the routing tracks
        the plans removed. */
    juce::StringArray realizeRouting (const MixResultTaken& taken, tracktion::engine::Edit& edit, int tracksBefore);
    /** Takes members of the brain's routing answer into brainRouting ("buses",
        "bus_outputs", "send_returns", "routing_uids"); a member that is no object is left as
        it was. Message thread. */
    void noteBrainRouting (std::initializer_list<std::pair<const char*, juce::var>> members);
    /** The routing the edit holds now, as a routing request carries it (dawsession::editRouting),
        read on the message thread (from the errand thread under its lock; void when the
        lock cannot be had or there is no edit). */
    juce::var routingOfEdit();
    /** The params with "routing" (routingOfEdit) added: the brain answers from the edit's
        routing, never from a plan older than the edit. */
    juce::var withEditRouting (juce::var params);
    /** Holds a routing answer against the routing its request carried: an answer that leaves
        out a return or a bus the request held is refused (logged, said on the status line,
        nothing changed) and false is answered. Errand thread. */
    bool routingAnswerKeepsTheEdit (const juce::String& errand, const juce::var& sent, const juce::var& reply);
    /** A brain move ("stem", "type", "params", "rationale") as the feed shows it
        (daw/agent/DawComponentMoves.cpp). */
    EngineerPanel::Move moveFromVar (const juce::var& move) const;
    /** The short device tag of a move type ("DYN EQ", "DE-ESS"; others upper case). */
    static juce::String moveDevLabel (const juce::String& type);
    /** A move's value text, with its time range after it when it has one. */
    static juce::String moveValueText (const juce::String& type, const juce::var& params);
    static juce::String moveValueTextUnranged (const juce::String& type, const juce::var& params);
    /** "1:05.3–2:10.0" from params.time_range_s [start, end]; empty otherwise. */
    static juce::String moveRangeText (const juce::var& params);
    /** Decibels with that many decimals, "+" in front when not negative, then " dB". */
    static juce::String moveDb (double value, int decimals = 1);
    /** "2.5 kHz" from 1000 Hz on, else whole hertz. */
    static juce::String moveHz (double hz);

    // The brain's strips on the tracks and the routing follow-ups of a mix result
    // (daw/agent/DawComponentBrainStrips.cpp); message thread.
    /** Applies the brain's strips: roles and stored facts, then pan and mute of the stems
        it spoke about before; the first word about a stem tells the brain the live state
        instead. Waits (does nothing) while the user's own co-edits are queued. */
    void applyBrainStrip (const juce::var& strip);
    /** What of the co-edits queued for the brain still waits: the user's own, fact reports
        only, or none. */
    dawcore::mixresults::CoeditsWaiting coeditsWaiting() const;
    /** Sends the stems whose output the brain cleared back to the master; answers how many
        tracks changed. Waits while the user's own co-edits are queued. */
    int clearOutputsTheBrainRouted (const juce::var& strip);
    /** Reports sends that found no room, and tells the brain they are off (or, deferred,
        keeps them for the command's reply). */
    void noteSendsNotPlaced (const std::vector<dawsession::SendNotPlaced>& sends, bool defer);
    /** Colours a new bus (from its first direct feeder, else the palette) with its family,
        remembering each member's colour from before. */
    void colourNewBusFamily (const juce::String& busName, bool alsoGroup);
    /** A resync's stems that no track plays (nor a pending rename names) leave the mix. */
    void retireStemsNoTrackPlays (const juce::var& strip);
    /** The names of all audio tracks that are not MIDI. */
    juce::StringArray tracksThatPlayAStem() const;
    /** Takes the stems out of the brain's mix and says so in the feed. */
    void takeStemsOutOfTheMix (const juce::StringArray& stems);
    /** A brain that holds no stems learns of every track that plays a file. */
    void registerTracksOfAStemlessBrain (const juce::var& chains, const juce::var& strip);
    /** Starts following a stem's engine facts while the brain holds stems (an empty entry,
        never replacing one). */
    void followStemFacts (const juce::String& stem);
    /** The session timer's watcher: once the brain's chains arrived and nothing waits, the
        stems no track plays leave the mix. */
    void watchStemsNoTrackPlays();

    // Engine facts the brain is told of, and the agent's clip pitch
    // (daw/agent/DawComponentEngineFacts.cpp); message thread.
    /** Reports every engine fact that differs from the brain's copy as a co-edit; answers
        how many it queued. */
    int noteEngineFacts();
    EngineFacts engineFactsOf (tracktion::engine::AudioTrack& track) const;
    /** A track's output target as the brain stores it: "sends_only" and "track:…" as they
        are, hardware and device targets as "ext", the master (and nothing) as empty. */
    static juce::String outputAsBrainStores (const juce::String& target);

    // The brain's readout of the song and its observations (daw/agent/DawComponentReadout.cpp).
    /** Takes a readout in; a confident detection aligns a still-default tempo grid and key
        once. Message thread. */
    void applyReadout (const juce::var& readout);
    /** Replaces the brain's observations and has the timer rebuild the card. */
    void takeObservations (const juce::var& observations);
    /** The observation cards, at most three: the brain's observations, then the window's
        own on headroom, true peak and tilt, and, with a live master meter (live, its stereo
        width; below 0 when unknown), on low-mid masking and a nearly mono mix
        (daw/agent/DawComponentAgentWatch.cpp). */
    std::vector<Observation> computeObservations (bool live, float width);

    //==============================================================================
    // Edit snapshot (daw/window/snapshot/DawComponentSnapshot.cpp, DawComponentViewState.cpp)
    /** The edit snapshot: the session's one build (Session::snapshot, with the window's views
        through snapshotViews and viewChoices). Fresh: read as the agent sees the window
        (agent-view flag set) and with the mix-sum reading; the session timer's own builds are
        not fresh. Every build takes the next "seq". Void without an edit. */
    juce::var buildEditSnapshot (bool fresh);
    /** The track records kept from one snapshot of the edit to the next: the session's
        (made by the first build). Replaced by an empty one, every record is built again. */
    std::shared_ptr<snapshotcache::RecordCache>& snapshotRecords = session->snapshotRecords();
    /** Rack preset names, read from disk once and kept until a preset is saved: the session's. */
    std::optional<juce::StringArray>& rackPresetNames = session->rackPresetNames();
    /** Builds a fresh snapshot, stores it under the snapshot lock, sends it to the brain as
        "edit_state" and clears freshSnapshotOwed. Does nothing without an edit. */
    void pushFreshEditSnapshot();
    /** The session timer's snapshot step: once the edit has been still for
        snapshotQuietMs after its last change, builds, stores and pushes one snapshot. */
    void tickEditSnapshot();
    /** Marks a fresh snapshot as owed; with stamp, restarts the quiet time too. */
    void markSnapshotOwed (bool stamp);
    /** Builds and stores the session timer's snapshot now when the edit changed since the
        stored one (it is not sent: the next errand sends the stored copy first). */
    void refreshStoredSnapshotIfBehind();
    /** The audio track named exactly so (case-sensitive, prefixes included); null for
        "sink:null" and without an edit. */
    tracktion::engine::AudioTrack* trackByExactName (const juce::String& name) const;
    /** The window area a picture is taken of ("" or "window", "arrangement", "mixer", "dock",
        "piano_roll", "engineer"); empty, with the error when there is one, when it is not on screen. */
    juce::Rectangle<int> snapshotRect (const juce::String& area, juce::String& error) const;
    /** A picture of the named window area, written to the picture cache for the chat. */
    agentpictures::Prepared snapshotArea (const juce::String& area);
    /** Attaches a prepared picture to the engineer panel's composer. */
    void takePreparedPicture (const agentpictures::Prepared& picture);

    editsnapshot::Selection currentSelection() const;
    /** Void while the computer MIDI keyboard is off, else its octave, base note and velocity. */
    juce::var computerKeyboardVar() const;
    /** Where a clip lies: its track's name and its index on that track, walking the
        edit's audio tracks in order; false for a null clip, without an edit, or when not found. */
    bool clipAddress (tracktion::engine::Clip* clip, juce::String& trackName, int& index) const;
    /** The appenders, in the order a build runs them; each leaves a non-object alone. */
    void appendSessionWait (juce::var& snapshot);
    void appendOpenProjects (juce::var& snapshot);
    void appendSessions (juce::var& snapshot);
    /** The OSC bridge's "listening" and the view choices (viewChoices). */
    void appendViewState (juce::var& snapshot);
    /** The snapshot's "arrange_view": the visible span, follow, draw mode, the grid keys and automation editing. */
    juce::var arrangeViewVar() const;
    void appendMixSum (juce::var& snapshot);
    void stampSnapshotSeq (juce::var& snapshot);
    /** The chat-session listing: the active id, at most 12 sessions and their total. */
    static juce::var sessionsVar (const juce::Array<chatsessions::Meta, juce::DummyCriticalSection, 0>& metas,
                                  const juce::String& activeId);
    /** The edit's key as "A min"; empty when it has none or only plain C major. */
    juce::String projectKeyText() const;
    /** The panels hidden for lack of space: "engineer,browser" or, spoken, "The chat and the browser are". */
    juce::String panelsHiddenForSpace (bool spoken) const;
    /** The project's chat sessions, newest listing order (none are kept yet). */
    juce::Array<chatsessions::Meta, juce::DummyCriticalSection, 0> chatSessionMetas() const;

    //==============================================================================
    // Brain command entry: the brain's command requests, guarded, confirmed, run and
    // answered (daw/window/commands/DawComponentBrainEntry.cpp), the agent and remote
    // guards (daw/window/commands/DawComponentGuards.cpp) and the read-back, tool lines
    // and glow (daw/window/commands/DawComponentReadBack.cpp). Message thread unless said.

    /** One command request of the brain on its way to the message thread. */
    using BrainRequest = dawagent::BrainRequest;

    /** Which tool lines fold together: key, head, unit, item (all empty = no fold). */
    using ToolFold = EngineerPanel::ToolFold;

    /** One command request of the brain as its reader hears it (dawcore::brainentry::request:
        the session's own handler of the brain's requests); the window shows it (asksTheUser,
        askForBrain, brainCommandRefused, brainCommandStarts, brainRoutingStarts). */
    void handleBrainRequest (const juce::String& key, const juce::var& args, int turn, BrainReply reply);
    /** Runs the request's command in its turn and answers it (dawcore::brainentry::perform). */
    void performBrainCommand (const BrainRequest& request);
    /** The tool line, its media and the glow of a command the brain ran, once it has ended. */
    void showBrainCommandEnded (const juce::String& key, const juce::var& args, const juce::var& commandReply, int toolLine,
                                const juce::String& before, const agentglow::Before& glow);
    /** showBrainCommandEnded, then the request answered with the session's completed reply. */
    void finishBrainCommand (const BrainRequest& request, const juce::var& commandReply, int toolLine,
                             const juce::String& before, int coeditsBefore, int coeditsAfter, const agentglow::Before& glow);
    void forgetBrainRequest (int requestNumber);

    /** Owes the brain a track rename ("old\nnew"); any thread. */
    void queueTrackRename (const juce::String& oldName, const juce::String& newName);
    /** The pending renames as [{old, new}], taken out; void when none. */
    juce::var takePendingRenames();
    /** Moves the pending renames and co-edits into a reply ("renames", "coedits"); answers
        the co-edit strings taken. */
    juce::StringArray takeRenamesAndCoeditsInto (juce::var& reply);
    /** Moves the sends not placed into a reply ("sends_not_placed" and their "coedits"). */
    void takeSendsNotPlacedInto (juce::var& reply);
    /** The co-edit that tells the brain a send is off (a set_send at -60 dB). */
    static juce::String sendRemovalCoedit (const std::pair<juce::String, juce::String>& send);

    /** The master's chain description as the guards see it; void without a master chain. */
    juce::var masterChainForGuard() const;
    /** The remote path rule for one call; empty when it may go on. */
    juce::String mcpPathRefusal (const juce::String& key, const juce::var& args) const;
    /** The path rule for a brain's export: inside the project's folders or the chosen
        export folder; empty when it may go on. */
    juce::String brainExportPathRefusal (const juce::var& args) const;
    /** False for the commands no remote caller may run or see (any thread). */
    static bool mcpCommandAllowed (const juce::String& key);
    /** The refusals every remote path shares; a brain command (fromBrain) that needs the
        user's yes passes, since the brain's entry asks the user itself. */
    juce::String mcpCommandRefusal (const juce::String& key, const juce::var& args, bool fromBrain) const;
    /** The whole check of a command a remote caller runs directly. */
    juce::String mcpRefusal (const juce::String& key, const juce::var& args);
    /** The left/right arrow keys steer the launcher's slot selection rather than the playhead. */
    bool playheadKeySteersDeck (int commandId) const;
    bool needsUserYes (const dawcmd::Spec& row, const juce::String& key, const juce::var& args) const;
    bool exportNeedsNoYes (const juce::String& key, const juce::var& args, const juce::File& folder,
                           const juce::File& secondFolder) const;

    /** The value a command sets, as a short text; empty when nothing reads back. */
    juce::String readCommandValue (const juce::String& key, const juce::var& args) const;
    static ToolFold toolFoldFor (const juce::String& key, const juce::var& args, const juce::String& target);
    void glowForAgentCommand (const juce::String& key, const juce::var& args, const juce::var& reply, const agentglow::Before& before);
    /** The clip a command addresses and every clip of the arrangement, taken before it runs;
        empty without an arrangement view. */
    agentglow::Before glowBefore (const juce::String& key, const juce::var& args) const;
    /** Shows a command's tool line in the feed, worded by describeCommand (with the given
        verb and target where it gives none), and counts it in commandsRun; answers its call
        number (0 without a panel). */
    int toolCallFor (const juce::String& key, const juce::var& args, const juce::String& before,
                     const juce::String& verbIfNone = {}, const juce::String& targetIfNone = {});

    //==============================================================================
    // Retirement
    /** Destroys the window in the slot, or sets it aside when a worker will not stop;
        the slot is empty afterwards. True when destroyed (or the slot was empty). */
    static bool retire (std::unique_ptr<DawComponent>& slot);
    /** Stops the errand and export threads within joinMs each, and the sound factory within
        factoryJoinMs (when negative: the smaller of joinMs and the factory's own leave time);
        true when all of them stopped. */
    bool stopWorkers (int joinMs, int factoryJoinMs = -1);
    void setAsideUnderWorker();
    static int settleAbandonedAtExit();

    //==============================================================================
    // Application callbacks, set by the application right after construction.
    std::function<void (const juce::String&)> onOpenProject;
    std::function<void (const juce::String&, const juce::String&)> onPickProject;
    std::function<juce::String (const juce::KeyPress&)> menuCommandNameFor;
    std::function<void()> onMenusChanged;
    std::function<void()> onOpenFolderChooser;
    std::function<void()> onOfferRelink;
    std::function<int()> getTheme;
    std::function<void (int)> onTheme;
    std::function<float()> getZoom;
    std::function<void (float)> onZoom;
    std::function<float()> getTextSize;
    std::function<void (float)> onTextSize;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onShowNotices;
    std::function<void()> onRevealCrashReports;

    //==============================================================================
    // Panel visibility and sizes (the sizes themselves: LayoutState)
    /** The panel dividers; the layout shows and places them. */
    std::unique_ptr<SplitterBar> chatSplitter, browserSplitter, launcherSplitter, mixerSplitter, dockSplitter;
    /** The dock bar's fold rule for one drag step: 27 px down folds, 27 px up unfolds. */
    void dockBarDragged (int step);
    /** The mixer wall's background menu: 1 "Narrow strips", 2 "Default strips", 3 "Wide
        strips" (the width mode ticked), a separator, 5 "In/Out" and 4 "Track Delay" (each
        ticked from its preference). */
    juce::PopupMenu stripWidthMenu() const;
    /** The command key and arguments a choice of that menu runs; an empty key for none. */
    static std::pair<juce::String, juce::var> stripWidthChoice (int choice);
    /** What a choice of that menu does: its command through invokeCommand, the reply not
        shown; nothing once the window is gone or for a dismissed menu. */
    std::function<void (int)> stripWidthMenuHandler();
    /** Lays every strip out again for the window's width mode and the view preferences:
        a strip of another mode takes the mode (and its column's width), then lays out and
        repaints (daw/mixer/DawComponentMixerView.cpp). */
    void layOutStrips();
    /** The window's look-and-feel, made the process default by the newest window. */
    PelvaronLookAndFeel lookAndFeel;
    /** The command palette while it is open; the snapshot's "command_palette_open". */
    std::unique_ptr<juce::Component> commandPalette;
    /** Opens the command palette over the window, replacing one that is open; it runs the
        chosen command through invokeChecked with keyDoorArgs (daw/window/DawComponentCommands.cpp). */
    void showCommandPalette();
    /** The mixer shows its strips: wanted, and no editor panel nor the dock overlay is open. */
    bool mixerStripsShown() const;
    /** An editor panel or the dock overlay fills the bottom area. */
    bool bottomEditorOpen() const;
    /** The most the bottom area may take of a content height (0: it gets nothing). */
    static int bottomAreaCap (int contentHeight);
    /** Some chain holds a target a hand move took from its automation (stale nodes pruned). */
    bool anyTargetOverridden();
    /** Says which panels the fit hid, once per hidden set, unless a fresh status is showing. */
    void sayPanelsHiddenForSpace();

    //==============================================================================
    // Panels and widgets, made by the constructor (daw/window/DawComponentWidgets.cpp)
    /** The mixer strips, one per track, bus, return, VCA and the master; they stand on the
        mixer wall. */
    juce::OwnedArray<ChannelStrip> strips;
    #include "daw/mixer/DawComponentStripMembers.inc"
    /** The mixer and the return strips, shown by the layout. */
    HookViewport mixerViewport, returnsViewport;
    MixerWall mixerWall;
    juce::Component returnsHolder;
    /** The file browser on the project folder (hidden until the layout shows it). */
    std::unique_ptr<FileBrowserPanel> browser;
    #include "daw/content/DawComponentBrowserMembers.inc"
    /** The reference-track card; shown in its own window, never a child of this one. */
    std::unique_ptr<ReferenceCard> referenceCard;

    /** The view switches (tooltip texts are their names). */
    ViewToggle followToggle { "Follow the playhead (auto-scroll)", ViewToggle::Glyph::follow },
               tempoLaneToggle { juce::String::fromUTF8 ("Tempo lane \xe2\x80\x94 edit the tempo map"), ViewToggle::Glyph::tempo },
               automationModeToggle { juce::String::fromUTF8 ("Automation Mode (A) \xe2\x80\x94 click a fader/knob to reveal its envelope"),
                                      ViewToggle::Glyph::automation },
               drawModeToggle { juce::String::fromUTF8 ("Draw Mode (B) \xe2\x80\x94 pencil-draw automation"), ViewToggle::Glyph::draw },
               reenableAutomationButton { juce::String::fromUTF8 ("Re-Enable Automation \xe2\x80\x94 restore overridden curves"),
                                          ViewToggle::Glyph::reenable, false },
               tooltipsToggle { juce::String::fromUTF8 ("Tooltips\nExplain whatever the mouse is over. Same switch as Preferences \xe2\x96\xb8 Appearance \xe2\x96\xb8 Help."),
                                ViewToggle::Glyph::tooltips };
    /** Tips show only while the tooltips preference is on. */
    dawtips::TipWindow tipWindow { this, 500 };
    ViewToggle browserToggle { "Browser", ViewToggle::Glyph::browser },
               dockToggle { "Dock", ViewToggle::Glyph::dock },
               chatToggle { "Chat", ViewToggle::Glyph::chat },
               mixerToggle { "Mixer", ViewToggle::Glyph::mixer },
               launcherToggle { "Clip launcher (docked beside the arrangement)", ViewToggle::Glyph::launcher };
    /** The device dock on dockHost, and the zoomed device view shown in its place. */
    std::unique_ptr<DeviceChainView> deviceView;
    std::unique_ptr<juce::Component> dockOverlay;
    std::unique_ptr<TransportBar> transportBar;
    ViewToggle automationArmToggle { juce::String::fromUTF8 ("Automation Arm \xe2\x80\x94 while playing, fader/knob moves write automation"),
                                     ViewToggle::Glyph::arm };
    /** The edit picker lists the library's edits; entry n is editPickerIds[n - 1]. */
    juce::ComboBox editPicker, projectPicker;

    /** Constructor steps: the device hosts and their hooks, the device view, the view
        switches, the transport and pickers, the reference card, the browser, the mixer area. */
    void bindDeviceHosts();
    void makeDeviceView();
    void makeViewToggles();
    void makeTopBarControls();
    void makeReferenceCard();
    void makeBrowser();
    void makeMixerArea();
    /** Makes the transport bar anew on the edit and installs its callbacks
        (daw/transport/DawComponentTransport.cpp). */
    void rebuildTransport();
    /** Hands every overridden automation target of every chain back to its lane. */
    void reenableOverriddenAutomation();
    void editPickerChanged();

    //==============================================================================
    #include "daw/transport/DawComponentTransportMembers.inc"

    //==============================================================================
    // Project lists (daw/window/session/DawComponentLibrary.cpp)
    /** Refills the edit picker with the library's edits and "+ New Edit…". */
    void refreshEditPicker();
    /** Hands the browser the library's items and edits. */
    void refreshLibraryBrowser();
    /** Hands the browser the hostable plug-ins and the quarantined names. */
    void refreshPluginBrowser();
    /** Loads the project's chat sessions (writing nothing in a scratch folder) and shows them. */
    void ensureSessions();
    /** Hands the engineer panel the chat sessions; nothing without the panel. */
    void pushSessions();
    /** The engine's known plug-ins without the workstation's own, one per name and format. */
    std::vector<FileBrowserPanel::PluginInfo> availablePluginInfos() const;

    //==============================================================================
    // Known tracks and fold signature (daw/window/DawComponentKnownTracks.cpp)
    void rebuildConsoleTracks();
    /** The folded groups, "\n--\n", the device view's folded boxes: equal exactly when the
        fold states are. */
    juce::String foldSignature() const;
    /** The colour every view shows for a track: its own, else its palette slot's. */
    juce::Colour effectiveTrackColour (const juce::String& name) const;

    //==============================================================================
    // Scripted runs (daw/window/DawComponentScriptedRuns.cpp)
    /** The environment variable's value when the application runs from under a folder named
        "_artefacts", else empty. */
    static juce::String developmentHook (const char* name);
    void armScriptedRuns();

    /** Reads the edit's stored view state (folded groups and devices) into the window. */
    void readViewFromEdit();

    //==============================================================================
    // Plug-in crash guard (daw/plugins/DawComponentPluginGuard.cpp)
    /** The session's (dawcore::PluginPedal::stampBeforeLoad). */
    void stampPluginPedalBeforeLoad (const juce::File& editFile, juce::StringArray alsoLive);
    /** The rack chains' nodes follow the edit (syncRackChainNodes) and the session's entry in
        the crash guard's list names the edit's live hosted plug-ins (dawcore::PluginPedal::refresh). */
    void refreshPluginPedal();
    /** The session timer's lost-file poll: the session's (Session::watchLostAudio), which
        pins each new lost read on this edit's plug-ins, words the notice and keeps the
        records in line with the edit (daw/core/PluginFilesWatch.h). */
    void watchLostAudio();
    /** Shows a notice in the window's notice line and the engineer panel's turn, once per
        text in 30 s (PluginFilesWatch::notice). */
    void showNotice (const juce::String& text);
    /** SessionHost: the notice line and the engineer panel's turn show the text. */
    void pluginFilesNotice (const juce::String& text) override;
    /** The window's leaving: its lost-file records and its registry entry go, the pedal and
        the active plug-ins follow. */
    void leavePluginGuard();

    #include "daw/plugins/DawComponentPluginWindowMembers.inc"
    #include "daw/devices/DawComponentHostedListMembers.inc"

    //==============================================================================
    // Status line
    /** The assistant's chat panel. */
    std::unique_ptr<EngineerPanel> engineerPanel;
    /** Runs a feed call on the panel; what is said before the panel exists waits in
        pendingFeedCalls, which makeEngineerPanel replays in order. */
    void toFeed (std::function<void (EngineerPanel&)> call);
    std::vector<std::function<void (EngineerPanel&)>> pendingFeedCalls;
    /** A line for the feed, routed by its first character (EngineerPanel::append). */
    void feedLine (const juce::String& text);
    /** A status line for the feed; endsTurn closes the live run. */
    void feedStatusLine (const juce::String& text, bool endsTurn) override;

    //==============================================================================
    // Component
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;
    /** The top band is the window's title bar; three parts of its display answer clicks
        (daw/window/DawComponentTopBar.cpp). */
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    /** Shows the engineer panel and gives its composer the keys, caret at the end. */
    void openEngineerFromTopBar();
    /** Paints the top band: background lines and the display in lcdArea. */
    void paintTopBar (juce::Graphics&);
    /** The tooltip of the display part under a position of the window (empty elsewhere). */
    juce::String tooltipAt (juce::Point<int> position) const;
    /** The display's MIDI label: "KEYS " and the typing keyboard's lowest C while it is on
        (middle C written as C3), else "MIDI". */
    juce::String midiLabel() const;

    // ApplicationCommandTarget (daw/window/DawComponentCommands.cpp)
    ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    juce::ApplicationCommandManager commandManager;

    //==============================================================================
    #include "daw/window/DawComponentTrackViewMembers.inc"
    #include "daw/agent/DawComponentComposerMembers.inc"

    //==============================================================================
    // Commands
    #include "daw/window/DawComponentCommandMembers.inc"
    #include "daw/window/session/DawComponentForegroundMembers.inc"
    #include "daw/remote/DawComponentRemoteMembers.inc"
    #include "daw/prefs/DawComponentPrefsMembers.inc"

    //==============================================================================
    // The session timer and its watchers (daw/window/DawComponentTimer.cpp and the
    // watchers' own files).
    #include "daw/window/DawComponentTimerMembers.inc"
    #include "daw/window/session/DawComponentUndoFollowUpMembers.inc"

    // Switching edits (daw/window/session/DawComponentEditSwitch.cpp).
    #include "daw/window/session/DawComponentEditSwitchMembers.inc"
    #include "daw/window/DawComponentTeardownMembers.inc"

    using WorkerThread = dawwindow::WorkerThread;

private:
    bool folderLooksEmpty = false;
    std::atomic<bool>& scratch = session->opening().scratch;
    juce::WeakReference<DawComponent> weakSelf;

    juce::StringArray pickerPaths, pickerNames;
    int pickerCurrent = 0;

public:
    /** The engine's audio inputs were opened for the session: the session's. */
    bool& inputsOpened = session->inputsOpened();
    /** The session's connection to the brain (daw/core/brain/BrainLink.h). */
    BrainClient& brain = session->brain().client();
    /** The brain link's co-edit queue, its sent batches and its lock, the hello owed and
        the flush's marks, as the session keeps them. */
    juce::CriticalSection& coeditLock = session->brain().coeditLock;
    juce::StringArray& coeditQueue = session->brain().coeditQueue;
    std::vector<dawsession::CoeditSent>& coeditSent = session->brain().coeditSent;
    std::atomic<bool>& helloOwed = session->brain().helloOwed;
    /** The tracks were made from the folder's audio (told to the brain once): the session's. */
    std::atomic<bool>& stemsFromFolder = session->brainLink().stemsFromFolder;
    std::atomic<bool>& coeditFlushInFlight = session->brain().flushInFlight;
    std::atomic<bool>& checkpointOwed = session->brain().checkpointOwed;
    /** The counter every snapshot build draws its "seq" from: the session's. */
    int& snapshotSeq = session->brainLink().snapshotSeq;
    /** The "open_edit" an edit switch still owes the brain and when its retry last went, as
        the session keeps them (daw/core/project/OpenEditOwed.h). */
    juce::String& openEditRetryDir = session->openEditOwed().dir;
    juce::uint32& openEditRetryAt = session->openEditOwed().lastTriedAt;

private:

    // Track renames not yet told to the brain, as the session's errands keep them.
    juce::CriticalSection& renameLock = session->errandQueues().renameLock;
    juce::StringArray& pendingRenames = session->errandQueues().pendingRenames;
public:
    /** The stems to register or restore, the key typed for "set_api_key", the remote tool
        call waiting for "mcp_tool" and the routing queued behind a turn, as the session's
        errands keep them. */
    juce::CriticalSection& registerLock = session->errandQueues().registerLock;
    juce::StringArray& registerQueue = session->errandQueues().registerQueue;
    juce::StringArray& restoreStems = session->errandQueues().restoreStems;
    /** A duplicated lane's plug-in id maps, waiting for its registration. */
    std::map<juce::String, juce::var>& pendingAfterMaps = session->errandQueues().pendingAfterMaps;
    juce::String& pendingApiKey = session->errandQueues().pendingApiKey;
    juce::WaitableEvent& parkEvent = session->errandQueues().parkEvent;
    juce::uint32& parkMs = session->errandQueues().parkMs;
    std::shared_ptr<RemoteCall>& pendingRemoteCall = session->errandQueues().pendingRemoteCall;
    juce::CriticalSection& remoteCallLock = session->errandQueues().remoteCallLock;
    std::atomic<bool>& remoteToolRunning = session->errandQueues().remoteToolRunning;
    juce::CriticalSection& routingLock = session->errandQueues().routingLock;
    std::deque<RoutingJob>& routingJobs = session->errandQueues().routingJobs;
    std::deque<dawagent::AfterTurnJob>& afterTurnJobs = session->errandQueues().afterTurnJobs;
    int& afterTurnIdleTicks = session->errandQueues().afterTurnIdleTicks;
    /** The routing fields: the request the next routing errand runs. */
    PendingRouting& pendingRouting = session->errandQueues().routing;
    /** The standing copy's throttle, the session's (daw/core/Recovery.h). */
    using StandingCopyState = dawcore::RecoveryState::StandingCopyThrottle;
    static inline int& standingCopyQuietMs = dawcore::RecoveryState::standingCopyQuietMs;
    StandingCopyState& standingCopyState = session->recovery().standingCopyThrottle;

private:

    // Rescue copies: the target is registered while the project opens; the version counter,
    // the version on disk and the standing copy are the session's (daw/core/Recovery.h).
    TreeVersion& treeVersion = session->recovery().treeVersion;
    rescuesave::Copy& standingCopy = session->recovery().standingCopy;
    std::shared_ptr<std::atomic<juce::int64>>& versionOnDisk = session->recovery().versionOnDisk;
    void registerForRescue();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showPostedStatus (const juce::String& text, bool offerRetry, bool fromMessageThread, bool asWarning);
    void showEngineWarning (const juce::String& text);
    /** Gives the engine's interface behaviour the edit and the warning hook. */
    void installEngineHooks();
    void installChainHooks (const juce::String& id, tracktion::engine::DeviceChainPlugin& chain);
    /** Makes the five splitter bars and adds them hidden (construction). */
    void makeSplitters();
    /** Makes the engineer panel, hands it the opening's feed lines and the sessions. */
    void makeEngineerPanel();
    /** Opens the audio device (outputs only) and the MIDI inputs, and starts watching them. */
    void openDevices();
    /** The session's opening (dawcore::opening::open): the lock, recovery, rescue, library,
        the edit itself and every model step that takes it up; the window keeps the plain
        track names it made. */
    void openEdit();
public:
    // The session's opening as the window shows it (SessionHost, daw/window/session/DawComponentProject.cpp).
    /** An alert once the window is up (none without a screen). */
    void openedTwice (const juce::String& text) override;
    /** The status line, and the notice held until seen with its alert. */
    void unreadableEdit (const juce::String& statusLine, const juce::String& notice, const juce::String& title) override;
    /** Added to the status line and fed as a line of the engineer feed. */
    void openingReport (const juce::String& text) override;
    /** The import report's card, the status line holding its notice. */
    void importReportKept (const juce::String& notice) override;
    /** "for this window". */
    juce::String oscUnboundFor() const override;
    /** The window's engine hooks (installEngineHooks). */
    bool showsEngineWarnings() override;
    /** The window's own rescue target (registerForRescue). */
    bool registersRescue() override;
    /** settleLoad, a turn later. */
    bool settlesOpeningLater() override;
    /** A notice the user must not miss (a damaged file kept aside): it stands in the engineer
        feed, and the status line shows it in place of passing texts until the user clicks or
        types in the window or closes the alert that comes with it (alert: shown once the
        window is up). */
    void holdNotice (const juce::String& text, const juce::String& alertTitle = {});
    /** The held notice was seen: the status line shows passing texts again. */
    void noticeSeen();
    /** What the status line shows: the held notice while there is one, else the status. */
    juce::String shownStatusText() const   { return heldNotice.isNotEmpty() ? heldNotice : statusText; }
    /** The short message of the top bar (setStatusBar, the phases, "reference loaded") while it
        is younger than five seconds and newer than the status line's text; empty otherwise. */
    juce::String freshStatusBarText() const;
    /** What the top bar's display says in place of "ENGINEER" while no turn is busy: the held
        notice, else the newer of a fresh status and a fresh top-bar message; empty for none. */
    juce::String idleDisplayText() const;
    juce::String heldNotice;
    /** What the import that made this project left out, when its report is still kept: the
        status line holds it and the card lists it whole, until the card is closed
        (daw/window/session/DawComponentImportReport.cpp). */
    void showImportReportIfKept();
    /** The card is closed: the status line lets the notice go and the report is forgotten. */
    void closeImportReport();
    std::unique_ptr<ImportReportCard> importReportCard;
private:
    struct HeldNoticeWatch : juce::MouseListener, juce::KeyListener
    {
        std::function<void()> onDown;
        void mouseDown (const juce::MouseEvent&) override   { if (onDown != nullptr) onDown(); }
        bool keyPressed (const juce::KeyPress&, juce::Component*) override
        {
            // Seen, and the key still does what it does.
            if (onDown != nullptr)
                juce::MessageManager::callAsync ([down = onDown] { down(); });
            return false;
        }
    } heldNoticeWatch;
    juce::Component::SafePointer<juce::AlertWindow> heldNoticeAlert;
    void settleLoad();
    void addReport (const juce::String& message);
    void releaseLock();
    bool editFileIsBlocked();
    void pickerChanged();

public:
    /** Watches the edit's state from the end of construction (daw/window/EditWatcher.h). */
    std::unique_ptr<EditWatcher> editWatcher;

    /** The session's errand thread (daw/core/brain/Errands.h) and the errand it runs; the
        window stops it in its teardown, before its members go. The export's thread is the
        session's run's, which goes with the session. */
    dawcore::ErrandThread& runThread = session->errands().thread();
    juce::String& currentErrand = session->errands().current;
    /** Asynchronous chats sent and not yet answered: chat id to send time (ms counter), the
        session's (daw/core/ChatWaits.h). */
    juce::CriticalSection& pendingChatLock = session->chatWaits().lock;
    std::map<juce::String, juce::uint32>& pendingChats = session->chatWaits().pending;
    /** The last asynchronous chat id given out: the session's. */
    int& lastChatId = session->chatWaits().lastId;
    /** The chat sessions of the open edit (the current one's id is chatSessionId), whether
        the active transcript was written since it was loaded into the feed, and the flag a
        failed queued write raises: the session's (daw/core/ChatRail.h). */
    chatsessions::List& chatSessions = session->chatRail().sessions;
    bool& chatWrittenSinceLoad = session->chatRail().writtenSinceLoad;
    std::shared_ptr<std::atomic<bool>>& chatWriteFailed = session->chatRail().writeFailed;
    /** The pictures that went with each recent message, by its text: the session's. */
    std::map<juce::String, juce::StringArray>& picturesByMessage = session->chatRail().picturesByMessage;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (DawComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DawComponent)
};
