// The built program run from outside: HOME and the QUORVEL_* paths point at a temporary
// folder, the program runs on a virtual display of the test's own and is ended with SIGTERM.
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/ReplyChecks.h"
#include "tests/support/X11.h"

#include <csignal>

// Drives the real program as a desktop session would. Each test puts files under the temporary
// home, launches with start(), which waits for a matching window title, ends the run through
// SIGTERM, and judges the result by the exit code and by what is on disk afterwards. Preferences,
// interface state and look files have to be written before start(), because the program reads them
// while it comes up. Results are read after the process has ended, so that a file still being
// written is not mistaken for the final one. Windows are found and clicked through the X11 helpers
// by title and screen position.
class AppOutside : public qtest::DisplayHomeTest
{
protected:
    // Takes the path from the temporary home's own set of variables, so a test and the program it
    // launches agree on the file without the path being spelled twice.
    juce::File envFile (const char* name) const
    {
        return juce::File (juce::String (tempHome->variables().at (name)));
    }

    // For the files that the tests reach by their fixed place below the home folder instead of
    // through a variable.
    juce::File settingsFile (const char* name) const
    {
        return home().getChildFile (".config/Quorvel").getChildFile (name);
    }

    /** Starts the program and waits for its main window; answers the window id. */
    long start (qtest::ChildRun& app, const std::vector<std::string>& args, const juce::String& titlePattern,
                const juce::File& workingFolder = {})
    {
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // void. A default File stands for "no working folder asked for" and is passed on as an
        // empty string.
        EXPECT_TRUE (app.start (qtest::appPath(), args, environment(),
                                workingFolder == juce::File() ? std::string() : workingFolder.getFullPathName().toStdString()));
        // The title is a search pattern: "Song" may match anywhere in it, while " B$" must match
        // at its end. An id of 0 means that no such window came up in time.
        auto id = qtest::x11::waitForWindow (titlePattern);
        // The program's output goes into the message, since a start-up that failed would otherwise
        // show only as a missing window.
        EXPECT_NE (id, 0) << "no window matching " << titlePattern << "\n" << app.outputSoFar();
        return id;
    }

    // Call this after start(). A failed wait is recorded but the signal is still sent, so the run
    // is ended either way.
    qtest::ChildResult terminate (qtest::ChildRun& app)
    {
        // The window shows a moment before start-up installs its SIGTERM handling.
        EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
        // Sent before the program catches it, SIGTERM would kill the process by its default
        // action: no exit code 0 and no saving on the way out.
        app.signal (SIGTERM);
        return app.wait (20000);
    }

    /** Writes the preferences file, runs the program on a folder "Song" until SIGTERM and
        answers the preferences file. */
    juce::File runOnSongWithPrefs (const juce::String& prefsText)
    {
        auto prefs = envFile ("QUORVEL_PREFS_FILE");
        // The folder has to be there first, since writing the file does not create missing parent
        // folders.
        prefs.getParentDirectory().createDirectory();
        prefs.replaceWithText (prefsText);

        auto project = home().getChildFile ("Song");
        project.createDirectory();

        qtest::ChildRun app;
        start (app, { project.getFullPathName().toStdString() }, "Song");
        // The file is handed back after the process has ended, so callers read what the run left
        // behind and not a state in between.
        auto ended = terminate (app);
        EXPECT_EQ (ended.exitCode, 0) << ended.err;
        return prefs;
    }

    static juce::StringArray keysOf (const juce::var& object)  { return qtest::replies::keysOf (object); }
};

TEST_F (AppOutside, PreferencesAreClampedAndRewrittenWithoutLineEnding)
{
    // The text mixes values that are out of range (-3, 45, 2), a format accepted in one place and
    // not in the other, a list with an empty entry, a repeat and a number, and an unknown key.
    // Each is checked separately below.
    auto prefs = runOnSongWithPrefs (R"({"audioThreads":-3,"retrospectiveSeconds":45,"autosaveSeconds":2,"agentEffort":"high",)"
                                     R"("recordFormat":"mp3","exportFormat":"mp3","midiInputsOff":["A","","A",3,"B"],"junk":1})");

    auto text = prefs.loadFileAsString();
    // This looks at the whole text and not just its end: the file is a single line.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    auto json = juce::JSON::parse (text);
    // The comparison is by order as well as by name. It also shows that keys absent from the input
    // are filled in and that "junk" is dropped. A new preference has to be added here at the
    // position where it is written.
    const juce::StringArray expectedKeys {
        "audioThreads", "resamplingQuality", "inputMonitorMode", "recordBitDepth", "recordFormat",
        "recordAdjustmentMs", "retrospectiveSeconds", "automationRecordMode", "midiInputsOff", "snapOn",
        "gridMode", "adaptiveLevel", "fixedIndex", "tripletGrid", "followEnabled", "clipEdgeFades",
        "undoTransactions", "agentModel", "agentEffort", "agentDefaultsRev", "agentFast", "agentMode",
        "tooltips", "plugin_previews", "showIoSection", "showTrackDelay", "showTimeRuler",
        "trackDelayInSamples", "browserCue", "browserRawPreview", "scanAudioUnits", "scanVst3System",
        "vst3ExtraFolders", "projectFolder", "autosaveSeconds", "autoCheckUpdates", "exportBitDepth",
        "exportDither", "exportFormat", "exportSampleRate", "exportStems", "exportNormalise",
        "exportNormaliseDb", "exportTrimSilence", "exportFolder" };
    EXPECT_EQ (keysOf (json), expectedKeys);

    EXPECT_EQ ((int) json["audioThreads"], 0);
    EXPECT_EQ ((int) json["retrospectiveSeconds"], 30);
    EXPECT_EQ ((int) json["autosaveSeconds"], 5);
    EXPECT_EQ (json["agentEffort"].toString(), "medium");
    EXPECT_EQ (json["recordFormat"].toString(), "wav");
    // The same "mp3" that recordFormat turned into "wav" above is kept here, so the two settings
    // accept different sets of formats.
    EXPECT_EQ (json["exportFormat"].toString(), "mp3");
    // From "A", "", "A", 3, "B" the empty text, the second "A" and the number are gone, and the
    // order of the rest is kept.
    EXPECT_EQ (juce::JSON::toString (json["midiInputsOff"], true), "[\"A\", \"B\"]");

    // This was a first start: the window filled the screen with the first-start panel sizes.
    auto state = juce::JSON::parse (envFile ("QUORVEL_UI_STATE_FILE"));
    // The test wrote preferences but no interface state, which is what makes this a first start.
    EXPECT_EQ ((int) state["windowBounds"]["w"], qtest::x11::screenBounds().getWidth());
    EXPECT_EQ ((int) state["windowBounds"]["h"], qtest::x11::screenBounds().getHeight());
    for (auto [key, value] : { std::pair { "engineerW", 330 }, { "browserW", 202 }, { "mixerH", 397 },
                               { "launcherW", 411 }, { "mixerWide", 1 }, { "sessionRail", 1 } })
        EXPECT_EQ ((int) state[key], value) << key;
}

TEST_F (AppOutside, ADamagedPreferencesFileIsKeptAsideAndTheDefaultsTakeItsPlace)
{
    // The closing brace is missing. Both values would be readable on their own, but the text as a
    // whole does not parse.
    const juce::String damaged = R"({"autosaveSeconds":60,"agentEffort":"high")";
    auto prefs = runOnSongWithPrefs (damaged);

    // The pattern puts the marker between name and extension: for a file p.json it would be
    // p.corrupt-*.json. The star covers the part that the test does not fix.
    const auto kept = prefs.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                  prefs.getFileNameWithoutExtension() + ".corrupt-*" + prefs.getFileExtension());
    // Exactly one copy is expected, and the test stops here otherwise because the next check reads
    // the first entry.
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), damaged) << "kept byte for byte";
    // The damaged text said 60, so 20 also shows that nothing was picked out of it.
    EXPECT_EQ ((int) juce::JSON::parse (prefs.loadFileAsString())["autosaveSeconds"], 20) << "the defaults were saved";
}

TEST_F (AppOutside, FolderArgumentsAndUntitledFolders)
{
    auto work = home().getChildFile ("work");
    // Only B is created. A stays missing on purpose, for the arguments below.
    work.getChildFile ("B").createDirectory();

    {
        qtest::ChildRun app;
        // Relative names count from the working folder. Of "-x", "A" and "B" only the last is an
        // existing folder, and that is the one opened.
        auto id = start (app, { "-x", "A", "B" }, " B$", work);
        EXPECT_EQ (qtest::x11::windowName (id), juce::String::fromUTF8 ("Quorvel \xe2\x80\x94 B"));
        EXPECT_EQ (terminate (app).exitCode, 0);

        auto recent = settingsFile ("recent-projects.json").loadFileAsString();
        EXPECT_EQ (juce::StringArray::fromLines (recent).size(), 1);
        // The text is compared up to the closing quote of the first entry, so B has to be at the
        // head of the list.
        EXPECT_TRUE (recent.startsWith ("[\"" + work.getChildFile ("B").getFullPathName() + "\""));
        EXPECT_FALSE (work.getChildFile ("A").exists());
    }

    // No argument and no recent project that still exists: a new untitled folder.
    work.getChildFile ("B").deleteRecursively();
    // Untitled and Untitled 2 are taken by folders and Untitled 3 by a plain file. A taken name
    // counts whatever holds it, so the first free one is Untitled 4.
    auto root = home().getChildFile ("Music/Quorvel");
    root.getChildFile ("Untitled").createDirectory();
    root.getChildFile ("Untitled 2").createDirectory();
    root.getChildFile ("Untitled 3").replaceWithText ("a file");

    {
        qtest::ChildRun app;
        start (app, {}, "Untitled 4");
        EXPECT_EQ (terminate (app).exitCode, 0);
    }

    EXPECT_TRUE (root.getChildFile ("Untitled 4").isDirectory());
    // The recent list still held the deleted B from the first run; the new folder now stands
    // before anything else in it.
    EXPECT_TRUE (settingsFile ("recent-projects.json").loadFileAsString()
                     .startsWith ("[\"" + root.getChildFile ("Untitled 4").getFullPathName() + "\""));
}

TEST_F (AppOutside, SigtermWritesInterfaceStateInOrderAndKeepsWhatItDoesNotOwn)
{
    auto state = envFile ("QUORVEL_UI_STATE_FILE");
    state.getParentDirectory().createDirectory();
    // Four kinds of content to follow through a run: an unknown key, a usable window size, a panel
    // height, and a history that belongs to another project.
    state.replaceWithText (R"({"junk": true, "windowBounds": {"x": 40, "y": 50, "w": 900, "h": 600}, "dockH": 77,)"
                           R"( "mixerHistByProject": {"/elsewhere": "s1,s2"}})");

    auto project = home().getChildFile ("Tune");
    project.createDirectory();

    qtest::ChildRun app;
    auto id = start (app, { project.getFullPathName().toStdString() }, "Tune");
    auto bounds = qtest::x11::windowBounds (id);
    // The saved position is a wish: whatever the file says, the window has to lie wholly on the
    // screen.
    EXPECT_TRUE (qtest::x11::screenBounds().contains (bounds)) << bounds.toString();

    auto ended = terminate (app);
    EXPECT_EQ (ended.exitCode, 0);

    auto json = juce::JSON::parse (state);
    // The order is checked too. The unknown "junk" is gone and the keys that the input lacked are
    // there.
    EXPECT_EQ (keysOf (json), juce::StringArray ({ "windowBounds", "maximized", "engineerW", "browserW", "headW",
                                                   "mixerH", "dockH", "launcherW", "mixerWide", "sessionRail",
                                                   "pianoLaneH", "sgPicture", "sgUnder", "sgFull",
                                                   "mixerHistByProject", "autoWarpImport", "panelsByProject" }));
    EXPECT_EQ ((int) json["dockH"], 77);
    // The new project's panels as it showed them: the browser alone.
    const auto panels = json["panelsByProject"][juce::Identifier (project.getFullPathName())];
    EXPECT_EQ (keysOf (panels), juce::StringArray ({ "engineer", "browser", "mixer", "dock", "launcher" }));
    EXPECT_TRUE ((bool) panels["browser"]);
    EXPECT_FALSE ((bool) panels["engineer"]);
    EXPECT_FALSE ((bool) panels["mixer"]);
    EXPECT_EQ (json["mixerHistByProject"]["/elsewhere"].toString(), "s1,s2");
    // Only the presence of an entry for this project is checked, beside the untouched one for
    // /elsewhere.
    EXPECT_TRUE (json["mixerHistByProject"].getDynamicObject()->hasProperty (project.getFullPathName()));
    EXPECT_EQ ((int) json["windowBounds"]["w"], 900);
}

TEST_F (AppOutside, TwoQuickSigtermsEndAtOnce)
{
    auto project = home().getChildFile ("Quick");
    project.createDirectory();

    qtest::ChildRun app;
    start (app, { project.getFullPathName().toStdString() }, "Quick");
    // terminate() is not used because it sends one signal and waits. Here the second has to arrive
    // while the first may still be in hand.
    ASSERT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    app.signal (SIGTERM);
    auto ended = app.wait (5000);
    // Checked apart from the exit code, so a program that hangs reads differently from one that
    // ends badly.
    EXPECT_FALSE (ended.timedOut);
    EXPECT_EQ (ended.exitCode, 0);
}

TEST_F (AppOutside, LookFilesAreClampedButNotRewritten)
{
    auto settings = home().getChildFile (".config/Quorvel");
    settings.createDirectory();
    const std::pair<const char*, const char*> files[] = {
        { "ui-zoom.txt", "3" }, { "ui-textsize.txt", "9" }, { "ui-theme.txt", "7" }, { "ui-meters.txt", "6" } };
    for (auto& [name, value] : files)
        settings.getChildFile (name).replaceWithText (value);

    auto project = home().getChildFile ("Zoomed");
    project.createDirectory();

    qtest::ChildRun app;
    start (app, { project.getFullPathName().toStdString() }, "Zoomed");
    EXPECT_EQ (terminate (app).exitCode, 0);

    // The values must come back exactly as written: limiting them is for use in the run and does
    // not reach the files.
    for (auto& [name, value] : files)
        EXPECT_EQ (settings.getChildFile (name).loadFileAsString(), value) << name;

    // A first start fills the display; at the clamped zoom of 2 its logical size is half the screen.
    auto json = juce::JSON::parse (envFile ("QUORVEL_UI_STATE_FILE"));
    // The file asks for 3 and 2 is used, so on a screen 1280 wide the expected width is 640.
    EXPECT_EQ ((int) json["windowBounds"]["w"], qtest::x11::screenBounds().getWidth() / 2);
}

TEST_F (AppOutside, AboutBoxOpensFromTheMenuBar)
{
    auto project = home().getChildFile ("Info");
    project.createDirectory();

    qtest::ChildRun app;
    auto id = start (app, { project.getFullPathName().toStdString() }, "Info");
    auto bounds = qtest::x11::windowBounds (id);

    // The menu bar runs along the top of the main window; its one menu holds the item.
    // A busy machine may take a moment before the new window takes clicks: try again.
    long menu = 0;
    // At most five clicks. The loop ends as soon as the menu is found, so an open menu is not
    // clicked shut by a further try.
    for (int attempt = 0; attempt < 5 && menu == 0; ++attempt)
    {
        qtest::x11::click (bounds.getX() + 20, bounds.getY() + 10);
        menu = qtest::x11::waitForWindow ("^menu$", 3000);
    }
    // The click below is worked out from the menu's bounds, so without a menu there is nothing to
    // go on with.
    ASSERT_NE (menu, 0);
    auto menuBounds = qtest::x11::windowBounds (menu);
    juce::Thread::sleep (600);   // a menu ignores clicks in the first moments after it opens
    // With a single item, half the menu's height lands on it whatever the font or zoom.
    qtest::x11::click (menuBounds.getX() + 30, menuBounds.getY() + menuBounds.getHeight() / 2);

    long about = 0;
    for (int attempt = 0; attempt < 5 && about == 0; ++attempt)
    {
        // The first click was made before the loop, so the first round only waits and later rounds
        // click again.
        if (attempt > 0)
            qtest::x11::click (menuBounds.getX() + 30, menuBounds.getY() + menuBounds.getHeight() / 2);
        about = qtest::x11::waitForWindow ("^About Quorvel$", 3000);
    }
    EXPECT_NE (about, 0);
    EXPECT_TRUE (qtest::x11::windowBounds (id).contains (qtest::x11::windowBounds (about)));
    EXPECT_EQ (terminate (app).exitCode, 0);
}
