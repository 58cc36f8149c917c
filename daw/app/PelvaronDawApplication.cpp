#include "PelvaronDawApplication.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "AppBoundary.h"
#include "BuildInfo.h"
#include "CrashReporter.h"
#include "LostFileMapGuard.h"
#include "LookFiles.h"
#include "MainWindow.h"
#include "Prefs.h"
#include "Splash.h"
#include "Updater.h"
#include "UiTreeDump.h"

#include "daw/look/Alerts.h"
#include "daw/look/PelPalette.h"
#include "daw/look/SpokenNames.h"
#include "daw/look/TextScale.h"
#include "daw/plugins/PluginStartupCheck.h"
#include "daw/mixer/MeterLook.h"
#include "daw/platform/SystemOpen.h"
#include "daw/remote/McpTunnel.h"
#include "daw/session/DawCrashHooks.h"
#include "daw/agent/SharedBrain.h"
#include "daw/window/DawComponent.h"

#include "engine/model/PluginManager.h"
#include "daw/platform/SharedMemory.h"

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <unistd.h>

std::atomic<bool> g_sigtermRequested { false };

namespace app_detail
{
    void onSigterm (int)
    {
        // A second SIGTERM before the first was handled ends the process at once.
        if (g_sigtermRequested.exchange (true))
            ::_exit (0);
    }
}

PelvaronDawApplication::PelvaronDawApplication() = default;

PelvaronDawApplication::~PelvaronDawApplication()
{
    // The menu bar stops watching the command manager before the manager goes.
    setApplicationCommandManagerToWatch (nullptr);

    if (mainWindow != nullptr)
        mainWindow->setMenuBar (nullptr);

    mainWindow.reset();

    while (! windows.empty())
        windows.pop_back();
}

PelvaronDawApplication* PelvaronDawApplication::get()
{
    return dynamic_cast<PelvaronDawApplication*> (juce::JUCEApplication::getInstance());
}

const juce::String PelvaronDawApplication::getApplicationName()
{
    return buildinfo::productName;
}

const juce::String PelvaronDawApplication::getApplicationVersion()
{
    return buildinfo::versionText;
}

bool PelvaronDawApplication::isSelfCheck (const juce::String& commandLine)
{
    return commandLine.contains ("--self-check");
}

juce::File PelvaronDawApplication::applicationRoot()
{
    auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    auto folder = exe.getParentDirectory();
    return folder.getFileName() == "bin" ? folder.getParentDirectory() : folder;
}

bool PelvaronDawApplication::runsFromBuildTree()
{
    return appboundary::applicationPath().contains ("_artefacts/");
}

//==============================================================================
void PelvaronDawApplication::initialise (const juce::String& commandLine)
{
    // 1. A process started as the engine's plug-in scanner does nothing else: it serves its
    //    host, or, when it cannot reach the host, ends at once without touching anything.
    if (tracktion::engine::PluginManager::isChildProcessPluginScan (commandLine))
    {
        scanChildOnly = true;

        if (! tracktion::engine::PluginManager::startChildProcessPluginScan (commandLine))
            std::_Exit (scanChildUnreachableExitCode);

        return;
    }

    // 2. The self-check writes its line and nothing else.
    if (isSelfCheck (commandLine))
    {
        std::fputs (buildinfo::selfCheckLine, stdout);
        std::fflush (stdout);
        selfCheckOnly = true;
        quit();
        return;
    }

    commandManager = std::make_unique<juce::ApplicationCommandManager>();

    // 3. Crash reporter.
    crashreport::install (getApplicationVersion(), {});
    dawsession::wireCrashHooks();

    // 4. The plug-in crash guard's start-up check.
    dawguard::g_lastStartupReport = dawguard::startupCheck (dawguard::defaultPaths());
    // Plug-in editors that were open when the last run ended are asked about before they open.
    dawguard::takeEditorsLeftOpen (dawguard::defaultPaths());

    // 5. Look files, before anything is drawn.
    loadZoom();
    loadTextSize();
    loadTheme();
    loadMeterStyle();

    // 6. Preferences.
    juce::File prefsKeptAside;
    dawprefs::live() = dawprefs::load (dawprefs::defaultPrefsFile(), &prefsKeptAside);

    // 7. Interface state; a saved window of no size means a first start.
    uiState = dawui::load (dawui::defaultUiStateFile());
    const bool firstStart = uiState.w < 1 || uiState.h < 1;

    if (firstStart)
    {
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        {
            auto area = display->userArea;
            uiState.x = area.getX(); uiState.y = area.getY();
            uiState.w = area.getWidth(); uiState.h = area.getHeight();
        }
        else
        {
            uiState.x = uiState.y = uiState.w = uiState.h = 0;
        }

        uiState.maximized = false;
        uiState.engineerW = 330;
        uiState.browserW = 202;
        uiState.mixerH = 397;
        uiState.launcherW = 411;
        uiState.mixerWide = 1;
        uiState.sessionRail = 1;
    }

    // 8. Splash.
    qsplash::show (getApplicationVersion());

    // 9. Recent projects.
    recentProjects = dawui::loadRecentProjects (dawui::defaultRecentProjectsFile());

    // 10, 11. The start-up folder.
    auto folder = chooseStartupFolder (commandLine, recentProjects, juce::File::getCurrentWorkingDirectory());
    currentProjectFolder = folder;
    rememberRecentProject (folder);
    crashreport::copyBounded (crashreport::g_projectDir, folder.getFullPathName().toRawUTF8());

    // 12, 13. The session window.
    qsplash::setStatus ("Starting audio engine", 1);
    windows.push_back (std::make_unique<DawComponent> (folder));
    auto& window = *windows.back();

    // A damaged preferences file was kept aside: said once, where it stays until seen.
    if (prefsKeptAside != juce::File())
        window.holdNotice (juce::String::fromUTF8 ("your preferences file couldn't be read \xe2\x80\x94 it is kept unchanged as ")
                           + prefsKeptAside.getFullPathName() + ", and the default preferences are in use");

    // 14 – 16.
    wireProjectCallbacks (window);
    window.applyUiState (uiState);

    if (firstStart)
    {
        window.mixerShown = false;
        window.mixerToggle.setToggleState (false, juce::dontSendNotification);
    }

    if (window.folderWasEmpty())
        window.useNewProjectLayout();

    // 17. The main window.
    mainWindow = std::make_unique<MainWindow> (titleFor (folder), &window, *this,
                                               juce::Rectangle<int> (uiState.x, uiState.y, uiState.w, uiState.h),
                                               uiState.maximized);
    if (firstStart)
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            mainWindow->setBounds (display->userArea);

    // 18, 19.
    refreshProjectPickers();
    qsplash::release();

    // 20, 21. Commands and the menu bar (inside the main window). The application's keys
    // are offered before the window's own shortcuts.
    registerApplicationCommands();
    giveApplicationKeysTo (*mainWindow);

    for (auto& w : windows)
        giveApplicationKeysTo (*w);

    mainWindow->setMenuBar (this);

    // 22. SIGTERM.
    installSigtermHandler();
    sigtermWatcher.action = [this] { sigtermSaveAndExit(); };
    sigtermWatcher.startTimer (250);

    // 23. The automatic update check, after the prompts.
    if (! runsFromBuildTree() && dawprefs::live().autoCheckUpdates)
    {
        juce::WeakReference<PelvaronDawApplication> weak (this);
        juce::Timer::callAfterDelay (4000, [weak]
        {
            if (weak != nullptr)
                weak->checkForUpdatesAfterLaunchPrompts (240);
        });
    }

    // 24. Start-up prompts.
    {
        juce::WeakReference<PelvaronDawApplication> weak (this);
        juce::MessageManager::callAsync ([weak]
        {
            if (weak != nullptr)
                weak->runStartupPrompts();
        });
    }

    // 25. The application timer; what the window shows, for a driver from outside that asks.
    startTimer (5000);
    uitree::startIfAsked();

    // 26. Start marker.
    if (! runsFromBuildTree())
        qupdate::noteStarted (applicationRoot(), buildinfo::buildNumber);
}

void PelvaronDawApplication::shutdown()
{
    stopTimer();
    mcptunnel::Tunnel::shared().stop();

    if (selfCheckOnly || scanChildOnly)
        return;

    sigtermWatcher.stopTimer();
    uitree::stop();

    if (mainWindow != nullptr)
        mainWindow->setMenuBar (nullptr);

    setApplicationCommandManagerToWatch (nullptr);
    saveUiState();

    if (mainWindow != nullptr)
        mainWindow->clearContentComponent();

    while (! windows.empty())
    {
        DawComponent::retire (windows.back());
        windows.pop_back();
    }

    mainWindow.reset();
    // The brain ends with the program, also on the quick exit below that runs no destructors.
    SharedBrain::instance().discard();
    // Note-offs still repeating for closed piano rolls are sent now, not lost with the timers.
    PianoRollView::flushLateNoteOffs();

    if (! DawComponent::abandoned().empty())
    {
        DawComponent::settleAbandonedAtExit();
        ::_exit (0);
    }

    // The process exits from here on: no pass of the map-name scanner may run while the
    // statics it reads are destroyed.
    crashreport::stopMapNameScanner();
}

void PelvaronDawApplication::systemRequestedQuit()
{
    juce::WeakReference<PelvaronDawApplication> weak (this);

    askAboutRunningExport ("Quit", [weak]
    {
        if (weak == nullptr)
            return;

        weak->confirmSaveThen ("quitting", [weak]
        {
            juce::MessageManager::callAsync ([weak]
            {
                if (weak != nullptr)
                    weak->quit();
            });
        }, false);
    });
}

//==============================================================================
void PelvaronDawApplication::saveUiState()
{
    std::vector<DawComponent*> list;
    for (auto& w : windows)
        list.push_back (w.get());

    auto* front = mainWindow != nullptr ? dynamic_cast<DawComponent*> (mainWindow->getContentComponent()) : nullptr;
    auto state = DawComponent::uiStateForQuit (dawui::defaultUiStateFile(), list, front);

    if (mainWindow != nullptr)
    {
        state.maximized = mainWindow->isMaximised();
        auto b = mainWindow->getBounds();
        state.x = b.getX(); state.y = b.getY(); state.w = b.getWidth(); state.h = b.getHeight();

        if (front != nullptr)
            front->capturePrefsFromUi();
    }

    dawui::save (dawui::defaultUiStateFile(), state);
    dawprefs::save (dawprefs::defaultPrefsFile(), dawprefs::live());
    uiState = state;
}

void PelvaronDawApplication::installSigtermHandler()
{
    struct sigaction action {};
    action.sa_handler = app_detail::onSigterm;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGTERM, &action, nullptr);
}

void PelvaronDawApplication::SigtermWatcher::timerCallback()
{
    if (g_sigtermRequested.exchange (false) && action != nullptr)
        action();
}

void PelvaronDawApplication::sigtermSaveWindow (DawComponent& w)
{
    w.flushCoeditsNow (1500);
    w.saveChatHistory (true);
    w.finishChatWrites();

    if (w.runThread.isThreadRunning())
    {
        w.brain.cancelRun();
        w.brain.stopping.store (1, std::memory_order_release);
        w.runThread.signalThreadShouldExit();
        w.runThread.wake.signal();

        if (w.runThread.waitForThreadToExit (3000))
        {
            w.brain.stopping.store (0, std::memory_order_release);
            w.flushCoeditsNow (1500);
        }
    }

    w.parkUnheardCoedits();

    // An export whose put-back could not run yet still holds the edit's mutes, routing
    // and master chain: give them back first, without the save it owes.
    if (w.exportBorrow.held)
    {
        w.saveAfterExport = false;
        w.putBackExportBorrow();
    }

    w.autosaveTempVersion();

    // The process ends right after: the write must have reached the disk.
    w.settleTempVersion (5000, false);
}

void PelvaronDawApplication::sigtermSaveAndExit()
{
    for (auto& slot : windows)
        sigtermSaveWindow (*slot);

    saveUiState();

    // A clean end (the desktop's logout, a service stop): the crash guard's records of live
    // plug-ins and open plug-in windows go, as they would with the windows' teardown, so that
    // the next start does not take this end for a crash.
    for (auto& slot : windows)
        slot->leavePluginGuard();

    dawguard::forgetOpenEditorMarks (dawguard::defaultPaths());

    // Ending here skips the windows' teardown: hand back the display's shared images first.
    sharedmem::releaseOwnSegments();
    ::_exit (0);
}

void PelvaronDawApplication::timerCallback()
{
    auto* front = mainWindow != nullptr ? dynamic_cast<DawComponent*> (mainWindow->getContentComponent()) : nullptr;
    DawComponent::prefsBackstopTick (front, lastSavedPrefsText);

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i))
            dawui::nameUnnamedControls (*window);
}

//==============================================================================
void PelvaronDawApplication::showAbout()
{
    showAboutAlert (aboutText(), mainWindow.get());
}

//==============================================================================
void PelvaronDawApplication::runStartupPrompts()
{
    offerRecoveryIfNeeded();
    offerRelinkIfNeeded();
    offerPluginGuardAlertIfNeeded();
    offerCrashReportIfNeeded();
    reportLastUpdateIfNeeded();
}

void PelvaronDawApplication::reportLastUpdateIfNeeded()
{
    qupdate::reportLastOutcome (updateHost());
}

void PelvaronDawApplication::offerPluginGuardAlertIfNeeded()
{
    auto text = dawguard::startupAlertText (dawguard::g_lastStartupReport);

    if (text.isNotEmpty())
        dawalerts::show ("Plug-in crash guard", text, juce::MessageBoxIconType::WarningIcon,
                         { { "OK", 0, dawalerts::Key::returnKey } }, mainWindow.get());
}

void PelvaronDawApplication::offerCrashReportIfNeeded()
{
    auto report = crashreport::unacknowledgedReport();

    if (report == juce::File())
        return;

    dawalerts::show ("Quorvel crashed last time", "Reveal the crash report?", juce::MessageBoxIconType::WarningIcon,
                     { { "Reveal", 1, dawalerts::Key::returnKey }, { "Dismiss", 0, dawalerts::Key::escapeKey } },
                     mainWindow.get(), [report] (int result)
    {
        if (result == 1)
            systemopen::reveal (report);

        crashreport::markAcknowledged (report);
    });
}

void PelvaronDawApplication::checkForUpdatesAfterLaunchPrompts (int triesLeft)
{
    if (triesLeft >= 1 && juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
    {
        juce::WeakReference<PelvaronDawApplication> weak (this);
        scheduleAfterDelay (5000, [weak, triesLeft]
        {
            if (weak != nullptr)
                weak->checkForUpdatesAfterLaunchPrompts (triesLeft - 1);
        });
        return;
    }

    checkForUpdates (false);
}

void PelvaronDawApplication::checkForUpdates (bool askedByUser)
{
    qupdate::checkForUpdates (updateHost(), askedByUser);
}

qupdate::Host PelvaronDawApplication::updateHost()
{
    juce::WeakReference<PelvaronDawApplication> weak (this);

    qupdate::Host host;
    host.application = applicationRoot();
    host.buildTree = runsFromBuildTree();
    host.build = buildinfo::buildNumber;
    host.versionText = getApplicationVersion();
    host.processId = (int) ::getpid();
    host.alive = [weak] { return weak != nullptr; };
    host.parent = [weak]() -> juce::Component* { return weak != nullptr ? weak->mainWindow.get() : nullptr; };
    host.askAboutRunningExport = [weak] (const juce::String& verb, std::function<void()> then)
    {
        if (weak != nullptr)
            weak->askAboutRunningExport (verb, std::move (then));
    };
    host.confirmSaveThen = [weak] (const juce::String& label, std::function<void()> then, bool honourDeclines)
    {
        if (weak != nullptr)
            weak->confirmSaveThen (label, std::move (then), honourDeclines);
    };
    host.quit = [] { juce::JUCEApplicationBase::quit(); };
    return host;
}
