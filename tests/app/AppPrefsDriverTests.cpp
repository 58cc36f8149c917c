// The session window's side of the preferences window: opening it once and at a category,
// what it gathers for the pages, the operations it hands them, saving and applying the
// preferences (with the brain and the recording), the folder for new projects and the
// remote-access texts. (The model key's errands are the session's:
// tests/core/CoreBrainHousekeepingTests.cpp.)
#include "AppPrefsWindowFixture.h"
#include "tests/support/PrefsPagesKit.h"

#include "daw/app/LookFiles.h"
#include "daw/app/PelvaronDawApplication.h"
#include "daw/app/Prefs.h"
#include "daw/app/UiState.h"
#include "daw/look/Alerts.h"
#include "daw/look/TextScale.h"
#include "daw/mixer/MeterLook.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpServer.h"
#include "daw/remote/McpTunnel.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/WindowTexts.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/FreePorts.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace app_prefs_driver_tests
{
    using app_prefs_pages_kit::u8;

    /** How many steps the undo manager can take back. */
    int undoSteps (juce::UndoManager& um)
    {
        int n = 0;
        // Each step is really undone, so a call uses up the history it counts and leaves the edit
        // as it was before those steps. The count stops at 100, which keeps the loop finite and
        // makes 100 mean "100 or more".
        while (um.canUndo() && n < 100)
        {
            um.undo();
            ++n;
        }
        return n;
    }
}

using namespace app_prefs_driver_tests;
using app_prefs_window_fixture::FreshPrefs;
using app_prefs_window_fixture::storedPrefs;
namespace te = tracktion::engine;

class AppPrefsDriver : public AppPrefsWindowTest {};

TEST_F (AppPrefsDriver, OneWindowOpensAtItsCategoryAndIsOnlyBroughtForward)
{
    // With no window open yet, -1 falls back to the first category, 0. Further down the same -1 is
    // sent to an open window, where it leaves category 6 in place.
    w->showPreferences (-1);
    ASSERT_NE (w->preferencesWindow, nullptr);
    auto* dialog = w->preferencesWindow.getComponent();
    EXPECT_EQ (dialog->getName(), "Preferences");
    auto* panel = w->openPrefsPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getCurrentCategory(), 0);
    EXPECT_NE (panel->deviceSelector, nullptr);
    // The selector, made 520 wide, is laid out on the Audio page as wide as its rows.
    EXPECT_EQ (panel->deviceSelector->getParentComponent(), &panel->page (0));
    EXPECT_EQ (panel->deviceSelector->getWidth(), panel->page (0).getWidth() - 32);

    // The dialog and panel pointers from the first opening are compared with the ones after this
    // call, so a rebuilt window would show up even if it looked the same.
    w->showPreferences (6);
    EXPECT_EQ (w->preferencesWindow.getComponent(), dialog);
    EXPECT_EQ (w->openPrefsPanel(), panel) << "nothing is built again";
    EXPECT_EQ (panel->getCurrentCategory(), 6);

    w->showPreferences (-1);
    EXPECT_EQ (panel->getCurrentCategory(), 6) << "-1 keeps the page";
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents() > 0, true);

    // Closing saves the interface state and the preferences through onClose.
    dawui::defaultUiStateFile().deleteFile();
    // Both files are removed first, so finding them after the close proves that the close wrote
    // them.
    dawprefs::defaultPrefsFile().deleteFile();
    // Deleting the dialog stands in for closing it. The window's own preferencesWindow pointer
    // becomes null by itself, while the local dialog and panel pointers are dead from here on and
    // must be fetched again.
    delete dialog;
    EXPECT_EQ (w->preferencesWindow, nullptr);
    EXPECT_TRUE (dawui::defaultUiStateFile().existsAsFile());
    EXPECT_TRUE (dawprefs::defaultPrefsFile().existsAsFile());

    // A new opening at a category builds a fresh panel there.
    w->showPreferences (3);
    ASSERT_NE (w->openPrefsPanel(), nullptr);
    EXPECT_EQ (w->openPrefsPanel()->getCurrentCategory(), 3);
}

TEST_F (AppPrefsDriver, WhatTheWindowGathers)
{
    w->getEdit()->clickTrackEnabled = true;
    w->getEdit()->setCountInMode (te::Edit::CountIn::twoBeat);
    // This record is a snapshot. Changes made to the window further down do not reach it, so those
    // checks call collectPrefsData again.
    const auto d = w->collectPrefsData();

    EXPECT_TRUE (d.metronomeOn);
    EXPECT_EQ (d.countInBars, 0) << "beat count-ins read 0";
    EXPECT_EQ (d.metronomeSound, "classic");
    EXPECT_EQ (d.metronomeRhythm, "auto");
    EXPECT_EQ (d.mcpPort, 47615);
    EXPECT_FALSE (d.mcpRunning);
    // The model key's words are the session's (tests/core/CoreBrainHousekeepingTests.cpp).
    EXPECT_EQ (d.apiKeySet, w->apiKeySet.load());
    EXPECT_EQ (d.apiKeyStatus, dawcore::housekeeping::apiKeyWords (*w->session));
    // The three fields are set directly, without a key being stored. The status text is put
    // together from them: "env" gives the sentence about the shell's environment, and the note
    // follows after a middle dot, which is why the expected text goes through u8.
    w->apiKeySet = true;
    w->apiKeySource = "env";
    w->apiKeyNote = "checking";
    EXPECT_TRUE (w->collectPrefsData().apiKeySet);
    EXPECT_EQ (w->collectPrefsData().apiKeyStatus, u8 ("Set by this shell's environment (a developer key) \xc2\xb7 checking"));
    EXPECT_EQ (d.mcpLocalUrl, "");
    EXPECT_EQ (d.skinIndex, 0) << "no theme getter: 0";
    EXPECT_FLOAT_EQ (d.interfaceSize, 1.0f);
    EXPECT_EQ (d.projectRootText, dawprefs::projectRoot (dawprefs::live()).getFullPathName());
    EXPECT_TRUE (d.versionLine.startsWith ("Quorvel Beta "));
    EXPECT_FALSE (d.versionLine.contains ("Powered"));
    EXPECT_EQ (d.noticesLine, u8 ("Uses JUCE and SoundTouch (LGPL) \xc2\xb7 third-party notices ship with the app"));

    // The round trip is the sum of the two directions, 2.9 + 5.8 = 8.7 ms. The window's own
    // summary starts with the word "latency", and the preferences record carries the same text
    // without it.
    EXPECT_EQ (w->audioRoundTripSummary(), "latency in 2.9 ms / out 5.8 ms (round-trip 8.7 ms)");
    EXPECT_EQ (d.roundTripSummary, "in 2.9 ms / out 5.8 ms (round-trip 8.7 ms)");

    w->getEdit()->setCountInMode (te::Edit::CountIn::oneBar);
    EXPECT_EQ (w->collectPrefsData().countInBars, 1);

    // With the device closed both summaries are empty strings, not a line of zeros.
    w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
    EXPECT_EQ (w->audioRoundTripSummary(), "") << "no device";
    EXPECT_EQ (w->collectPrefsData().roundTripSummary, "");
}

TEST_F (AppPrefsDriver, SavingClampsWritesAndTellsTheBrainOnlyWhenConnected)
{
    auto& live = dawprefs::live();
    // The value 45 does not survive the save. It becomes 30 in the live record as well as in the
    // file, and because live is a reference the correction can be read through it here.
    live.retrospectiveSeconds = 45;
    live.agentModel = "claude-sonnet-5-5";
    live.agentEffort = "high";
    // Only the composer's model is set by hand. Its effort is left alone, so the "high" found
    // below must have come from applyAndSavePrefs.
    w->engineerPanel->modelId = "claude-sonnet-5-5";
    w->applyAndSavePrefs();

    EXPECT_EQ (live.retrospectiveSeconds, 30);
    EXPECT_EQ ((int) storedPrefs()["retrospectiveSeconds"], 30);
    EXPECT_EQ (w->engineerPanel->effort, "high") << "the composer shows the record";
    EXPECT_FALSE (received ("set_llm")) << "nothing while the brain is not connected";

    // Connected (an errand brings the brain up), the change goes out as set_llm.
    ASSERT_TRUE (w->startAction ("flush_coedits"));
    // The errand runs on the run thread, so the connection is asked about only once that thread
    // has finished.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    ASSERT_TRUE (w->brain.isConnected()) << statuses.joinIntoString ("\n");
    // No preference has changed since the first save. What differs is the connection, and that
    // alone makes the message go out this time.
    w->applyAndSavePrefs();

    juce::var params;
    ASSERT_TRUE (qtest::pumpUntil ([&] { return received ("set_llm", &params); }, 10000));
    // The preference called agentEffort travels under the name "reasoning".
    EXPECT_EQ (juce::JSON::toString (params, true), R"({"model": "claude-sonnet-5-5", "reasoning": "high"})");
}

TEST_F (AppPrefsDriver, TheUndoDepth)
{
    struct Case { int transactions, kept; };
    // Four transactions are made in each case. A setting of 1 or 2 keeps just that many, while 0
    // does not mean "keep none": all 4 can still be undone.
    const Case cases[] = { { 0, 4 }, { 1, 1 }, { 2, 2 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.transactions);
        auto& um = w->getEdit()->getUndoManager();
        // Steps left by the fixture or by the case before would be counted too, so the history
        // starts empty.
        um.clearUndoHistory();
        dawprefs::live().undoTransactions = c.transactions;
        w->applyLivePrefs();

        for (int i = 0; i < 4; ++i)
        {
            // Without a new transaction on each pass the four changes would join into a single
            // undo step.
            um.beginNewTransaction();
            // The value has to differ from the one already there, as setting an equal value
            // records nothing to undo. That holds between cases too: with 1 step kept, undoing
            // takes the property from 3 back to 2, and the next case starts by writing 0.
            w->getEdit()->state.setProperty ("quorvelUndoProbe", i, &um);
        }

        EXPECT_EQ (undoSteps (um), c.kept);
    }
}

TEST_F (AppPrefsDriver, RecordingPreferencesWaitForTheTake)
{
    auto& storage = w->getEngine().getPropertyStorage();
    dawprefs::live().retrospectiveSeconds = 120;
    // The flag stands for a take in progress. While it is set, applyLivePrefs leaves the engine's
    // stored recording length alone and marks the change as owed in recordPrefsOwed.
    w->takeFlag = true;
    w->applyLivePrefs();
    EXPECT_TRUE (w->recordPrefsOwed);
    EXPECT_NE ((int) storage.getProperty (te::SettingID::retrospectiveRecord), 120);

    // applyLivePrefs is not called again. Clearing the flag is enough, provided the message loop
    // runs so that the timer can fire.
    w->takeFlag = false;
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->recordPrefsOwed; }, 10000)) << "the session timer applies them";
    EXPECT_EQ ((int) storage.getProperty (te::SettingID::retrospectiveRecord), 120);
}

TEST_F (AppPrefsDriver, TheCallbacksTable)
{
    // The table is held by value because it is used again after the window has been destroyed, at
    // the end of the test.
    auto c = w->prefsCallbacks();

    // A command by key, an unknown key ignored.
    c.runCommand ("no.such_command", {});
    EXPECT_TRUE (commands.isEmpty());
    EXPECT_EQ (w->shortcutsWindow, nullptr);
    c.runCommand ("view.shortcuts", {});
    ASSERT_NE (w->shortcutsWindow, nullptr) << "run through invokeChecked";
    delete w->shortcutsWindow.getComponent();
    c.setMeterStyle ("dots");
    // The count of exactly two shows that the unknown key left no command behind, and that
    // setMeterStyle goes out as an ordinary command with its argument.
    ASSERT_EQ (commands.size(), 2) << commands.joinIntoString ("\n");
    EXPECT_TRUE (commands[0].startsWith ("view.shortcuts"));
    EXPECT_EQ (commands[1], R"(view.meter_style {"style": "dots"})");

    // The auto-warp switch, stored in the interface state.
    c.setAutoWarp (false);
    // The switch is read back twice, through the callback and from the file on disk, so a change
    // kept only in memory would fail.
    EXPECT_FALSE (c.autoWarp());
    EXPECT_FALSE ((bool) juce::JSON::parse (dawui::defaultUiStateFile())["autoWarpImport"]);
    c.setAutoWarp (true);
    EXPECT_TRUE ((bool) juce::JSON::parse (dawui::defaultUiStateFile())["autoWarpImport"]);

    // The window's hooks: unset ones do nothing; set ones are called.
    c.setSkin (3);
    c.checkForUpdates();
    int updates = 0;
    float zoom = 0.0f;
    w->onCheckForUpdates = [&] { ++updates; };
    w->onZoom = [&] (float f) { zoom = f; };
    c.checkForUpdates();
    c.setInterfaceSize (1.25f);
    EXPECT_EQ (updates, 1);
    EXPECT_FLOAT_EQ (zoom, 1.25f);

    // Once the window is gone every member does nothing and collectData answers a default record.
    w->getEdit()->clickTrackEnabled = true;
    // The metronome is on while the window lives, so the false read after the reset can only come
    // from a default record. In the same way auto-warp was last switched to true, and answers
    // false once the window is gone.
    EXPECT_TRUE (c.collectData().metronomeOn);
    w.reset();
    c.runCommand ("view.meter_style", dawprefs::PrefsPanel::arg1 ("style", "mono"));
    c.setMeterStyle ("mono");
    c.prefsChanged();
    c.setAutoWarp (false);
    c.submitApiKey ("sk");
    c.clearApiKey();
    c.setRemoteMcp (true);
    c.revokeRemoteMcp();
    c.chooseProjectFolder();
    EXPECT_FALSE (c.autoWarp());
    const auto d = c.collectData();
    EXPECT_FALSE (d.metronomeOn);
    EXPECT_EQ (d.apiKeyStatus, "");
    EXPECT_EQ (d.mcpPort, 47615);
}

TEST_F (AppPrefsDriver, AFolderForNewProjects)
{
    const auto chosen = home().getChildFile ("My Projects");
    ASSERT_TRUE (chosen.createDirectory());
    juce::String title;
    // The responder takes the place of the dialogs on screen. It notes the title of whatever is
    // shown and picks the folder only when a chooser is asked for. It refers to locals of this
    // test, and the second responder below, which captures nothing, replaces it.
    dawalerts::setResponder ([&] (const dawalerts::Shown& shown, std::function<void (int)>)
    {
        title = shown.title;
        if (shown.chooser)
            shown.pick (chosen);
    });

    // The page with the folder is opened first, so that the refresh of a panel already on screen
    // can be checked.
    w->showPreferences (7);
    w->prefsCallbacks().chooseProjectFolder();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return storedPrefs()["projectFolder"].toString() == chosen.getFullPathName(); }, 5000));
    EXPECT_EQ (title, "Choose a folder for new projects");
    EXPECT_EQ (dawprefs::live().projectFolder, chosen.getFullPathName());
    EXPECT_TRUE (qtest::pumpUntil ([&] { return statuses.contains ("new projects will be created in " + chosen.getFullPathName()); }, 5000))
        << statuses.joinIntoString ("\n");
    EXPECT_EQ (w->openPrefsPanel()->getData().projectRootText, chosen.getFullPathName()) << "the open panel refreshed";

    // A cancelled chooser changes nothing.
    dawalerts::setResponder ([] (const dawalerts::Shown&, std::function<void (int)> answer) { answer (0); });
    w->prefsCallbacks().chooseProjectFolder();
    EXPECT_EQ (dawprefs::live().projectFolder, chosen.getFullPathName());
}

TEST_F (AppPrefsDriver, TheRemoteAccessTexts)
{
    // The tunnel's notes by state.
    struct Note { int state; const char* message; juce::String note; };
    const Note notes[] = {
        { mcptunnel::off, "", "" },
        { mcptunnel::starting, "", "Putting it online with zrok..." },
        { mcptunnel::online, "", "" },
        { mcptunnel::failed, "the share ended", "zrok could not put it online: the share ended" },
        { mcptunnel::notInstalled, "", "zrok is not installed, so the door is on this computer only. Install zrok2 (https://zrok.io, free) "
                                       "and run  zrok2 enable <your token>  once; then switch this off and on." },
        { mcptunnel::notEnabled, "", "zrok is installed but not enabled on this computer: run  zrok2 enable <your token>  once "
                                     "(https://zrok.io), then switch this off and on." },
    };
    // Only the failed state puts the tunnel's own message into its note. The function takes state
    // and message as plain arguments, so no tunnel has to run for this table.
    for (auto& n : notes)
        EXPECT_EQ (DawComponent::tunnelNoteFor (n.state, n.message), n.note) << n.state;

    // The public address: only while online and while the server's thread runs.
    struct Public { bool serving; int state; const char* address; const char* url; };
    // The first row meets every condition and gets "/mcp" added to its address. Each later row
    // breaks one: the server is not serving, the tunnel is still starting, or the address is
    // empty, which must give an empty text and not a bare "/mcp".
    const Public publics[] = {
        { true, mcptunnel::online, "https://qor.share.example", "https://qor.share.example/mcp" },
        { false, mcptunnel::online, "https://qor.share.example", "" },
        { true, mcptunnel::starting, "https://qor.share.example", "" },
        { true, mcptunnel::online, "", "" },
    };
    for (auto& p : publics)
        EXPECT_EQ (DawComponent::publicMcpUrlFor (p.serving, p.state, p.address), p.url) << p.serving << " " << p.state;

    // The local address only while the server's thread runs; the window serves on a port of
    // the test's own.
    qtest::ScopedEnv noZrok ("QUORVEL_ZROK", home().getChildFile ("no-zrok").getFullPathName());
    const int port = qtest::freeTcpPort();
    ASSERT_GT (port, 0);
    // The port is set before the server is switched on, and the preferences record already follows
    // it while nothing is listening.
    w->session->remoteMcp().port = port;
    EXPECT_EQ (w->collectPrefsData().mcpPort, port);
    EXPECT_EQ (w->remoteMcpLocalUrl(), "");
    ASSERT_TRUE (w->setRemoteMcp (true));
    EXPECT_EQ (w->remoteMcpLocalUrl(), "http://127.0.0.1:" + juce::String (port) + "/mcp");
    EXPECT_TRUE (w->collectPrefsData().mcpRunning);
    EXPECT_EQ (w->remoteMcpPublicUrl(), "") << "the tunnel is not online";
    // Switching off has to release the port, because the plain socket below listens on the same
    // one.
    w->setRemoteMcp (false);
    EXPECT_EQ (w->remoteMcpLocalUrl(), "");

    // A port held by another socket.
    juce::StreamingSocket holder;
    ASSERT_TRUE (holder.createListener (port, "127.0.0.1"));
    // Through the callback the failure arrives as a status line, so the test waits for that text.
    // No server object is left behind.
    w->prefsCallbacks().setRemoteMcp (true);
    const auto inUse = "Remote MCP: could not listen on port " + juce::String (port) + " (in use)";
    EXPECT_TRUE (qtest::pumpUntil ([&] { return statuses.contains (inUse); }, 5000))
        << statuses.joinIntoString ("\n");
    EXPECT_EQ (w->mcpServer, nullptr);
    holder.close();
    // The tunnel is shared beyond this window, so it is stopped here and not left for the tests
    // that follow.
    mcptunnel::shared().stop();
}

TEST_F (AppPrefsDriver, TheChatAppsThatAreConnected)
{
    qtest::ScopedEnv file ("QUORVEL_REMOTE_MCP_FILE", home().getChildFile ("remote_mcp.json").getFullPathName());
    auto& store = mcpauth::store();
    // The store is told to read again now that the variable names a file in the test's home.
    store.reloadForTests();
    {
        // The lists are written directly, so the store's mutex is held meanwhile. The block ends
        // before connectedNames is called, as a std::mutex cannot be taken twice by one thread.
        const std::lock_guard<std::mutex> hold (store.mutex);
        store.load();
        // One hour ahead in milliseconds, so none of the grants has run out during the test.
        const auto later = mcpauth::nowMs() + 3600000;
        store.clients = { { "c1", {}, "Claude", {}, 0, 0 }, { "c2", {}, "", {}, 0, 0 }, { "c3", {}, "", {}, 0, 0 },
                          { "c4", {}, "Retired App", {}, 0, 0 } };
        // The six grants come down to two names. h1 and h3 both belong to c1 and give "Claude"
        // once; h2 and h4 belong to clients without a name and share one "a chat app". h5 is left
        // out for the 1 in its last field, and h6 because no client is called "gone".
        store.grants = { { "h1", "c1", later, 0 }, { "h2", "c2", later, 0 }, { "h3", "c1", later, 0 },
                         { "h4", "c3", later, 0 }, { "h5", "c4", later, 1 }, { "h6", "gone", later, 0 } };
    }

    EXPECT_EQ (store.connectedNames(), juce::StringArray ({ "Claude", "a chat app" }));
    EXPECT_EQ (w->collectPrefsData().mcpAllowedApps, juce::StringArray ({ "Claude", "a chat app" }));
    // The open panel follows the store through the same names.
    ASSERT_TRUE (w->prefsCallbacks().connectedApps);
    EXPECT_EQ (w->prefsCallbacks().connectedApps(), juce::StringArray ({ "Claude", "a chat app" }));
    store.revokeAll();
    EXPECT_TRUE (w->prefsCallbacks().connectedApps().isEmpty());
    store.reloadForTests();
}

//==============================================================================
class AppPrefsDriverApp : public AppPrefsAppTest {};

TEST_F (AppPrefsDriverApp, ThePreferencesCommandOpensOneWindowAtTheTextScale)
{
    textscale::set (1.15f);
    // Windows that are already open are counted first, so the check after the second command
    // allows for one more and no second preferences window.
    const auto before = juce::TopLevelWindow::getNumTopLevelWindows();
    EXPECT_TRUE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (PelvaronDawApplication::preferencesId)));
    ASSERT_NE (w->preferencesWindow, nullptr);
    EXPECT_EQ (w->preferencesWindow->getName(), "Preferences");
    auto* holder = dynamic_cast<textscale::Holder*> (w->preferencesWindow->getContentComponent());
    ASSERT_NE (holder, nullptr);
    // The holder has the panel's size times the text scale: 760 x 1.15 = 874 wide and 560 x 1.15 =
    // 644 high.
    EXPECT_EQ (holder->getWidth(), 874);
    EXPECT_EQ (holder->getHeight(), 644);

    EXPECT_TRUE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (PelvaronDawApplication::preferencesId)));
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), before + 1) << "one window";

    // A new text size resizes the open window's holder to the panel's size under it.
    textscale::set (1.0f);
    // The holder is the same object as before, so the open window is resized and not built again.
    // At scale 1.0 it has the panel's plain 760 by 560.
    w->refreshTextSize();
    EXPECT_EQ (holder->getWidth(), 760);
    EXPECT_EQ (holder->getHeight(), 560);
}

TEST_F (AppPrefsDriverApp, ASkinPastTheLastIsTheLast)
{
    // Starting from skin 2, already written to the theme file, makes the later 6 a visible change
    // in both the application and the file.
    app->applyTheme (2, true);
    EXPECT_EQ (lookfiles::themeFile().loadFileAsString().trim(), "2");
    // Here the window belongs to the application, so the pick reaches it. The 9 is brought down to
    // 6, and the corrected number is what gets stored and shown, not the one asked for.
    w->prefsCallbacks().setSkin (9);
    EXPECT_EQ (app->getSkin(), 6);
    EXPECT_EQ (lookfiles::themeFile().loadFileAsString().trim(), "6");
    EXPECT_EQ (w->collectPrefsData().skinIndex, 6);
}
