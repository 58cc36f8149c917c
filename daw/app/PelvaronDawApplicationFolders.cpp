/*
 * Turns a command line, the recent list, a menu or a chooser into a project folder and puts that
 * folder's window on screen. The choosers and the callbacks wired into each session window end in
 * switchProject, which reuses the folder's window or makes and wires a new one. The windows stay
 * in the application's list and the main window only borrows one as its content, so a project left
 * behind remains loaded. Look, layout and recent projects are application state, handed to windows
 * as they are wired or shown. Callbacks that can run later hold the application weakly.
 */
#include "PelvaronDawApplication.h"
#include "BuildInfo.h"
#include "CrashReporter.h"
#include "MainWindow.h"
#include "Prefs.h"
#include "SettingsPaths.h"

#include "daw/agent/AgentGlow.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/look/Alerts.h"
#include "daw/look/TextScale.h"
#include "daw/platform/SystemOpen.h"
#include "daw/window/DawComponent.h"

juce::File PelvaronDawApplication::folderFromCommandLine (const juce::String& commandLine, const juce::File& workingFolder)
{
    juce::File chosen;

    for (auto token : juce::StringArray::fromTokens (commandLine, true))
    {
        // fromTokens keeps the quotes around a quoted token, so they come off before the tests
        // below; a quoted "-x" is therefore skipped like a bare one.
        token = token.unquoted();

        if (token.isEmpty() || token.startsWith ("-"))
            continue;

        // With /work as the working folder, the tokens --fast Demo /music/Song first choose
        // /work/Demo, then /music/Song, which is returned.
        chosen = juce::File::isAbsolutePath (token) ? juce::File (token) : workingFolder.getChildFile (token);
    }

    return chosen;
}

juce::File PelvaronDawApplication::chooseStartupFolder (const juce::String& commandLine, const juce::StringArray& recent,
                                                        const juce::File& workingFolder)
{
    auto folder = folderFromCommandLine (commandLine, workingFolder);

    // A folder named on the command line wins even when it doesn't exist yet; the recent projects
    // and the untitled folder aren't looked at.
    if (folder != juce::File())
        return folder;

    // The absolute test comes first because juce::File asserts when it is built from a relative
    // path.
    for (auto& path : recent)
        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            return juce::File (path);

    auto untitled = nextUntitledDir();
    untitled.createDirectory();
    return untitled;
}

juce::File PelvaronDawApplication::nextUntitledDir()
{
    auto root = dawprefs::projectRoot (dawprefs::live());
    root.createDirectory();

    // exists() is also true for a plain file, so a file of that name uses up its number too. With
    // "Untitled" and "Untitled 2" present the result is "Untitled 3". Nothing is reserved: until
    // the caller creates the folder, another call gives the same name.
    auto candidate = root.getChildFile ("Untitled");
    for (int n = 2; candidate.exists(); ++n)
        candidate = root.getChildFile ("Untitled " + juce::String (n));

    return candidate;
}

juce::String PelvaronDawApplication::titleFor (const juce::File& folder)
{
    // The dash is given as UTF-8 bytes and needs fromUTF8, since juce::String's plain char
    // constructor expects ASCII.
    return juce::String (buildinfo::productName) + juce::String::fromUTF8 (" \xe2\x80\x94 ") + folder.getFileName();
}

juce::String PelvaronDawApplication::aboutText()
{
    juce::String address (buildinfo::webAddress);
    // Shows the address without its scheme; one with no "://" would leave the last line empty.
    return "Quorvel Beta " + getApplicationVersion() + "\n\n" + address.fromFirstOccurrenceOf ("://", false, false);
}

juce::File PelvaronDawApplication::findThirdPartyNotices (const juce::File& applicationRoot)
{
    auto bundled = applicationRoot.getChildFile ("Resources/Third-Party Notices.txt");
    if (bundled.existsAsFile())
        return bundled;

    // The climb begins at applicationRoot itself and ends at the file system's root, the one
    // folder that is its own parent.
    for (auto folder = applicationRoot;; folder = folder.getParentDirectory())
    {
        auto candidate = folder.getChildFile ("daw/THIRD_PARTY_NOTICES_PUBLIC.txt");
        if (candidate.existsAsFile())
            return candidate;

        if (folder.getParentDirectory() == folder)
            return {};
    }
}

void PelvaronDawApplication::rememberRecentProject (const juce::File& folder)
{
    recentProjects = dawui::pushRecentProject (recentProjects, folder.getFullPathName(), 8);
    dawui::saveRecentProjects (dawui::defaultRecentProjectsFile(), recentProjects);
    menuItemsChanged();
}

void PelvaronDawApplication::refreshProjectPickers()
{
    juce::StringArray names, paths;
    // Stays 0 when the main window shows none of the session windows. Otherwise it indexes names
    // and paths, which follow the order of windows.
    int current = 0;
    auto* shown = mainWindow != nullptr ? mainWindow->getContentComponent() : nullptr;

    for (size_t i = 0; i < windows.size(); ++i)
    {
        names.add (windows[i]->getProjectFolder().getFileName());
        paths.add (windows[i]->getProjectFolder().getFullPathName());

        if (windows[i].get() == shown)
            current = (int) i;
    }

    // Hidden windows are refreshed as well, so their pickers are right when they are shown again.
    for (auto& w : windows)
        w->refreshProjectPicker (names, paths, current);
}

void PelvaronDawApplication::wireProjectCallbacks (DawComponent& window)
{
    juce::WeakReference<PelvaronDawApplication> app (this);
    juce::Component::SafePointer<DawComponent> safeWindow (&window);

    window.onOpenProject = [app] (const juce::String& path)
    {
        if (app != nullptr)
            app->switchProject (juce::File (path));
    };

    // The note belongs to the project switched to, so it is written after the switch and only if
    // that folder's window is really the one shown.
    window.onPickProject = [app] (const juce::String& path, const juce::String& note)
    {
        if (app == nullptr)
            return;

        app->switchProject (juce::File (path));
        auto* shown = app->mainWindow != nullptr ? dynamic_cast<DawComponent*> (app->mainWindow->getContentComponent()) : nullptr;

        if (shown != nullptr && shown->getProjectFolder() == juce::File (path) && note.isNotEmpty())
            shown->statusText = note;
    };

    window.menuCommandNameFor = [app] (const juce::KeyPress& key) -> juce::String
    {
        if (app == nullptr)
            return {};

        // Needs registerApplicationCommands to have run, as the manager is used without a test. An
        // id of 0 means no application command has this key.
        auto id = app->commandManager->getKeyMappings()->findCommandForKeyPress (key);
        return id != 0 ? app->commandManager->getNameOfCommand (id) : juce::String();
    };

    window.onMenusChanged = [app] { if (app != nullptr) app->menuItemsChanged(); };
    window.onOpenFolderChooser = [app] { if (app != nullptr) app->pickOpenProjectFolder(); };
    window.onOfferRelink = [app] { if (app != nullptr) app->offerRelinkIfNeeded(); };
    // The fallbacks 6 and 1.0 equal the initial values of skinNumber and zoomFactor. Skins coming
    // in are clamped, so 9 becomes 6.
    window.getTheme = [app] { return app != nullptr ? app->skinNumber : 6; };
    window.onTheme = [app] (int skin) { if (app != nullptr) app->applyTheme (juce::jlimit (0, 6, skin), true); };
    window.getZoom = [app] { return app != nullptr ? app->zoomFactor : 1.0f; };
    window.onZoom = [app] (float f) { if (app != nullptr) app->applyZoom (f, true); };
    window.getTextSize = [] { return textscale::get(); };
    window.onTextSize = [app] (float f) { if (app != nullptr) app->applyTextSize (f, true); };
    window.onCheckForUpdates = [app] { if (app != nullptr) app->checkForUpdates (true); };
    window.onShowNotices = [app] { if (app != nullptr) app->showThirdPartyNotices(); };
    window.onRevealCrashReports = [app] { if (app != nullptr) app->revealLogs(); };
    giveApplicationKeysTo (window);

    window.applyLivePrefs();
}

namespace app_folders_detail
{
    /** Where the choosers start: beside the current project, else the music folder. */
    juce::File chooserStartFolder (const juce::File& currentProjectFolder)
    {
        const auto parent = currentProjectFolder.getParentDirectory();
        return parent.isDirectory() ? parent : dawpaths::musicFolder();
    }
}

void PelvaronDawApplication::pickOpenProjectFolder()
{
    const auto start = app_folders_detail::chooserStartFolder (currentProjectFolder);

    // Kept in a member because launchAsync returns at once and the chooser must outlive this call;
    // a later chooser replaces it.
    fileChooser = std::make_unique<juce::FileChooser> ("Open project folder", start, "", true);

    juce::WeakReference<PelvaronDawApplication> app (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [app] (const juce::FileChooser& chooser)
    {
        // A cancelled chooser gives an empty file, which is no directory, so nothing happens.
        auto result = chooser.getResult();

        if (app != nullptr && result.isDirectory())
            app->switchProject (result);
    });
}

void PelvaronDawApplication::importDawproject()
{
    if (mainWindow == nullptr || dynamic_cast<DawComponent*> (mainWindow->getContentComponent()) == nullptr)
        return;

    const auto start = app_folders_detail::chooserStartFolder (currentProjectFolder);

    fileChooser = std::make_unique<juce::FileChooser> ("Import a DAWproject file", start, "*.dawproject", true);

    juce::WeakReference<PelvaronDawApplication> app (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [app] (const juce::FileChooser& chooser)
    {
        const auto result = chooser.getResult();

        // Tested again because the main window or its content may have changed while the chooser
        // was open.
        if (app == nullptr || ! result.existsAsFile() || app->mainWindow == nullptr)
            return;

        if (auto* window = dynamic_cast<DawComponent*> (app->mainWindow->getContentComponent()))
        {
            // The var takes a counted reference to the object and frees it, so there is no delete
            // here.
            auto* args = new juce::DynamicObject();
            args->setProperty ("path", result.getFullPathName());
            window->invokeChecked (10851, juce::var (args));
        }
    });
}

// Order matters throughout: the old window's edits and layout are taken while it is still the
// content, and the titles, recent list and pickers are updated once the new one is in place.
void PelvaronDawApplication::switchProject (const juce::File& folder)
{
    if (mainWindow == nullptr)
        return;

    // The co-edits the shown window's device views still hold go out whatever happens next.
    auto* shown = currentWindow();

    if (shown != nullptr)
    {
        if (shown->deviceView != nullptr)
            shown->deviceView->flushPendingCoedits();

        if (auto* zoomed = dynamic_cast<DeviceChainView*> (shown->dockOverlay.get()))
            zoomed->flushPendingCoedits();
    }

    if (! folder.isDirectory())
        folder.createDirectory();

    DawComponent* target = nullptr;

    for (auto& w : windows)
        if (w->getProjectFolder() == folder)
            target = w.get();

    // Choosing the project already shown stops here, with its edits flushed but its layout, the
    // recent list and the prompts untouched.
    if (target != nullptr && target == shown)
        return;

    // The window shown goes behind with its layout remembered.
    if (shown != nullptr)
    {
        shown->captureLayoutInto (uiState);
        shown->leaveForeground();
    }

    // The content was set as non-owned, so this only detaches the window; it lives on in windows.
    mainWindow->clearContentComponent();

    currentProjectFolder = folder;
    crashreport::copyBounded (crashreport::g_projectDir, folder.getFullPathName().toRawUTF8());

    const bool made = target == nullptr;

    if (made)
    {
        // Appending keeps the list oldest first, and target stays valid when the vector grows
        // because it points at the component, not at the list's slot.
        windows.push_back (std::make_unique<DawComponent> (folder));
        target = windows.back().get();
        wireProjectCallbacks (*target);
    }
    else
    {
        target->enterForeground();
    }

    // uiState now holds the layout just captured, so the new window takes over the look of the old
    // one. The layout for an empty folder follows, so that it has the last word.
    target->applyUiState (uiState);

    if (made && target->folderWasEmpty())
        target->useNewProjectLayout();

    // The main window keeps its size: the window takes the content area as it is.
    const auto border = mainWindow->getContentComponentBorder();
    // For example, a 1200 by 800 window with borders of 1 left, right and below and 31 above
    // leaves 1198 by 768.
    const int width = mainWindow->getWidth() - border.getLeftAndRight();
    const int height = mainWindow->getHeight() - border.getTopAndBottom();

    if (width >= 1 && height >= 1)
    {
        const auto bounds = mainWindow->getBounds();
        // setContentNonOwned with true resizes the main window to fit its content, so the content
        // gets the fitting size first; the bounds are put back if they still moved.
        target->setSize (width, height);
        mainWindow->setContentNonOwned (target, true);

        if (mainWindow->getBounds() != bounds)
            mainWindow->setBounds (bounds);
    }
    else
    {
        // With no usable area yet, the main window takes its size from the content instead.
        mainWindow->setContentNonOwned (target, true);
    }

    agentglow::Registry::global().setCurrentScope (target);
    mainWindow->setName (titleFor (folder));
    rememberRecentProject (folder);
    // Must follow setContentNonOwned, since the picker's current entry is found by comparing with
    // the main window's content.
    refreshProjectPickers();

    juce::WeakReference<PelvaronDawApplication> app (this);
    // Posted so that the prompts come after this switch has returned. They act on whichever
    // project is shown by then, recovery before relinking.
    juce::MessageManager::callAsync ([app]
    {
        if (app == nullptr)
            return;

        app->offerRecoveryIfNeeded();
        app->offerRelinkIfNeeded();
    });
}

void PelvaronDawApplication::showThirdPartyNotices()
{
    auto notices = findThirdPartyNotices (applicationRoot());

    if (notices.existsAsFile())
    {
        systemopen::open (notices, systemopen::Kind::document, { ".txt" });
        return;
    }

    dawalerts::show ("Third-Party Notices", "The notices file wasn't found in this build.",
                     juce::MessageBoxIconType::NoIcon, { { "OK", 0, dawalerts::Key::returnKey } },
                     mainWindow.get());
}
