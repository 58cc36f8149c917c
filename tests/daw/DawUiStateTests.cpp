/*
 * Checks the small files that hold window layout, recent projects, key mappings and look settings.
 * Most tests put text into a temporary home folder, load it and compare the values, and some save
 * and load again to show that nothing is lost. A missing file or an odd field is expected to give
 * a default instead of an error. The text scale and the palette are state shared by the whole
 * process, so a value set in one test stays for the next unless it is put back.
 */
#include "daw/app/LookFiles.h"
#include "daw/app/UiState.h"
#include "daw/look/PelPalette.h"
#include "daw/look/TextScale.h"
#include "tests/support/GtestFixtures.h"

class DawUiState : public qtest::TempHomeTest
{
protected:
    // Replaces the whole file, so one test can use the same name again for its next input, as
    // r.json does below.
    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto f = home().getChildFile (name);
        f.replaceWithText (text);
        return f;
    }
};

TEST_F (DawUiState, ReadsWhatItWritesAndKeepsCarriedValues)
{
    // A missing file gives defaults: width 0, panel size -1 and warping on. A panel needs -1 for
    // "not stored" because 0 is a size that can be saved, as mixerH shows further down.
    auto empty = dawui::load (home().getChildFile ("none.json"));
    EXPECT_EQ (empty.w, 0);
    EXPECT_EQ (empty.engineerW, -1);
    EXPECT_TRUE (empty.autoWarpImport);

    // In a partial file each absent key keeps its own default: sessionRail reads -1 although dockH
    // beside it is set.
    auto noBounds = dawui::load (write ("a.json", R"({"maximized": true, "dockH": 77, "engineerW": 300})"));
    EXPECT_EQ (noBounds.x + noBounds.y + noBounds.w + noBounds.h, 0);
    EXPECT_TRUE (noBounds.maximized);
    EXPECT_EQ (noBounds.dockH, 77);
    EXPECT_EQ (noBounds.sessionRail, -1);

    dawui::UiState s;
    s.x = 10; s.y = 20; s.w = 1400; s.h = 900;
    s.dockH = 77; s.mixerH = 0; s.autoWarpImport = false;
    // Put in as /b then /a, but expected in the file as /a then /b: the output goes by key, not by
    // insertion. The doubled comma and the empty string must survive unchanged.
    s.mixerHistByProject["/b"] = "t1,,t2";
    s.mixerHistByProject["/a"] = "";
    // Nothing here makes the folder sub, so save() has to create it.
    auto file = home().getChildFile ("sub/ui-state.json");
    dawui::save (file, s);

    auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("{\"windowBounds\": {\"x\": 10, \"y\": 20, \"w\": 1400, \"h\": 900}, \"maximized\": false, \"engineerW\": -1"));
    // The brace straight after autoWarpImport shows that an empty panelsByProject writes no key at
    // all.
    EXPECT_TRUE (text.contains ("\"mixerHistByProject\": {\"/a\": \"\", \"/b\": \"t1,,t2\"}, \"autoWarpImport\": false}"));

    auto back = dawui::load (file);
    EXPECT_EQ (back.h, 900);
    EXPECT_EQ (back.dockH, 77);
    EXPECT_EQ (back.mixerH, 0);
    EXPECT_EQ (back.engineerW, -1);
    EXPECT_FALSE (back.autoWarpImport);
    EXPECT_EQ (back.mixerHistByProject, s.mixerHistByProject);
    EXPECT_TRUE (back.panelsByProject.empty());

    // The panels each project showed, after the values above.
    s.panelsByProject["/a"] = { false, true, false, true, false };
    s.panelsByProject["/b"] = {};
    dawui::save (file, s);
    EXPECT_TRUE (file.loadFileAsString().contains ("\"autoWarpImport\": false, \"panelsByProject\": {\"/a\": {\"engineer\": false, "
                                                   "\"browser\": true, \"mixer\": false, \"dock\": true, \"launcher\": false}"));
    EXPECT_EQ (dawui::load (file).panelsByProject, s.panelsByProject);

    // An entry that is not an object is dropped; a missing panel reads as shown.
    auto odd = dawui::load (write ("p.json", R"({"panelsByProject": {"/x": 3, "/y": {"mixer": false}}})"));
    // count() looks without inserting, while operator[] would create the entry whose absence is
    // being tested.
    EXPECT_EQ (odd.panelsByProject.count ("/x"), 0u);
    // The fields run engineer, browser, mixer, dock, launcher, as in the saved text above, so the
    // false in third place is the mixer.
    EXPECT_EQ (odd.panelsByProject["/y"], (dawui::UiState::PanelsShown { true, true, false, true, true }));
}

TEST_F (DawUiState, RecentProjects)
{
    EXPECT_TRUE (dawui::loadRecentProjects (write ("r.json", "{}")).isEmpty());
    // Of five entries the second /a and the number 5 are dropped, but the empty string stays.
    EXPECT_EQ (dawui::loadRecentProjects (write ("r.json", R"(["/a", "/a", 5, "/b", ""])")),
               juce::StringArray ("/a", "/b", ""));

    EXPECT_EQ (dawui::pushRecentProject ({ "/q", "/p", "/r" }, "/p", 8), juce::StringArray ("/p", "/q", "/r"));

    juce::StringArray list;
    // Nine pushes into a list limited to 8: /p9 ends up first and /p1 falls off the end.
    for (int i = 1; i <= 9; ++i)
        list = dawui::pushRecentProject (list, "/p" + juce::String (i), 8);
    EXPECT_EQ (list.size(), 8);
    EXPECT_EQ (list[0], "/p9");
    EXPECT_FALSE (list.contains ("/p1"));

    auto f = home().getChildFile ("cfg/recent-projects.json");
    dawui::saveRecentProjects (f, list);
    EXPECT_EQ (dawui::loadRecentProjects (f), list);
}

TEST_F (DawUiState, KeyMappingsDropCommandsThatNoLongerExist)
{
    struct Target : juce::ApplicationCommandTarget
    {
        ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& c) override { c.add (0x101, 0x102); }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            // The id is printed in decimal, so 0x102 becomes cmd258, the description used in the
            // XML below.
            info.setInfo ("cmd" + juce::String (id), {}, "Test", 0);
            if (id == 0x101)
                info.addDefaultKeypress ('a', juce::ModifierKeys::commandModifier);
        }
        bool perform (const InvocationInfo&) override { return true; }
    } target;

    juce::ApplicationCommandManager manager;
    manager.registerAllCommandsForTarget (&target);

    auto defaults = dawui::keyTableOf (manager);
    ASSERT_EQ (defaults.size(), 2u);
    EXPECT_EQ (defaults[0x101].size(), 1);
    EXPECT_TRUE (defaults[0x102].isEmpty());

    // JUCE reads commandId as hexadecimal, so 102 means 0x102, while 999 belongs to no registered
    // command. basedOnDefaults restores the default keys first, which is why 0x101 still has its
    // key although the file does not mention it.
    auto file = write ("keys.xml",
        "<KEYMAPPINGS basedOnDefaults=\"1\">"
        "<MAPPING commandId=\"999\" description=\"gone\" key=\"ctrl + Z\"/>"
        "<MAPPING commandId=\"102\" description=\"cmd258\" key=\"ctrl + B\"/>"
        "</KEYMAPPINGS>");
    EXPECT_TRUE (dawui::loadKeyMappings (file, manager));

    auto after = dawui::keyTableOf (manager);
    EXPECT_EQ (after.size(), 2u);
    ASSERT_EQ (after[0x102].size(), 1);
    EXPECT_EQ (after[0x102][0], juce::KeyPress ('b', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ (after[0x101].size(), 1);

    EXPECT_FALSE (dawui::loadKeyMappings (home().getChildFile ("nope.xml"), manager));
    EXPECT_FALSE (dawui::loadKeyMappings (write ("bad.xml", "<<<"), manager));
}

TEST_F (DawUiState, LookFilesParseAndStep)
{
    struct FactorCase { const char* text; float value; };
    // Text without a usable number, and a value as small as 0.05, read as 1.0. Both 3 and 0.5 pass
    // through, since clampZoom() applies the range of 0.7 to 2.0 separately.
    for (auto& c : { FactorCase { "0.05", 1.0f }, { "abc", 1.0f }, { "", 1.0f }, { " 1.15\n", 1.15f },
                     { "3", 3.0f }, { "0.5", 0.5f } })
        EXPECT_FLOAT_EQ (lookfiles::parseFactor (c.text), c.value) << c.text;

    EXPECT_FLOAT_EQ (lookfiles::clampZoom (lookfiles::parseFactor ("3")), 2.0f);
    EXPECT_FLOAT_EQ (lookfiles::clampZoom (lookfiles::parseFactor ("0.5")), 0.7f);

    struct IntCase { const char* text; int skin; int meter; };
    // Skins fall back to 6 and meter styles to 0, so 6 is a good skin but no meter style. The text
    // x has no digits and converts to 0, which is accepted as a skin instead of causing the
    // fallback.
    for (auto& c : { IntCase { "7", 6, 0 }, { "-1", 6, 0 }, { "", 6, 0 }, { "3", 3, 3 }, { "5", 5, 5 },
                     { "6", 6, 0 }, { "x", 0, 0 } })
    {
        EXPECT_EQ (lookfiles::parseSkin (c.text), c.skin) << c.text;
        EXPECT_EQ (lookfiles::parseMeterStyle (c.text), c.meter) << c.text;
    }

    struct StepCase { float from; int direction; float to; };
    const auto& zoom = lookfiles::zoomSteps();
    // A value between two steps goes to its neighbour in the given direction, 1.07 upwards to
    // 1.15, and at either end it stays put.
    for (auto& c : { StepCase { 1.07f, 1, 1.15f }, { 2.0f, 1, 2.0f }, { 0.7f, -1, 0.7f }, { 1.0f, -1, 0.85f } })
        EXPECT_FLOAT_EQ (lookfiles::nextStep (zoom, c.from, c.direction), c.to) << c.from;

    for (auto& c : { StepCase { 1.75f, 1, 1.75f }, { 1.2f, -1, 1.15f }, { 1.0f, -1, 1.0f }, { 1.0f, 1, 1.15f } })
        EXPECT_FLOAT_EQ (textscale::nextStep (c.from, c.direction), c.to) << c.from;

    // The setter limits 3.0 to the largest step. The scale outlives this test, so it goes back to
    // 1.0 for those that follow.
    textscale::set (3.0f);
    EXPECT_FLOAT_EQ (textscale::get(), 1.75f);
    textscale::set (1.0f);

    auto f = home().getChildFile ("look/ui-zoom.txt");
    lookfiles::writeFactor (f, 1.2f);
    EXPECT_EQ (f.loadFileAsString(), "1.20");
    lookfiles::writeNumber (f, 4);
    EXPECT_EQ (f.loadFileAsString(), "4");
}

TEST (DawPalette, SkinsChangeOnlyTheirFiveColours)
{
    const auto panelBefore = PelPalette::panel;
    PelPalette::setTheme (PelPalette::crimson);
    EXPECT_EQ (PelPalette::accent, juce::Colour (0xffe05548));
    EXPECT_EQ (PelPalette::laneBg, juce::Colour (0xff231a19));
    EXPECT_EQ (PelPalette::panel, panelBefore);

    // An unknown number must select a fallback, not be ignored: accent moves from crimson's e05548
    // to 20bd86. It also takes the palette off crimson for later tests.
    PelPalette::setTheme ((PelPalette::Theme) 9);
    EXPECT_EQ (PelPalette::accent, juce::Colour (0xff20bd86));
    EXPECT_EQ (PelPalette::lcdText, juce::Colour (0xff46e9ae));
}

TEST_F (DawUiState, NumbersPastTheRangeOfIntAreClamped)
{
    // The width is 2^32 + 40, which a plain cast to 32 bits would turn into 40. The exponent of y
    // is beyond any double, yet y must still end at the largest int. A number in quotes is read,
    // null counts as absent, and 12.9 loses its fraction.
    auto s = dawui::load (write ("big.json", R"({"windowBounds": {"x": -1e300, "y": 1e4002256442544, "w": 4294967336, "h": "77"},
                                                  "engineerW": 1e20, "browserW": null, "mixerH": 12.9})"));
    EXPECT_EQ (s.x, std::numeric_limits<int>::min());
    EXPECT_EQ (s.y, std::numeric_limits<int>::max());
    EXPECT_EQ (s.w, std::numeric_limits<int>::max()) << "an int64 past int is clamped, not wrapped to 40";
    EXPECT_EQ (s.h, 77);
    EXPECT_EQ (s.engineerW, std::numeric_limits<int>::max());
    EXPECT_EQ (s.browserW, -1);
    EXPECT_EQ (s.mixerH, 12);
}
