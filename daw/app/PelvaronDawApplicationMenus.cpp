// The application's own commands and its menus: File, Edit, View and Help after the
// "Quorvel" menu. Application commands act on the program as a whole (projects, look,
// updates, logs); the Edit items and parts of the View menu lead to catalogue commands of
// the session window shown in the main window.
#include "PelvaronDawApplication.h"
#include "CrashReporter.h"
#include "LookFiles.h"
#include "MainWindow.h"
#include "Prefs.h"

#include "daw/look/Alerts.h"
#include "daw/look/TextScale.h"
#include "daw/mixer/MeterLook.h"
#include "daw/platform/SystemOpen.h"
#include "daw/window/DawComponent.h"
#include "daw/window/KeyMappings.h"

#include <cmath>
#include <tuple>

namespace app_menus_detail
{
    constexpr int aboutItemId = 1;

    constexpr int commandPaletteId = 10988, computerKeyboardId = 11055, shortcutsId = 11054,
                  ioSectionId = 11071, trackDelayId = 11049, timeRulerId = 11069, exportCommandId = 10764;

    /** One application command: its name, description, category and default key. */
    struct AppCommand
    {
        int id;
        const char* name;
        const char* description;
        const char* category;
        int key;          // 0 = none
        int modifiers;    // framework flags
    };

    constexpr int cmd = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier,
                  alt = juce::ModifierKeys::altModifier;

    using App = PelvaronDawApplication;

    /** In the order getAllCommands lists them. */
    const std::vector<AppCommand>& appCommands()
    {
        static const std::vector<AppCommand> list {
            { App::newProjectId, "New Project", "Open a fresh, empty project in a new folder", "File", 'n', cmd },
            { App::openProjectId, "Open Project\xe2\x80\xa6", "Open an existing project folder", "File", 'o', cmd },
            { App::saveProjectId, "Save Project", "Save the current project's session", "File", 's', cmd },
            { App::exportId, "Export\xe2\x80\xa6", "Export the master (+ optional stems)", "File", 'r', cmd | shift },
            { App::checkUpdatesId, "Check for Updates\xe2\x80\xa6", "See whether a newer Quorvel build is available", "File", 0, 0 },
            { App::preferencesId, "Preferences\xe2\x80\xa6", "Audio & MIDI device settings", "File", ',', cmd },
            { App::zoomInId, "Zoom In", "Scale the whole interface up", "View", '=', cmd },
            { App::zoomOutId, "Zoom Out", "Scale the whole interface down (fit more on screen)", "View", '-', cmd },
            { App::actualSizeId, "Actual Size", "Reset the interface scale to 100%", "View", '0', cmd | alt },
            { App::largerTextId, "Larger Text",
              "Make the text you read larger (the Engineer, the browser, menus, tooltips, Preferences)", "View", '=', cmd | shift },
            { App::smallerTextId, "Smaller Text", "Make the text you read smaller", "View", '-', cmd | shift },
            { App::defaultTextId, "Default Text Size", "Reset the text size to 100%", "View", 0, 0 },
            { App::skinJadeId, "Jade (House)", "The QUORVEL hardware console \xe2\x80\x94 jade phosphor", "View", 0, 0 },
            { App::skinLimeId, "Lime", "The hardware console \xe2\x80\x94 lime phosphor", "View", 0, 0 },
            { App::skinCobaltId, "Cobalt", "The hardware console \xe2\x80\x94 blue phosphor", "View", 0, 0 },
            { App::skinCrimsonId, "Crimson", "The hardware console \xe2\x80\x94 red phosphor", "View", 0, 0 },
            { App::skinVioletId, "Violet", "The hardware console \xe2\x80\x94 purple phosphor", "View", 0, 0 },
            { App::skinCopperId, "Copper", "The hardware console \xe2\x80\x94 orange phosphor", "View", 0, 0 },
            { App::skinSteelId, "Steel", "The hardware console \xe2\x80\x94 neutral steel phosphor", "View", 0, 0 },
            { App::meterPhosphorId, "Phosphor Ladder", "Meter look \xe2\x80\x94 the house segmented phosphor ladder", "View", 0, 0 },
            { App::meterSolidId, "Solid Gradient", "Meter look \xe2\x80\x94 continuous gradient fill", "View", 0, 0 },
            { App::meterBlocksId, "Chunky Blocks", "Meter look \xe2\x80\x94 big bevelled cells (cassette deck)", "View", 0, 0 },
            { App::meterDotsId, "Dot Matrix", "Meter look \xe2\x80\x94 round LEDs on a pitch grid", "View", 0, 0 },
            { App::meterScanId, "Scanline Screen", "Meter look \xe2\x80\x94 fine scanline phosphor screen", "View", 0, 0 },
            { App::meterMonoId, "Mono Ink", "Meter look \xe2\x80\x94 single track-tint, brightness ramp", "View", 0, 0 },
            { App::reportProblemId, "Report a Problem\xe2\x80\xa6", "What to send, and the diagnostics to send with it", "Help", 0, 0 },
            { App::showLogsId, "Show Logs in File Manager", "Crash reports and the engineer's log", "Help", 0, 0 },
            { App::noticesId, "Third-Party Notices", "Licences of the components Quorvel ships", "Help", 0, 0 },
            { App::importDawprojectId, "Import DAWproject\xe2\x80\xa6", "Open a .dawproject from another DAW as a new project", "File", 0, 0 },
            { App::quitId, "Quit", "Close Quorvel, asking first about a running export and unsaved projects", "File", 'q', cmd },
        };
        return list;
    }

    const AppCommand* appCommand (int id)
    {
        for (auto& c : appCommands())
            if (c.id == id)
                return &c;

        return nullptr;
    }

    /** The skins in the order of their numbers, and the meter looks. */
    constexpr int skinIds[] = { App::skinJadeId, App::skinLimeId, App::skinCobaltId, App::skinCrimsonId,
                                App::skinVioletId, App::skinCopperId, App::skinSteelId };
    constexpr int meterIds[] = { App::meterPhosphorId, App::meterSolidId, App::meterBlocksId, App::meterDotsId,
                                 App::meterScanId, App::meterMonoId };

    int indexIn (const int* ids, int count, int id)
    {
        for (int i = 0; i < count; ++i)
            if (ids[i] == id)
                return i;

        return -1;
    }

    /** A factor as a whole percentage, halves to even. */
    int percentOf (float factor)
    {
        return (int) std::nearbyint ((double) factor * 100.0);
    }

    /** "Actual Size" or "Actual Size (now 115%)". */
    juce::String withPercent (const juce::String& name, float factor)
    {
        const int n = percentOf (factor);
        return n == 100 ? name : name + " (now " + juce::String (n) + "%)";
    }

    /** The first key press of a command as every text of this system writes it; empty
        when it has none. */
    juce::String firstKeyText (juce::ApplicationCommandManager& manager, int commandId)
    {
        if (auto* mappings = manager.getKeyMappings())
        {
            const auto keys = mappings->getKeyPressesAssignedToCommand (commandId);

            if (! keys.isEmpty())
                return dawui::keyPressText (keys.getFirst());
        }

        return {};
    }

    /** An application command's item as the framework's command item, its key written the
        way the window's items write theirs ("Ctrl+Alt+0", not the framework's own form). */
    juce::PopupMenu::Item commandItem (juce::ApplicationCommandManager& manager, int commandId)
    {
        juce::PopupMenu::Item item;

        if (const auto* registered = manager.getCommandForID (commandId))
        {
            juce::ApplicationCommandInfo info (*registered);
            const auto* target = manager.getTargetForCommand (commandId, info);
            item.text = info.shortName;
            item.itemID = commandId;
            item.commandManager = &manager;
            item.isEnabled = target != nullptr && (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
            item.isTicked = (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
            item.shortcutKeyDescription = firstKeyText (manager, commandId);
        }

        return item;
    }

    /** A catalogue command's item of the window: its id, enabled only with a window, the
        window's first key for the command shown beside it, and an action. The item carries
        no command manager: the action alone runs it. */
    juce::PopupMenu::Item windowItem (DawComponent* window, int commandId, const juce::String& label, bool ticked,
                                      std::function<void()> action)
    {
        juce::PopupMenu::Item item (label);
        item.itemID = commandId;
        item.isEnabled = window != nullptr;
        item.isTicked = ticked;

        if (window != nullptr)
        {
            item.shortcutKeyDescription = firstKeyText (window->commandManager, commandId);
            item.action = std::move (action);
        }

        return item;
    }

    constexpr int undoId = 10778, redoId = 10779;

    /** Runs a window command the way its key does, through the window's command manager to
        the window's own command target, whatever holds the keyboard focus. Undo and redo
        are the project's: a typed key would reach a focused text field, or nothing while a
        closing menu still holds the focus. */
    void invokeAsKeyWould (DawComponent& w, int commandId)
    {
        juce::ApplicationCommandTarget::InvocationInfo info (commandId);
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;

        if (! w.commandManager.invoke (info, false))
            w.invokeChecked (commandId, {});
    }

    /** An action that finds the current window when it runs. */
    template <typename Fn>
    std::function<void()> onWindow (juce::WeakReference<PelvaronDawApplication> app, Fn fn)
    {
        return [app, fn]
        {
            if (app != nullptr)
                if (auto* window = app->currentWindow())
                    fn (*window);
        };
    }
}

//==============================================================================
void PelvaronDawApplication::registerApplicationCommands()
{
    if (commandManager == nullptr)
        commandManager = std::make_unique<juce::ApplicationCommandManager>();

    commandManager->registerAllCommandsForTarget (this);
    commandManager->setFirstCommandTarget (this);
    setApplicationCommandManagerToWatch (commandManager.get());
}

DawComponent* PelvaronDawApplication::currentWindow() const
{
    return mainWindow != nullptr ? dynamic_cast<DawComponent*> (mainWindow->getContentComponent()) : nullptr;
}

void PelvaronDawApplication::showWindow (DawComponent* window)
{
    if (window == nullptr)
    {
        if (mainWindow != nullptr)
            mainWindow->clearContentComponent();

        return;
    }

    currentProjectFolder = window->getProjectFolder();

    if (mainWindow == nullptr)
    {
        mainWindow = std::make_unique<MainWindow> (titleFor (currentProjectFolder), window, *this,
                                                   juce::Rectangle<int> (0, 0, window->getWidth(), window->getHeight()), false);
        giveApplicationKeysTo (*mainWindow);
    }
    else
    {
        mainWindow->setContentNonOwned (window, false);
    }

    giveApplicationKeysTo (*window);

    // The shown project takes the typing keys.
    if (window->isShowing())
        window->grabKeyboardFocus();
}

void PelvaronDawApplication::giveApplicationKeysTo (juce::Component& component)
{
    if (commandManager == nullptr)
        return;

    // Offered to the last added listener first: re-adding puts the application's keys ahead
    // of the window's own shortcuts.
    auto* mappings = commandManager->getKeyMappings();
    component.removeKeyListener (mappings);
    component.addKeyListener (mappings);
}

//==============================================================================
void PelvaronDawApplication::getAllCommands (juce::Array<juce::CommandID>& out)
{
    for (auto& c : app_menus_detail::appCommands())
        out.add (c.id);
}

void PelvaronDawApplication::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    using namespace app_menus_detail;
    const auto* c = appCommand (id);

    if (c == nullptr)
        return;

    const bool hasWindow = currentWindow() != nullptr;
    const float text = textscale::get();
    const auto& textSteps = textscale::steps();
    juce::String name = juce::String::fromUTF8 (c->name);

    if (id == actualSizeId)
        name = withPercent (name, zoomFactor);
    else if (id == defaultTextId)
        name = withPercent (name, text);

    info.setInfo (name, juce::String::fromUTF8 (c->description), c->category, 0);

    if (c->key != 0)
        info.addDefaultKeypress (c->key, juce::ModifierKeys (c->modifiers));

    bool enabled = true, ticked = false;

    switch (id)
    {
        case saveProjectId: case exportId: case preferencesId: case importDawprojectId:
            enabled = hasWindow; break;
        case zoomInId:       enabled = zoomFactor < lookfiles::maxZoom; break;
        case zoomOutId:      enabled = zoomFactor > lookfiles::minZoom; break;
        case largerTextId:   enabled = text < (float) textSteps.getLast() / 100.0f; break;
        case smallerTextId:  enabled = text > (float) textSteps.getFirst() / 100.0f; break;
        case defaultTextId:  enabled = percentOf (text) != 100; break;
        default:
            if (auto skin = indexIn (skinIds, (int) std::size (skinIds), id); skin >= 0)
                ticked = skin == skinNumber;
            else if (auto style = indexIn (meterIds, (int) std::size (meterIds), id); style >= 0)
                ticked = style == (int) meterlook::current();
            break;
    }

    info.setActive (enabled);
    info.setTicked (ticked);
}

bool PelvaronDawApplication::perform (const InvocationInfo& invocation)
{
    using namespace app_menus_detail;
    const int id = invocation.commandID;

    if (appCommand (id) == nullptr)
        return false;

    auto* window = currentWindow();

    switch (id)
    {
        case newProjectId:      switchProject (nextUntitledDir()); break;
        case openProjectId:     pickOpenProjectFolder(); break;
        case saveProjectId:     if (window != nullptr) window->saveSession(); break;
        case exportId:          if (window != nullptr) window->invokeChecked (exportCommandId, {}); break;
        case preferencesId:     if (window != nullptr) window->showPreferences (-1); break;
        case checkUpdatesId:    checkForUpdates (true); break;
        case importDawprojectId: importDawproject(); break;
        case zoomInId:          applyZoom (lookfiles::nextStep (lookfiles::zoomSteps(), zoomFactor, 1), true); break;
        case zoomOutId:         applyZoom (lookfiles::nextStep (lookfiles::zoomSteps(), zoomFactor, -1), true); break;
        case actualSizeId:      applyZoom (1.0f, true); break;
        case largerTextId:      applyTextSize (textscale::nextStep (textscale::get(), 1), true); break;
        case smallerTextId:     applyTextSize (textscale::nextStep (textscale::get(), -1), true); break;
        case defaultTextId:     applyTextSize (1.0f, true); break;
        case reportProblemId:   showReportProblem(); break;
        case showLogsId:        revealLogs(); break;
        case noticesId:         showThirdPartyNotices(); break;
        case quitId:            systemRequestedQuit(); break;
        default:
            if (auto skin = indexIn (skinIds, (int) std::size (skinIds), id); skin >= 0)
                applyTheme (skin, true);
            else if (auto style = indexIn (meterIds, (int) std::size (meterIds), id); style >= 0)
                applyMeterStyle (style, true);
            break;
    }

    return true;
}

void PelvaronDawApplication::revealLogs()
{
    auto folder = crashreport::reportDir();
    folder.createDirectory();
    systemopen::reveal (folder);
}

void PelvaronDawApplication::showReportProblem()
{
    // What a useful report holds, and where the logs are; the report dialog with its
    // diagnostics and mail link takes this place once it exists.
    juce::WeakReference<PelvaronDawApplication> app (this);
    dawalerts::show ("Report a Problem",
                     "Write down what you did, what you expected, and what happened instead, and send it "
                     "with the newest crash report and the engineer's log from the logs folder:\n"
                         + crashreport::reportDir().getFullPathName(),
                     juce::MessageBoxIconType::NoIcon,
                     { { "Show Logs", 1, dawalerts::Key::returnKey }, { "Close", 0, dawalerts::Key::escapeKey } },
                     mainWindow.get(), [app] (int result)
    {
        if (result == 1 && app != nullptr)
            app->revealLogs();
    });
}

//==============================================================================
const std::vector<PelvaronDawApplication::EditMenuRow>& PelvaronDawApplication::editMenuRows()
{
    static const std::vector<EditMenuRow> rows {
        { "Undo", 10778 }, { "Redo", 10779 }, { {}, 0 },
        { "Cut", 10932 }, { "Copy", 10931 }, { "Paste", 10933 }, { "Duplicate", 10781 }, { "Delete", 10780 },
        { {}, 0 },
        { "Select All", 10771 },
    };
    return rows;
}

juce::StringArray PelvaronDawApplication::getMenuBarNames()
{
    return { "Quorvel", "File", "Edit", "View", "Help" };
}

juce::PopupMenu PelvaronDawApplication::getMenuForIndex (int index, const juce::String&)
{
    using namespace app_menus_detail;
    juce::PopupMenu menu;
    auto* window = currentWindow();
    auto* manager = commandManager.get();
    juce::WeakReference<PelvaronDawApplication> app (this);

    auto command = [&] (juce::PopupMenu& m, int id)
    {
        if (manager != nullptr)
            m.addItem (commandItem (*manager, id));
    };

    switch (index)
    {
        case 0:
            menu.addItem (aboutItemId, "About Quorvel");
            break;

        case 1:
        {
            command (menu, newProjectId);
            command (menu, openProjectId);
            command (menu, importDawprojectId);

            juce::PopupMenu recent;

            for (int i = 0; i < recentProjects.size(); ++i)
            {
                const juce::File folder (recentProjects[i]);
                const bool online = folder.isDirectory();
                recent.addItem (recentFirstId + i, folder.getFileName() + (online ? "" : " (offline)"),
                                online && folder != currentProjectFolder, false);
            }

            if (! recentProjects.isEmpty())
                recent.addSeparator();

            recent.addItem (clearRecentId, "Clear Menu", ! recentProjects.isEmpty(), false);
            menu.addSubMenu ("Open Recent", recent, true);

            menu.addSeparator();
            command (menu, saveProjectId);
            menu.addSeparator();
            command (menu, exportId);
            menu.addSeparator();
            command (menu, checkUpdatesId);
            command (menu, preferencesId);
            menu.addSeparator();
            command (menu, quitId);
            break;
        }

        case 2:
            for (auto& row : editMenuRows())
            {
                if (row.label.isEmpty())
                {
                    menu.addSeparator();
                    continue;
                }

                const int id = row.commandId;
                menu.addItem (windowItem (window, id, row.label, false, onWindow (app, [id] (DawComponent& w)
                {
                    if (id == undoId || id == redoId)
                        invokeAsKeyWould (w, id);
                    else
                        w.pressChordOf (id);
                })));
            }
            break;

        case 3:
        {
            menu.addItem (windowItem (window, commandPaletteId, juce::String::fromUTF8 ("Search Commands\xe2\x80\xa6"), false,
                                      onWindow (app, [] (DawComponent& w) { w.invokeCommand (commandPaletteId, {}); })));
            menu.addSeparator();
            command (menu, zoomInId);
            command (menu, zoomOutId);
            command (menu, actualSizeId);
            menu.addSeparator();
            command (menu, largerTextId);
            command (menu, smallerTextId);
            command (menu, defaultTextId);
            menu.addSeparator();

            juce::PopupMenu skins, meters;

            for (auto id : skinIds)
                command (skins, id);

            for (auto id : meterIds)
                command (meters, id);

            menu.addSubMenu ("Skin", skins, true);
            menu.addSubMenu ("Meters", meters, true);
            menu.addSeparator();

            menu.addItem (windowItem (window, computerKeyboardId, "Computer MIDI Keyboard",
                                      window != nullptr && window->computerKeyboard.on,
                                      onWindow (app, [] (DawComponent& w)
                                      {
                                          w.invokeChecked (computerKeyboardId, juce::var (new juce::DynamicObject()));
                                      })));

            juce::PopupMenu::Item shortcuts (juce::String::fromUTF8 ("Keyboard Shortcuts\xe2\x80\xa6"));
            shortcuts.isEnabled = window != nullptr;
            shortcuts.action = onWindow (app, [] (DawComponent& w) { w.invokeChecked (shortcutsId, {}); });
            menu.addItem (std::move (shortcuts));
            menu.addSeparator();

            // The preference-backed switches: their ticks are read again from the
            // preferences once the command ran, even when the window went meanwhile.
            const auto& prefs = dawprefs::live();

            for (auto [id, label, on] : { std::tuple<int, const char*, bool> { ioSectionId, "In/Out", prefs.showIoSection },
                                          { trackDelayId, "Track Delay", prefs.showTrackDelay },
                                          { timeRulerId, "Time Ruler", prefs.showTimeRuler } })
            {
                const int commandId = id;
                menu.addItem (windowItem (window, commandId, label, on, [app, commandId]
                {
                    if (app == nullptr)
                        return;

                    if (auto* w = app->currentWindow())
                        w->invokeCommand (commandId, {});

                    app->menuItemsChanged();
                }));
            }
            break;
        }

        case 4:
            command (menu, reportProblemId);
            command (menu, showLogsId);
            menu.addSeparator();
            command (menu, noticesId);
            break;

        default:
            break;
    }

    return menu;
}

void PelvaronDawApplication::menuItemSelected (int itemId, int)
{
    using namespace app_menus_detail;

    if (itemId == aboutItemId)
    {
        showAbout();
        return;
    }

    if (itemId == clearRecentId)
    {
        recentProjects.clear();
        dawui::saveRecentProjects (dawui::defaultRecentProjectsFile(), recentProjects);
        menuItemsChanged();
        return;
    }

    if (itemId >= recentFirstId && itemId < recentFirstId + recentProjects.size())
    {
        const juce::File folder (recentProjects[itemId - recentFirstId]);

        if (folder.isDirectory())
            switchProject (folder);
    }
}
