// The export and preferences windows from outside: the built program on a virtual display of
// the test's own with the stand-in brain, whose "session.export" without a format (outside an
// agent turn, confirmed with the question's Return key) opens one Export window however often
// it comes; screenshots of the Export window before and during an export and of the
// Preferences window, for a person to look at.
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SoundFileTools.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/X11.h"

#include <csignal>

namespace export_window_outside_tests
{
    namespace te = tracktion::engine;

    /** The ids of the visible windows named exactly so. */
    juce::StringArray windowsNamed (const juce::String& displayName, const juce::String& name)
    {
        qtest::ScopedEnv display ("DISPLAY", displayName);
        auto lines = juce::StringArray::fromLines (qtest::tools::run ({ "xdotool", "search", "--onlyvisible", "--name", "^" + name + "$" }, true));
        lines.removeEmptyStrings();
        return lines;
    }

    /** The answers the program sent for the brain's requests of that id. */
    bool answered (const juce::File& record, int id)
    {
        for (const auto& line : qtest::standInReceived (record))
            if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == id)
                return true;
        return false;
    }
}

class AppExportWindowOutside : public qtest::DisplayHomeTest {};

TEST_F (AppExportWindowOutside, TheBrainsExportWithoutAFormatOpensOneExportWindow)
{
    using namespace export_window_outside_tests;

    // A saved project: one minute of tone on "Bass", a loop range of 4 s.
    const auto project = folderInHome ("Song");
    {
        const auto tone = home().getChildFile ("tone.wav");
        ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (110.0, 0.5f, 60.0, 44100.0), 44100.0));
        DawComponent w (project);
        ASSERT_TRUE (qtest::pumpUntil ([&w] { return w.armed; }, 10000));
        auto& edit = *w.getEdit();
        edit.ensureNumberOfAudioTracks (1);
        auto& bass = *te::getAudioTracks (edit)[0];
        bass.setName ("Bass");
        bass.insertWaveClip ("Riff", tone, { { te::TimePosition(), te::TimePosition::fromSeconds (60.0) }, {} },
                             te::DeleteExistingClips::no);
        edit.getTransport().setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
        ASSERT_TRUE (w.saveSession());
        qtest::pumpUntil ([&w] { return ! w.runThread.isThreadRunning(); }, 20000);
    }

    const auto record = home().getChildFile ("received.jsonl");
    const auto script = home().getChildFile ("script.json");
    // The two requests come with the first observations only: the program asks for them again
    // later (after the export, say), and a third question would hold the window.
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before_once":true,"before":[)"
                                         R"({"daw_request":"session.export","args":{}},)"
                                         R"({"daw_request":"session.export","args":{}}]}}})"));

    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();
    env["PELVARON_DAW_NO_AUTOBRAIN"] = std::nullopt;

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
    const auto main = qtest::x11::waitForWindow ("Song", 60000);
    ASSERT_NE (main, 0) << app.outputSoFar();

    long exportWindow = 0;

    for (int request : { 1, 2 })
    {
        const auto alert = qtest::x11::waitForWindow ("^Confirm$", 60000);
        ASSERT_NE (alert, 0) << "no question for request " << request << "\n" << app.outputSoFar();
        // A yes is Tab to "Do it" on purpose and then Return; Return or Space alone does nothing.
        qtest::x11::keyInWindow (alert, "Return");
        qtest::x11::key ("space");
        qtest::x11::key ("Tab");
        qtest::x11::key ("Return");
        ASSERT_TRUE (qtest::sleepUntil ([&] { return answered (record, request); }, 20000)) << "request " << request;

        exportWindow = qtest::x11::waitForWindow ("^Export$", 30000);
        ASSERT_NE (exportWindow, 0) << app.outputSoFar();
        EXPECT_TRUE (qtest::sleepUntil ([&] { return windowsNamed (display->getName(), "Export").size() == 1; }, 5000))
            << "request " << request << ": " << windowsNamed (display->getName(), "Export").joinIntoString (" ");
    }

    // Stage 0, with the range row.
    const auto bounds = qtest::x11::windowBounds (exportWindow);
    EXPECT_EQ (bounds.getWidth(), 560);
    EXPECT_EQ (bounds.getHeight(), 536) << "the range row is there";
    juce::Image picture;
    EXPECT_TRUE (qtest::sleepUntil ([&]
    {
        picture = qtest::x11::saveScreenshot (display->getName(), "export-window-1-settings.png");
        return qtest::x11::holdsMoreThanOneColour (picture, bounds);
    }, 20000));

    // Stage 1: the Export button (the right one, at the bottom).
    qtest::x11::click (bounds.getX() + 484, bounds.getY() + 505);
    picture = qtest::x11::saveScreenshot (display->getName(), "export-window-2-rendering.png");
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (picture, bounds));
    EXPECT_TRUE (qtest::sleepUntil ([&] { return project.getChildFile ("bounces/Song.wav").existsAsFile(); }, 60000))
        << app.outputSoFar();

    // Closed with Escape, then the Preferences window through its shortcut.
    qtest::x11::keyInWindow (exportWindow, "Escape");
    EXPECT_TRUE (qtest::sleepUntil ([&] { return windowsNamed (display->getName(), "Export").isEmpty(); }, 10000));
    // The shortcut reaches the session window once it has the keyboard back from the closed
    // export window: under load the first press may come before that, so it is pressed again
    // until the Preferences window shows.
    long prefs = 0;

    for (int attempt = 0; attempt < 5 && prefs == 0; ++attempt)
    {
        qtest::x11::keyInWindow (main, "ctrl+comma");
        prefs = qtest::x11::waitForWindow ("^Preferences$", 8000);
    }

    ASSERT_NE (prefs, 0) << "ctrl+comma opened no Preferences window\n" << app.outputSoFar();
    const auto prefsBounds = qtest::x11::windowBounds (prefs);
    EXPECT_TRUE (qtest::sleepUntil ([&]
    {
        picture = qtest::x11::saveScreenshot (display->getName(), "preferences-window-frame.png");
        return qtest::x11::holdsMoreThanOneColour (picture, prefsBounds);
    }, 20000));

    EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (30000).timedOut);
}
