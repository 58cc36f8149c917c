// The header column in the built program: started from outside on a generated project, the
// window shows the column beside the lanes; a screenshot of the display is saved for a
// person to look at.
#include "tests/app/AppRoutingFixture.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include "daw/session/DawTrackVerbs.h"

namespace
{
    class AppTrackHeadsOutside : public qtest::DisplayHomeTest
    {
    };
}

TEST_F (AppTrackHeadsOutside, TheProgramShowsTheColumnBesideTheLanes)
{
    const auto folder = folderInHome ("Song");

    {
        app_routing::Song song;
        song.make (folder, folderInHome ("audio"));
        ASSERT_EQ (dawsession::renameTrack (*song.w, "Vox", "Bass", nullptr), "Bass");
        song.realize (R"({"buses": {"Drums": ["Kick", "Snare"]},
                          "send_returns": {"returns": [{"id": "Verb"}], "sends": {"Kick": {"Verb": -6}, "Bass": {"Verb": -6}}}})");
        ASSERT_TRUE (song.w->saveSession());
        qtest::pumpUntil ([&song] { return ! song.w->runThread.isThreadRunning(); }, 20000);
    }

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();
    const auto bounds = qtest::x11::windowBounds (window);
    ASSERT_GT (bounds.getWidth(), 400);

    // The column: 188 px wide (the default head width) at the main area's right edge, from
    // y 44 down.
    const juce::Rectangle<int> column (bounds.getRight() - 196, bounds.getY() + 44, 188, bounds.getHeight() - 44);
    juce::Image picture;
    const bool shown = qtest::sleepUntil ([&]
    {
        picture = qtest::x11::saveScreenshot (display->getName(), "track-heads-program.png");
        return qtest::x11::holdsMoreThanOneColour (picture, column);
    }, 20000);

    EXPECT_TRUE (shown) << "the column's area is a single colour";
}
