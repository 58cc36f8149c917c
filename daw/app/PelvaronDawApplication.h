#pragma once

#include "UiState.h"
#include "Updater.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class DawComponent;

/** Set by the SIGTERM handler only; the watcher takes it on the message thread. */
extern std::atomic<bool> g_sigtermRequested;

/** The one application object: the program from start-up to the last exit. It owns every
    session window (one per open project, oldest first), the main window and the
    application command manager. Everything here runs on the message thread. */
class PelvaronDawApplication final : public juce::JUCEApplication,
                                     public juce::MenuBarModel,
                                     private juce::Timer
{
public:
    PelvaronDawApplication();
    ~PelvaronDawApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    // Application commands and menus (PelvaronDawApplicationMenus.cpp).
    ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    /** The menu bar shown at the top of the main window: "Quorvel" (About), then File,
        Edit, View and Help. */
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** Makes the application's command manager when there is none yet, registers every
        application command with it, makes the application its first target and lets the
        menu bar watch it. */
    void registerApplicationCommands();
    juce::ApplicationCommandManager* getCommandManager() const noexcept { return commandManager.get(); }
    /** The session window shown in the main window, or none. */
    DawComponent* currentWindow() const;
    /** Shows a session window as the main window's content (making the main window when
        there is none) and makes its folder the current project folder; null takes the
        content away. The window stays its owner's. */
    void showWindow (DawComponent* window);
    /** The application's keys reach the window before its own (an application command
        wins a key it shares with a catalogue command). */
    void giveApplicationKeysTo (juce::Component& component);

    /** One row of the Edit menu: a label (empty for a separator) and a catalogue command. */
    struct EditMenuRow
    {
        juce::String label;
        int commandId = 0;
    };
    /** The Edit menu's rows, built on first use. */
    static const std::vector<EditMenuRow>& editMenuRows();

    /** The ids of the application commands, recent projects and "Clear Menu". */
    enum MenuIds
    {
        newProjectId = 24577, openProjectId = 24578, saveProjectId = 24579, exportId = 24580,
        preferencesId = 24581, zoomInId = 24583, zoomOutId = 24584, actualSizeId = 24585,
        skinJadeId = 24586, skinLimeId = 24587, checkUpdatesId = 24588, skinCobaltId = 24589,
        skinCrimsonId = 24590, skinVioletId = 24591, skinCopperId = 24592, meterPhosphorId = 24593,
        meterSolidId = 24594, meterBlocksId = 24595, meterDotsId = 24596, meterScanId = 24597,
        meterMonoId = 24598, skinSteelId = 24599, reportProblemId = 24601, showLogsId = 24602,
        noticesId = 24603, importDawprojectId = 24604, largerTextId = 24606, smallerTextId = 24607,
        defaultTextId = 24608, quitId = juce::StandardApplicationCommandIDs::quit,
        recentFirstId = 21040, clearRecentId = 21247
    };

    /** The running application object, or none. */
    static PelvaronDawApplication* get();

    //==============================================================================
    /** True when the command line asks only for the self-check. */
    static bool isSelfCheck (const juce::String& commandLine);

    /** The folder named by the command line: every token that does not start with "-"
        names one (relative to the working folder unless absolute), the last one counts.
        None gives an empty file. The folder is neither tested nor created. */
    static juce::File folderFromCommandLine (const juce::String& commandLine, const juce::File& workingFolder);

    /** The start-up folder: the command line's, else the first recent project that
        still exists, else a new untitled folder (created). */
    static juce::File chooseStartupFolder (const juce::String& commandLine, const juce::StringArray& recent,
                                           const juce::File& workingFolder);

    /** The next free "Untitled", "Untitled 2" … folder in the projects root (not created). */
    static juce::File nextUntitledDir();

    /** "Quorvel — " and the folder's name. */
    static juce::String titleFor (const juce::File& folder);

    /** The About box's text. */
    juce::String aboutText();

    /** The open-source notices file of this copy: inside the application's resources, else
        "daw/THIRD_PARTY_NOTICES_PUBLIC.txt" in the nearest folder above the program. */
    static juce::File findThirdPartyNotices (const juce::File& applicationRoot);

    /** The folder the program runs from: the folder above "bin" for an installed copy,
        else the program's own folder. */
    static juce::File applicationRoot();

    /** True when this copy runs from a build tree (its path holds "_artefacts/"). */
    static bool runsFromBuildTree();

    /** What SIGTERM writes for one window before the program ends: the co-edits and the
        chat, a run stopped (at most 3 s), an export's borrow given back without its owed
        save, then the temporary version. */
    static void sigtermSaveWindow (DawComponent& window);

    //==============================================================================
    void rememberRecentProject (const juce::File& folder);
    void refreshProjectPickers();
    void wireProjectCallbacks (DawComponent& window);
    void pickOpenProjectFolder();
    /** "Import DAWproject…": picks a .dawproject file and imports it as a new project
        through the session window's command. */
    void importDawproject();
    void switchProject (const juce::File& folder);

    void saveUiState();
    void showThirdPartyNotices();
    void showAbout();
    /** "Report a Problem…": what a useful report holds and where the logs are, with a way
        to show the logs folder. */
    void showReportProblem();
    /** Makes the logs folder when it is missing and shows it in the file manager. */
    void revealLogs();

    // Look files
    void loadZoom();
    void loadTextSize();
    void loadTheme();
    void loadMeterStyle();
    void applyZoom (float factor, bool store);
    void applyTextSize (float factor, bool store);
    void applyTheme (int skin, bool store);
    /** Sets the meter look (0 … 5) for every meter, stored when asked. */
    void applyMeterStyle (int style, bool store);
    float getZoomFactor() const noexcept     { return zoomFactor; }
    int getSkin() const noexcept             { return skinNumber; }

    // Quit flow
    void askAboutRunningExport (const juce::String& verb, std::function<void()> then);
    void confirmSaveThen (const juce::String& label, std::function<void()> then, bool honourDeclines);

    // Start-up prompts and the update check
    void runStartupPrompts();
    /** Offers to recover the newest recovery snapshot of the shown project, when its
        window found any at opening. */
    void offerRecoveryIfNeeded();
    /** Closes the project's window and opens the folder again in a new one. */
    void reloadProject (const juce::File& projectFolder);
    void offerCrashReportIfNeeded();
    void offerPluginGuardAlertIfNeeded();
    /** Tells, once, about an update the installer could not install. */
    void reportLastUpdateIfNeeded();
    /** Offers to relink the shown project's missing media: an alert listing them, then a
        folder chooser, then the report of the relink (nothing when none are missing). */
    void offerRelinkIfNeeded();
    /** The automatic update check once no dialog is open: while one is, it tries again
        after 5000 ms, at most triesLeft more times; then it checks anyway. */
    void checkForUpdatesAfterLaunchPrompts (int triesLeft);
    /** How the update check's retry is scheduled (juce::Timer::callAfterDelay unless a
        test replaces it). */
    static inline std::function<void (int milliseconds, std::function<void()>)> scheduleAfterDelay
        = [] (int ms, std::function<void()> fn) { juce::Timer::callAfterDelay (ms, std::move (fn)); };
    /** Starts one update check; the user's checks report every result, the automatic one
        only an offer. */
    void checkForUpdates (bool askedByUser);
    /** What the update flow needs of the application, holding it weakly. */
    qupdate::Host updateHost();

    const std::vector<std::unique_ptr<DawComponent>>& getWindows() const noexcept { return windows; }
    const juce::StringArray& getRecentProjects() const noexcept { return recentProjects; }
    const juce::File& getCurrentProjectFolder() const noexcept { return currentProjectFolder; }

    class MainWindow;
    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    /** Polls the SIGTERM flag every 250 ms on the message thread. */
    class SigtermWatcher final : public juce::Timer
    {
    public:
        std::function<void()> action;
        void timerCallback() override;
    };

    /** The exit code of a scanner child that cannot reach its host. */
    static constexpr int scanChildUnreachableExitCode = 3;

private:
    bool selfCheckOnly = false;
    bool scanChildOnly = false;
    juce::String lastSavedPrefsText;
    float zoomFactor = 1.0f;
    int skinNumber = 6;
    std::vector<std::unique_ptr<DawComponent>> windows;
    SigtermWatcher sigtermWatcher;
    std::unique_ptr<MainWindow> mainWindow;
    // Made in initialise: its construction brings up the desktop, which a self-check
    // process must never do (it would write the desktop settings cache under HOME).
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::File currentProjectFolder;
    juce::StringArray recentProjects;
    dawui::UiState uiState;
    bool reviewInProgress = false;

    void timerCallback() override;
    void sigtermSaveAndExit();
    static void installSigtermHandler();

    struct UnsavedReview;
    void askAboutNextProject (std::shared_ptr<UnsavedReview>);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PelvaronDawApplication)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelvaronDawApplication)
};
