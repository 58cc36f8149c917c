// The built program's dock showing the master's strip, under a virtual display of the test's
// own: two window captures for a person to look at, before and after the compressor box was
// folded by a double-click on its title.
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <csignal>

namespace
{
    /** The first gutter meter's well in a window capture: the longest run of the meter's dark
        glass in the column, in the window's lower half; (top, bottom) or (-1, -1). */
    std::pair<int, int> stripMeterRun (const juce::Image& shot, int x)
    {
        int bestTop = -1, bestBottom = -1, runBottom = -1;

        const int half = shot.getHeight() / 2;

        for (int y = shot.getHeight() - 1; y >= half; --y)
        {
            // The meter's well: the LCD glass 0xff0d1110, nothing else of the window that dark.
            const auto c = shot.getPixelAt (x, y);
            const bool well = std::abs (c.getRed() - 0x0d) <= 4 && std::abs (c.getGreen() - 0x11) <= 4 && std::abs (c.getBlue() - 0x10) <= 4;

            if (well && runBottom < 0)
                runBottom = y;

            if ((! well || y == half) && runBottom >= 0)
            {
                const int top = well ? y : y + 1;

                if (runBottom - top > bestBottom - bestTop)
                {
                    bestTop = top;
                    bestBottom = runBottom;
                }

                runBottom = -1;
            }
        }

        return { bestTop, bestBottom };
    }
}

class AppChainViewStripOutside : public qtest::DisplayHomeTest {};

TEST_F (AppChainViewStripOutside, TheDockShowsTheMastersStripAndAFoldedCompressor)
{
    auto folder = folderInHome ("Strip");
    {
        qtest::ChildRun app;
        startWithoutBrain (app, folder);
        EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
        app.signal (SIGTERM);
        EXPECT_EQ (app.wait (20000).exitCode, 0);
    }

    // The master's chain written into the project the program made.
    const auto editFile = folder.getChildFile ("session.tracktionedit");
    auto saved = juce::parseXML (editFile);
    ASSERT_NE (saved, nullptr);
    auto* master = saved->getChildByName ("MASTERPLUGINS");
    ASSERT_NE (master, nullptr);
    bool written = false;

    for (auto* p : master->getChildWithTagNameIterator ("PLUGIN"))
        if (p->getStringAttribute ("type") == "pelvaronChain")
        {
            p->setAttribute ("pelChain", R"({"entries": [{"type": "gain"}, {"type": "eq"}, {"type": "eq", "freq_hz": 3000}, {"type": "eq"},)"
                                         R"( {"type": "comp", "channel": "side", "threshold_db": -24}, {"type": "saturation", "low": {}, "mid": {}, "high": {}},)"
                                         R"( {"type": "limiter"}, {"type": "utility"}]})");
            written = true;
        }

    ASSERT_TRUE (written);
    ASSERT_TRUE (saved->writeTo (editFile));

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();

    // The dock is painted once its first gutter meter stands at the strip's left (window x 18).
    juce::Image shot;
    std::pair<int, int> meter { -1, -1 };
    const auto until = juce::Time::getMillisecondCounter() + 20000;

    while (juce::Time::getMillisecondCounter() < until)
    {
        shot = qtest::x11::captureWindow ((unsigned long) window, display->getName());

        if (shot.isValid())
            if (meter = stripMeterRun (shot, 18); meter.second - meter.first > 40)
                break;

        juce::Thread::sleep (100);   // polling a picture: there is no event to wait for outside
    }

    ASSERT_TRUE (shot.isValid());
    const auto first = qtest::buildDir().getChildFile ("screenshots/chain-view-strip.png");
    ASSERT_TRUE (qtest::x11::saveWindowPng ((unsigned long) window, first, display->getName()));
    EXPECT_TRUE (first.existsAsFile());

    // The compressor stands behind the EQ box (400 wide) and a second gutter meter: at strip
    // x 440, the strip at window x 8; its title bar is the top 22 pixels of the box.
    if (meter.first >= 0)
    {
        const auto origin = qtest::x11::windowBounds (window).getPosition();
        const int viewTop = meter.first - 8;
        const int x = origin.x + 8 + 440 + 150, y = origin.y + viewTop + 4 + 11;
        qtest::x11::click (x, y);
        qtest::x11::click (x, y);

        // The box folds to 30 pixels: the title's middle turns into the strip's background.
        const auto before = shot.getPixelAt (8 + 440 + 150, viewTop + 60);
        const auto foldedBy = juce::Time::getMillisecondCounter() + 5000;

        while (juce::Time::getMillisecondCounter() < foldedBy)
        {
            const auto now = qtest::x11::captureWindow ((unsigned long) window, display->getName());

            if (now.isValid() && now.getPixelAt (8 + 440 + 150, viewTop + 60) != before)
                break;

            juce::Thread::sleep (100);   // polling a picture, as above
        }
    }

    const auto second = qtest::buildDir().getChildFile ("screenshots/chain-view-strip-folded.png");
    ASSERT_TRUE (qtest::x11::saveWindowPng ((unsigned long) window, second, display->getName()));
    EXPECT_TRUE (second.existsAsFile());

    app.signal (SIGTERM);
    app.wait (20000);
}
