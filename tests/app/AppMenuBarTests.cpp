// The menu bar as a musician uses it: Edit ▸ Undo and Redo undo and redo what the keys do,
// wherever the keyboard focus rests; File ▸ Quit and its key make the quit request of the
// window's close button.
#include "daw/app/PelvaronDawApplication.h"
#include "daw/look/Alerts.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <map>

namespace
{
    namespace te = tracktion::engine;
    using App = PelvaronDawApplication;

    class AppMenuBar : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<App> app;
        std::unique_ptr<DawComponent> w;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            app = std::make_unique<App>();
            app->registerApplicationCommands();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 5000));
            w->getEdit()->ensureNumberOfAudioTracks (1);
            app->showWindow (w.get());
            ASSERT_NE (w->getPeer(), nullptr);
        }

        void TearDown() override
        {
            if (w != nullptr && app->getCommandManager() != nullptr)
                w->removeKeyListener (app->getCommandManager()->getKeyMappings());

            app.reset();
            w.reset();
            TempHomeTest::TearDown();
        }

        te::AudioTrack& firstTrack() { return *te::getAudioTracks (*w->getEdit())[0]; }

        /** The Edit menu's item with this id, as the menu bar builds it. */
        juce::PopupMenu::Item editItem (int id)
        {
            const auto menu = app->getMenuForIndex (2, "Edit");

            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().itemID == id)
                    return it.getItem();

            ADD_FAILURE() << "no Edit item " << id;
            return {};
        }

        /** Chooses an item the way the menu bar does once its popup closes. */
        static void choose (const juce::PopupMenu::Item& item)
        {
            ASSERT_TRUE (item.isEnabled);
            ASSERT_TRUE (item.action != nullptr);
            item.action();
        }
    };
}

TEST_F (AppMenuBar, EditUndoAndRedoUndoARenameWhereverTheFocusRests)
{
    const auto before = firstTrack().getName();

    // The focus nowhere (a popup menu took it from the window and has not given it back yet),
    // on the window itself, in a text field: the menu's items reach the project's undo.
    enum Focus { nowhere, window, textField };

    for (auto focus : { nowhere, window, textField })
    {
        const auto reply = w->invokeCommand (10927, juce::JSON::parse ("{\"track\": \"" + before + "\", \"name\": \"Bass\"}"));
        ASSERT_EQ (firstTrack().getName(), "Bass") << juce::JSON::toString (reply);

        juce::TextEditor field;
        w->addAndMakeVisible (field);
        field.setBounds (0, 0, 100, 20);

        if (focus == textField)
            field.grabKeyboardFocus();
        else if (focus == window)
            w->grabKeyboardFocus();
        else
            juce::Component::unfocusAllComponents();

        choose (editItem (10778));
        qtest::pumpUntil ([&] { return firstTrack().getName() == before; }, 5000);
        EXPECT_EQ (firstTrack().getName(), before) << (int) focus;

        choose (editItem (10779));
        qtest::pumpUntil ([&] { return firstTrack().getName() == "Bass"; }, 5000);
        EXPECT_EQ (firstTrack().getName(), "Bass") << (int) focus;

        choose (editItem (10778));
        qtest::pumpUntil ([&] { return firstTrack().getName() == before; }, 5000);
        EXPECT_EQ (firstTrack().getName(), before) << (int) focus;
        w->removeChildComponent (&field);
    }
}

TEST_F (AppMenuBar, FileQuitAndCtrlQMakeTheQuitRequestOfTheCloseButton)
{
    qtest::ScopedEnv noAutoBrain ("PELVARON_DAW_NO_AUTOBRAIN", "1");
    std::vector<dawalerts::Shown> asked;
    dawalerts::setResponder ([&asked] (const dawalerts::Shown& shown, std::function<void (int)> answer)
    {
        asked.push_back (shown);

        // Cancel: the program stays open with the project as it was.
        if (answer != nullptr)
            answer (0);
    });

    app->switchProject (folderInHome ("Tune"));
    auto* tune = app->getWindows().back().get();
    ASSERT_TRUE (qtest::pumpUntil ([tune] { return tune->armed; }, 5000));
    tune->getEdit()->markAsChanged();

    // The File menu ends with "Quit", its key beside it.
    const auto file = app->getMenuForIndex (1, "File");
    std::vector<juce::PopupMenu::Item> items;

    for (juce::PopupMenu::MenuItemIterator it (file); it.next();)
        items.push_back (it.getItem());

    ASSERT_GE (items.size(), 2u);
    const auto& quit = items.back();
    EXPECT_EQ (quit.text, "Quit");
    EXPECT_TRUE (quit.isEnabled);
    EXPECT_TRUE (items[items.size() - 2].isSeparator);
    ASSERT_EQ (quit.commandManager, app->getCommandManager());
    const auto keys = app->getCommandManager()->getKeyMappings()->getKeyPressesAssignedToCommand (quit.itemID);
    ASSERT_FALSE (keys.isEmpty());
    EXPECT_EQ (keys.getFirst(), juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0));

    const auto question = "Save changes to \"Tune\" before quitting?";

    // Chosen from the menu bar: the menu invokes its command through the manager.
    juce::ApplicationCommandTarget::InvocationInfo chosen (quit.itemID);
    chosen.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    ASSERT_TRUE (app->getCommandManager()->invoke (chosen, false));
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Unsaved changes");
    EXPECT_EQ (asked[0].text, question);
    EXPECT_TRUE (tune->getEdit()->hasChangedSinceSaved());

    // Ctrl+Q typed on the window asks the same.
    app->showWindow (tune);
    ASSERT_NE (tune->getPeer(), nullptr);
    EXPECT_TRUE (tune->getPeer()->handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_EQ (asked.size(), 2u);
    EXPECT_EQ (asked[1].text, question);
    EXPECT_EQ (app->getWindows().size(), 1u);

    dawalerts::setResponder ({});
}

namespace
{
    /** The key text a menu item shows beside its name: its own, or the one the framework
        writes for a command item that has none. */
    juce::String appMenuBarShownKey (const juce::PopupMenu::Item& item)
    {
        if (item.shortcutKeyDescription.isNotEmpty() || item.commandManager == nullptr)
            return item.shortcutKeyDescription;

        juce::StringArray keys;

        for (auto& key : item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand (item.itemID))
            keys.add (key.getTextDescriptionWithIcons());

        return keys.joinIntoString (", ");
    }

    void appMenuBarCollectKeys (const juce::PopupMenu& menu, std::map<juce::String, juce::String>& shown)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.subMenu != nullptr)
                appMenuBarCollectKeys (*item.subMenu, shown);
            else if (auto key = appMenuBarShownKey (item); key.isNotEmpty())
                shown[item.text] = key;
        }
    }
}

TEST_F (AppMenuBar, EveryMenuWritesItsKeysOneWay)
{
    std::map<juce::String, juce::String> shown;
    const auto names = app->getMenuBarNames();

    for (int i = 0; i < names.size(); ++i)
        appMenuBarCollectKeys (app->getMenuForIndex (i, names[i]), shown);

    // Ctrl, Alt, Shift in that order, joined by "+", then the key.
    for (auto& [text, key] : shown)
    {
        auto rest = key;

        for (auto modifier : { "Ctrl+", "Alt+", "Shift+" })
            if (rest.startsWith (modifier))
                rest = rest.fromFirstOccurrenceOf (modifier, false, false);

        EXPECT_TRUE (rest.isNotEmpty() && ! rest.containsChar (' ') && ! rest.containsIgnoreCase ("ctrl")
                     && ! rest.containsIgnoreCase ("shift") && ! rest.containsIgnoreCase ("alt"))
            << text << ": \"" << key << "\"";
    }

    struct Row { const char* item; const char* key; };
    for (auto row : { Row { "Undo", "Ctrl+Z" }, Row { "Redo", "Ctrl+Shift+Z" }, Row { "New Project", "Ctrl+N" },
                      Row { "Export\xe2\x80\xa6", "Ctrl+Shift+R" }, Row { "Preferences\xe2\x80\xa6", "Ctrl+," },
                      Row { "Quit", "Ctrl+Q" }, Row { "Search Commands\xe2\x80\xa6", "Ctrl+/" }, Row { "Zoom In", "Ctrl+=" },
                      Row { "Actual Size", "Ctrl+Alt+0" }, Row { "Larger Text", "Ctrl+Shift+=" } })
        EXPECT_EQ (shown[juce::String::fromUTF8 (row.item)], row.key) << row.item;
}
