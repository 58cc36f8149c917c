// The session's watch of its audio device on a fake device whose stream time only moves when
// the test runs a block, and on a clock of the host's that only moves when the test moves it:
// reopening a stalled device, dropping a dead input, the one-time warning and the re-arming
// after ten seconds of flowing audio; and a device closed under the session (as a dying audio
// server closes its device) or gone after a reopen stops the transport, is said in the host's
// line and readout, refuses Play with the same words, and is opened again by itself once it
// can, saying so.
// What a change of the devices says (the device's signature, the new device's line, the lost
// one's, a take the change discarded), looked for by the session's own clock.
#include "daw/core/AudioWatch.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/project/SessionClock.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"

#include "engine/devices/DeviceManager.h"
#include "engine/playback/TransportControl.h"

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

    /** A host on a clock of the test's that keeps the watch's lines, its readout and the
        inputs it dropped, and rests the watch while told to. */
    struct WatchHost : qtest::KeepingHost
    {
        juce::uint32 millisecondCounter() const override  { return now; }
        bool audioWatchRests() const override              { return rests; }
        void audioDeviceLine (const juce::String& text) override
        {
            deviceLines.add (text);
            KeepingHost::audioDeviceLine (text);
        }
        void outputNotice (const juce::String& text) override  { readout = text; }
        void inputsDropped() override                          { ++inputDrops; }
        void audioFeedNote (const juce::String& text) override { feedNotes.add (text); }
        /** The session's notes of the device for the Engineer's feed. */
        juce::StringArray feedNotes;

        juce::uint32 now = 1000;
        bool rests = false;
        juce::StringArray deviceLines;
        juce::String readout;
        int inputDrops = 0;
    };

    class CoreAudioWatch : public qtest::SessionTestWith<WatchHost>
    {
    protected:
        void TearDown() override
        {
            if (session != nullptr && session->edit() != nullptr)
                session->edit()->getTransport().stop (false, true);

            engine->getDeviceManager().deviceManager.closeAudioDevice();
            SessionTestWith::TearDown();
        }

        te::DeviceManager& devices()   { return engine->getDeviceManager(); }

        void openFake (int inputs)
        {
            qtest::FakeAudioDeviceOptions o;
            o.numInputChannels = inputs;
            ASSERT_NE (qtest::openFakeAudioDevice (devices().deviceManager, o), nullptr);
            edit().getTransport().ensureContextAllocated();
            ASSERT_NE (edit().getTransport().getCurrentPlaybackContext(), nullptr);
        }

        qtest::FakeAudioIODevice* fake()
        {
            return dynamic_cast<qtest::FakeAudioIODevice*> (devices().getCurrentAudioDevice());
        }

        qtest::FakeAudioIODeviceType* fakeType()
        {
            return dynamic_cast<qtest::FakeAudioIODeviceType*> (devices().deviceManager.getCurrentDeviceTypeObject());
        }

        /** One look of both watchers half a second on, after the stream moved (flowing) or not. */
        void check (bool flowing)
        {
            if (flowing)
                ASSERT_TRUE (fake() != nullptr && fake()->processBlock());

            host.now += 500;
            session->watchAudioStream();
            session->watchAudioOutput();
        }

        /** Play, and a few blocks through the device. */
        void playSomeBlocks()
        {
            auto& transport = edit().getTransport();
            transport.play (false);
            ASSERT_TRUE (transport.isPlaying());

            for (int i = 0; i < 8; ++i)
                ASSERT_TRUE (fake() != nullptr && fake()->processBlock());
        }

        juce::String lastLine() const   { return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1]; }
        int timesSaid (const juce::String& text) const
        {
            int n = 0;

            for (auto& line : host.deviceLines)
                n += line == text ? 1 : 0;

            return n;
        }

        dawcore::AudioWatchState& watch()   { return session->audioWatch(); }
    };
}

using namespace core_audio_watch_tests;

TEST_F (CoreAudioWatch, TheTextsNameThisSystemsPlaces)
{
    EXPECT_EQ (dawcore::audiowatch::preferencesPlace(), "Preferences (Ctrl+,)");
    EXPECT_EQ (dawcore::audiowatch::microphoneSettings(), juce::String::fromUTF8 ("Settings \xe2\x96\xb8 Privacy \xe2\x96\xb8 Microphone"));
    EXPECT_EQ (dawcore::audiowatch::outputStoppedNotice ("Fake Device"), outputStopped);
    EXPECT_EQ (dawcore::audiowatch::outputStoppedReadout(), outputStoppedReadout);
}

TEST_F (CoreAudioWatch, AStalledDeviceIsReopenedThreeTimesThenReportedOnce)
{
    openFake (0);
    check (true);               // the stream flows: the watch knows where it is

    for (int reopen = 1; reopen <= 3; ++reopen)
    {
        check (false);
        check (false);
        EXPECT_EQ (watch().reopenTries, reopen - 1) << "two checks without progress are not yet a stall";
        check (false);
        EXPECT_EQ (watch().reopenTries, reopen) << "the third check without progress reopens";
        EXPECT_EQ (lastLine(), reopened);
        ASSERT_NE (fake(), nullptr) << "the device is open again";
        EXPECT_TRUE (fake()->isPlaying());
    }

    EXPECT_EQ (timesSaid (reopened), 3);

    // The fourth stall warns once, and the next ones say nothing more.
    for (int i = 0; i < 9; ++i)
        check (false);

    EXPECT_EQ (lastLine(), stalled);
    EXPECT_EQ (timesSaid (stalled), 1);
    EXPECT_EQ (watch().reopenTries, 3);

    // Flowing again: ten seconds re-arm three reopens and the warning.
    check (true);
    EXPECT_EQ (watch().reopenTries, 3);
    host.now += 9000;
    check (true);
    EXPECT_EQ (watch().reopenTries, 3) << "not yet ten seconds";
    host.now += 1000;
    check (true);
    EXPECT_EQ (watch().reopenTries, 0);
    EXPECT_FALSE (watch().stallReported);
}

TEST_F (CoreAudioWatch, ADeadInputIsDroppedAndPlaybackGoesOn)
{
    openFake (2);
    ASSERT_TRUE (devices().deviceManager.getAudioDeviceSetup().inputDeviceName.isNotEmpty());
    check (true);

    for (int i = 0; i < 3; ++i)
        check (false);

    EXPECT_EQ (lastLine(), inputDropped);
    EXPECT_EQ (timesSaid (inputDropped), 1);
    const auto setup = devices().deviceManager.getAudioDeviceSetup();
    EXPECT_TRUE (setup.inputDeviceName.isEmpty());
    EXPECT_TRUE (setup.inputChannels.isZero());
    EXPECT_EQ (host.inputDrops, 1) << "the host hears the inputs are no longer open: arming opens them again";
    ASSERT_NE (fake(), nullptr);

    // The next stall has no input left: the output device is reopened.
    for (int i = 0; i < 3; ++i)
        check (false);

    EXPECT_EQ (lastLine(), reopened);
    EXPECT_EQ (host.inputDrops, 1);
}

TEST_F (CoreAudioWatch, WhileTheHostRestsOrAnExportRunsNothingCountsAsAStall)
{
    openFake (0);
    check (true);
    check (false);
    check (false);
    ASSERT_EQ (watch().stallChecks, 2);

    struct Case { const char* name; std::function<void (bool)> set; };
    const Case cases[] = {
        { "the host rests the watch", [this] (bool on) { host.rests = on; } },
        { "an export runs", [this] (bool on) { session->exportRun().running = on; } },
    };

    for (const auto& c : cases)
    {
        c.set (true);
        check (false);
        EXPECT_EQ (watch().stallChecks, 0) << c.name;
        EXPECT_EQ (watch().streamTime, -1) << c.name;
        c.set (false);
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
    openFake (0);
    playSomeBlocks();
    ASSERT_NE (fake(), nullptr);
    EXPECT_FALSE (devices().hasLostAudioDevice());

    // Closed under the session, as a server that died closes it; new devices are refused for now.
    fakeType()->refuseDevices = true;
    fake()->close();
    EXPECT_TRUE (devices().hasLostAudioDevice());
    check (false);

    EXPECT_FALSE (edit().getTransport().isPlaying()) << "the transport stops";
    EXPECT_EQ (lastLine(), outputStopped) << host.statusText();
    EXPECT_EQ (host.readout, outputStoppedReadout);
    EXPECT_EQ (devices().getCurrentAudioDevice(), nullptr) << "the dead device is let go";
    EXPECT_EQ (timesSaid (outputStopped), 1);

    // While it cannot be opened the session keeps trying, once a second, and says nothing new;
    // a Play meanwhile is refused with the same words.
    for (int i = 0; i < 4; ++i)
        check (false);

    EXPECT_EQ (devices().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (lastLine(), outputStopped);
    EXPECT_TRUE ((bool) ok ("transport.play_pause")["ok"]);
    EXPECT_FALSE (edit().getTransport().isPlaying());
    EXPECT_EQ (lastLine(), outputStopped);
    EXPECT_EQ (host.readout, outputStoppedReadout);
    EXPECT_EQ (timesSaid (outputStopped), 1);

    // Back: the next look opens it with the set-up it had, and says so.
    fakeType()->refuseDevices = false;
    check (false);
    check (false);
    ASSERT_NE (fake(), nullptr);
    EXPECT_TRUE (fake()->isOpen());
    EXPECT_TRUE (fake()->isPlaying()) << "the engine's callback runs on it again";
    EXPECT_TRUE (lastLine().startsWith ("audio output is back: Fake Device @ ")) << host.statusText();
    EXPECT_TRUE (host.readout.isEmpty()) << host.readout;
    EXPECT_FALSE (edit().getTransport().isPlaying()) << "Play is the user's to press";
    EXPECT_EQ (watch().deviceName, "Fake Device");
    EXPECT_EQ (watch().deviceSig, dawcore::audiowatch::deviceSignature (*engine));

    // And it plays: the play head moves with the device's blocks.
    const auto before = edit().getTransport().getPosition().inSeconds();
    playSomeBlocks();
    EXPECT_GT (edit().getTransport().getPosition().inSeconds(), before);
}

TEST_F (CoreAudioWatch, TheClockOfASessionNoWindowHoldsWatchesTheOutputByItself)
{
    openFake (0);
    playSomeBlocks();
    fakeType()->refuseDevices = true;
    fake()->close();

    // Nobody calls the watch: the session's own clock finds the lost output.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return timesSaid (outputStopped) == 1; }, 5000)) << host.statusText();
    EXPECT_FALSE (edit().getTransport().isPlaying());
    EXPECT_EQ (host.readout, outputStoppedReadout);
    EXPECT_EQ (devices().getCurrentAudioDevice(), nullptr) << "the dead device is let go";
}

TEST_F (CoreAudioWatch, AStalledDeviceThatCannotBeReopenedIsSaidStoppedAndLookedForUntilItIsBack)
{
    openFake (0);
    playSomeBlocks();
    check (true);
    fakeType()->refuseDevices = true;

    // Three checks without a block: the reopen finds no device.
    for (int i = 0; i < 3; ++i)
        check (false);

    EXPECT_EQ (devices().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (edit().getTransport().isPlaying()) << "the transport stops";
    EXPECT_EQ (lastLine(), outputStopped) << host.statusText();
    EXPECT_EQ (host.readout, outputStoppedReadout);
    EXPECT_EQ (timesSaid (outputStopped), 1);
    EXPECT_TRUE (watch().deviceName.isEmpty());

    // With no device open the stream watch rests while the output watch looks.
    check (false);
    EXPECT_EQ (watch().streamTime, -1);
    EXPECT_EQ (watch().stallChecks, 0);

    fakeType()->refuseDevices = false;
    check (false);
    check (false);
    ASSERT_NE (fake(), nullptr);
    EXPECT_TRUE (fake()->isOpen());
    EXPECT_TRUE (lastLine().startsWith ("audio output is back: Fake Device @ ")) << host.statusText();
}

TEST_F (CoreAudioWatch, TheDeviceSignatureNamesTheRateAndWhetherItIsOpen)
{
    devices().deviceManager.closeAudioDevice();
    EXPECT_EQ (dawcore::audiowatch::deviceSignature (*engine), "");

    struct Case { double rate; const char* sig; };
    for (auto c : { Case { 44100.0, "Fake Device@44100+" }, Case { 48000.0, "Fake Device@48000+" } })
    {
        qtest::FakeAudioDeviceOptions options;
        options.sampleRate = c.rate;
        ASSERT_NE (qtest::openFakeAudioDevice (devices().deviceManager, options), nullptr);
        EXPECT_EQ (dawcore::audiowatch::deviceSignature (*engine), c.sig);
    }

    devices().getCurrentAudioDevice()->close();
    EXPECT_EQ (dawcore::audiowatch::deviceSignature (*engine), "Fake Device@48000-");
}

TEST_F (CoreAudioWatch, ADeviceChangeIsSaidAndALostDeviceReportedByTheSessionsOwnClock)
{
    // The window hears the device manager; a session no window holds looks from its clock,
    // whose first look takes the device as it is.
    session->clock()->stop();
    devices().deviceManager.closeAudioDevice();
    dawcore::SessionClock clock (*session);
    clock.tick();
    EXPECT_TRUE (watch().deviceSig.isEmpty());
    host.lines.clear();

    qtest::FakeAudioDeviceOptions options;
    options.sampleRate = 44100.0;
    ASSERT_NE (qtest::openFakeAudioDevice (devices().deviceManager, options), nullptr);
    clock.tick();
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("audio \xe2\x86\x92 Fake Device @ 44.1 kHz \xe2\x80\x94 sound is back")))
        << host.statusText();
    EXPECT_EQ (watch().deviceSig, "Fake Device@44100+");
    EXPECT_EQ (watch().deviceName, "Fake Device");

    // Another rate of the same device is a change, without "sound is back".
    host.lines.clear();
    options.sampleRate = 48000.0;
    ASSERT_NE (qtest::openFakeAudioDevice (devices().deviceManager, options), nullptr);
    clock.tick();
    EXPECT_EQ (lastLine(), juce::String::fromUTF8 ("audio \xe2\x86\x92 Fake Device @ 48.0 kHz")) << host.statusText();

    // Losing it says so, with the preferences' key as this system names it, and the feed hears
    // that the output stopped.
    devices().deviceManager.closeAudioDevice();
    clock.tick();
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("\xe2\x9a\xa0 no audio output \xe2\x80\x94 playback is silent; "
                                                   "pick a device in Preferences (Ctrl+,)"))) << host.statusText();
    EXPECT_EQ (host.feedNotes.joinIntoString ("|"),
               juce::String::fromUTF8 ("\xe2\x9a\xa0 the audio output device stopped \xe2\x80\x94 sound is off until you pick "
                                       "a device in Preferences (Ctrl+,) \xe2\x96\xb8 Audio"));
    EXPECT_TRUE (watch().deviceSig.isEmpty());
    EXPECT_TRUE (watch().deviceName.isEmpty());

    // A host whose watch rests does not react.
    host.rests = true;
    ASSERT_NE (qtest::openFakeAudioDevice (devices().deviceManager, options), nullptr);
    clock.tick();
    EXPECT_TRUE (watch().deviceSig.isEmpty());
    host.rests = false;
}

TEST_F (CoreAudioWatch, ADeviceChangeThatEndedATakeSaysItWasDiscardedAndNothingElse)
{
    // The engine restarts its graph on any device change: a take seen running that no longer
    // records is gone, and the feed says so in place of the device's line.
    session->clock()->stop();
    devices().deviceManager.closeAudioDevice();
    watch().deviceSig = {};
    session->takeLook().seenRunning = true;
    host.lines.clear();

    ASSERT_NE (qtest::openFakeAudioDevice (devices().deviceManager, {}), nullptr);
    session->audioDevicesChanged();
    ASSERT_EQ (host.feedNotes.size(), 1);
    EXPECT_TRUE (host.feedNotes[0].contains ("the recording in progress was DISCARDED")) << host.feedNotes[0];
    EXPECT_FALSE (host.saw ("sound is back")) << host.statusText();
    EXPECT_EQ (watch().deviceSig, dawcore::audiowatch::deviceSignature (*engine));

    // The same device again is no change.
    session->audioDevicesChanged();
    EXPECT_EQ (host.feedNotes.size(), 1);
}
