// The transport cases on a session window whose engine plays through the fake device:
// play/pause returns to where it started, continue resumes where the pause was, stop goes
// to the start, and seek checks its range.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/playback/TransportControl.h"

#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    namespace te = tracktion::engine;

    // Each test builds its own window and engine in a temporary home. The device is driven by
    // hand, so the test decides how many blocks are played.
    class AppTransportCommands : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        // Borrowed, not owned: it must not be used once TearDown has closed the device.
        qtest::FakeAudioIODevice* fake = nullptr;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            qtest::FakeAudioDeviceOptions o;
            o.sampleRate = 48000.0;
            o.numInputChannels = 0;
            fake = qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o);
        }

        void TearDown() override
        {
            // Playback stops while the device is still open. The check on the edit covers a window
            // that has none open.
            if (w != nullptr && w->getEdit() != nullptr)
                w->getEdit()->getTransport().stop (false, true);

            // The device manager belongs to the window's engine, so the device is closed before
            // the window is reset.
            w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
            w.reset();
            TempHomeTest::TearDown();
        }

        te::TransportControl& transport()   { return w->getEdit()->getTransport(); }
        double position()                    { return transport().getPosition().inSeconds(); }

        // The arguments are JSON text, an empty object by default. The answer carries "ok", and a
        // refusal gives its reason in "error".
        juce::var run (const char* key, const juce::String& args = "{}")
        {
            return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
        }

        /** Plays about a fifth of a second through the device. */
        void playSome()
        {
            for (int i = 0; i < 20; ++i)
                fake->processBlock();

            // Running the message loop lets the transport take up the played position before a
            // test reads it.
            qtest::pumpFor (40);
        }
    };
}

TEST_F (AppTransportCommands, PlayPauseReturnsToItsStartAndContinueResumesWhereItPaused)
{
    ASSERT_NE (fake, nullptr);
    EXPECT_TRUE ((bool) run ("transport.seek", R"({"position_s": 10})")["ok"]);
    EXPECT_TRUE ((bool) run ("transport.play_pause")["ok"]);
    EXPECT_TRUE (transport().isPlaying());
    playSome();
    const auto playedTo = position();
    // The bound is well below the fifth of a second played, so it shows movement without depending
    // on exact timing.
    EXPECT_GT (playedTo, 10.05);

    EXPECT_TRUE ((bool) run ("transport.play_pause")["ok"]);
    EXPECT_FALSE (transport().isPlaying());
    // The start is restored exactly, while transportContinueS keeps the place playback had
    // reached, within 20 ms.
    EXPECT_DOUBLE_EQ (position(), 10.0);
    EXPECT_NEAR (w->transportContinueS, playedTo, 0.02);

    EXPECT_TRUE ((bool) run ("transport.play_continue")["ok"]);
    EXPECT_TRUE (transport().isPlaying());
    EXPECT_NEAR (position(), w->transportContinueS, 0.02) << "it resumes from where the pause was";

    // Continue while playing stops where it is.
    playSome();
    const auto here = position();
    EXPECT_TRUE ((bool) run ("transport.play_continue")["ok"]);
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_NEAR (position(), here, 0.02);
    // This rules out a return to 10.0, which is where play_pause would have gone.
    EXPECT_GT (position(), 10.05);

    EXPECT_TRUE ((bool) run ("transport.play_pause")["ok"]);
    playSome();
    EXPECT_TRUE ((bool) run ("transport.stop")["ok"]);
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_DOUBLE_EQ (position(), 0.0);
    // Stop moves the playhead to 0, but the place where it stopped is kept separately.
    EXPECT_GT (w->transportLastStopS, 10.0);
}

TEST_F (AppTransportCommands, SeekChecksItsRangeAndReturnToStartGoesHome)
{
    // The upper limit is part of the range: 172800 s is 48 hours, and half a second more is
    // refused below.
    EXPECT_TRUE ((bool) run ("transport.seek", R"({"position_s": 172800})")["ok"]);
    EXPECT_DOUBLE_EQ (position(), 172800.0);

    // Past the timeline's end the frame's number check answers first.
    EXPECT_FALSE ((bool) run ("transport.seek", R"({"position_s": 172800.5})")["ok"]);
    EXPECT_EQ (run ("transport.seek", R"({"position_s": -1})")["error"].toString(), "transport.seek: position_s -1 is outside 0..172800");
    EXPECT_EQ (run ("transport.seek", "{}")["error"].toString(), "transport.seek: position_s is missing");
    EXPECT_DOUBLE_EQ (position(), 172800.0) << "a refused seek moves nothing";

    EXPECT_TRUE ((bool) run ("transport.return_to_start")["ok"]);
    EXPECT_DOUBLE_EQ (position(), 0.0);
}
