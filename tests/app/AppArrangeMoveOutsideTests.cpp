// A clip move in the built program: started from outside on a generated project of three
// tracks, the test presses a clip's title band, drags it two lanes down and saves the
// display while the button is still held (the target bar and the moved clip), then lets go
// and finds the clip gone from its track.
#include "tests/app/AppRoutingFixture.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include "daw/timeline/ArrangeView.h"
#include "engine/model/AudioTrack.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace arrange_move_outside_tests
{
    class AppArrangeMoveOutside : public qtest::DisplayHomeTest
    {
    };

    /** The bounding box of the magenta clip body (the pressed track's colour): the columns
        and rows holding at least 20 magenta pixels (the rows from their first run of ten), so
        that a name in that colour elsewhere (the engineer panel's track list) does not count. */
    juce::Rectangle<int> magentaBox (const juce::Image& picture, juce::Rectangle<int> area)
    {
        area = area.getIntersection (picture.getBounds());
        std::vector<int> columns ((size_t) std::max (area.getWidth(), 0)), rows ((size_t) std::max (area.getHeight(), 0));

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = picture.getPixelAt (x, y);

                if (c.getRed() > 150 && c.getBlue() > 150 && c.getGreen() < 100 && std::abs (c.getRed() - c.getBlue()) < 40)
                {
                    ++columns[(size_t) (x - area.getX())];
                    ++rows[(size_t) (y - area.getY())];
                }
            }

        const auto span = [] (const std::vector<int>& counts, int& first, int& last)
        {
            first = -1;
            last = -1;

            for (int i = 0; i < (int) counts.size(); ++i)
                if (counts[(size_t) i] >= 20)
                {
                    if (first < 0)
                        first = i;

                    last = i;
                }
        };
        // Of the rows, from the first run of at least 10: the clip, not the track's bars on the
        // overview strip above the lanes (a few rows each).
        const auto fromFirstTallRun = [&span] (const std::vector<int>& counts, int& first, int& last)
        {
            span (counts, first, last);
            int run = 0;

            for (int i = 0; i < (int) counts.size(); ++i)
            {
                run = counts[(size_t) i] >= 20 ? run + 1 : 0;

                if (run == 10)
                {
                    first = i - 9;
                    return;
                }
            }

            first = last = -1;
        };

        int x0, x1, y0, y1;
        span (columns, x0, x1);
        fromFirstTallRun (rows, y0, y1);

        if (x0 < 0 || y0 < 0)
            return {};

        return { area.getX() + x0, area.getY() + y0, x1 - x0 + 1, y1 - y0 + 1 };
    }
}

using namespace arrange_move_outside_tests;

TEST_F (AppArrangeMoveOutside, AClipDraggedTwoLanesDown)
{
    const auto folder = folderInHome ("Song");

    {
        app_routing::Song song;
        song.make (folder, folderInHome ("audio"));
        auto* kick = song.track ("Kick");
        ASSERT_NE (kick, nullptr);
        kick->setColour (juce::Colour (0xffff00ff));

        // Four seconds across the lanes: the one-second clips are a quarter of the width.
        song.w->arrangeView->showSpanFrom (4.0, 0.0);
        song.edit().getTransport().setPosition (te::TimePosition::fromSeconds (3.5));
        ASSERT_TRUE (song.w->saveSession());
        qtest::pumpUntil ([&song] { return ! song.w->runThread.isThreadRunning(); }, 20000);
    }

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();
    const auto bounds = qtest::x11::windowBounds (window);
    const juce::Rectangle<int> lanes (bounds.getX(), bounds.getY() + 60, bounds.getWidth() - 200, bounds.getHeight() - 100);

    juce::Rectangle<int> clip;
    ASSERT_TRUE (qtest::sleepUntil ([&]
    {
        clip = magentaBox (qtest::x11::captureWindow ((unsigned long) window, display->getName()), lanes - bounds.getPosition())
               + bounds.getPosition();
        return clip.getWidth() > 40 && clip.getHeight() > 20;
    }, 20000)) << "no clip in the track's colour";

    // The title band, then two lanes down (a lane is the clip's height and 3 px).
    const juce::Point<int> grab (clip.getX() + clip.getWidth() / 2, clip.getY() + 6);
    const int lane = clip.getHeight() + 3;
    qtest::x11::press (grab.x, grab.y);
    qtest::x11::moveTo (grab.x + 4, grab.y + 10);
    qtest::x11::moveTo (grab.x + 20, grab.y + lane);
    qtest::x11::moveTo (grab.x + 30, grab.y + 2 * lane);

    juce::Rectangle<int> dragged;
    const bool moved = qtest::sleepUntil ([&]
    {
        const auto picture = qtest::x11::saveScreenshot (display->getName(), "arrangement-3-move.png");
        dragged = magentaBox (picture, lanes);
        return dragged.getY() > clip.getY() + lane;
    }, 10000);
    qtest::x11::release (grab.x + 30, grab.y + 2 * lane);

    EXPECT_TRUE (moved) << "the clip is drawn in the row it will land in: " << dragged.toString() << " from " << clip.toString();

    juce::Rectangle<int> after;
    EXPECT_TRUE (qtest::sleepUntil ([&]
    {
        after = magentaBox (qtest::x11::captureWindow ((unsigned long) window, display->getName()), lanes - bounds.getPosition())
                + bounds.getPosition();
        return after.isEmpty();
    }, 10000)) << "after the release the clip left its track (it takes the colour of the lane it moved to): " << after.toString();
}
