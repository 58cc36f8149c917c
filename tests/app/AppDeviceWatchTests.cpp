// The session window's side of the audio device's watch (the watch itself is the core's
// tests: tests/core/CoreAudioWatchTests.cpp): a window behind another or during an export
// counts no stall, and a device closed under the window (as a dying audio server closes its
// device) is said in the window's status line, its transport's readout and the feed, a Play
// meanwhile refused with the same words, until the watch opens it again by itself.
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/transport/TransportBar.h"
#include "tests/support/FeedListing.h"
#include "daw/window/DawComponent.h"
#include "tests/app/AppSessionTimerClock.h"

#include "engine/devices/DeviceManager.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <algorithm>
#include "tests/support/StatusLines.h"

namespace device_watch_tests
{
    const juce::String outputStopped = juce::String::fromUTF8 (
        "\xe2\x9a\xa0 the audio output stopped (Fake Device went away) \xe2\x80\x94 playback stopped; Quorvel reconnects by "
        "itself when it is back");
    const juce::String outputStoppedReadout = juce::String::fromUTF8 ("audio output stopped \xe2\x80\x94 reconnecting");
}

using namespace device_watch_tests;

class AppDeviceWatch : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;
    AppSessionTimerClock clock;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        w->stopSessionTimer();      // the test calls the watchers itself
    }

    void TearDown() override
    {
        w.reset();
        TempHomeTest::TearDown();
    }

    void openFake (int inputs)
    {
        qtest::FakeAudioDeviceOptions o;
        o.numInputChannels = inputs;
        ASSERT_NE (qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o), nullptr);
        qtest::pumpFor (20);    // the window's own line about the device that came
        w->getEdit()->getTransport().ensureContextAllocated();
        ASSERT_NE (w->getEdit()->getTransport().getCurrentPlaybackContext(), nullptr);
    }

    qtest::FakeAudioIODevice* fake()
    {
        return dynamic_cast<qtest::FakeAudioIODevice*> (w->getEngine().getDeviceManager().getCurrentAudioDevice());
    }

    qtest::FakeAudioIODeviceType* fakeType()
    {
        return dynamic_cast<qtest::FakeAudioIODeviceType*> (w->getEngine().getDeviceManager().deviceManager.getCurrentDeviceTypeObject());
    }

    /** One check of the slow block's device watchers, after the stream moved (flowing) or not. */
    void check (bool flowing)
    {
        if (flowing)
            ASSERT_TRUE (fake() != nullptr && fake()->processBlock());

        clock.advance (500);
        w->watchAudioStream();
        w->watchAudioOutput();
    }

    /** Play, and a few blocks through the device. */
    void playSomeBlocks()
    {
        auto& transport = w->getEdit()->getTransport();
        transport.play (false);
        ASSERT_TRUE (transport.isPlaying());

        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE (fake() != nullptr && fake()->processBlock());
    }

    int feedCount (const juce::String& text)
    {
        if (w->engineerPanel == nullptr)
            return 0;

        return qtest::timesSaid (*w->engineerPanel, text);
    }
};

TEST_F (AppDeviceWatch, InTheBackgroundOrDuringAnExportNothingCountsAsAStall)
{
    openFake (0);
    check (true);
    check (false);
    check (false);
    ASSERT_EQ (w->stallChecks, 2);

    struct Case { bool* flag; const char* name; };
    for (auto c : { Case { &w->backgrounded, "backgrounded" }, Case { &w->devicesClosedForBackground, "closed for the background" } })
    {
        *c.flag = true;
        check (false);
        EXPECT_EQ (w->stallChecks, 0) << c.name;
        EXPECT_EQ (w->streamTime, -1) << c.name;
        *c.flag = false;
    }

    w->exportRunning = true;
    check (false);
    EXPECT_EQ (w->streamTime, -1);
    w->exportRunning = false;

    // Watching again starts from scratch: three more checks before a reopen.
    check (false);
    check (false);
    check (false);
    EXPECT_EQ (w->reopenTries, 0);
    check (false);
    EXPECT_EQ (w->reopenTries, 1);
}

TEST_F (AppDeviceWatch, ADeviceClosedUnderTheWindowStopsTheTransportAndIsOpenedAgainByItself)
{
    openFake (0);
    qtest::StatusLines lines (*w);
    playSomeBlocks();
    ASSERT_NE (fake(), nullptr);
    EXPECT_FALSE (w->getEngine().getDeviceManager().hasLostAudioDevice());

    // Closed under the window, as a server that died closes it; new devices are refused for now.
    fakeType()->refuseDevices = true;
    fake()->close();
    EXPECT_TRUE (w->getEngine().getDeviceManager().hasLostAudioDevice());
    check (false);

    EXPECT_FALSE (w->getEdit()->getTransport().isPlaying()) << "the transport stops";
    EXPECT_EQ (w->statusText, outputStopped) << lines.all();
    ASSERT_NE (w->transportBar, nullptr);
    EXPECT_EQ (w->transportBar->notice, outputStoppedReadout);
    EXPECT_EQ (w->getEngine().getDeviceManager().getCurrentAudioDevice(), nullptr) << "the dead device is let go";

    EXPECT_EQ (feedCount (outputStopped), 1) << "the Engineer's feed says it too";

    // While it cannot be opened the window keeps trying, once a second, and says nothing new;
    // a Play meanwhile is refused with the same words, not sent to the preferences.
    for (int i = 0; i < 4; ++i)
        check (false);

    EXPECT_EQ (w->getEngine().getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (w->statusText, outputStopped);
    EXPECT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("transport.play_pause"), juce::var (new juce::DynamicObject()))["ok"]);
    EXPECT_FALSE (w->getEdit()->getTransport().isPlaying());
    EXPECT_EQ (w->statusText, outputStopped);
    EXPECT_EQ (w->transportBar->notice, outputStoppedReadout);
    EXPECT_EQ (feedCount (outputStopped), 1);

    // Back: the next look opens it with the set-up it had, and says so.
    fakeType()->refuseDevices = false;
    check (false);
    check (false);
    ASSERT_NE (fake(), nullptr);
    EXPECT_TRUE (fake()->isOpen());
    EXPECT_TRUE (fake()->isPlaying()) << "the engine's callback runs on it again";
    EXPECT_TRUE (w->statusText.startsWith ("audio output is back: Fake Device @ ")) << lines.all();
    EXPECT_TRUE (w->transportBar->notice.isEmpty()) << w->transportBar->notice;
    EXPECT_FALSE (w->getEdit()->getTransport().isPlaying()) << "Play is the user's to press";

    // And it plays: the play head moves with the device's blocks.
    const auto before = w->getEdit()->getTransport().getPosition().inSeconds();
    playSomeBlocks();
    EXPECT_GT (w->getEdit()->getTransport().getPosition().inSeconds(), before);
}
