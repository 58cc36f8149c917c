// The audio stream watch on a fake device whose stream time only moves when the test runs a
// block: reopening a stalled device, dropping a dead input, the one-time warning and the
// re-arming after ten seconds of flowing audio. The output watch beside it: a device closed
// under the window (as a dying audio server closes its device) or gone after a reopen stops
// the transport, is said in the status line, the transport and the feed, and is opened again
// by itself once it can, saying so.
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/transport/TransportBar.h"
#include "tests/support/FeedListing.h"
#include "daw/window/DawComponent.h"
#include "tests/app/AppSessionTimerClock.h"
#include "daw/window/WindowTexts.h"

#include "engine/devices/DeviceManager.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <algorithm>
#include "tests/support/StatusLines.h"

namespace device_watch_tests
{
    const juce::String stalled = juce::String::fromUTF8 (
        "\xe2\x9a\xa0 the audio device is not responding \xe2\x80\x94 playback is silent. Unplug and reconnect it, "
        "or pick a device in Preferences (Ctrl+,) \xe2\x96\xb8 Audio");
    const juce::String reopened = juce::String::fromUTF8 (
        "\xe2\x9a\xa0 the audio device (Fake Device) stopped responding \xe2\x80\x94 it was reopened and playback goes on");
    const juce::String outputStopped = juce::String::fromUTF8 (
        "\xe2\x9a\xa0 the audio output stopped (Fake Device went away) \xe2\x80\x94 playback stopped; Quorvel reconnects by "
        "itself when it is back");
    const juce::String outputStoppedReadout = juce::String::fromUTF8 ("audio output stopped \xe2\x80\x94 reconnecting");
    const juce::String inputDropped = juce::String::fromUTF8 (
        "\xe2\x9a\xa0 playback stopped because the audio input (Fake Device) stopped delivering sound \xe2\x80\x94 "
        "Quorvel now plays without it. If it is a microphone, allow Quorvel in Settings \xe2\x96\xb8 Privacy \xe2\x96\xb8 "
        "Microphone; arming an audio track opens it again");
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

TEST_F (AppDeviceWatch, TheTextsNameThisSystemsPlaces)
{
    EXPECT_EQ (windowtexts::preferences(), "Preferences (Ctrl+,)");
    EXPECT_EQ (windowtexts::microphoneSettings(), juce::String::fromUTF8 ("Settings \xe2\x96\xb8 Privacy \xe2\x96\xb8 Microphone"));
}

TEST_F (AppDeviceWatch, AStalledDeviceIsReopenedThreeTimesThenReportedOnce)
{
    openFake (0);
    ASSERT_NE (w->engineerPanel, nullptr);
    check (true);               // the stream flows: the watch knows where it is

    for (int reopen = 1; reopen <= 3; ++reopen)
    {
        check (false);
        check (false);
        EXPECT_EQ (w->reopenTries, reopen - 1) << "two checks without progress are not yet a stall";
        check (false);
        EXPECT_EQ (w->reopenTries, reopen) << "the third check without progress reopens";
        EXPECT_EQ (w->statusText, reopened);
        ASSERT_NE (fake(), nullptr) << "the device is open again";
        EXPECT_TRUE (fake()->isPlaying());
    }

    EXPECT_EQ (feedCount (reopened), 3);

    // The fourth stall warns once, and the next ones say nothing more.
    for (int i = 0; i < 9; ++i)
        check (false);

    EXPECT_EQ (w->statusText, stalled);
    EXPECT_EQ (feedCount (stalled), 1);
    EXPECT_EQ (w->reopenTries, 3);

    // Flowing again: ten seconds re-arm three reopens and the warning.
    check (true);
    EXPECT_EQ (w->reopenTries, 3);
    clock.advance (9000);
    check (true);
    EXPECT_EQ (w->reopenTries, 3) << "not yet ten seconds";
    clock.advance (1000);
    check (true);
    EXPECT_EQ (w->reopenTries, 0);
    EXPECT_FALSE (w->stallReported);
}

TEST_F (AppDeviceWatch, ADeadInputIsDroppedAndPlaybackGoesOn)
{
    openFake (2);
    ASSERT_TRUE (w->getEngine().getDeviceManager().deviceManager.getAudioDeviceSetup().inputDeviceName.isNotEmpty());
    w->inputsOpened = true;     // as a recording opens them
    check (true);

    for (int i = 0; i < 3; ++i)
        check (false);

    EXPECT_EQ (w->statusText, inputDropped);
    EXPECT_EQ (feedCount (inputDropped), 1);
    const auto setup = w->getEngine().getDeviceManager().deviceManager.getAudioDeviceSetup();
    EXPECT_TRUE (setup.inputDeviceName.isEmpty());
    EXPECT_TRUE (setup.inputChannels.isZero());
    EXPECT_FALSE (w->inputsOpened) << "the inputs are no longer open: the front opens outputs only, arming opens them again";
    ASSERT_NE (fake(), nullptr);

    // The next stall has no input left: the output device is reopened.
    for (int i = 0; i < 3; ++i)
        check (false);

    EXPECT_EQ (w->statusText, reopened);
}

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

TEST_F (AppDeviceWatch, AStalledDeviceThatCannotBeReopenedIsSaidStoppedAndLookedForUntilItIsBack)
{
    openFake (0);
    qtest::StatusLines lines (*w);
    playSomeBlocks();
    check (true);
    fakeType()->refuseDevices = true;

    // Three checks without a block: the reopen finds no device.
    for (int i = 0; i < 3; ++i)
        check (false);

    EXPECT_EQ (w->getEngine().getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (w->getEdit()->getTransport().isPlaying()) << "the transport stops";
    EXPECT_EQ (w->statusText, outputStopped) << lines.all();
    EXPECT_EQ (w->transportBar->notice, outputStoppedReadout);
    EXPECT_EQ (feedCount (outputStopped), 1);

    // With no device open the stream watch rests while the output watch looks.
    check (false);
    EXPECT_EQ (w->streamTime, -1);
    EXPECT_EQ (w->stallChecks, 0);

    fakeType()->refuseDevices = false;
    check (false);
    check (false);
    ASSERT_NE (fake(), nullptr);
    EXPECT_TRUE (fake()->isOpen());
    EXPECT_TRUE (w->statusText.startsWith ("audio output is back: Fake Device @ ")) << lines.all();
}
