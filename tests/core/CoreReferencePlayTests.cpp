// The reference played in place of the mix on a headless session: its gain from the measured
// loudness difference, where it starts (the song's playhead within its file, else its
// beginning), the host's player told to play and to stop, and the song playing on from its
// place when listening ends (not during a take, nor when it did not play).
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/MessageLoop.h"

#include "daw/core/ReferencePlay.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace core_reference_play_detail
{

    /** Keeps what the session asked of the player, one line each. */
    struct PlayerHost : qtest::KeepingHost
    {
        void playReference (const juce::File& file, float gain, double fraction) override
        {
            player.add ("play " + file.getFileName() + " " + juce::String (gain, 3) + " " + juce::String (fraction, 2));
        }
        void stopReference() override { player.add ("stop"); }

        juce::StringArray player;
    };

    class CoreReferencePlay : public qtest::SessionTestWith<PlayerHost>
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTestWith<PlayerHost>::SetUp();
            reference = home().getChildFile ("ref.wav");
            ASSERT_TRUE (qtest::audio::write (reference, qtest::audio::sine (440.0, 0.5f, 4.0, 44100.0), 44100.0));
        }

        tracktion::engine::TransportControl& transport() { return edit().getTransport(); }

        void placeSong (double seconds) { transport().setPosition (tracktion::engine::TimePosition::fromSeconds (seconds)); }

        juce::File reference;
    };
}

using core_reference_play_detail::CoreReferencePlay;

TEST (CoreReferencePlayGain, TheMeasuredDifferenceIsTakenBackWithinItsLimits)
{
    struct Case { juce::var delta; double gainDb; };
    const Case cases[] = { { juce::var(), 0.0 }, { 3.5, -3.5 }, { -6.0, 6.0 }, { -20.0, 12.0 }, { 30.0, -24.0 } };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (dawcore::referenceplay::gainFor (c.delta), c.gainDb) << c.delta.toString();
}

TEST_F (CoreReferencePlay, ItStartsWhereTheSongStandsWithinItsFileAndTheSongKeepsItsPlace)
{
    struct Case { double songAt; juce::var delta; const char* played; double fromS; };
    const Case cases[] = {
        { 2.0, 6.0, "play ref.wav 0.501 0.50", 2.0 },
        { 0.0, juce::var(), "play ref.wav 1.000 0.00", 0.0 },
        { 9.0, -40.0, "play ref.wav 3.981 0.00", 0.0 },    // past its end: from its beginning
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.songAt);
        host.player.clear();
        placeSong (c.songAt);
        dawcore::referenceplay::begin (*session, reference, c.delta);

        const auto& state = session->referencePlay();
        EXPECT_TRUE (state.listening);
        EXPECT_FALSE (state.songWasPlaying);
        EXPECT_NEAR (state.songPlayheadS, c.songAt, 1.0e-6);
        EXPECT_NEAR (state.fromS, c.fromS, 1.0e-6);
        EXPECT_EQ (host.player.joinIntoString ("|"), c.played);

        // Ended, the player stops; the song did not play, so it stays where it stood.
        placeSong (1.0);
        EXPECT_TRUE (dawcore::referenceplay::end (*session, true));
        EXPECT_FALSE (session->referencePlay().listening);
        EXPECT_EQ (host.player.joinIntoString ("|"), juce::String (c.played) + "|stop");
        EXPECT_FALSE (transport().isPlaying());
        EXPECT_NEAR (transport().getPosition().inSeconds(), 1.0, 1.0e-6);
        EXPECT_FALSE (dawcore::referenceplay::end (*session, true)) << "not listening: nothing to end";
    }

    // A file that cannot be read plays from its beginning.
    host.player.clear();
    placeSong (2.0);
    dawcore::referenceplay::begin (*session, home().getChildFile ("gone.wav"), juce::var());
    EXPECT_EQ (host.player.joinIntoString ("|"), "play gone.wav 1.000 0.00");
    EXPECT_NEAR (session->referencePlay().fromS, 0.0, 1.0e-6);
    dawcore::referenceplay::end (*session, false);
}

TEST_F (CoreReferencePlay, APlayingSongStopsAndPlaysOnFromItsPlaceUnlessATakeRuns)
{
    struct Case { bool returnToSong, taking, playsOn; };
    const Case cases[] = { { true, false, true }, { false, false, false }, { true, true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.returnToSong) + " " + juce::String ((int) c.taking));
        transport().stop (false, false);
        placeSong (1.5);
        transport().play (false);
        ASSERT_TRUE (qtest::pumpUntil ([this] { return transport().isPlaying(); }, 5000));

        dawcore::referenceplay::begin (*session, reference, juce::var());
        EXPECT_TRUE (session->referencePlay().songWasPlaying);
        EXPECT_FALSE (transport().isPlaying()) << "the song stops while the reference plays";
        const double kept = session->referencePlay().songPlayheadS;
        EXPECT_GE (kept, 1.5);

        placeSong (3.0);
        host.taking = c.taking;
        EXPECT_TRUE (dawcore::referenceplay::end (*session, c.returnToSong));
        host.taking = false;
        EXPECT_EQ (transport().isPlaying(), c.playsOn);

        if (c.playsOn)
            EXPECT_NEAR (transport().getPosition().inSeconds(), kept, 0.5) << "from its kept place";
        else
            EXPECT_NEAR (transport().getPosition().inSeconds(), 3.0, 1.0e-6);
    }

    transport().stop (false, false);
}
