// The arrangement in the built program: started from outside on a generated project with
// tracks and clips, a group, a return, markers and a loop, the window shows the painted
// timeline left of the header column; a screenshot of the display is saved for a person to
// look at.
#include "tests/app/AppRoutingFixture.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace arrange_outside_tests
{
    class AppArrangeOutside : public qtest::DisplayHomeTest
    {
    };

    /** Whether the area shows the playhead's orange, which only the painted arrangement has. */
    bool holdsPlayheadOrange (const juce::Image& picture, juce::Rectangle<int> area)
    {
        area = area.getIntersection (picture.getBounds());
        const juce::Colour orange (0xffe8913a);

        for (int y = area.getY(); y < area.getBottom(); y += 4)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = picture.getPixelAt (x, y);
                if (std::abs (c.getRed() - orange.getRed()) + std::abs (c.getGreen() - orange.getGreen())
                        + std::abs (c.getBlue() - orange.getBlue()) < 12)
                    return true;
            }

        return false;
    }
}

using namespace arrange_outside_tests;

TEST_F (AppArrangeOutside, TheProgramShowsTheArrangementFrame)
{
    const auto folder = folderInHome ("Song");

    {
        app_routing::Song song;
        song.make (folder, folderInHome ("audio"));
        song.realize (R"({"buses": {"Drums": ["Kick"]},
                          "send_returns": {"returns": [{"id": "Verb"}], "sends": {"Snare": {"Verb": -6}}}})");

        // A second clip on one track, two markers, a loop from 4 to 8 s that is on.
        auto* vox = song.track ("Vox");
        ASSERT_NE (vox, nullptr);
        auto* first = dynamic_cast<te::WaveAudioClip*> (vox->getClips().getFirst());
        ASSERT_NE (first, nullptr);
        vox->insertWaveClip ("Vox 2", first->getAudioFile().getFile(),
                             { { te::TimePosition::fromSeconds (6.0), te::TimePosition::fromSeconds (9.0) }, {} },
                             te::DeleteExistingClips::no);

        EXPECT_TRUE ((bool) song.run ("marker.add", R"({"position_s": 2.0, "name": "Verse"})")["ok"]);
        EXPECT_TRUE ((bool) song.run ("marker.add", R"({"position_s": 10.0, "name": "Chorus"})")["ok"]);
        auto& transport = song.edit().getTransport();
        transport.setLoopRange ({ te::TimePosition::fromSeconds (4.0), te::TimePosition::fromSeconds (8.0) });
        transport.looping = true;

        ASSERT_TRUE (song.w->saveSession());
        qtest::pumpUntil ([&song] { return ! song.w->runThread.isThreadRunning(); }, 20000);
    }

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();
    const auto bounds = qtest::x11::windowBounds (window);
    ASSERT_GT (bounds.getWidth(), 400);

    // The lanes: inside the window, left of the header column (188 + 4 px at the right).
    const juce::Rectangle<int> lanes (bounds.getX() + 8, bounds.getY() + 44 + 70, bounds.getWidth() - 8 - 196,
                                      bounds.getHeight() - 44 - 70 - 40);
    juce::Image picture;
    const bool shown = qtest::sleepUntil ([&]
    {
        picture = qtest::x11::saveScreenshot (display->getName(), "arrangement-1-frame.png");
        return qtest::x11::holdsMoreThanOneColour (picture, lanes) && holdsPlayheadOrange (picture, lanes);
    }, 20000);

    EXPECT_TRUE (shown) << "the lane area is a single colour, or shows no playhead (a splash over the window)";
}
