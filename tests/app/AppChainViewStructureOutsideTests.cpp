// The built program's dock on a master whose EQ bank is split by a compressor, with two
// dynamic-EQ bands and a tilt, under a virtual display of the test's own: a capture of the
// display for a person to look at, and one more with the add tile's menu open after a click
// on the tile.
#include "daw/app/UiState.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <csignal>

namespace
{
    /** The LCD glass of the level meters (0xff0d1110), nothing else of the window that dark. */
    bool structureOutsideWell (juce::Colour c)
    {
        return std::abs (c.getRed() - 0x0d) <= 4 && std::abs (c.getGreen() - 0x11) <= 4 && std::abs (c.getBlue() - 0x10) <= 4;
    }

    /** The longest run of meter glass in the column, in the picture's lower half; (top, bottom). */
    std::pair<int, int> structureOutsideMeterRun (const juce::Image& shot, int x)
    {
        int bestTop = -1, bestBottom = -1, runBottom = -1;
        const int half = shot.getHeight() / 2;

        for (int y = shot.getHeight() - 1; y >= half; --y)
        {
            const bool well = structureOutsideWell (shot.getPixelAt (x, y));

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

    /** How many pixels of the area differ between two pictures of one size. */
    int structureOutsideChanged (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int n = 0;
        area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());

        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return n;
    }
}

class AppChainViewStructureOutside : public qtest::DisplayHomeTest {};

TEST_F (AppChainViewStructureOutside, TheDockShowsTheSplitEqBankTheDynamicEqAndTheAddMenu)
{
    auto folder = folderInHome ("Bank");
    {
        qtest::ChildRun app;
        startWithoutBrain (app, folder);
        EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
        app.signal (SIGTERM);
        EXPECT_EQ (app.wait (20000).exitCode, 0);
    }

    const auto editFile = folder.getChildFile ("session.tracktionedit");
    auto saved = juce::parseXML (editFile);
    ASSERT_NE (saved, nullptr);
    auto* master = saved->getChildByName ("MASTERPLUGINS");
    ASSERT_NE (master, nullptr);
    bool written = false;

    for (auto* p : master->getChildWithTagNameIterator ("PLUGIN"))
        if (p->getStringAttribute ("type") == "pelvaronChain")
        {
            p->setAttribute ("pelChain",
                             R"({"entries": [{"type": "gain"}, {"type": "eq", "freq_hz": 120, "gain_db": 3, "shape": "low_shelf"},)"
                             R"( {"type": "eq", "freq_hz": 900, "gain_db": -4, "q": 2}, {"type": "comp", "threshold_db": -20},)"
                             R"( {"type": "eq", "freq_hz": 6000, "gain_db": 2.5, "output_db": 1.5},)"
                             R"( {"type": "dynamic_eq", "freq_hz": 300, "gain_db": -4, "q": 2},)"
                             R"( {"type": "dynamic_eq", "freq_hz": 4500, "gain_db": -6, "q": 3, "threshold_db": -30},)"
                             R"( {"type": "tilt"}]})");
            written = true;
        }

    ASSERT_TRUE (written);
    ASSERT_TRUE (saved->writeTo (editFile));

    // The project was left with the new-project layout; the user had opened the dock since.
    const auto uiFile = dawui::defaultUiStateFile();
    auto ui = dawui::load (uiFile);
    ASSERT_EQ (ui.panelsByProject.count (folder.getFullPathName()), 1u) << uiFile.getFullPathName();
    ui.panelsByProject[folder.getFullPathName()].dock = true;
    dawui::save (uiFile, ui);

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();

    // The dock is painted once its first gutter meter stands right of the add tile, which
    // leads the strip (the strip starts at window x 12: the tile at 18 … 44, the meter at 50).
    juce::Image shot;
    std::pair<int, int> meter { -1, -1 };
    const auto until = juce::Time::getMillisecondCounter() + 20000;

    while (juce::Time::getMillisecondCounter() < until)
    {
        shot = qtest::x11::captureWindow ((unsigned long) window, display->getName());

        if (shot.isValid())
            if (meter = structureOutsideMeterRun (shot, 50); meter.second - meter.first > 40)
                break;

        juce::Thread::sleep (100);   // polling a picture: there is no event to wait for outside
    }

    ASSERT_TRUE (shot.isValid());
    ASSERT_GT (meter.second - meter.first, 40) << "the dock never showed its strip";
    EXPECT_TRUE (qtest::x11::saveScreenshot (display->getName(), "chain-view-eq-bank.png").isValid());

    // A click on the add tile, at the strip's start, opens the add menu. The menu is a window
    // of its own, opening upwards from the tile at the foot of the screen: wait until the
    // display changes above the dock around the tile.
    const auto origin = qtest::x11::windowBounds (window).getPosition();
    const int viewTop = meter.first - 8, row = (meter.first + meter.second) / 2;
    const int tileX = 31;
    const auto before = qtest::x11::saveScreenshot (display->getName(), "chain-view-add-tile.png");
    qtest::x11::click (origin.x + tileX, origin.y + row);

    juce::Image menuShot;
    const auto menuBy = juce::Time::getMillisecondCounter() + 5000;
    const auto around = juce::Rectangle<int> (origin.x, 0, 800, origin.y + viewTop);

    while (juce::Time::getMillisecondCounter() < menuBy)
    {
        menuShot = qtest::x11::saveScreenshot (display->getName(), "chain-view-add-menu.png");

        if (menuShot.isValid() && before.isValid() && structureOutsideChanged (before, menuShot, around) > 2000)
            break;

        juce::Thread::sleep (100);   // polling a picture, as above
    }

    ASSERT_TRUE (menuShot.isValid());
    EXPECT_GT (structureOutsideChanged (before, menuShot, around), 2000) << "the add menu did not open";
    qtest::x11::key ("Escape");
    juce::Thread::sleep (200);

    // When the strip is wider than the dock, the wheel over the strip's top edge (above the
    // boxes, whose faces take the wheel themselves) scrolls it: the strip's picture moves.
    const auto unscrolled = qtest::x11::captureWindow ((unsigned long) window, display->getName());
    const auto strip = juce::Rectangle<int> (60, meter.first, std::max (0, unscrolled.getWidth() - 120), meter.second - meter.first);

    for (int i = 0; i < 40; ++i)
        qtest::x11::click (origin.x + 200, origin.y + viewTop + 2, 5);

    bool scrolled = false;
    const auto scrolledBy = juce::Time::getMillisecondCounter() + 5000;

    while (juce::Time::getMillisecondCounter() < scrolledBy && ! scrolled)
    {
        shot = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        scrolled = shot.isValid() && unscrolled.isValid() && structureOutsideChanged (unscrolled, shot, strip) > 2000;

        if (! scrolled)
            juce::Thread::sleep (100);   // polling a picture, as above
    }

    EXPECT_TRUE (scrolled) << "the wheel did not scroll the strip";

    app.signal (SIGTERM);
    app.wait (20000);
}
