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
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/TrackOutput.h"

#include <csignal>

class AppTrackViewsOutside : public qtest::DisplayHomeTest {};

TEST_F (AppTrackViewsOutside, TheProgramShowsArrangementHeadersLauncherAndMixer)
{
    auto folder = folderInHome ("Views");
    juce::Rectangle<int> mixerArea;

    // The project, made and saved by a window of this process, then let go.
    {
        auto w = session_window_test::openWithTracks (folder, { "Keys", "Drums", "bus:Beat", "return:Verb" });
        w->trackByExactName ("Drums")->getOutput().setOutputToTrack (w->trackByExactName ("bus:Beat"));
        w->invokeCommand (dawcmd::idForKey ("vca.create"), juce::JSON::parse (R"({"name": "Lead", "members": ["Keys"]})"));
        w->launcherShown = true;
        w->buildTrackUI();
        w->setSize (1800, 980);
        mixerArea = w->bottomArea.reduced (40);   // inside it whatever the window's frame adds
        ASSERT_FALSE (mixerArea.isEmpty());
        ASSERT_TRUE (w->saveSession());
    }

    // A window of a known size: not a first start, which would hide the mixer.
    dawui::UiState state;
    state.w = 1800;
    state.h = 1000;
    dawui::save (dawui::defaultUiStateFile(), state);

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName(), 30000);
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
