// The file browser in the built program: started from outside on a generated project folder
// holding two WAV files and a subfolder, the window shows the browser on its Samples tab; a
// screenshot of the display is saved for a person to look at.
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <csignal>

namespace
{
    class AppBrowserWindowOutside : public qtest::DisplayHomeTest
    {
    };
}

TEST_F (AppBrowserWindowOutside, TheWindowShowsTheBrowsersSamplesTab)
{
    const auto folder = folderInHome ("Song");
    ASSERT_TRUE (qtest::audio::write (folder.getChildFile ("Kick 120.wav"), qtest::audio::sine (60.0, 0.5f, 0.4, 44100.0), 44100.0, 16));
    ASSERT_TRUE (qtest::audio::write (folder.getChildFile ("Pad Am.wav"), qtest::audio::sine (220.0, 0.3f, 1.0, 44100.0), 44100.0, 16));
    ASSERT_TRUE (folder.getChildFile ("Loops").createDirectory());

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();
    const auto bounds = qtest::x11::windowBounds (window);
    ASSERT_GT (bounds.getWidth(), 400);

    juce::Image picture;
    const bool shown = qtest::sleepUntil ([&]
    {
        picture = qtest::x11::saveScreenshot (display->getName(), "browser-window-samples.png");
        return picture.isValid() && qtest::x11::holdsMoreThanOneColour (picture, bounds.reduced (8));
    }, 20000);
    EXPECT_TRUE (shown) << "the window never painted";

    EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    EXPECT_EQ (app.wait (20000).exitCode, 0);
}
