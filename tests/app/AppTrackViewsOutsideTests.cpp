// The built program's session window on a small project (two tracks, a group with one member,
// a return and a VCA), under a virtual display of the test's own: the arrangement, the header
// column, the docked launcher and the mixer with its bracket, rail and ghost strip, captured
// for a person to look at.
#include "daw/app/UiState.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/TrackOutput.h"

#include <csignal>

class AppTrackViewsOutside : public qtest::DisplayHomeTest
{
protected:
    /** The project (two tracks, a group with one member, a return and a VCA), made and saved
        by a window of this process, then let go; answers the mixer's area inside the window. */
    static juce::Rectangle<int> makeProject (const juce::File& folder)
    {
        auto w = session_window_test::openWithTracks (folder, { "Keys", "Drums", "bus:Beat", "return:Verb" });
        w->trackByExactName ("Drums")->getOutput().setOutputToTrack (w->trackByExactName ("bus:Beat"));
        w->invokeCommand (dawcmd::idForKey ("vca.create"), juce::JSON::parse (R"({"name": "Lead", "members": ["Keys"]})"));
        w->launcherShown = true;
        w->buildTrackUI();
        w->setSize (1800, 980);
        const auto mixerArea = w->bottomArea.reduced (40);   // inside it whatever the window's frame adds
        EXPECT_TRUE (w->saveSession());
        w.reset();

        // A window of a known size: not a first start, which would hide the mixer.
        dawui::UiState state;
        state.w = 1800;
        state.h = 1000;
        dawui::save (dawui::defaultUiStateFile(), state);
        return mixerArea;
    }
};

TEST_F (AppTrackViewsOutside, TheProgramShowsArrangementHeadersLauncherAndMixer)
{
    auto folder = folderInHome ("Views");
    const auto mixerArea = makeProject (folder);
    ASSERT_FALSE (mixerArea.isEmpty());

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();

    // The mixer is painted once its area holds more than one colour.
    juce::Image shot;
    bool painted = false;
    const auto until = juce::Time::getMillisecondCounter() + 20000;

    while (! painted && juce::Time::getMillisecondCounter() < until)
    {
        shot = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        painted = shot.isValid() && qtest::x11::holdsMoreThanOneColour (shot, mixerArea);

        if (! painted)
            juce::Thread::sleep (100);   // polling a picture: there is no event to wait for outside
    }

    qtest::x11::saveScreenshot (display->getName(), "track-views-program.png");
    EXPECT_TRUE (painted) << "the mixer's area is not one colour";

    app.signal (SIGTERM);
    app.wait (20000);
}

TEST_F (AppTrackViewsOutside, ATrackTheBrainAddsGetsAStripWhoseMeterHistoryItSwitches)
{
    auto folder = folderInHome ("Views");
    ASSERT_FALSE (makeProject (folder).isEmpty());

    const auto record = home().getChildFile ("received.jsonl");
    const auto script = home().getChildFile ("script.json");
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[
        {"daw_request":"track.add_blank","args":{"name":"Solo"}},
        {"daw_request":"view.meter_history","args":{"track":"Solo","history":true}}]}}})"));

    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { folder.getFullPathName().toStdString() }, env));
    ASSERT_NE (qtest::x11::waitForWindow (folder.getFileName()), 0) << app.outputSoFar();
    ASSERT_TRUE (qtest::sleepUntil ([&] { return qtest::standInReplyLine (qtest::standInReceived (record), 2) >= 0; }, 60000))
        << app.outputSoFar();

    // The snapshot the switch's reply names (sent just before or after the reply) still carries
    // the arrangement's view.
    auto snapshotAfter = [&record]
    {
        const auto lines = qtest::standInReceived (record);
        const auto seq = lines[qtest::standInReplyLine (lines, 2)]["result"]["snapshot_seq"];
        for (auto& line : lines)
            if (line["method"] == juce::var ("edit_state") && line["params"].isObject() && line["params"]["seq"] == seq)
                return line["params"];
        return juce::var();
    };

    ASSERT_TRUE (qtest::sleepUntil ([&] { return snapshotAfter().isObject(); }, 30000)) << app.outputSoFar();

    const auto lines = qtest::standInReceived (record);
    EXPECT_TRUE ((bool) lines[qtest::standInReplyLine (lines, 1)]["result"]["ok"])
        << juce::JSON::toString (lines[qtest::standInReplyLine (lines, 1)]["result"]);
    const auto switched = lines[qtest::standInReplyLine (lines, 2)]["result"];
    EXPECT_TRUE ((bool) switched["ok"]) << juce::JSON::toString (switched);
    EXPECT_EQ (switched["track"].toString(), "Solo") << juce::JSON::toString (switched);
    EXPECT_EQ (switched["history"], juce::var (true)) << juce::JSON::toString (switched);

    const auto snapshot = snapshotAfter();
    EXPECT_TRUE (snapshot.hasProperty ("arrange_view")) << juce::JSON::toString (snapshot).substring (0, 400);
    EXPECT_EQ (juce::JSON::toString (snapshot["meter_history"], true), R"(["Solo"])");

    qtest::x11::saveScreenshot (display->getName(), "track-views-brain-history.png");
    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (30000).timedOut);
}
