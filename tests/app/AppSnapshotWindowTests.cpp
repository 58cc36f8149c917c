// The session window's snapshot: the appenders after the edit's own keys, in order and
// under their conditions, the window's build against a headless session's of the same project
// (only the view fields differ), the agent's view of the command list and the window queries
// the snapshot shares. Tested headless: the exact track lookup (tests/core/CoreTrackIndexTests.cpp),
// a clip's address, the chat sessions' listing and the key (CoreSnapshotPartsTests.cpp), the
// "seq" counter and the clock's quiet time (CoreSnapshotPushTests.cpp), the one builder's model
// fields, a fresh build's mix sum, the appenders leaving a non-object alone and the synth presets'
// listing (CoreSessionSnapshotTests.cpp).

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/core/SnapshotPush.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/tempo/PitchSequence.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/StandInRecord.h"

namespace te = tracktion::engine;

class AppSnapshotWindow : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        savedPrefs = dawprefs::live();
        dawprefs::live() = {};
        window = std::make_unique<DawComponent> (folderInHome ("Song"));
        ASSERT_NE (window->getEdit(), nullptr);
    }

    void TearDown() override
    {
        window.reset();
        dawprefs::live() = savedPrefs;
        TempHomeTest::TearDown();
    }

    /** The keys the window adds: those after "commands", the edit's last key. */
    static juce::StringArray keysAfterCommands (const juce::var& snapshot)
    {
        juce::StringArray keys;
        bool after = false;
        for (auto& p : snapshot.getDynamicObject()->getProperties())
        {
            if (after)
                keys.add (p.name.toString());
            after = after || p.name == juce::Identifier ("commands");
        }
        return keys;
    }

    static juce::var commandRow (const juce::var& snapshot, const juce::String& key)
    {
        for (auto& row : *snapshot["commands"].getArray())
            if (row["key"].toString() == key)
                return row;
        return {};
    }

    std::unique_ptr<DawComponent> window;
    dawprefs::Prefs savedPrefs;
};

TEST_F (AppSnapshotWindow, ABareWindowAddsItsAlwaysKeysInOrder)
{
    window->launcherHiddenForSpace = false;
    const auto snapshot = window->buildEditSnapshot (true);
    ASSERT_TRUE (snapshot.isObject());

    EXPECT_EQ (keysAfterCommands (snapshot).joinIntoString (","),
               "projects,chat_sessions,key,synth_presets,sample_packs,engineer_open,launcher_open,session_rail_open,"
               "browser_open,dock_open,mixer_open,mixer_width,arrange_view,tooltips,folded_devices,seq,undo_steps");

    EXPECT_EQ (juce::JSON::toString (snapshot["key"], true), R"({"shown": "-", "source": "none"})");
    // A new project has its first chat session.
    const auto& chats = snapshot["chat_sessions"];
    EXPECT_EQ (chats["active_id"].toString(), window->chatSessionId);
    ASSERT_EQ (chats["list"].size(), 1);
    EXPECT_EQ (juce::JSON::toString (chats["list"][0], true),
               "{\"id\": \"" + window->chatSessionId + "\", \"title\": \"\", \"turns\": 0, \"age_min\": 0}");
    // With no preset of the user's, the synth's presets are the factory bank's, by name.
    const auto& presets = snapshot["synth_presets"];
    ASSERT_EQ (presets["list"].size(), (int) vessompresets::factory().size());
    EXPECT_EQ (presets["list"][0].toString(), juce::String (vessompresets::factory().front().name));
    EXPECT_FALSE (presets.hasProperty ("total"));
    EXPECT_EQ (snapshot["mixer_width"].toString(), "default");

    const auto& projects = snapshot["projects"];
    ASSERT_EQ (projects.size(), 1);
    EXPECT_EQ (projects[0]["dir"].toString(), folderInHome ("Song").getFullPathName());
    EXPECT_EQ (projects[0]["name"].toString(), "Song");
    EXPECT_FALSE (snapshot["transport"].hasProperty ("arrangement_plays_until_launch"));
    EXPECT_EQ (snapshot["osc"]["listening"], juce::var (false));
}

TEST_F (AppSnapshotWindow, TheWindowsSnapshotIsAHeadlessOnesWithOnlyTheViewsAdded)
{
    // The same project: what the window builds, and what a session no window holds builds of
    // the project the window saved.
    auto& w = *window;
    w.getEdit()->ensureNumberOfAudioTracks (2);
    w.getEdit()->getSceneList().ensureNumberOfScenes (2);
    w.selectedTrackNames = juce::StringArray ("Audio 1");
    w.launcherCapture = true;
    ASSERT_TRUE (w.saveSession());
    const auto shown = w.buildEditSnapshot (true);

    dawcore::NullHost nobody;
    auto headless = dawcore::Session::open (w.getEdit()->engine, folderInHome ("Song"), nobody);
    ASSERT_NE (headless, nullptr);
    ASSERT_NE (headless->edit(), nullptr);
    // Both open the project's library as they open.
    ASSERT_NE (headless->library(), nullptr);
    headless->selection().selected = juce::StringArray ("Audio 1");
    headless->deck().capture = true;
    const auto alone = dawcore::snapshotpush::sessionBuild (*headless, true);

    // The view fields: the window's choices, its command list's states, its focus and its
    // picker's projects; the build's number and the undo history are each open session's own.
    juce::StringArray viewKeys { "commands", "selection", "projects", "seq", "undo" };

    const auto choices = w.viewChoices();
    ASSERT_TRUE (choices.isObject());

    for (const auto& property : choices.getDynamicObject()->getProperties())
        viewKeys.add (property.name.toString());

    juce::StringArray modelKeys;

    for (const auto& property : shown.getDynamicObject()->getProperties())
        if (! viewKeys.contains (property.name.toString()))
            modelKeys.add (property.name.toString());

    juce::StringArray aloneKeys;

    for (const auto& property : alone.getDynamicObject()->getProperties())
        if (! viewKeys.contains (property.name.toString()))
            aloneKeys.add (property.name.toString());

    EXPECT_EQ (modelKeys.joinIntoString (","), aloneKeys.joinIntoString (","));

    for (const auto& key : modelKeys)
        EXPECT_EQ (juce::JSON::toString (alone[juce::Identifier (key)]), juce::JSON::toString (shown[juce::Identifier (key)])) << key;

    // The selection's tracks are the session's; the projects name the same folder.
    EXPECT_EQ (juce::JSON::toString (alone["selection"]["tracks"]), juce::JSON::toString (shown["selection"]["tracks"]));
    EXPECT_EQ (alone["projects"][0]["dir"].toString(), shown["projects"][0]["dir"].toString());
    EXPECT_EQ (alone["launcher_capture"], juce::var (true));
}

TEST_F (AppSnapshotWindow, ConditionalKeysComeInTheirPlaceWhenTheirStateHolds)
{
    auto& w = *window;
    w.launcherPlaybackPending = true;
    w.chatHiddenForSpace = true;
    w.launcherHiddenForSpace = true;
    dawprefs::live().showTrackDelay = true;
    dawprefs::live().tooltips = false;
    w.mixerWidthMode = 2;
    juce::StringArray racks;
    for (int i = 0; i < 65; ++i)
        racks.add ("rack " + juce::String (i));
    w.rackPresetNames = racks;
    w.foldedGroups = { "2", "7" };
    ASSERT_NE (w.launcherPanel, nullptr);
    w.launcherPanel->keySelChannel = "Bass";
    w.launcherPanel->keySelSlot = 3;
    w.showCommandPalette();
    w.shortcutsOpen = true;
    w.expandedDeviceType = "eq";
    w.expandedDeviceOccurrence = 1;
    w.browser->searchBox.setText ("kick", false);

    const auto snapshot = w.buildEditSnapshot (true);
    EXPECT_EQ (keysAfterCommands (snapshot).joinIntoString (","),
               "projects,chat_sessions,key,synth_presets,sample_packs,rack_presets,rack_presets_total,"
               "engineer_open,launcher_open,session_rail_open,browser_open,panels_hidden_for_space,dock_open,"
               "mixer_open,mixer_width,arrange_view,track_delay_shown,tooltips,folded_groups,deck_selection,"
               "command_palette_open,shortcuts_open,browser_search,device_zoom,folded_devices,seq,undo_steps");

    EXPECT_EQ (snapshot["browser_search"].toString(), "kick");
    EXPECT_EQ (snapshot["transport"]["arrangement_plays_until_launch"], juce::var (true));
    EXPECT_EQ (snapshot["panels_hidden_for_space"].toString(), "engineer,launcher");
    EXPECT_EQ (snapshot["engineer_open"], juce::var (false));
    EXPECT_EQ (snapshot["launcher_open"], juce::var (false));
    // The expanded device view covers the mixer.
    EXPECT_EQ (snapshot["mixer_open"], juce::var (false));
    EXPECT_EQ (snapshot["mixer_width"].toString(), "wide");
    EXPECT_EQ (snapshot["tooltips"], juce::var (false));
    EXPECT_EQ (snapshot["rack_presets"].size(), 64);
    EXPECT_EQ (snapshot["rack_presets"][63].toString(), "rack 63");
    EXPECT_EQ (snapshot["rack_presets_total"], juce::var (65));
    EXPECT_EQ (juce::JSON::toString (snapshot["folded_groups"], true), R"(["bus:2", "bus:7"])");
    EXPECT_EQ (juce::JSON::toString (snapshot["deck_selection"], true), R"({"track": "Bass", "scene": 3})");
    EXPECT_EQ (snapshot["device_zoom"].toString(), "eq#1");

    // A negative occurrence shows the type alone; 64 presets need no total; a hidden
    // launcher shows no deck selection.
    w.expandedDeviceOccurrence = -1;
    racks.remove (64);
    w.rackPresetNames = racks;
    w.launcherShown = false;
    w.browser->searchBox.clear();
    const auto again = w.buildEditSnapshot (true);
    EXPECT_FALSE (again.hasProperty ("browser_search")) << "an empty search text adds no key";
    EXPECT_EQ (again["device_zoom"].toString(), "eq");
    EXPECT_FALSE (again.hasProperty ("rack_presets_total"));
    EXPECT_EQ (again["rack_presets"].size(), 64);
    EXPECT_FALSE (again.hasProperty ("deck_selection"));
}

TEST_F (AppSnapshotWindow, PanelsHiddenForSpaceAreNamedPlainOrSpoken)
{
    struct Case { bool chat, browser, launcher; const char* plain; const char* spoken; };
    const Case cases[] = {
        { false, false, false, "", "" },
        { true, false, false, "engineer", "The chat is" },
        { false, true, true, "browser,launcher", "The browser and the Rizu Vuva are" },
        { true, true, true, "engineer,browser,launcher", "The chat, the browser and the Rizu Vuva are" },
    };
    for (auto& c : cases)
    {
        window->chatHiddenForSpace = c.chat;
        window->browserHiddenForSpace = c.browser;
        window->launcherHiddenForSpace = c.launcher;
        EXPECT_EQ (window->panelsHiddenForSpace (false), c.plain);
        EXPECT_EQ (window->panelsHiddenForSpace (true), c.spoken);
    }
}

TEST_F (AppSnapshotWindow, TheAgentsPictureShowsItsOwnCommandsDisabled)
{
    ASSERT_FALSE (window->runThread.isThreadRunning());
    // On screen the focused window answers its commands; here nothing has the focus.
    window->commandManager.setFirstCommandTarget (window.get());
    const auto fresh = window->buildEditSnapshot (true);
    const auto timer = window->buildEditSnapshot (false);

    for (auto* key : { "agent.run", "agent.auto_mix" })
    {
        ASSERT_TRUE (commandRow (fresh, key).isObject()) << key;
        EXPECT_EQ (commandRow (fresh, key)["enabled"], juce::var (false)) << key;
        EXPECT_EQ (commandRow (timer, key)["enabled"], juce::var (true)) << key;
    }
    EXPECT_EQ (commandRow (fresh, "agent.cancel")["enabled"], juce::var (false));
    EXPECT_FALSE (window->buildingSnapshot);
}

TEST_F (AppSnapshotWindow, LiveChainCopiesAreDeepAndSkipMissingPlugins)
{
    auto master = window->trackedNodes.find ("master");
    ASSERT_NE (master, window->trackedNodes.end());
    ASSERT_NE (master->second, nullptr);

    master->second->setChain (juce::JSON::parse (R"({"entries":[{"type":"gain","gain_db":-3},{"type":"limiter"}]})"));
    window->trackedNodes["Gone"] = nullptr;

    auto copies = window->snapshotLiveChains();
    EXPECT_EQ (copies.count ("Gone"), 0u);
    ASSERT_EQ (copies.count ("master"), 1u);
    EXPECT_EQ (juce::JSON::toString (copies["master"], true),
               R"({"entries": [{"type": "gain", "gain_db": -3}, {"type": "limiter"}], "eq_law": 2})");

    // A later change of the chain leaves the copy an errand holds as it was.
    master->second->setChain (juce::JSON::parse (R"({"entries":[{"type":"gain","gain_db":0}]})"));
    EXPECT_EQ ((int) copies["master"]["entries"][0]["gain_db"], -3);
    window->trackedNodes.erase ("Gone");
}

TEST_F (AppSnapshotWindow, WindowPicturesNameWhatIsNotOnScreen)
{
    // The mixer and the dock put away.
    window->mixerViewport.setVisible (false);
    ASSERT_NE (window->deviceView, nullptr);
    window->deviceView->setVisible (false);

    struct Case { const char* area; const char* error; };
    const Case cases[] = {
        { "mixer", "the mixer is not on screen" },
        { "dock", "the device dock is not on screen" },
        { "Window", "there is no area \"Window\" - name one of: window, arrangement, mixer, dock, piano_roll, engineer" },
    };
    for (auto& c : cases)
    {
        const auto p = window->snapshotArea (c.area);
        EXPECT_EQ (p.file, juce::File()) << c.area;
        EXPECT_EQ (p.error, c.error);
    }
}

TEST_F (AppSnapshotWindow, APictureOfTheWholeWindowIsScaledIntoTheCache)
{
    const auto cache = home().getChildFile ("pictures");
    qtest::ScopedEnv picturesDir ("QUORVEL_PICTURES_DIR", cache.getFullPathName());
    window->setSize (1000, 600);
    const auto p = window->snapshotArea ("");

    ASSERT_TRUE (p.error.isEmpty()) << p.error;
    EXPECT_EQ (p.name, juce::String::fromUTF8 ("snapshot \xc2\xb7 window"));
    EXPECT_TRUE (p.file.isAChildOf (cache));
    EXPECT_TRUE (p.file.getFileName().startsWith ("snapshot-window"));

    // At two pixels a unit the window is 2000 x 1200 = 2.4 M pixels; the side limit would
    // allow 1568 / 2000 = 0.784, the pixel limit sqrt (1.15 M / 2.4 M) = 0.6922 -> 1384 x 830.
    EXPECT_NEAR (p.width, 1384, 1);
    EXPECT_NEAR (p.height, 830, 1);
    auto written = juce::ImageFileFormat::loadFrom (p.file);
    EXPECT_EQ (written.getWidth(), p.width);
    EXPECT_EQ (written.getHeight(), p.height);
}
