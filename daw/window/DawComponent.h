#pragma once

#include "daw/agent/BrainClient.h"
#include "daw/app/StoredIds.h"
#include "daw/app/UiState.h"

#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/Engine.h"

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
    juce::File projectFolder, projectDir, editFile;
    std::unique_ptr<tracktion::engine::Edit> edit;
    std::unique_ptr<tracktion::engine::EditFileOperations> fileOperations;
    bool folderLooksEmpty = false;

    juce::StringArray pickerPaths, pickerNames;
    int pickerCurrent = 0;

    // Co-edits waiting for the brain, and track renames not yet told to it.
    juce::CriticalSection coeditLock, renameLock;
    juce::StringArray coeditQueue, pendingRenames;

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void openEdit();
    void pickerChanged();

    JUCE_DECLARE_WEAK_REFERENCEABLE (DawComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DawComponent)
};
