// The preferences window's nine pages as the built program shows them, on a virtual display
// of the test's own (with a JACK server of its own for an audio device when jackd is
// installed), opened with the application's Preferences command; and the audio-input window
// as a mixer strip's "Configure…" opens it. Screenshots for a person to look at.
#include "daw/prefs/AudioInputConfigPanel.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/window/DawComponent.h"
#include "tests/app/AppMixerAnswersFixture.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/JackServer.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include "engine/devices/DeviceManager.h"

#include <csignal>

namespace prefs_pages_screenshot_outside
{
    /** The file name of a page's picture: its number and its name in lower case, dashed. */
    juce::String pageShotName (int category)
    {
        auto name = dawprefs::PrefsPanel::categoryName (category).toLowerCase().replace (" & ", "-").replace (" ", "-");
        return "preferences-page-" + juce::String (category) + "-" + name + ".png";
    }
}

class AppPrefsPagesScreenshotOutside : public qtest::DisplayHomeTest {};

TEST_F (AppPrefsPagesScreenshotOutside, EveryPageOfThePreferencesWindow)
{
    using namespace prefs_pages_screenshot_outside;
    const auto project = folderInHome ("Song");
    {
        DawComponent w (project);
        ASSERT_TRUE (qtest::pumpUntil ([&w] { return w.armed; }, 10000));
        w.getEdit()->ensureNumberOfAudioTracks (2);
        ASSERT_TRUE (w.saveSession());
        qtest::pumpUntil ([&w] { return ! w.runThread.isThreadRunning(); }, 20000);
    }

    qtest::JackServer jack;
    qtest::ChildRun::Environment extra;
    if (jack.isInstalled() && jack.start())
        extra["JACK_DEFAULT_SERVER"] = jack.getName().toStdString();

    qtest::ChildRun app;
    startWithoutBrain (app, project, extra);
    const auto main = qtest::x11::waitForWindow ("Song");
    ASSERT_NE (main, 0) << app.outputSoFar();

    // The application's Preferences command, through its key.
    qtest::x11::keyInWindow (main, "ctrl+comma");
    const auto prefs = qtest::x11::waitForWindow ("^Preferences$");
    ASSERT_NE (prefs, 0) << app.outputSoFar();
    const auto bounds = qtest::x11::windowBounds (prefs);
    ASSERT_GE (bounds.getWidth(), 700);

    // The page's area: right of the category column, the header and the page below it.
    const auto area = bounds.withTrimmedLeft (dawprefs::PrefsPanel::columnWidth + 1).reduced (2);
    juce::Image previous;

    for (int category = 0; category < dawprefs::PrefsPanel::numCategories; ++category)
    {
        SCOPED_TRACE (category);
        qtest::x11::click (bounds.getX() + 6 + 68, bounds.getY() + 10 + 30 * category + 15);
        juce::Image picture;
        const bool painted = qtest::sleepUntil ([&]
        {
            picture = qtest::x11::saveScreenshot (display->getName(), pageShotName (category));
            if (! picture.isValid() || ! qtest::x11::holdsMoreThanOneColour (picture, area))
                return false;
            if (! previous.isValid())
                return true;
            // The new page has replaced the last one.
            for (int y = area.getY(); y < area.getBottom(); y += 3)
                for (int x = area.getX(); x < area.getRight(); x += 3)
                    if (picture.getPixelAt (x, y) != previous.getPixelAt (x, y))
                        return true;
            return false;
        }, 20000);
        EXPECT_TRUE (painted) << "page " << category << " never painted";
        previous = picture;
    }

    EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (30000).timedOut);
}

//==============================================================================
class AppPrefsPagesScreenshotInputs : public app_mixer_answers::MixerAnswersWindow {};

TEST_F (AppPrefsPagesScreenshotInputs, TheAudioInputsWindowOfAStripsConfigure)
{
    qtest::FakeAudioDeviceOptions o;
    o.numInputChannels = 4;
    o.numOutputChannels = 2;
    ASSERT_NE (qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o), nullptr);

    auto& kick = strip ("Kick");
    ASSERT_NE (kick.onConfigureInputs, nullptr);
    kick.onConfigureInputs();
    auto* dialog = w->audioInputDialog.getComponent();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), juce::String::fromUTF8 ("Audio inputs \xe2\x80\x94 configure"));

    auto* content = dialog->getContentComponent();
    ASSERT_NE (content, nullptr);
    juce::Image image (juce::Image::RGB, std::max (1, content->getWidth()), std::max (1, content->getHeight()), true);
    {
        juce::Graphics g (image);
        content->paintEntireComponent (g, false);
    }
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (image, "preferences-audio-inputs-configure.png"));
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (image, image.getBounds()));
    delete dialog;
}
