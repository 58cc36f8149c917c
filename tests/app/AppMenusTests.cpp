// The application's menus and its own commands: the menu names, the command table with its
// keys, enabled states and ticks, the zoom and text-size limits, the skin ticks, the recent
// projects, the Edit items that type their command's key, the preference-backed View
// switches, and the keys the application takes before the session window's shortcuts.
#include "daw/app/CrashReporter.h"
#include "daw/app/LookFiles.h"
#include "daw/app/PelvaronDawApplication.h"
#include "daw/app/Prefs.h"
#include "daw/app/UiState.h"
#include "daw/look/TextScale.h"
#include "daw/mixer/MeterLook.h"
#include "daw/window/DawComponent.h"
#include "daw/window/KeyMappings.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
    using App = PelvaronDawApplication;

    /** The top-level items of a menu (separators included), in order. */
    std::vector<juce::PopupMenu::Item> menuItemsOf (const juce::PopupMenu& menu)
    {
        // The iterator is left at its default of not descending, so a submenu shows up here as one
        // item. getItem() hands out the iterator's current item; pushing it copies it with its own
        // copy of the submenu, and the list can therefore outlive the menu it came from.
        std::vector<juce::PopupMenu::Item> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back (it.getItem());

        return items;
    }

    // Returns the first match or nullptr. The result points into the caller's vector, not to a
    // copy, so it is valid only while that vector lives unchanged: keep the list in a named
    // variable when the item is used over several statements. A separator does not match, whatever
    // id it carries.
    const juce::PopupMenu::Item* menuItemWithId (const std::vector<juce::PopupMenu::Item>& items, int id)
    {
        for (auto& item : items)
            if (item.itemID == id && ! item.isSeparator)
                return &item;

        return nullptr;
    }

    // The text must match exactly, case and ellipsis included. This is the way to reach items that
    // have no command id of their own, such as "Open Recent" or "Skin". The result points into the
    // vector, as with menuItemWithId.
    const juce::PopupMenu::Item* menuItemTitled (const std::vector<juce::PopupMenu::Item>& items, const juce::String& text)
    {
        for (auto& item : items)
            if (item.text == text)
                return &item;

        return nullptr;
    }

    /** Hears which commands a command manager carried out. */
    struct InvokedCommands : juce::ApplicationCommandManagerListener
    {
        // Ids in the order they were heard, repeats included, so comparing the whole array also
        // proves that a command ran once. The manager keeps a plain pointer to the listener:
        // remove it before this object goes out of scope.
        juce::Array<int> ids;
        void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override { ids.add (info.commandID); }
        void applicationCommandListChanged() override {}
    };

    // Owns the application and at most one session window. The application is handed the window as
    // a raw pointer, so the fixture decides when both die, and a window made by openWindow is
    // unknown to the application until showWindow is called.
    class AppMenus : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<App> app;
        std::unique_ptr<DawComponent> w;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            app = std::make_unique<App>();
            app->registerApplicationCommands();
            // Every test starts from the same look: text and zoom at 100%, skin 6 ("Steel") and
            // meter look 0 ("Phosphor Ladder"). The ticks expected in the command table rest on
            // these values.
            textscale::set (1.0f);
            app->applyZoom (1.0f, false);
            app->applyTheme (6, false);
            app->applyMeterStyle (0, false);
        }

        void TearDown() override
        {
            // The application goes before the window below, so its key mappings must come off the
            // window's listeners first, or the window would be left with a pointer to a destroyed
            // object. Removing a listener that was not added does nothing.
            if (w != nullptr && app->getCommandManager() != nullptr)
                w->removeKeyListener (app->getCommandManager()->getKeyMappings());

            // The zoom can be put back only while the application exists. The text scale is set
            // through a free function and lives outside the fixture, so without this reset a test
            // that ends at 1.15 would leave that scale to the next one.
            app->applyZoom (1.0f, false);
            textscale::set (1.0f);
            // The application goes first, while the window it was given by raw pointer is still
            // alive.
            app.reset();
            w.reset();
            TempHomeTest::TearDown();
        }

        /** A session window on "Song", shown in the main window (on screen) or not. */
        DawComponent& openWindow (bool onScreen)
        {
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            // A gtest ASSERT needs a function that returns void, so a window that is not armed
            // within the time limit is recorded as a failure here and the test runs on.
            EXPECT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 5000));

            if (onScreen)
                showOnScreen();

            return *w;
        }

        /** Shows the window in the main window with the keyboard focus. */
        void showOnScreen()
        {
            app->showWindow (w.get());
            // On failure this leaves only the helper, not the calling test, so a test that needs
            // the peer has to check it again itself.
            ASSERT_NE (w->getPeer(), nullptr);
            w->grabKeyboardFocus();
            // Focus may arrive some messages later, hence the wait. Passing true counts focus on a
            // child component as well.
            EXPECT_TRUE (qtest::pumpUntil ([this] { return w->hasKeyboardFocus (true); }, 3000));
        }

        std::vector<juce::PopupMenu::Item> menu (int index)
        {
            // The index is the position in the menu bar: 1 File, 2 Edit, 3 View, 4 Help. The menu
            // is built anew at each call, and the result is a snapshot; after a change of window,
            // skin or preference, call this again to see new ticks and enabled states.
            return menuItemsOf (app->getMenuForIndex (index, app->getMenuBarNames()[index]));
        }

        juce::ApplicationCommandInfo info (int id)
        {
            // Asks the application itself instead of the command manager's registered copy, so the
            // name, flags and tick are those of this moment.
            juce::ApplicationCommandInfo i (id);
            app->getCommandInfo (id, i);
            return i;
        }
    };
}

TEST_F (AppMenus, TheCommandTableInOrderWithNamesKeysEnabledStatesAndTicks)
{
    EXPECT_EQ (app->getMenuBarNames(), juce::StringArray ("Quorvel", "File", "Edit", "View", "Help"));

    // The key is the text keyPressText gives for the first default key press, or an empty string
    // for a command without one. The names hold raw UTF-8 bytes for the ellipsis and must go
    // through fromUTF8 before they are compared.
    struct Row { int id; const char* name; const char* key; bool enabled; bool ticked; const char* category; };
    const Row table[] = {
        { 24577, "New Project", "Ctrl+N", true, false, "File" },
        { 24578, "Open Project\xe2\x80\xa6", "Ctrl+O", true, false, "File" },
        { 24579, "Save Project", "Ctrl+S", false, false, "File" },
        { 24580, "Export\xe2\x80\xa6", "Ctrl+Shift+R", false, false, "File" },
        { 24588, "Check for Updates\xe2\x80\xa6", "", true, false, "File" },
        { 24581, "Preferences\xe2\x80\xa6", "Ctrl+,", false, false, "File" },
        { 24583, "Zoom In", "Ctrl+=", true, false, "View" },
        { 24584, "Zoom Out", "Ctrl+-", true, false, "View" },
        { 24585, "Actual Size", "Ctrl+Alt+0", true, false, "View" },
        { 24606, "Larger Text", "Ctrl+Shift+=", true, false, "View" },
        { 24607, "Smaller Text", "Ctrl+Shift+-", false, false, "View" },
        { 24608, "Default Text Size", "", false, false, "View" },
        { 24586, "Jade (House)", "", true, false, "View" },
        { 24587, "Lime", "", true, false, "View" },
        { 24589, "Cobalt", "", true, false, "View" },
        { 24590, "Crimson", "", true, false, "View" },
        { 24591, "Violet", "", true, false, "View" },
        { 24592, "Copper", "", true, false, "View" },
        { 24599, "Steel", "", true, true, "View" },
        { 24593, "Phosphor Ladder", "", true, true, "View" },
        { 24594, "Solid Gradient", "", true, false, "View" },
        { 24595, "Chunky Blocks", "", true, false, "View" },
        { 24596, "Dot Matrix", "", true, false, "View" },
        { 24597, "Scanline Screen", "", true, false, "View" },
        { 24598, "Mono Ink", "", true, false, "View" },
        { 24601, "Report a Problem\xe2\x80\xa6", "", true, false, "Help" },
        { 24602, "Show Logs in File Manager", "", true, false, "Help" },
        { 24603, "Third-Party Notices", "", true, false, "Help" },
        { 24604, "Import DAWproject\xe2\x80\xa6", "", false, false, "File" },
        { 4097, "Quit", "Ctrl+Q", true, false, "File" },
    };

    juce::Array<juce::CommandID> ids;
    app->getAllCommands (ids);
    // The loop below pairs ids and rows by position, so a differing count stops the test here
    // instead of reporting every shifted row.
    ASSERT_EQ (ids.size(), (int) std::size (table));

    // Without a session window the window's commands are off.
    for (size_t i = 0; i < std::size (table); ++i)
    {
        const auto& row = table[i];
        EXPECT_EQ (ids[(int) i], row.id) << i;
        const auto got = info (row.id);
        EXPECT_EQ (got.shortName, juce::String::fromUTF8 (row.name)) << row.id;
        EXPECT_EQ (got.categoryName, row.category) << row.id;
        EXPECT_EQ (got.defaultKeypresses.isEmpty() ? juce::String() : dawui::keyPressText (got.defaultKeypresses.getFirst()),
                   row.key) << row.id;
        EXPECT_EQ ((got.flags & juce::ApplicationCommandInfo::isDisabled) == 0, row.enabled) << row.id;
        EXPECT_EQ ((got.flags & juce::ApplicationCommandInfo::isTicked) != 0, row.ticked) << row.id;
    }

    // With one the four come on.
    openWindow (false);
    // Building the window is not enough: the application's commands look at the window it was told
    // to show.
    app->showWindow (w.get());

    for (auto id : { 24579, 24580, 24581, 24604 })
        EXPECT_EQ (info (id).flags & juce::ApplicationCommandInfo::isDisabled, 0) << id;

    // Ids between and around the table's are not the application's.
    for (int id : { 24576, 24582, 24600, 24605, 24609, 10763 })
        EXPECT_FALSE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (id))) << id;
}

TEST_F (AppMenus, ZoomTextSizeAndSkinFollowTheirLimits)
{
    // Reads the flags afresh at each call, so it can be used straight after a change of zoom or
    // text size.
    auto disabled = [this] (int id) { return (info (id).flags & juce::ApplicationCommandInfo::isDisabled) != 0; };

    // At 2.0 Zoom In goes off and at 0.7 Zoom Out does, while Actual Size stays enabled even at
    // 1.0, where its name merely loses the "(now ...%)" part. The 1.0 case comes last and leaves
    // the zoom neutral for what follows.
    struct ZoomCase { float zoom; bool inOff, outOff; const char* actualSize; };
    for (auto c : { ZoomCase { 2.0f, true, false, "Actual Size (now 200%)" }, ZoomCase { 0.7f, false, true, "Actual Size (now 70%)" },
                    ZoomCase { 1.15f, false, false, "Actual Size (now 115%)" }, ZoomCase { 1.0f, false, false, "Actual Size" } })
    {
        app->applyZoom (c.zoom, false);
        EXPECT_EQ (disabled (24583), c.inOff) << c.zoom;
        EXPECT_EQ (disabled (24584), c.outOff) << c.zoom;
        EXPECT_EQ (info (24585).shortName, c.actualSize) << c.zoom;
        EXPECT_FALSE (disabled (24585));
    }

    // Unlike the zoom, 1.0 is both the default and the lower limit here, so it turns off Smaller
    // Text and Default Text Size together. At 1.75 only Larger Text is off, and 1.3 leaves all
    // three on.
    struct TextCase { float scale; bool largerOff, smallerOff, defaultOff; const char* defaultName; };
    for (auto c : { TextCase { 1.0f, false, true, true, "Default Text Size" },
                    TextCase { 1.75f, true, false, false, "Default Text Size (now 175%)" },
                    TextCase { 1.3f, false, false, false, "Default Text Size (now 130%)" } })
    {
        textscale::set (c.scale);
        EXPECT_EQ (disabled (24606), c.largerOff) << c.scale;
        EXPECT_EQ (disabled (24607), c.smallerOff) << c.scale;
        EXPECT_EQ (disabled (24608), c.defaultOff) << c.scale;
        EXPECT_EQ (info (24608).shortName, c.defaultName) << c.scale;
    }

    // Zoom In and Smaller Text take their neighbouring steps and store them.
    app->applyZoom (1.07f, false);
    EXPECT_TRUE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (24583)));
    EXPECT_FLOAT_EQ (app->getZoomFactor(), 1.15f);
    textscale::set (1.2f);
    EXPECT_TRUE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (24607)));
    EXPECT_FLOAT_EQ (textscale::get(), 1.15f);

    // The skin submenu ticks exactly the current skin.
    auto tickedSkins = [this]
    {
        // Gathers all ticked names instead of stopping at the first, so two ticks fail the
        // comparison just as none would. A missing submenu gives an empty list and fails too.
        juce::StringArray ticked;
        auto view = menu (3);
        auto* skins = menuItemTitled (view, "Skin");

        if (skins != nullptr && skins->subMenu != nullptr)
            for (auto& item : menuItemsOf (*skins->subMenu))
                if (item.isTicked)
                    ticked.add (item.text);

        return ticked;
    };

    EXPECT_EQ (tickedSkins(), juce::StringArray ("Steel"));
    EXPECT_TRUE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (24589)));
    EXPECT_EQ (tickedSkins(), juce::StringArray ("Cobalt"));
    // The skin number is the place in the list of skins, not an offset from the command id: 24588
    // belongs to the update check, so Jade 24586 is 0, Lime 24587 is 1 and Cobalt 24589 is 2.
    EXPECT_EQ (app->getSkin(), 2);
    app->applyTheme (6, false);

    // A meter look is chosen and stored.
    EXPECT_TRUE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (24597)));
    // The meter looks do have consecutive ids, so 24597 is number 24597 - 24593 = 4, and the file
    // holds that number as text.
    EXPECT_EQ ((int) meterlook::current(), 4);
    EXPECT_EQ (lookfiles::readText (lookfiles::meterStyleFile()), "4");
    EXPECT_NE (info (24597).flags & juce::ApplicationCommandInfo::isTicked, 0);
    app->applyMeterStyle (0, false);
}

TEST_F (AppMenus, OpenRecentListsTheFoldersAndClearMenuEmptiesTheFile)
{
    // Returns copies, so the items stay usable after the File menu is gone. The lambda returns a
    // value and cannot use ASSERT; a missing submenu yields an empty list, which the callers' size
    // checks then catch. "Open Recent" itself must stay enabled even with nothing to list.
    auto recentMenu = [this]
    {
        auto file = menu (1);
        auto* recent = menuItemTitled (file, "Open Recent");
        EXPECT_NE (recent, nullptr);
        EXPECT_TRUE (recent != nullptr && recent->isEnabled);
        return recent != nullptr && recent->subMenu != nullptr ? menuItemsOf (*recent->subMenu) : std::vector<juce::PopupMenu::Item>();
    };

    // An empty list: "Clear Menu" alone, disabled.
    auto empty = recentMenu();
    ASSERT_EQ (empty.size(), 1u);
    EXPECT_EQ (empty[0].text, "Clear Menu");
    EXPECT_FALSE (empty[0].isEnabled);

    // The newest folder first; a missing one is offline, the current one is listed but off.
    openWindow (false);
    // getChildFile only forms a path and creates nothing, so this folder is missing. The last one
    // remembered comes first in the menu: Gone, Other, Song are added and Song, Other, Gone are
    // listed.
    app->rememberRecentProject (home().getChildFile ("Gone"));
    app->rememberRecentProject (folderInHome ("Other"));
    app->rememberRecentProject (w->getProjectFolder());
    app->showWindow (w.get());

    auto items = recentMenu();
    ASSERT_EQ (items.size(), 5u);
    struct Expect { const char* text; int id; bool enabled; };
    // The id is 21040 plus the place in the list, and disabled rows are counted too: the offline
    // folder in third place gets 21042. "Clear Menu" has a fixed id that does not depend on how
    // many folders there are.
    const Expect expected[] = { { "Song", 21040, false }, { "Other", 21041, true }, { "Gone (offline)", 21042, false } };

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (items[i].text, expected[i].text) << i;
        EXPECT_EQ (items[i].itemID, expected[i].id) << i;
        EXPECT_EQ (items[i].isEnabled, expected[i].enabled) << i;
        EXPECT_FALSE (items[i].isTicked);
    }

    EXPECT_TRUE (items[3].isSeparator);
    EXPECT_EQ (items[4].text, "Clear Menu");
    EXPECT_EQ (items[4].itemID, 21247);
    EXPECT_TRUE (items[4].isEnabled);

    // A vanished folder does nothing when chosen; "Clear Menu" writes an empty list.
    app->menuItemSelected (21042, 1);
    EXPECT_EQ (app->getCurrentProjectFolder(), w->getProjectFolder());
    app->menuItemSelected (21247, 1);
    EXPECT_TRUE (app->getRecentProjects().isEmpty());
    // Checks the list in memory and the one read back from disk separately; the file stays in
    // place as an empty JSON array instead of being deleted.
    EXPECT_TRUE (dawui::loadRecentProjects (dawui::defaultRecentProjectsFile()).isEmpty());
    EXPECT_EQ (dawui::defaultRecentProjectsFile().loadFileAsString().trim(), "[]");
}

TEST_F (AppMenus, WindowItemsAreOffWithoutAWindowAndCarryTheWindowsKeys)
{
    // No window: the Edit rows and the window's View items are disabled.
    const juce::StringArray editLabels { "Undo", "Redo", "", "Cut", "Copy", "Paste", "Duplicate", "Delete", "", "Select All" };
    auto edit = menu (2);
    ASSERT_EQ (edit.size(), (size_t) editLabels.size());

    for (size_t i = 0; i < edit.size(); ++i)
    {
        EXPECT_EQ (edit[i].isSeparator, editLabels[(int) i].isEmpty()) << i;

        if (! edit[i].isSeparator)
        {
            EXPECT_EQ (edit[i].text, editLabels[(int) i]);
            EXPECT_FALSE (edit[i].isEnabled) << i;
        }
    }

    auto view = menu (3);

    for (auto text : { "Search Commands\xe2\x80\xa6", "Computer MIDI Keyboard", "Keyboard Shortcuts\xe2\x80\xa6", "In/Out",
                       "Track Delay", "Time Ruler" })
    {
        auto* item = menuItemTitled (view, juce::String::fromUTF8 (text));
        ASSERT_NE (item, nullptr) << text;
        EXPECT_FALSE (item->isEnabled) << text;
    }

    // With a window they are on and show the window's keys.
    openWindow (false);
    app->showWindow (w.get());
    // The list above was made without a window and keeps its disabled states, so the menu has to
    // be fetched again.
    edit = menu (2);
    auto* copy = menuItemWithId (edit, 10931);
    ASSERT_NE (copy, nullptr);
    EXPECT_TRUE (copy->isEnabled);
    EXPECT_EQ (copy->shortcutKeyDescription, "Ctrl+C");

    // The File and View menus in their order (0 a separator, -1 a submenu or plain item).
    auto order = [] (const std::vector<juce::PopupMenu::Item>& items)
    {
        // JUCE gives an item made from text alone the id -1, so such an item and a submenu look
        // the same in this list. Whole arrays are compared, which means a new or moved menu item
        // must be entered in the lists below as well.
        juce::Array<int> ids;

        for (auto& item : items)
            ids.add (item.isSeparator ? 0 : item.subMenu != nullptr ? -1 : item.itemID);

        return ids;
    };

    EXPECT_EQ (order (menu (1)), juce::Array<int> ({ 24577, 24578, 24604, -1, 0, 24579, 0, 24580, 0, 24588, 24581, 0, 4097 }));
    EXPECT_EQ (order (menu (3)), juce::Array<int> ({ 10988, 0, 24583, 24584, 24585, 0, 24606, 24607, 24608, 0, -1, -1, 0,
                                                     11055, -1, 0, 11071, 11049, 11069 }));

    // The Help menu: the problem report, the logs, a separator, the notices.
    auto help = menu (4);
    ASSERT_EQ (help.size(), 4u);
    EXPECT_EQ (help[0].itemID, 24601);
    EXPECT_EQ (help[1].itemID, 24602);
    EXPECT_TRUE (help[2].isSeparator);
    EXPECT_EQ (help[3].itemID, 24603);
}

// Tells the two routes apart by their traces: both leave the breadcrumb, but only a typed key
// passes through the window's command manager, where the listener hears it. The breadcrumb is
// reset before each step so that an earlier result cannot pass for a new one.
TEST_F (AppMenus, CopyTypesItsKeyOnScreenAndRunsTheCommandOtherwise)
{
    openWindow (false);
    InvokedCommands heard;
    w->commandManager.addListener (&heard);

    // Off screen the command runs directly.
    crashreport::copyBounded (crashreport::g_breadcrumb, "(none)");
    w->pressChordOf (10931);
    EXPECT_STREQ (crashreport::g_breadcrumb, "command: clip.copy");
    EXPECT_TRUE (heard.ids.isEmpty()) << "no key press was typed";

    // On screen the key press takes the route of a typed key, to the window's shortcuts.
    showOnScreen();
    crashreport::copyBounded (crashreport::g_breadcrumb, "(none)");
    auto edit = menu (2);
    auto* copy = menuItemWithId (edit, 10931);
    ASSERT_TRUE (copy != nullptr && copy->action != nullptr);
    copy->action();
    EXPECT_EQ (heard.ids, juce::Array<int> ({ 10931 }));
    EXPECT_STREQ (crashreport::g_breadcrumb, "command: clip.copy");

    // With no key assigned it runs directly again.
    w->commandManager.getKeyMappings()->clearAllKeyPresses (10931);
    heard.ids.clear();
    crashreport::copyBounded (crashreport::g_breadcrumb, "(none)");
    // This item was built while Copy still had its key, and yet the command now runs directly: the
    // key is looked up when the action runs, not when the menu is made.
    copy->action();
    EXPECT_TRUE (heard.ids.isEmpty());
    EXPECT_STREQ (crashreport::g_breadcrumb, "command: clip.copy");

    w->commandManager.removeListener (&heard);
}

TEST_F (AppMenus, InOutRunsItsCommandAndTheTickFollowsThePreference)
{
    openWindow (false);
    app->showWindow (w.get());
    // The preference is shared live state. Two rounds test switching in both directions and bring
    // it back to this value.
    const bool before = dawprefs::live().showIoSection;

    for (int round = 0; round < 2; ++round)
    {
        auto view = menu (3);
        auto* io = menuItemWithId (view, 11071);
        ASSERT_TRUE (io != nullptr && io->action != nullptr);
        EXPECT_EQ (io->isTicked, dawprefs::live().showIoSection);
        const bool was = dawprefs::live().showIoSection;
        io->action();
        EXPECT_NE (dawprefs::live().showIoSection, was) << round;
        EXPECT_EQ (menuItemWithId (menu (3), 11071)->isTicked, dawprefs::live().showIoSection);
    }

    EXPECT_EQ (dawprefs::live().showIoSection, before);

    // The computer keyboard's item follows the keyboard and switches it.
    auto* keys = menuItemWithId (menu (3), 11055);
    ASSERT_NE (keys, nullptr);
    EXPECT_FALSE (keys->isTicked);
    auto view = menu (3);
    menuItemWithId (view, 11055)->action();
    EXPECT_TRUE (w->computerKeyboard.on);
    EXPECT_TRUE (menuItemWithId (menu (3), 11055)->isTicked);
}

TEST_F (AppMenus, TheApplicationTakesAKeyItSharesWithTheWindow)
{
    openWindow (true);
    // Repeats the helper's check, because a failed ASSERT in there does not end this test and the
    // peer is used below.
    ASSERT_NE (w->getPeer(), nullptr);

    // The default keys shared by an application command and a catalogue command.
    juce::StringArray shared;
    auto* appKeys = app->getCommandManager()->getKeyMappings();

    juce::Array<juce::CommandID> appIds;
    app->getAllCommands (appIds);

    // Takes the keys assigned to each application command and asks the window's mappings who else
    // has them; 0 means nobody. The one expected clash is Ctrl+S, so a new shortcut that collides
    // with the window's fails here until it is moved or listed.
    for (auto id : appIds)
        for (auto& key : appKeys->getKeyPressesAssignedToCommand (id))
            if (auto other = w->commandManager.getKeyMappings()->findCommandForKeyPress (key); other != 0)
                shared.add (app->getCommandManager()->getNameOfCommand (id) + " / " + w->commandManager.getNameOfCommand (other)
                            + " " + dawui::keyPressText (key));

    EXPECT_EQ (shared, juce::StringArray ("Save Project / Save Ctrl+S"));

    InvokedCommands appHeard, windowHeard;
    app->getCommandManager()->addListener (&appHeard);
    w->commandManager.addListener (&windowHeard);
    crashreport::copyBounded (crashreport::g_breadcrumb, "(none)");
    // Gives the save something to clear: the changed flag going off again shows that the
    // application's command really saved, not just that it was heard.
    w->getEdit()->markAsChanged();

    // Sent through the peer, so the key travels the route of a real key press, past the key
    // listeners of the focused component and its parents. Calling the command directly would not
    // show who takes the key first.
    EXPECT_TRUE (w->getPeer()->handleKeyPress (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (appHeard.ids, juce::Array<int> ({ 24579 }));
    EXPECT_TRUE (windowHeard.ids.isEmpty());
    EXPECT_STRNE (crashreport::g_breadcrumb, "command: session.save");
    EXPECT_FALSE (w->getEdit()->hasChangedSinceSaved());

    // A key of the window alone still reaches the window.
    EXPECT_TRUE (w->getPeer()->handleKeyPress (juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (windowHeard.ids, juce::Array<int> ({ 10931 }));

    // Both listeners are locals, while the managers live on until TearDown.
    app->getCommandManager()->removeListener (&appHeard);
    w->commandManager.removeListener (&windowHeard);
}

TEST_F (AppMenus, TheShortcutsDialogOpensOnceAndIsRaised)
{
    openWindow (true);
    auto view = menu (3);
    auto* shortcuts = menuItemTitled (view, juce::String::fromUTF8 ("Keyboard Shortcuts\xe2\x80\xa6"));
    ASSERT_TRUE (shortcuts != nullptr && shortcuts->action != nullptr && shortcuts->isEnabled);
    EXPECT_TRUE (shortcuts->shortcutKeyDescription.isEmpty());

    shortcuts->action();
    ASSERT_NE (w->shortcutsWindow.getComponent(), nullptr);
    // Kept to compare addresses after the second call: the same pointer means that the open dialog
    // was reused.
    auto* first = w->shortcutsWindow.getComponent();
    EXPECT_EQ (first->getName(), "Keyboard shortcuts");
    // The editor asks for 640 x 560; a display without a window manager adds the frame
    // it expected to the content.
    auto* editor = dynamic_cast<juce::KeyMappingEditorComponent*> (first->getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_GE (editor->getWidth(), 640);
    EXPECT_GE (editor->getHeight(), 560);
    EXPECT_LE (editor->getWidth(), 640 + 16);
    EXPECT_LE (editor->getHeight(), 560 + 40);

    shortcuts->action();
    EXPECT_EQ (w->shortcutsWindow.getComponent(), first) << "the open dialog is raised, not made again";
}
