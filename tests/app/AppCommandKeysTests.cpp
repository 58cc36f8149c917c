// The window as command target: its commands, default keys and the key-mappings file.
#include "daw/app/UiState.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"
#include "daw/window/KeyMappings.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <utility>
#include <vector>
#include <set>
#include "tests/support/StatusLines.h"


class AppCommandKeys : public qtest::TempHomeTest
{
protected:
    static constexpr auto cmd = juce::ModifierKeys::commandModifier;
    static constexpr auto shift = juce::ModifierKeys::shiftModifier;

    static int idOf (const char* key)
    {
        const auto id = dawcmd::idForKey (key);
        EXPECT_GT (id, 0) << key;
        return id;
    }

    static juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

    std::unique_ptr<DawComponent> open (const juce::String& name = "Song")
    {
        return std::make_unique<DawComponent> (folderInHome (name));
    }

    static int commandFor (DawComponent& w, const juce::KeyPress& key)
    {
        return w.commandManager.getKeyMappings()->findCommandForKeyPress (key);
    }
};

TEST_F (AppCommandKeys, EveryCatalogueCommandIsRegisteredWithItsKeys)
{
    auto w = open();
    auto& manager = w->commandManager;

    ASSERT_EQ (manager.getNumCommands(), (int) dawcmd::specs().size());
    for (int i = 0; i < manager.getNumCommands(); ++i)
        EXPECT_EQ (manager.getCommandForIndex (i)->commandID, dawcmd::specs()[(size_t) i].id) << "catalogue order";

    const auto* save = manager.getCommandForID (idOf ("session.save"));
    ASSERT_NE (save, nullptr);
    EXPECT_EQ (save->shortName, "Save");
    EXPECT_EQ (save->categoryName, "Session");

    struct Case { juce::KeyPress key; const char* command; };
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::spaceKey),                           "transport.play_pause" },
        { juce::KeyPress ('s', cmd, 0),                                        "session.save" },
        { juce::KeyPress (juce::KeyPress::deleteKey),                          "clip.delete" },
        { juce::KeyPress (juce::KeyPress::backspaceKey),                       "clip.delete" },
        { juce::KeyPress (juce::KeyPress::deleteKey, cmd | shift, 0),          "time.delete" },
        { juce::KeyPress (juce::KeyPress::backspaceKey, cmd | shift, 0),       "time.delete" },
        { juce::KeyPress ('?', cmd | shift, 0),                                "view.command_palette" },
        { juce::KeyPress ('/', cmd, 0),                                        "view.command_palette" },
    };

    for (auto& c : cases)
        EXPECT_EQ (commandFor (*w, c.key), idOf (c.command)) << c.key.getTextDescription() << " -> " << c.command;

    // Commands a menu may run while others are refused; the palette is always there.
    juce::ApplicationCommandInfo info (0);
    EXPECT_TRUE (w->getTargetForCommand (idOf ("view.command_palette")) != nullptr);
    w->getCommandInfo (idOf ("view.command_palette"), info);
    EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);

    // The catalogue published to the brain carries the window's enabled and ticked states
    // once the manager finds the window (the focused window in use).
    w->commandManager.setFirstCommandTarget (w.get());
    const auto catalogue = dawcmd::catalogToVar (&w->commandManager);
    const auto rowOf = [&] (const char* key)
    {
        for (auto& row : *catalogue.getArray())
            if (row["key"].toString() == key)
                return row;
        return juce::var();
    };
    EXPECT_EQ (rowOf ("view.command_palette")["enabled"], juce::var (true));
    EXPECT_EQ (rowOf ("clip.move")["enabled"], juce::var (true)) << "the window has its arrangement view";
    EXPECT_EQ (rowOf ("clip.copy")["enabled"], juce::var (true));
    EXPECT_EQ (rowOf ("agent.cancel")["enabled"], juce::var (false)) << "no errand runs";

    juce::ApplicationCommandInfo none (0);
    w->getCommandInfo (10751, none);
    EXPECT_TRUE (none.shortName.isEmpty()) << "an id outside the catalogue gets no info";
}

TEST_F (AppCommandKeys, ToggleCommandsAreTickedByThePanelsShown)
{
    auto w = open();
    const auto ticked = [&] (const char* key)
    {
        juce::ApplicationCommandInfo info (0);
        w->getCommandInfo (idOf (key), info);
        return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    };

    w->browserShown = true;
    w->browserHiddenForSpace = false;
    EXPECT_TRUE (ticked ("view.toggle_browser"));
    w->browserHiddenForSpace = true;
    EXPECT_FALSE (ticked ("view.toggle_browser")) << "wanted but pushed out by a narrow window";
    w->launcherShown = true;
    EXPECT_TRUE (ticked ("view.toggle_launcher"));
    w->dockShown = false;
    EXPECT_FALSE (ticked ("view.toggle_dock"));
}

TEST_F (AppCommandKeys, PerformRunsTheCommandAndShowsItsFailure)
{
    auto w = open();
    w->agentMixMarks.push_back ({ "brighter mix", 100 });
    juce::ApplicationCommandTarget::InvocationInfo invocation (idOf ("edit.undo"));

    w->statusText = "before";
    EXPECT_TRUE (w->perform (invocation));
    // Nothing was undone (the edit has no history), so no hint about the engineer's mix
    // move follows whatever the undo answered (kept short: nothing is to follow).
    qtest::pumpFor (100);
    EXPECT_FALSE (w->statusText.contains ("Undid")) << w->statusText;

    w->statusText = "before";
    qtest::StatusLines lines (*w);
    EXPECT_TRUE (w->perform (juce::ApplicationCommandTarget::InvocationInfo (10751)));
    EXPECT_TRUE (lines.waitFor ("unknown command")) << "a failure shows: " << lines.all();

    EXPECT_EQ (DawComponent::keyDoorArgs (idOf ("track.add_midi"))["instrument"], juce::var ("none"));
    EXPECT_TRUE (DawComponent::keyDoorArgs (idOf ("track.add")).isVoid());
}

TEST_F (AppCommandKeys, ChangedKeysAreSavedAndComeBackInTheNextWindow)
{
    const auto file = dawui::defaultKeyMappingsFile();
    const int snap = idOf ("grid.toggle_snap");
    const juce::KeyPress chord ('j', cmd | shift, 0);

    {
        auto w = open ("A");
        qtest::pumpFor (50);   // kept short: nothing is to be written
        EXPECT_FALSE (file.exists()) << "opening a window writes no key mappings";

        w->commandManager.getKeyMappings()->addKeyPress (snap, chord);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return file.existsAsFile(); }, 10000));
    }

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("KEYMAPPINGS"));
    EXPECT_EQ (xml->getNumChildElements(), 1) << "only the difference from the defaults";
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("commandId").getHexValue32(), snap);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("description"), "Snap to Grid");

    auto b = open ("B");
    EXPECT_EQ (commandFor (*b, chord), snap);
    EXPECT_EQ (commandFor (*b, juce::KeyPress (juce::KeyPress::spaceKey)), idOf ("transport.play_pause")) << "defaults stay";
}

TEST_F (AppCommandKeys, ABrokenOrMissingFileKeepsTheDefaults)
{
    const auto file = dawui::defaultKeyMappingsFile();

    for (auto* text : { "", "<<<", "<KEYMAPPINGS basedOnDefaults=\"1\"><MAPPING commandId=\"zz\" key=\"\"/></KEYMAPPINGS>" })
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);

        auto w = open();
        EXPECT_EQ (commandFor (*w, juce::KeyPress (juce::KeyPress::spaceKey)), idOf ("transport.play_pause")) << text;
        EXPECT_EQ (commandFor (*w, juce::KeyPress ('s', cmd, 0)), idOf ("session.save")) << text;
        qtest::pumpFor (50);   // kept short: nothing is to be written
        EXPECT_EQ (file.loadFileAsString(), text) << "the user's file is not rewritten at start";
    }

    file.deleteFile();
    auto w = open ("Other");
    EXPECT_EQ (commandFor (*w, juce::KeyPress (juce::KeyPress::spaceKey)), idOf ("transport.play_pause"));
}

TEST_F (AppCommandKeys, MenuKeysAreTakenBackFromOtherCommands)
{
    auto w = open();
    auto& manager = w->commandManager;
    auto* mappings = manager.getKeyMappings();
    const auto previous = dawui::keyTableOf (manager);

    const int snap = idOf ("grid.toggle_snap"), save = idOf ("session.save");
    const juce::KeyPress menuKey ('q', cmd, 0), freeKey ('k', cmd | shift, 0);
    mappings->addKeyPress (snap, menuKey);
    mappings->addKeyPress (snap, freeKey);

    const auto owner = [&] (const juce::KeyPress& k) { return k == menuKey || k == juce::KeyPress ('s', cmd, 0)
                                                                 ? juce::String ("Quit") : juce::String(); };
    const auto said = dawui::takeBackMenuChords (manager, previous, owner);

    ASSERT_EQ (said.size(), 1);
    EXPECT_EQ (said[0], dawui::keyPressText (menuKey) + u8 (" is the menu's key for Quit \xe2\x80\x94 Snap to Grid was not given it"));
    EXPECT_FALSE (mappings->containsMapping (snap, menuKey));
    EXPECT_TRUE (mappings->containsMapping (snap, freeKey));
    EXPECT_TRUE (mappings->containsMapping (save, juce::KeyPress ('s', cmd, 0))) << "a command's own default key stays";
}
