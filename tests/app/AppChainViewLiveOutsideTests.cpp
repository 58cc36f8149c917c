// The built program's dock at work, under a virtual display of the test's own: a master
// chain of a mid compressor, a limiter, a clipper, a width device and a utility over a
// generated drum loop that the stand-in brain starts playing. Captures for a person to look
// at: the window with the meters and delta chips moving, the compressor's modulation menu
// (a right-click on its title) and the modulator editor opened from the limiter's menu.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

#include <csignal>

namespace te = tracktion::engine;

namespace chainview_live_outside_test
{
    /** The top of the dock's first gutter meter (its dark glass well) in a capture, in the
        column x of the window's lower half; -1 for none. */
    int meterTop (const juce::Image& shot, int x)
    {
        int best = -1, bestLength = 0, runBottom = -1;

        for (int y = shot.getHeight() - 1; y >= shot.getHeight() / 2; --y)
        {
            const auto c = shot.getPixelAt (x, y);
            const bool well = std::abs (c.getRed() - 0x0d) <= 4 && std::abs (c.getGreen() - 0x11) <= 4 && std::abs (c.getBlue() - 0x10) <= 4;

            if (well && runBottom < 0)
                runBottom = y;

            if (! well && runBottom >= 0)
            {
                if (runBottom - y > bestLength)
                {
                    bestLength = runBottom - y;
                    best = y + 1;
                }

                runBottom = -1;
            }
        }

        return bestLength > 40 ? best : -1;
    }

    /** A kick on every beat and a hat between, at 120 beats a minute, four bars. */
    juce::AudioBuffer<float> drumLoop()
    {
        constexpr double rate = 44100.0;
        juce::AudioBuffer<float> loop (2, (int) (rate * 8.0));
        loop.clear();
        juce::Random random (7);

        for (int beat = 0; beat < 16; ++beat)
        {
            const int start = (int) (beat * rate * 0.5);

            for (int i = 0; i < (int) (rate * 0.2) && start + i < loop.getNumSamples(); ++i)
            {
                const double t = i / rate;
                const float kick = (float) (0.9 * std::exp (-t * 18.0) * std::sin (juce::MathConstants<double>::twoPi * (50.0 + 90.0 * std::exp (-t * 30.0)) * t));
                loop.addSample (0, start + i, kick);
                loop.addSample (1, start + i, kick);
            }

            const int hat = start + (int) (rate * 0.25);

            for (int i = 0; i < (int) (rate * 0.04) && hat + i < loop.getNumSamples(); ++i)
            {
                const float h = (random.nextFloat() * 2.0f - 1.0f) * 0.3f * std::exp (-(float) i / (float) (rate * 0.01));
                loop.addSample (0, hat + i, h);
                loop.addSample (1, hat + i, h * 0.7f);
            }
        }

        return loop;
    }
}

class AppChainViewLiveOutside : public qtest::DisplayHomeTest {};

TEST_F (AppChainViewLiveOutside, TheDockWithMovingMetersTheModulationMenuAndTheEditor)
{
    using namespace chainview_live_outside_test;
    const auto folder = folderInHome ("Live");
    const auto audio = folderInHome ("audio");
    audio.createDirectory();
    const auto loop = audio.getChildFile ("drums.wav");
    ASSERT_TRUE (qtest::audio::write (loop, drumLoop(), 44100.0));

    {
        auto w = session_window_test::openWithTracks (folder, { "Drums" });
        auto* track = te::getAudioTracks (*w->getEdit())[0];
        ASSERT_NE (track->insertWaveClip ("Drums", loop, { { te::TimePosition(), te::TimePosition::fromSeconds (64.0) }, {} },
                                          te::DeleteExistingClips::no), nullptr);
        auto* master = w->nodeForTrack ("master");
        ASSERT_NE (master, nullptr);
        master->setChainStep (juce::JSON::parse (R"({"entries": [{"type":"gain"},{"type":"comp","channel":"mid","threshold_db":-30,)"
                                                 R"("ratio":4},{"type":"limiter"},{"type":"clip"},{"type":"width"},{"type":"utility"}]})"));
        ASSERT_TRUE (w->saveSession());
    }

    const auto script = home().getChildFile ("script.json");
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[)"
                                         R"({"daw_request":"transport.play_continue","args":{},"await":false}]}}})"));
    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { folder.getFullPathName().toStdString() }, env));
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();

    // The dock is painted once its first gutter meter stands at the strip's left.
    juce::Image shot;
    int top = -1;
    const auto until = juce::Time::getMillisecondCounter() + 20000;

    while (juce::Time::getMillisecondCounter() < until && top < 0)
    {
        shot = qtest::x11::captureWindow ((unsigned long) window, display->getName());

        if (shot.isValid())
            top = meterTop (shot, 18);

        juce::Thread::sleep (200);   // polling a picture: there is no event to wait for outside
    }

    juce::Thread::sleep (1500);      // the loop plays a while, so that the meters and chips move
    const auto moving = qtest::buildDir().getChildFile ("screenshots/chain-view-live.png");
    ASSERT_TRUE (qtest::x11::saveWindowPng ((unsigned long) window, moving, display->getName()));
    EXPECT_TRUE (moving.existsAsFile());

    // The compressor is the first box: its title bar is the top 22 pixels of the dock's strip.
    const auto origin = qtest::x11::windowBounds (window).getPosition();
    const int viewTop = top >= 0 ? top - 8 : shot.getHeight() - 260;
    const int x = origin.x + 8 + 24 + 160, y = origin.y + viewTop + 4 + 11;
    qtest::x11::click (x, y, 3);
    juce::Thread::sleep (800);       // the menu opens asynchronously in a window of its own
    const auto menu = qtest::x11::saveScreenshot (display->getName(), "chain-view-modulation-menu.png");
    EXPECT_TRUE (menu.isValid());

    // A compressor on its mid half drives nothing live (its menu says so); the limiter's
    // first item modulates its gain: the editor opens in a call-out.
    qtest::x11::key ("Escape");
    juce::Thread::sleep (300);
    qtest::x11::click (origin.x + 8 + 24 + 560 + 25 + 150, y, 3);
    juce::Thread::sleep (800);
    qtest::x11::key ("Down");
    qtest::x11::key ("Return");
    juce::Thread::sleep (1200);
    const auto editor = qtest::x11::saveScreenshot (display->getName(), "chain-view-modulator-editor.png");
    EXPECT_TRUE (editor.isValid());

    for (const auto* name : { "chain-view-modulation-menu.png", "chain-view-modulator-editor.png" })
        EXPECT_TRUE (qtest::buildDir().getChildFile ("screenshots").getChildFile (name).existsAsFile()) << name;

    app.signal (SIGTERM);
    app.wait (20000);
}
