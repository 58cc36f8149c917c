// The reference track a headless session loads, as the session window loads it: the brain's
// match taken into the session (its brief, a failure keeping the earlier values), the project's
// stored reference loaded again when the project opens, and reference.listen by key playing it
// through the host's player level-matched from the song's place, and bringing the song back.
#include "tests/support/AudioGen.h"
#include "tests/support/CoreBrainFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include "daw/app/StoredIds.h"
#include "daw/core/Reference.h"
#include "daw/core/project/SessionClock.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace core_reference_tests
{
    /** An errand host with a player: what it was told to play, as lines and as the samples it
        plays first (the file read from the share of its length asked, at the gain asked). */
    struct PlayerHost : qtest::ErrandHost
    {
        // Gain and fraction stay out of the recorded line; a test judges them by the samples left
        // in `heard`. The gain is a linear factor, not decibels, as it is multiplied straight into
        // the samples.
        void playReference (const juce::File& file, float gain, double fraction) override
        {
            player.add ("play " + file.getFileName());
            const auto all = qtest::audio::read (file);
            // The fraction is a share of the file's length: 0.5 of a 4 s file at 44100 Hz (176400
            // samples) starts at sample 88200.
            const int from = (int) std::lround (fraction * all.getNumSamples());
            // Keeps at most 4410 samples, a tenth of a second at 44100 Hz. Fewer remain near the
            // end of the file, and the outer jmax gives an empty buffer instead of a negative size
            // when the start lies past it.
            heard.setSize (1, juce::jmax (0, juce::jmin (4410, all.getNumSamples() - from)));
            heard.copyFrom (0, 0, all, 0, from, heard.getNumSamples());
            heard.applyGain (gain);
        }
        void stopReference() override
        {
            player.add ("stop");
            // Emptied so that a test can tell a stopped player from one that still holds the last
            // excerpt.
            heard.setSize (1, 0);
        }

        // Answers from the flag whatever file is asked about, so a test can let the reference run
        // out without playing any audio.
        bool referencePlays (const juce::File&) const override { return stillPlays; }

        juce::StringArray player;
        juce::AudioBuffer<float> heard;
        /** Whether the player still plays the reference. */
        bool stillPlays = true;
    };

    class CoreReference : public qtest::StandInBrainTest<qtest::SessionTestWith<PlayerHost>>
    {
    protected:
        juce::var listen (const juce::String& args) { return run ("reference.listen", args); }

        // Serves as the condition for pumpUntil: the brain's answer arrives while the message loop
        // runs, so it has to be polled, not read straight after the request.
        bool matched() const { return session->loadedReference().matched; }
    };
}

using core_reference_tests::CoreReference;

// Needs no session or brain, only a temporary home, because the brief shortens paths below the
// home to "~".
class CoreReferenceModel : public qtest::TempHomeTest {};

TEST_F (CoreReferenceModel, TheMatchFillsTheReferenceAndItsBriefAndAFailureKeepsTheEarlierValues)
{
    // Only the path's text matters here; no file is created at it.
    const auto ref = home().getChildFile ("Music/ref.wav").getFullPathName();

    // `bands` counts the bands kept in the loaded reference, which can be more than the brief
    // mentions.
    struct Case { juce::String json; const char* brief; size_t bands; };
    // The cases fix how the brief is worded. Small differences are left out: -0.5, 0.9 and -0.2 dB
    // go unnamed while 2 dB is named, and with none left the balance "already matches". At most
    // three bands are named, so d at 2 dB is dropped although all four are kept. A missing
    // loudness drops its sentence, a missing path falls back to the name, and a path outside the
    // home is written in full.
    const Case cases[] = {
        { R"({"ok": true, "name": "ref", "path": ")" + ref + R"(", "lufs_i": -9.5,
              "bands": [{"band": "sub", "delta_db": 4}, {"band": "mid", "delta_db": -0.5}, {"band": "high_mid", "delta_db": -2}]})",
          "Match the reference '~/Music/ref.wav'. Target loudness -9.5 LUFS integrated. Shape the tonal balance toward it: "
          "more sub (+4.0 dB), less high mid (-2.0 dB).", 3 },
        { R"({"ok": true, "name": "ref", "path": ")" + ref + R"(", "lufs_i": -14,
              "bands": [{"band": "air", "delta_db": 0.9}, {"band": "bass", "delta_db": -0.2}]})",
          "Match the reference '~/Music/ref.wav'. Target loudness -14.0 LUFS integrated. The tonal balance already matches; "
          "focus on loudness.", 2 },
        { R"({"ok": true, "name": "Ref Song", "bands": [{"band": "a", "delta_db": 5}, {"band": "b", "delta_db": -4},
              {"band": "c", "delta_db": 3}, {"band": "d", "delta_db": 2}]})",
          "Match the reference 'Ref Song'. Shape the tonal balance toward it: more a (+5.0 dB), less b (-4.0 dB), more c (+3.0 dB).", 4 },
        { R"({"ok": true, "path": "/srv/refs/x.wav"})",
          "Match the reference '/srv/refs/x.wav'. The tonal balance already matches; focus on loudness.", 0 },
    };

    for (const auto& c : cases)
    {
        dawcore::LoadedReference loaded;
        EXPECT_TRUE (dawcore::reference::take (loaded, juce::JSON::parse (c.json)));
        EXPECT_TRUE (loaded.matched);
        EXPECT_FALSE (loaded.loading);
        EXPECT_EQ (loaded.brief, c.brief);
        EXPECT_EQ (loaded.bands.size(), c.bands);
    }

    // Loading clears the match; a failure says so and keeps what the earlier match left.
    dawcore::LoadedReference loaded;
    // Gives the later failure something to keep: a path and a loudness difference of 2 dB.
    dawcore::reference::take (loaded, juce::JSON::parse (R"({"ok": true, "name": "Ref", "path": "/tmp/r.wav", "lufs_delta_db": 2,
                                                             "bands": [{"band": "sub", "delta_db": 0.5}]})"));
    dawcore::reference::setLoading (loaded);
    EXPECT_TRUE (loaded.loading);
    EXPECT_EQ (loaded.name, juce::String::fromUTF8 ("analyzing\xe2\x80\xa6"));
    EXPECT_TRUE (loaded.bands.empty());
    EXPECT_FALSE (loaded.matched);

    // The failed answer carries neither path nor loudness, so the two values checked last can only
    // come from the first take; setLoading must not clear them either.
    EXPECT_FALSE (dawcore::reference::take (loaded, juce::JSON::parse (R"({"ok": false, "error": "unreadable"})")));
    EXPECT_EQ (loaded.name, "load failed");
    EXPECT_FALSE (loaded.matched);
    EXPECT_FALSE (loaded.loading);
    EXPECT_EQ (loaded.path, "/tmp/r.wav");
    EXPECT_EQ ((double) loaded.loudnessDelta, 2.0);
}

TEST_F (CoreReferenceModel, TheBandsRangesByName)
{
    struct Case { const char* band; bool known; double lo, hi; };
    const Case cases[] = { { "sub", true, 20.0, 60.0 },          { "low_mid", true, 150.0, 400.0 },
                           { "presence", true, 2000.0, 4000.0 }, { "air", true, 8000.0, 20000.0 },
                           { "mids", false, 0.0, 0.0 },          { "", false, 0.0, 0.0 } };

    for (const auto& c : cases)
    {
        // Declared inside the loop so that an unknown band is checked against zeros and not
        // against the range of the band before it.
        double lo = 0.0, hi = 0.0;
        EXPECT_EQ (dawcore::reference::bandRange (c.band, lo, hi), c.known) << c.band;
        EXPECT_DOUBLE_EQ (lo, c.lo) << c.band;
        EXPECT_DOUBLE_EQ (hi, c.hi) << c.band;
    }
}

TEST_F (CoreReference, ASavedProjectsReferenceLoadsAgainAndListensByKeyLevelMatchedFromTheSongsPlace)
{
    const qtest::ScopedEnv autobrain ("PELVARON_DAW_NO_AUTOBRAIN", {});
    // The same answer serves both the first load and the one after reopening. It carries no path,
    // yet the full path is expected below. The 6 dB difference becomes the -6 dB gain when
    // listening.
    useScript (R"({"methods": {"reference": {"result": {"ok": true, "name": "ref", "lufs_i": -10, "lufs_delta_db": 6,
                                                          "bands": [{"band": "sub", "delta_db": 3}]}}}})");
    const auto ref = folder.getChildFile ("refs").getChildFile ("ref.wav");
    ASSERT_TRUE (ref.getParentDirectory().createDirectory());
    ASSERT_TRUE (qtest::audio::write (ref, qtest::audio::sine (441.0, 0.5f, 4.0, 44100.0), 44100.0));

    EXPECT_EQ (juce::JSON::toString (listen (R"({"on": true})"), true),
               R"({"ok": false, "error": "no reference is loaded - agent.reference loads one"})");

    // Loaded by key: analysing until the brain's match arrives, then kept in the edit.
    ASSERT_TRUE ((bool) run ("agent.reference", R"({"path": )" + juce::JSON::toString (ref.getFullPathName()) + "}")["ok"]);
    // Has to be checked before the message loop is pumped, while the answer is still outstanding.
    EXPECT_TRUE (session->loadedReference().loading);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return matched(); }, 60000));
    // Stored relative to the project's folder, while the loaded reference holds the full path.
    EXPECT_EQ (edit().state[storedids::referencePath].toString(), "refs/ref.wav");

    // Opened again, the project's reference loads again by itself.
    reopen();
    // `owed` marks a stored reference that still waits for its match; it is set on opening and
    // cleared once the match is in.
    EXPECT_TRUE (session->loadedReference().owed);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return matched(); }, 60000));
    EXPECT_FALSE (session->loadedReference().owed);
    const auto& loaded = session->loadedReference();
    EXPECT_EQ (loaded.name, "ref");
    EXPECT_EQ (loaded.path, ref.getFullPathName());
    EXPECT_EQ (loaded.brief, "Match the reference '~/Song/refs/ref.wav'. Target loudness -10.0 LUFS integrated. Shape the tonal "
                             "balance toward it: more sub (+3.0 dB).");

    // Listening plays the reference 6 dB down from where the song stands, the song stopped.
    auto& transport = edit().getTransport();
    transport.setPosition (tracktion::engine::TimePosition::fromSeconds (2.0));
    const auto on = listen (R"({"on": true})");
    EXPECT_EQ (juce::JSON::toString (on, true), R"({"ok": true, "listening": true, "changed": true, "gain_db": -6.0, "from_s": 2.0})");
    EXPECT_EQ (host.player.joinIntoString ("|"), "play ref.wav");
    const auto original = qtest::audio::read (ref);
    ASSERT_EQ (host.heard.getNumSamples(), 4410);
    // The decibels as a linear factor: 10^(-6/20) is about 0.501, so the sine's peak of 0.5 comes
    // out near 0.25.
    const float gain = (float) std::pow (10.0, -6.0 / 20.0);

    // A period of the 441 Hz sine is 100 samples, so steps of 441 land on a different phase each
    // time and the ten checks compare more than one point of the wave.
    for (int i = 0; i < host.heard.getNumSamples(); i += 441)
        EXPECT_NEAR (host.heard.getSample (0, i), original.getSample (0, 88200 + i) * gain, 1.0e-4) << i;

    EXPECT_NEAR (host.heard.getMagnitude (0, 0, host.heard.getNumSamples()), 0.5f * gain, 0.01f);
    EXPECT_FALSE ((bool) listen (R"({"on": true})")["changed"]) << "on again does not restart it";
    EXPECT_EQ (host.player.size(), 1);

    // Off by the switch: the player stops and nothing plays; the song did not play, so it stays.
    EXPECT_EQ (juce::JSON::toString (listen ("{}"), true), R"({"ok": true, "listening": false, "changed": true})");
    EXPECT_EQ (host.player.joinIntoString ("|"), "play ref.wav|stop");
    EXPECT_EQ (host.heard.getNumSamples(), 0);
    EXPECT_FALSE (transport.isPlaying());

    // The file gone: refused with where it was.
    ASSERT_TRUE (ref.deleteFile());
    EXPECT_EQ (listen (R"({"on": true})")["error"].toString(), "the reference's file is gone: ~/Song/refs/ref.wav");
}

TEST_F (CoreReference, AReferenceThatStopsPlayingOrASongThatPlaysAgainEndsListening)
{
    const auto ref = home().getChildFile ("ref.wav");
    ASSERT_TRUE (qtest::audio::write (ref, qtest::audio::sine (441.0, 0.5f, 2.0, 44100.0), 44100.0));
    // Put straight into the session, so no brain run is needed; the path alone is enough to
    // listen.
    dawcore::reference::take (session->loadedReference(),
                              juce::JSON::parse (R"({"ok": true, "path": )" + juce::JSON::toString (ref.getFullPathName()) + "}"));

    struct Case { bool playerPlays, songPlays, ends; };
    // Listening goes on only while the player plays and the song stands; either change alone ends
    // it.
    const Case cases[] = { { true, false, false }, { false, false, true }, { true, true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.playerPlays) + " " + juce::String ((int) c.songPlays));
        ASSERT_TRUE ((bool) listen (R"({"on": true})")["listening"]);
        // Cleared after listening has begun, so the "play" line is gone and only what watchListen
        // causes is compared.
        host.player.clear();
        host.stillPlays = c.playerPlays;

        if (c.songPlays)
        {
            edit().getTransport().play (false);
            // The transport has to be seen playing before the watch looks, or the case could pass
            // for a standing song.
            ASSERT_TRUE (qtest::pumpUntil ([this] { return edit().getTransport().isPlaying(); }, 5000));
        }

        EXPECT_EQ (dawcore::reference::watchListen (*session), c.ends);
        EXPECT_EQ (session->referencePlay().listening, ! c.ends);
        EXPECT_EQ (host.player.joinIntoString ("|"), c.ends ? "stop" : "");
        EXPECT_EQ (edit().getTransport().isPlaying(), c.songPlays) << "the playhead is left as it is";
        // The song is stopped first and then listening is ended, which matters for the first case,
        // where the watch left it on. The next case thus starts with both at rest.
        edit().getTransport().stop (false, false);
        dawcore::reference::setListen (*session, false);
    }

    // The session's clock looks as the window's timer does: the song played again ends it.
    host.stillPlays = true;
    ASSERT_TRUE ((bool) listen (R"({"on": true})")["listening"]);
    ASSERT_NE (session->clock(), nullptr);
    // The clock is ticked by hand, once with the song standing and once with it playing, to show
    // that the tick itself runs the watch and ends listening only in the second state.
    session->clock()->tick();
    EXPECT_TRUE (session->referencePlay().listening) << "the song still stands";
    edit().getTransport().play (false);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return edit().getTransport().isPlaying(); }, 5000));
    session->clock()->tick();
    EXPECT_FALSE (session->referencePlay().listening);
    edit().getTransport().stop (false, false);
}
