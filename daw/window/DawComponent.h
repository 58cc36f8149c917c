#pragma once

#include "daw/agent/BrainClient.h"
#include "daw/app/RescueSave.h"
#include "daw/app/StoredIds.h"
#include "daw/app/UiState.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawSaving.h"

#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/Engine.h"
#include "engine/model/projects/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The session window: one instance owns everything one open project needs — its
    engine and edit, the panels, the brain client and the worker threads. The application
    creates one per project folder and shows it as the main window's content; it is
    always made on the heap. Its methods are implemented by area, in the folder of each
    area (DawComponentProject.cpp in session/, DawComponentBrain.cpp in agent/ …). */
class DawComponent : public juce::Component,
                     public juce::TooltipClient,
                     public juce::DragAndDropContainer,
                     public juce::ApplicationCommandTarget,
                     private juce::Timer,
                     private juce::ChangeListener
{
public:
    explicit DawComponent (juce::File folder);
    ~DawComponent() override;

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
    // Project
    const juce::File& getProjectFolder() const noexcept     { return projectFolder; }
    tracktion::engine::Engine& getEngine() noexcept          { return engine; }
    tracktion::engine::Edit* getEdit() const noexcept        { return edit.get(); }

    /** True when the folder held no entry, or only hidden ones, when the window opened. */
    bool folderWasEmpty() const noexcept                     { return folderLooksEmpty; }

    /** Writes the edit's temporary version (what recovery offers on the next start). */
    void autosaveTempVersion();

    /** Saves the edit to its file; false when it could not be written. */
    bool saveSession();

    //==============================================================================
    // Rescue copies (daw/session/DawComponentRescue.cpp)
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

    /** The edit version counter: +1 for every change of the watched tree except the
        playhead position of the transport. */
    class TreeVersion : private juce::ValueTree::Listener
    {
    public:
        ~TreeVersion() override;
        void watch (const juce::ValueTree& tree);
        bool watches (const juce::ValueTree& tree) const noexcept   { return watched == tree; }
        juce::int64 get() const noexcept                            { return count.load(); }
        void bump() noexcept                                        { ++count; }

    private:
        juce::ValueTree watched;
        std::atomic<juce::int64> count { 0 };

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override      { ++count; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++count; }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override       { ++count; }
        void valueTreeRedirected (juce::ValueTree&) override                        { ++count; }
    };

    //==============================================================================
    // Opening and saving (daw/session/DawComponentProject.cpp)
    /** Turns the window's scratch folder into a project (lock, library, chat files); does
        nothing when the folder already is one. Callable from any thread. */
    void becomeProject (const juce::String& reason);
    /** True while nothing may be written into the folder (a scratch folder). */
    bool isScratch() const noexcept                          { return scratch.load(); }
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
    /** The opening reports: files left out, and what was (not) brought in. */
    void sayFilesLeftOut (const juce::StringArray& namedMaster, const juce::StringArray& sameName);
    void sayFolderOpened (int tracksMade, const juce::StringArray& notBroughtIn);
    /** The renames still owed to the brain ("old\nnew"). */
    juce::StringArray getPendingRenames() const;

    /** Track name ("master" for the master) to device chain, and the plain track names. */
    dawsession::TrackedNodes trackedNodes;
    juce::StringArray trackNames;
    /** Frozen tracks whose renders did not survive the load. */
    std::vector<dawsession::FreezeSaid> freezesLost;
    /** The tracks were made from the folder's audio (told to the brain once). */
    bool stemsFromFolder = false;
    /** The brain is to hear a fresh hello before the next errand. */
    std::atomic<bool> helloOwed { false };
    /** Another live copy's pid when it held the lock at opening, else 0. */
    int lockHolderAtOpen = 0;
    /** The unreadable edit file could be neither moved nor copied aside: it still lies at
        the edit file's place and a save must not write over it. */
    bool editFileUnkept = false;
    /** The settled load lets the session timer treat changes as the user's. */
    bool armed = false;
    /** Why the scratch folder became a project (empty while it has not). */
    juce::String becameProjectReason;
    std::atomic<bool> coeditFlushInFlight { false }, checkpointOwed { false };
    std::atomic<bool> tempCopyWritten { false };
    bool saveAfterExport = false, keepEditChanged = false;
    juce::StringArray foldedGroups;
    std::vector<dawsession::CoeditSent> coeditSent;

    //==============================================================================
    // Library and recovery (daw/session/DawComponentLibrary.cpp, DawComponentRecovery.cpp)
    /** Makes sure the open session has its library, with the main edit and its stems. */
    void openLibrary();
    /** The brain folder of an edit item: the project folder for the main edit, else
        ".edits" and the item id in file-name form. */
    juce::File editBrainDir (const juce::ReferenceCountedObjectPtr<tracktion::engine::ProjectItem>& editItem) const;
    /** The brain folder of one of the project's edit files; the empty file for others. */
    juce::File brainDirForEditFile (const juce::File& editFile) const;
    /** Tells the user where the last save went after a recovery. */
    void noteRecovered (const juce::File& kept);
    /** Set at opening when the project has recovery snapshots to offer. */
    bool recoveryOffered = false;

    /** An export is rendering; set and cleared by the export thread. */
    std::atomic<bool> exportRunning { false }, exportCancel { false };

    /** The change count at which the user chose not to save; -1 when not declined. */
    int declinedAtChangeCount = -1;

    //==============================================================================
    // Interface state
    void applyUiState (const dawui::UiState&);
    void captureLayoutInto (dawui::UiState&) const;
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
    void flushCoeditsNow (int budgetMs);
    void saveChatHistory (bool final);
    void parkUnheardCoedits();

    //==============================================================================
    // Retirement
    /** Destroys the window in the slot, or sets it aside when a worker will not stop;
        the slot is empty afterwards. True when destroyed (or the slot was empty). */
    static bool retire (std::unique_ptr<DawComponent>& slot);
    bool stopWorkers (int joinMs);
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
    // Panel visibility and sizes
    bool browserShown = true, chatShown = true, mixerShown = true, dockShown = true, launcherShown = true;
    bool sessionRailShown = true;
    int launcherWidth = 420;
    int chatWidth = 418, browserWidth = 200, headWidth = 188;
    int chatWidthCarry = 0;
    int bottomHeight = 240, mixerHeight = 0;
    int mixerWidthMode = 1;
    int pianoLaneHeight = 0;
    int spectrogramPicture = 0, spectrogramUnder = 0;
    bool spectrogramFull = false;
    bool autoWarpImport = true;
    juce::StringArray ioFoldedStrips;

    juce::ToggleButton browserToggle, chatToggle, mixerToggle, dockToggle, launcherToggle;
    juce::ComboBox projectPicker;

    /** The unique id of this window (a random UUID), its key in process-wide registries. */
    const juce::String windowId;

    //==============================================================================
    // Status line
    juce::String statusText { "idle" };
    juce::uint32 statusAt = 0;
    /** Opening reports owed to the engineer feed ("· " and the report), in order; the
        engineer panel shows and empties them once it exists. */
    juce::StringArray engineerFeedLines;

    //==============================================================================
    // Component
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override    { return {}; }

    // ApplicationCommandTarget
    ApplicationCommandTarget* getNextCommandTarget() override   { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override               { return false; }

    juce::ApplicationCommandManager commandManager;

    /** A worker thread of the window; started with its first job. */
    class WorkerThread : public juce::Thread
    {
    public:
        using juce::Thread::Thread;
        void run() override;
        juce::WaitableEvent wake;
    };

    WorkerThread runThread { "daw-agent-run" };
    WorkerThread exportThread { "daw-export" };

    BrainClient brain;

private:
    tracktion::engine::Engine engine;

    /** Re-applies the recording preferences and MIDI sync whenever the engine's audio
        device or MIDI devices change (daw/session/DawComponentDevices.cpp). */
    class WaveInputWatch : private juce::ChangeListener
    {
    public:
        explicit WaveInputWatch (tracktion::engine::Engine&);
        ~WaveInputWatch() override;

        /** Called after the preferences were applied (e.g. to let MIDI arming follow). */
        std::function<void()> callback;

    private:
        tracktion::engine::Engine& engine;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
    };

    std::unique_ptr<WaveInputWatch> waveInputWatch;
    juce::String audioDeviceName;
    juce::File projectFolder, projectDir, editFile;
    std::unique_ptr<tracktion::engine::Edit> edit;
    std::unique_ptr<tracktion::engine::EditFileOperations> fileOperations;

public:
    /** The library project; empty while the folder is a scratch folder or none could be
        made. Declared after the engine, so that it is released before the engine goes. */
    tracktion::engine::Project::Ptr library;

private:
    bool folderLooksEmpty = false;
    std::atomic<bool> scratch { false };
    bool lockWarningShown = false;
    juce::WeakReference<DawComponent> weakSelf;

    juce::StringArray pickerPaths, pickerNames;
    int pickerCurrent = 0;

    // Co-edits waiting for the brain, and track renames not yet told to it.
    juce::CriticalSection coeditLock, renameLock;
    juce::StringArray coeditQueue, pendingRenames;

    // Rescue copies: the target is registered while the project opens.
    TreeVersion treeVersion;
    rescuesave::Copy standingCopy;
    std::shared_ptr<std::atomic<juce::int64>> versionOnDisk = std::make_shared<std::atomic<juce::int64>> (0);
    juce::String volumeUuid, folderPathOnVolume;
    void registerForRescue();

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Opens the audio device (outputs only) and the MIDI inputs, and starts watching them. */
    void openDevices();
    void openEdit();
    void openUnreadableEdit (const juce::File& stemsFolder);
    void finishOpening();
    void settleLoad();
    void addReport (const juce::String& message);
    void releaseLock();
    bool editFileIsBlocked();
    void pickerChanged();

    JUCE_DECLARE_WEAK_REFERENCEABLE (DawComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DawComponent)
};
