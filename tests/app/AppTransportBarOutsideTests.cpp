// The transport bar in the built program: started from outside on a generated project whose
// key is A minor, the window's top strip shows the bar; a screenshot of the display is saved
// for a person to look at.
#include "tests/support/AudioGen.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/look/PelvaronLookAndFeel.h"
#include "daw/transport/TransportBar.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace te = tracktion::engine;

class AppTransportBarOutside : public qtest::DisplayHomeTest
{
};

TEST_F (AppTransportBarOutside, TheProgramShowsTheBarInTheTopStrip)
{
    const auto folder = folderInHome ("Song");
    const auto wav = home().getChildFile ("tone2s.wav");
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 2.0, 48000.0), 48000.0));

    {
        auto w = std::make_unique<DawComponent> (folder);
        ASSERT_NE (w->getEdit(), nullptr);
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->session->loadSettled(); }, 10000)) << "the posted load settling";
        auto& edit = *w->getEdit();
        edit.ensureNumberOfAudioTracks (1);
        auto& track = *te::getAudioTracks (edit)[0];
        track.insertWaveClip ("Tone", wav, { { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }, te::TimeDuration() },
                              te::DeleteExistingClips::no);
        auto* args = new juce::DynamicObject();
        args->setProperty ("tonic", "A");
        args->setProperty ("scale", "minor");
        ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("key.set"), juce::var (args))["ok"]);
        ASSERT_TRUE (w->saveSession());
        qtest::pumpUntil ([&w] { return ! w->runThread.isThreadRunning(); }, 20000);
    }

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();
    const auto bounds = qtest::x11::windowBounds (window);
    ASSERT_GT (bounds.getWidth(), 700);

    // Where the window puts the bar: after the two pickers, 3 px down the strip, its buttons
    // centred on the window's middle; its BAR·BEAT cell is laid out by the bar itself.
    te::Engine engine ("QuorvelTests");
    auto edit = te::createEmptyEdit (engine, home().getChildFile ("probe/probe.tracktionedit"));
    TransportBar probe (*edit);
    const int barX = 12 + 66 + 96 + 4 + 96 + 12;
    probe.centreX = bounds.getWidth() / 2 - barX;
    probe.setBounds (0, 0, std::max (0, bounds.getWidth() - 24 - (barX - 12) - 334 - 16), 32);
    ASSERT_FALSE (probe.barBeatCell.isEmpty());
    // The session window sits under the main window's menu bar.
    PelvaronLookAndFeel look;
    const int menuBar = look.getDefaultMenuBarHeight();
    const auto cell = probe.barBeatCell.translated (bounds.getX() + barX, bounds.getY() + menuBar + 3);

    juce::Image picture;
    const bool shown = qtest::sleepUntil ([&]
    {
        picture = qtest::x11::saveScreenshot (display->getName(), "transport-bar-program.png");
        return qtest::x11::holdsMoreThanOneColour (picture, cell);
    }, 20000);

    EXPECT_TRUE (shown) << "the BAR·BEAT cell is a single colour";
}
