// The Recording, Editing, Appearance and Files & Updates pages wired to the real window
// and application: a count-in choice reaches the edit, a skin reaches the palette and its
// file, an auto-save interval reaches prefs.json, and the shortcuts button opens its dialog.
#include "tests/support/PrefsPagesKit.h"
#include "AppPrefsWindowFixture.h"

#include "daw/app/LookFiles.h"
#include "daw/app/PelvaronDawApplication.h"
#include "daw/app/Prefs.h"
#include "daw/look/PelPalette.h"
#include "daw/look/TextScale.h"
#include "daw/mixer/MeterLook.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/prefs/PrefsWidgets.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace app_prefs_pages_kit;

// Drives the preference pages through a live session window and application. Each test opens a
// category by its index, finds a control by its row label, operates it, and then checks the effect
// outside the panel: in the edit, the palette, a file, the live preferences or a command. The
// meter style and palette colours belong to the whole process, so the fixture records them while
// it is constructed and puts them back as the last step of TearDown.
class AppPrefsPagesSettingsWindow : public AppPrefsAppTest
{
protected:
    void TearDown() override
    {
        // The dialog must be deleted while w still exists, because the base TearDown resets w and
        // with it the pointer that leads here.
        if (w != nullptr && w->shortcutsWindow != nullptr)
            delete w->shortcutsWindow.getComponent();
        // The base class applies theme 6 once more on its way out, so colours restored before this
        // call would be overwritten.
        AppPrefsAppTest::TearDown();
        meterlook::current() = meterStyleWas;   // the look is the process's; later tests paint with theirs
        PelPalette::accent = accentWas;         // so is the skin
        PelPalette::lcdText = lcdTextWas;
        PelPalette::lcd = lcdWas;
        PelPalette::grid = gridWas;
        PelPalette::laneBg = laneBgWas;
    }

    // Member initialisers run when gtest constructs the fixture, before SetUp applies a theme, so
    // these hold the look the previous test left.
    meterlook::Style meterStyleWas = meterlook::current();
    juce::Colour accentWas = PelPalette::accent, lcdTextWas = PelPalette::lcdText, lcdWas = PelPalette::lcd,
                 gridWas = PelPalette::grid, laneBgWas = PelPalette::laneBg;

    dawprefs::PrefsPanel& open (int category)
    {
        w->showPreferences (category);
        auto* panel = w->openPrefsPanel();
        EXPECT_NE (panel, nullptr);
        return *panel;
    }
};

TEST_F (AppPrefsPagesSettingsWindow, OneBarOfCountInReachesTheEdit)
{
    ASSERT_NE (w->getEdit(), nullptr);
    auto& panel = open (3);
    auto* countIn = controlOf<juce::ComboBox> (panel.page (3), "Count-in");
    ASSERT_NE (countIn, nullptr);
    choose (*countIn, "1 bar");
    // The mode is polled for up to 5 seconds and turned back into bars, so the check does not
    // depend on when the edit takes the value.
    EXPECT_TRUE (qtest::pumpUntil ([this] { return dawprefs::countInBarsOf (w->getEdit()->countInMode.get()) == 1; }, 5000));
    EXPECT_EQ (w->collectPrefsData().countInBars, 1);
}

TEST_F (AppPrefsPagesSettingsWindow, CobaltWritesItsNumberAndLightsTheAccent)
{
    auto& panel = open (5);
    auto* skin = controlOf<juce::ComboBox> (panel.page (5), "Skin");
    ASSERT_NE (skin, nullptr);
    // The base SetUp applied theme 6, which the combo shows as Steel; Cobalt is number 2.
    EXPECT_EQ (skin->getText(), "Steel");
    choose (*skin, "Cobalt");
    EXPECT_EQ (lookfiles::themeFile().loadFileAsString().trim(), "2");
    EXPECT_EQ (PelPalette::accent, juce::Colour (0xff3d9ae8));
    EXPECT_EQ (app->getSkin(), 2);
}

TEST_F (AppPrefsPagesSettingsWindow, EveryMinuteIsWrittenToThePreferencesFile)
{
    auto& panel = open (7);
    auto* autosave = controlOf<juce::ComboBox> (panel.page (7), "Auto-save");
    ASSERT_NE (autosave, nullptr);
    choose (*autosave, "Every minute");
    // The file is parsed again from disk and the live copy is checked apart from it, so a choice
    // that reached just one of them fails.
    const auto stored = juce::JSON::parse (dawprefs::defaultPrefsFile());
    EXPECT_EQ ((int) stored["autosaveSeconds"], 60);
    EXPECT_EQ (dawprefs::live().autosaveSeconds, 60);
}

TEST_F (AppPrefsPagesSettingsWindow, TheShortcutsButtonOpensTheShortcutsDialog)
{
    auto& panel = open (4);
    auto* button = controlOf<juce::TextButton> (panel.page (4), "Shortcuts");
    ASSERT_NE (button, nullptr);
    button->triggerClick();
    // triggerClick only posts the click, so the dialog cannot exist until the message loop has
    // run.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->shortcutsWindow != nullptr; }, 5000));
    EXPECT_EQ (w->shortcutsWindow->getName(), "Keyboard shortcuts");
}

TEST_F (AppPrefsPagesSettingsWindow, ATooLargeLatencyOffsetIsClampedWhenStored)
{
    auto& panel = open (3);
    auto* field = controlOf<juce::TextEditor> (panel.page (3), "Latency offset");
    ASSERT_NE (field, nullptr);
    // The old text is cleared silently so that the typed text stands alone. Return commits it, and
    // -250 is stored as the lower limit, -200.
    field->setText ({}, juce::dontSendNotification);
    field->insertTextAtCaret ("-250");
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (qtest::pumpUntil ([] { return dawprefs::live().recordAdjustmentMs == -200.0; }, 5000));
    EXPECT_DOUBLE_EQ ((double) juce::JSON::parse (dawprefs::defaultPrefsFile())["recordAdjustmentMs"], -200.0);
}

TEST_F (AppPrefsPagesSettingsWindow, AMeterLookGoesToItsCommand)
{
    juce::StringArray seen;
    w->onCommandSeen = [&seen] (const juce::String& key, const juce::var& args) { seen.add (key + " " + juce::JSON::toString (args, true)); };
    auto& panel = open (5);
    auto* meters = controlOf<juce::ComboBox> (panel.page (5), "Meters");
    ASSERT_NE (meters, nullptr);
    choose (*meters, "Dot Matrix");
    EXPECT_TRUE (seen.contains ("view.meter_style {\"style\": \"dots\"}")) << seen.joinIntoString ("\n");
    EXPECT_EQ (meters->getText(), "Dot Matrix");
    EXPECT_EQ (meterlook::current(), meterlook::Style::dots) << "the command sets the look of every meter";
    // The hook holds a reference to the local list, while the window lives on until TearDown, so
    // it must be cleared before the test returns.
    w->onCommandSeen = nullptr;
}
