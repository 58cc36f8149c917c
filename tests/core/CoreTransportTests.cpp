// The transport cases on a headless session whose engine plays through the fake device:
// play/pause returns to where it started, continue resumes where the pause was, stop goes
// to the start, and seek checks its range; the host hears that the playhead went home.
#include "engine/devices/DeviceManager.h"
#include "engine/playback/TransportControl.h"

#include "tests/support/CoreSessionFixture.h"
#include "tests/support/FakeAudioDevice.h"

namespace core_transport_tests_detail
{
    namespace te = tracktion::engine;

    /** A host that counts the transport's news. */
    struct TransportHost : qtest::KeepingHost
    {
        void playheadReturned() override     { ++returns; }
        // An empty value means the deck has let go of the playhead, and only that is counted; a
        // held position is ignored.
        void deckPlayheadHeld (std::optional<double> seconds) override
        {
            if (! seconds.has_value())
                ++deckLeaves;
        }

        int returns = 0, deckLeaves = 0;
    };

    // Builds its own engine, because the playhead moves only when a test feeds blocks to the fake
    // device.
    class CoreTransport : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            // A shared flag, cleared so that no agent turn left over from elsewhere counts as
            // active in these tests.
            dawsession::agentTurnActiveFlag() = false;
            engine = std::make_unique<te::Engine> ("QuorvelTests");
            qtest::FakeAudioDeviceOptions o;
            o.sampleRate = 48000.0;
            o.numInputChannels = 0;
            fake = qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, o);
            session = dawcore::Session::open (*engine, home().getChildFile ("Song"), host);
            ASSERT_NE (session, nullptr);
        }

        // Goes from user to used: the transport stops, the device closes, then the session goes
        // before the engine it was opened on.
        void TearDown() override
        {
            // Either can be null when SetUp() stopped at a failed assertion.
            if (session != nullptr && session->edit() != nullptr)
                session->edit()->getTransport().stop (false, true);

            engine->getDeviceManager().deviceManager.closeAudioDevice();
            session.reset();
            engine.reset();
            TempHomeTest::TearDown();
        }

        te::TransportControl& transport()   { return session->edit()->getTransport(); }
        double position()                    { return transport().getPosition().inSeconds(); }

        juce::var run (const char* key, const juce::String& args = "{}")
        {
            return session->run (key, juce::JSON::parse (args));
        }

        /** Plays about a fifth of a second through the device, until the playhead has moved. */
        void playSome()
        {
            const auto from = position();

            // Blocks are pushed by hand, then messages are pumped until the position has followed.
            // Waiting for more than 0.05 s of movement is what lets a test starting at 10 s expect
            // a position past 10.05.
            for (int i = 0; i < 20; ++i)
                fake->processBlock();

            EXPECT_TRUE (qtest::pumpUntil ([&] { return position() > from + 0.05; }, 5000)) << "the playhead moves on";
        }

        TransportHost host;
        std::unique_ptr<te::Engine> engine;
        // Not owned here; the playing test asserts it before playSome() dereferences it.
        qtest::FakeAudioIODevice* fake = nullptr;
        std::unique_ptr<dawcore::Session> session;
    };
}

using namespace core_transport_tests_detail;

TEST_F (CoreTransport, PlayPauseReturnsToItsStartAndContinueResumesWhereItPaused)
{
    ASSERT_NE (fake, nullptr);
    auto& marks = session->transportMarks();
    // A start away from zero tells returning to the start of play apart from going to the start of
    // the song.
    EXPECT_TRUE ((bool) run ("transport.seek", R"({"position_s": 10})")["ok"]);
    EXPECT_TRUE ((bool) run ("transport.play_pause")["ok"]);
    EXPECT_TRUE (transport().isPlaying());
    playSome();
    // Taken before the pause, which moves the playhead back to 10 s.
    const auto playedTo = position();
    EXPECT_GT (playedTo, 10.05);

    EXPECT_TRUE ((bool) run ("transport.play_pause")["ok"]);
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_DOUBLE_EQ (position(), 10.0);
    // The pause keeps two places: the playhead returns to its start, while this mark remembers how
    // far it had played.
    EXPECT_NEAR (marks.continueS, playedTo, 0.02);

    EXPECT_TRUE ((bool) run ("transport.play_continue")["ok"]);
    EXPECT_TRUE (transport().isPlaying());
    EXPECT_NEAR (position(), marks.continueS, 0.02) << "it resumes from where the pause was";

    // Continue while playing stops where it is.
    playSome();
    const auto here = position();
    EXPECT_TRUE ((bool) run ("transport.play_continue")["ok"]);
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_NEAR (position(), here, 0.02);
    // Had this acted like play_pause, the playhead would be back at its starting point.
    EXPECT_GT (position(), 10.05);

    EXPECT_TRUE ((bool) run ("transport.play_pause")["ok"]);
    playSome();
    EXPECT_TRUE ((bool) run ("transport.stop")["ok"]);
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_DOUBLE_EQ (position(), 0.0);
    // The mark holds where playback was when stopped, not the zero the playhead was sent to.
    EXPECT_GT (marks.lastStopS, 10.0);
}

TEST_F (CoreTransport, EveryPlayPauseStopAndSeekFirstLeavesTheDecksPlayback)
{
    struct Case { const char* key; const char* args; };

    for (const auto c : { Case { "transport.play_pause", "{}" }, Case { "transport.play_continue", "{}" },
                          Case { "transport.stop", "{}" }, Case { "transport.return_to_start", "{}" },
                          Case { "transport.seek", R"({"position_s": 3})" } })
    {
        SCOPED_TRACE (c.key);
        // The host's count runs on through all the cases, so each one is measured from its own
        // baseline.
        const int leftBefore = host.deckLeaves;
        session->enterDeckPlayback (false);
        // Makes sure the deck really holds playback, or the check after the command would pass
        // without anything having changed.
        ASSERT_TRUE (session->deck().playback);
        EXPECT_TRUE ((bool) run (c.key, c.args)["ok"]);
        EXPECT_FALSE (session->deck().playback) << "the deck hands playback back";
        EXPECT_EQ (host.deckLeaves, leftBefore + 1) << "the arrangement's playhead follows again";
        // The play commands leave the transport running. Without this stop the play_continue case
        // would begin while playing and pause instead of start.
        transport().stop (false, true);
    }
}

TEST_F (CoreTransport, SeekChecksItsRangeAndReturnToStartGoesHome)
{
    // The upper end, 48 hours in seconds, is itself allowed; half a second more is refused below.
    EXPECT_TRUE ((bool) run ("transport.seek", R"({"position_s": 172800})")["ok"]);
    EXPECT_DOUBLE_EQ (position(), 172800.0);

    // Past the timeline's end the frame's number check answers first.
    EXPECT_FALSE ((bool) run ("transport.seek", R"({"position_s": 172800.5})")["ok"]);
    EXPECT_EQ (run ("transport.seek", R"({"position_s": -1})")["error"].toString(), "transport.seek: position_s -1 is outside 0..172800");
    EXPECT_EQ (run ("transport.seek", "{}")["error"].toString(), "transport.seek: position_s is missing");
    EXPECT_DOUBLE_EQ (position(), 172800.0) << "a refused seek moves nothing";

    // Seeking does not report a return, so the single count below comes from return_to_start
    // alone.
    EXPECT_EQ (host.returns, 0);
    EXPECT_TRUE ((bool) run ("transport.return_to_start")["ok"]);
    EXPECT_DOUBLE_EQ (position(), 0.0);
    EXPECT_EQ (host.returns, 1) << "the views follow the playhead home";
}

TEST_F (CoreTransport, AHostWithNoOutputKeepsTheTransportWhereItIs)
{
    struct NoOutputHost : qtest::KeepingHost
    {
        // Answering true keeps playback from starting; the host gives the reason on its own status
        // line.
        bool refusesPlay() override { status ("no audio output"); return true; }
    };

    // Declared before the session that refers to it, so it is destroyed after that session.
    NoOutputHost quiet;
    auto other = dawcore::Session::open (*engine, home().getChildFile ("Quiet"), quiet);
    ASSERT_NE (other, nullptr);
    auto& t = other->edit()->getTransport();
    t.setPosition (te::TimePosition::fromSeconds (3.0));

    for (auto* key : { "transport.play_pause", "transport.play_continue" })
    {
        // The command still answers ok: a host that declines to play is not treated as a command
        // error.
        EXPECT_TRUE ((bool) other->run (key, {})["ok"]) << key;
        EXPECT_FALSE (t.isPlaying()) << key;
    }

    EXPECT_DOUBLE_EQ (t.getPosition().inSeconds(), 3.0) << "the clock stays where it is";
    EXPECT_TRUE (quiet.saw ("no audio output"));
}
