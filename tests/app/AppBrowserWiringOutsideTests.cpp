// The browser in the session window at first start and as the built program shows it: the
// Music, Downloads and Splice folders become places and the Splice folder is offered once; a
// window built in-process says so in its status line; the built program on a generated
// project with a sample selected and the cue off shows the preview strip (a screenshot of
// the display is saved for a person to look at).
#include "daw/app/Prefs.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/look/PelvaronLookAndFeel.h"
#include "daw/window/DawComponent.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <csignal>

namespace browser_wiring_outside_tests
{
    class AppBrowserWiringOutside : public qtest::DisplayHomeTest
    {
    protected:
        juce::String bytesOf (const char* name) const
        {
            return home().getChildFile (".config/Quorvel").getChildFile (name).loadFileAsString();
        }
    };
}

using namespace browser_wiring_outside_tests;

TEST_F (AppBrowserWiringOutside, FirstStartAddsTheSampleFoldersAndSaysSo)
{
    const auto music = folderInHome ("Music"), downloads = folderInHome ("Downloads"), splice = folderInHome ("Splice");
    const auto song = folderInHome ("Song");

    {
        qtest::ChildRun app;
        startWithoutBrain (app, song);
        EXPECT_TRUE (qtest::sleepUntil ([this] { return bytesOf ("browser_sources_offered.txt").isNotEmpty()
                                                        && bytesOf ("browser_places.txt").contains ("Splice"); }, 30000))
            << app.outputSoFar();
        EXPECT_EQ (bytesOf ("browser_places.txt"),
                   music.getFullPathName() + "\r\n" + downloads.getFullPathName() + "\r\n" + splice.getFullPathName());
        EXPECT_EQ (bytesOf ("browser_sources_offered.txt"), splice.getFullPathName());
        EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
        app.signal (SIGTERM);
        EXPECT_EQ (app.wait (20000).exitCode, 0);
    }

    // A window built in-process in a home seen for the first time says so.
    for (const char* name : { "browser_places.txt", "browser_sources_offered.txt" })
        home().getChildFile (".config/Quorvel").getChildFile (name).deleteFile();
    auto w = std::make_unique<DawComponent> (song);
    EXPECT_TRUE (qtest::pumpUntil ([&w] { return w->statusText == "Splice folder found: added to the browser's Places."; }, 10000))
        << w->statusText;
    w.reset();
}

TEST_F (AppBrowserWiringOutside, TheBuiltProgramShowsThePreviewStripOfTheSelectedSample)
{
    const auto song = folderInHome ("Song");
    juce::AudioBuffer<float> hits (2, 88200);
    for (int i = 0; i < hits.getNumSamples(); ++i)
    {
        const float v = ((i / 11025) % 2 == 0 ? 0.9f : 0.45f) * std::exp (-(float) (i % 11025) / 1800.0f) * std::sin ((float) i * 0.045f);
        hits.setSample (0, i, v);
        hits.setSample (1, i, v);
    }
    for (const char* name : { "Kick 120bpm.wav", "Pad Am.wav", "Riser.wav" })
        ASSERT_TRUE (qtest::audio::write (song.getChildFile (name), hits, 44100.0, 16));

    // The cue off: a click shows the sample in the strip without playing it.
    const auto prefsFile = dawprefs::defaultPrefsFile();
    ASSERT_TRUE (prefsFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (prefsFile.replaceWithText (R"({"browserCue": false})"));

    qtest::ChildRun app;
    startWithoutBrain (app, song);
    const auto window = qtest::x11::waitForWindow (song.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();
    const auto bounds = qtest::x11::windowBounds (window);

    // Where the first sample's row and the strip lie: the same window laid out in-process
    // at the program's size under its menu bar, on the same settings.
    const int menuBar = PelvaronLookAndFeel().getDefaultMenuBarHeight();
    juce::Rectangle<int> row, strip;
    {
        auto w = std::make_unique<DawComponent> (song);
        w->setSize (bounds.getWidth(), bounds.getHeight() - menuBar);
        auto& b = *w->browser;
        qtest::pumpUntil ([&b]
        {
            for (const auto& r : b.treeList.items)
                if (r.label.startsWith ("Kick"))
                    return true;
            return false;
        }, 10000);
        for (size_t i = 0; i < b.treeList.items.size(); ++i)
            if (b.treeList.items[i].label.startsWith ("Kick"))
                row = w->getLocalArea (&b.treeList.listBox, b.treeList.listBox.getRowPosition ((int) i, true));
        b.preview (song.getChildFile ("Kick 120bpm.wav"), false, 0.0, 1.0f, -1.0);
        strip = w->getLocalArea (&b, b.previewStrip.getBounds());
        w.reset();
    }
    ASSERT_FALSE (row.isEmpty());
    ASSERT_FALSE (strip.isEmpty());

    // Click the row (one click at a time, never a double-click) until the strip shows.
    const auto origin = bounds.getPosition().translated (0, menuBar);
    const auto at = origin + row.getCentre();
    const auto stripOnScreen = strip + origin;
    juce::Image picture;
    juce::uint32 lastClick = 0;
    const bool shown = qtest::sleepUntil ([&]
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now - lastClick > 900)
        {
            qtest::x11::click (at.x, at.y);
            lastClick = now;
        }
        picture = qtest::x11::saveScreenshot (display->getName(), "browser-preview-strip-program.png");
        return picture.isValid() && qtest::x11::holdsMoreThanOneColour (picture, stripOnScreen.reduced (30, 8));
    }, 30000);
    EXPECT_TRUE (shown) << "the strip never showed";

    EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    EXPECT_EQ (app.wait (20000).exitCode, 0);
}
