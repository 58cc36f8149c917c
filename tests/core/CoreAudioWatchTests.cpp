// The watch of the audio device on a headless session whose engine plays through a fake
// device that only moves when the test runs a block: a stalled device reopened three times
// and then said once not to respond, a dead input dropped, the re-arming after ten seconds of
// flowing audio, nothing counted while the host holds the watch or an export renders; and the
// output watch: a device closed under the session (as a dying audio server closes its device)
// or gone after a reopen stops the transport, is said, and is opened again by itself once it
// can, saying so.
#include "daw/core/project/AudioWatch.h"
#include "daw/core/project/SessionClock.h"

#include "engine/devices/DeviceManager.h"
#include "engine/playback/TransportControl.h"

#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"

#include <algorithm>

namespace core_audio_watch_tests
{
    namespace te = tracktion::engine;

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

    /** A host that keeps what the watch showed. */
    struct WatchHost : qtest::KeepingHost
    {
        bool held = false, exporting = false;
        juce::StringArray said, taken;
        juce::String notice = "none yet", shownDevice;
        int inputsClosed = 0;

        bool audioWatchHeld() const override                      { return held; }
        bool exportRendering() const override                     { return exporting; }
        juce::String audioDeviceShown() const override            { return shownDevice; }
        void audioDeviceTaken (const juce::String& name) override { taken.add (name); shownDevice = name; }
        void audioInputsClosed() override                         { ++inputsClosed; }
        void outputNotice (const juce::String& readout) override  { notice = readout; }
        void audioWatchSaid (const juce::String& text) override   { said.add (text); SessionHost::audioWatchSaid (text); }

        int timesSaid (const juce::String& text) const            { return (int) std::count (said.begin(), said.end(), text); }
        juce::String lastLine() const                             { const juce::ScopedLock sl (lock); return lines.isEmpty() ? juce::String() : lines[lines.size() - 1]; }
    };

    class CoreAudioWatch : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            engine = std::make_unique<te::Engine> ("QuorvelTests");
        }

        void TearDown() override
        {
            if (session != nullptr && session->edit() != nullptr)
                session->edit()->getTransport().stop (false, true);

            engine->getDeviceManager().deviceManager.closeAudioDevice();
            session.reset();
            engine.reset();
            TempHomeTest::TearDown();
        }

        /** The fake device with that many inputs, and a session on it whose clock the test
            runs itself. */
        void openOn (int inputs)
        {
            qtest::FakeAudioDeviceOptions o;
            o.numInputChannels = inputs;
            ASSERT_NE (qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, o), nullptr);
            session = dawcore::Session::open (*engine, home().getChildFile ("Song"), host);
            ASSERT_NE (session, nullptr);
            ASSERT_NE (session->clock(), nullptr);
            session->clock()->stop();
            host.shownDevice = "Fake Device";
            transport().ensureContextAllocated();
            ASSERT_NE (transport().getCurrentPlaybackContext(), nullptr);
        }

        te::TransportControl& transport()   { return session->edit()->getTransport(); }
        dawcore::AudioWatchState& watch()   { return session->audioWatch(); }

        qtest::FakeAudioIODevice* fake()
        {
            return dynamic_cast<qtest::FakeAudioIODevice*> (engine->getDeviceManager().getCurrentAudioDevice());
        }

        qtest::FakeAudioIODeviceType* fakeType()
        {
            return dynamic_cast<qtest::FakeAudioIODeviceType*> (engine->getDeviceManager().deviceManager.getCurrentDeviceTypeObject());
        }

        /** One look of both watches half a second on, after the stream moved (flowing) or not. */
        void check (bool flowing)
        {
            if (flowing)
                ASSERT_TRUE (fake() != nullptr && fake()->processBlock());

            advance (500);
            dawcore::audiowatch::watchStream (*session, now);
            dawcore::audiowatch::watchOutput (*session, now);
        }

        void advance (juce::uint32 ms)      { now += ms; }

        /** Play, and a few blocks through the device. */
        void playSomeBlocks()
        {
            transport().play (false);
            ASSERT_TRUE (transport().isPlaying());

            for (int i = 0; i < 8; ++i)
                ASSERT_TRUE (fake() != nullptr && fake()->processBlock());
        }

        WatchHost host;
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<dawcore::Session> session;
        juce::uint32 now = 5000000;
    };
}

using namespace core_audio_watch_tests;

TEST (CoreAudioWatchTexts, TheTextsNameThisSystemsPlaces)
{
    EXPECT_EQ (dawcore::audiowatch::preferencesPlace(), "Preferences (Ctrl+,)");
    EXPECT_EQ (dawcore::audiowatch::microphoneSettingsPlace(), juce::String::fromUTF8 ("Settings \xe2\x96\xb8 Privacy \xe2\x96\xb8 Microphone"));
}

TEST_F (CoreAudioWatch, AStalledDeviceIsReopenedThreeTimesThenReportedOnce)
{
    openOn (0);
    check (true);               // the stream flows: the watch knows where it is

    for (int reopen = 1; reopen <= 3; ++reopen)
    {
        check (false);
        check (false);
        EXPECT_EQ (watch().reopenTries, reopen - 1) << "two checks without progress are not yet a stall";
        check (false);
        EXPECT_EQ (watch().reopenTries, reopen) << "the third check without progress reopens";
        EXPECT_EQ (host.lastLine(), reopened);
        ASSERT_NE (fake(), nullptr) << "the device is open again";
        EXPECT_TRUE (fake()->isPlaying());
        EXPECT_EQ (host.shownDevice, "Fake Device") << "the host takes the reopened device as the one it knows";
    }

    EXPECT_EQ (host.timesSaid (reopened), 3);

    // The fourth stall warns once, and the next ones say nothing more.
    for (int i = 0; i < 9; ++i)
        check (false);

    EXPECT_EQ (host.lastLine(), stalled);
    EXPECT_EQ (host.timesSaid (stalled), 1);
    EXPECT_EQ (watch().reopenTries, 3);

    // Flowing again: ten seconds re-arm three reopens and the warning.
    check (true);
    EXPECT_EQ (watch().reopenTries, 3);
    advance (9000);
    check (true);
    EXPECT_EQ (watch().reopenTries, 3) << "not yet ten seconds";
    advance (1000);
    check (true);
    EXPECT_EQ (watch().reopenTries, 0);
    EXPECT_FALSE (watch().stallReported);
}

TEST_F (CoreAudioWatch, ADeadInputIsDroppedAndPlaybackGoesOn)
{
    openOn (2);
    ASSERT_TRUE (engine->getDeviceManager().deviceManager.getAudioDeviceSetup().inputDeviceName.isNotEmpty());
    check (true);

    for (int i = 0; i < 3; ++i)
        check (false);

    EXPECT_EQ (host.lastLine(), inputDropped);
    EXPECT_EQ (host.timesSaid (inputDropped), 1);
    const auto setup = engine->getDeviceManager().deviceManager.getAudioDeviceSetup();
    EXPECT_TRUE (setup.inputDeviceName.isEmpty());
    EXPECT_TRUE (setup.inputChannels.isZero());
    EXPECT_EQ (host.inputsClosed, 1) << "the host hears the inputs closed: the front opens outputs only, arming opens them again";
    ASSERT_NE (fake(), nullptr);

    // The next stall has no input left: the output device is reopened.
    for (int i = 0; i < 3; ++i)
        check (false);

    EXPECT_EQ (host.lastLine(), reopened);
}

TEST_F (CoreAudioWatch, WhileTheHostHoldsTheWatchOrAnExportRendersNothingCountsAsAStall)
{
    openOn (0);
    check (true);
    check (false);
    check (false);
    ASSERT_EQ (watch().stallChecks, 2);

    struct Case { bool* flag; const char* name; };
    for (auto c : { Case { &host.held, "held by the host" }, Case { &host.exporting, "an export rendering" } })
    {
        *c.flag = true;
        check (false);
        EXPECT_EQ (watch().stallChecks, 0) << c.name;
        EXPECT_EQ (watch().streamTime, -1) << c.name;
        *c.flag = false;
    }

    // Watching again starts from scratch: three more checks before a reopen.
    check (false);
    check (false);
    check (false);
    EXPECT_EQ (watch().reopenTries, 0);
    check (false);
    EXPECT_EQ (watch().reopenTries, 1);
}

TEST_F (CoreAudioWatch, ADeviceClosedUnderTheSessionStopsTheTransportAndIsOpenedAgainByItself)
{
    openOn (0);
    playSomeBlocks();
    ASSERT_NE (fake(), nullptr);
    EXPECT_FALSE (engine->getDeviceManager().hasLostAudioDevice());

    // Closed under the session, as a server that died closes it; new devices are refused for now.
    fakeType()->refuseDevices = true;
    fake()->close();
    EXPECT_TRUE (engine->getDeviceManager().hasLostAudioDevice());
    check (false);

    EXPECT_FALSE (transport().isPlaying()) << "the transport stops";
    EXPECT_EQ (host.lastLine(), outputStopped) << host.statusText();
    EXPECT_EQ (host.notice, outputStoppedReadout);
    EXPECT_EQ (engine->getDeviceManager().getCurrentAudioDevice(), nullptr) << "the dead device is let go";
    EXPECT_EQ (host.timesSaid (outputStopped), 1);
    EXPECT_TRUE (watch().outputLost);
    EXPECT_EQ (watch().lostOutputName, "Fake Device");
    EXPECT_EQ (host.shownDevice, "") << "the host knows no device meanwhile";

    // While it cannot be opened the watch keeps trying, once a second, and says nothing new.
    for (int i = 0; i < 4; ++i)
        check (false);

    EXPECT_EQ (engine->getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (host.lastLine(), outputStopped);
    EXPECT_EQ (host.timesSaid (outputStopped), 1);

    // Back: the next look opens it with the set-up it had, and says so.
    fakeType()->refuseDevices = false;
    check (false);
    check (false);
    ASSERT_NE (fake(), nullptr);
    EXPECT_TRUE (fake()->isOpen());
    EXPECT_TRUE (fake()->isPlaying()) << "the engine's callback runs on it again";
    EXPECT_TRUE (host.lastLine().startsWith ("audio output is back: Fake Device @ ")) << host.statusText();
    EXPECT_TRUE (host.notice.isEmpty()) << host.notice;
    EXPECT_FALSE (transport().isPlaying()) << "Play is the user's to press";
    EXPECT_FALSE (watch().outputLost);
    EXPECT_EQ (host.shownDevice, "Fake Device");

    // And it plays: the play head moves with the device's blocks.
    const auto before = transport().getPosition().inSeconds();
    playSomeBlocks();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return transport().getPosition().inSeconds() > before; }, 5000));
}

TEST_F (CoreAudioWatch, AStalledDeviceThatCannotBeReopenedIsSaidStoppedAndLookedForUntilItIsBack)
{
    openOn (0);
    playSomeBlocks();
    check (true);
    fakeType()->refuseDevices = true;

    // Three checks without a block: the reopen finds no device.
    for (int i = 0; i < 3; ++i)
        check (false);

    EXPECT_EQ (engine->getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (transport().isPlaying()) << "the transport stops";
    EXPECT_EQ (host.lastLine(), outputStopped) << host.statusText();
    EXPECT_EQ (host.notice, outputStoppedReadout);
    EXPECT_EQ (host.timesSaid (outputStopped), 1);

    // With no device open the stream watch rests while the output watch looks.
    check (false);
    EXPECT_EQ (watch().streamTime, -1);
    EXPECT_EQ (watch().stallChecks, 0);

    fakeType()->refuseDevices = false;
    check (false);
    check (false);
    ASSERT_NE (fake(), nullptr);
    EXPECT_TRUE (fake()->isOpen());
    EXPECT_TRUE (host.lastLine().startsWith ("audio output is back: Fake Device @ ")) << host.statusText();
}

TEST_F (CoreAudioWatch, TheSessionsOwnClockLooksForALostOutput)
{
    openOn (0);
    fakeType()->refuseDevices = true;
    fake()->close();
    ASSERT_TRUE (engine->getDeviceManager().hasLostAudioDevice());

    // A session no window holds: its clock's tick lets the dead device go and says so.
    session->clock()->tick();
    EXPECT_TRUE (watch().outputLost);
    EXPECT_EQ (host.timesSaid (outputStopped), 1);
    EXPECT_EQ (engine->getDeviceManager().getCurrentAudioDevice(), nullptr);

    fakeType()->refuseDevices = false;
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        session->clock()->tick();
        return ! watch().outputLost;
    }, 10000));
    EXPECT_TRUE (host.lastLine().startsWith ("audio output is back: Fake Device @ ")) << host.statusText();
}
