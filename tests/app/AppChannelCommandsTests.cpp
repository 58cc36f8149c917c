// A channel's moves through the session window: the co-edits queued for the brain, the focused
// channel as the default, the playback restarts a return's solo makes, the spectrogram and the
// timer's routing pass.
#include "daw/session/DawChannelDelays.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/snapshot/TrackQueries.h"
#include "tests/app/AppChannelFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/LiveMeterFeed.h"

#include "engine/model/Engine.h"

namespace
{
    namespace te = tracktion::engine;
    using app_channel::errorOf;
    using app_channel::expectOk;
    using app_channel::text;

    class AppChannelCommands : public app_channel::ChannelTest
    {
    protected:
        bool queued (const juce::String& coedit)   { return w->queuedCoedits().contains (coedit); }

        dawsession::DawEngineBehaviour& behaviour()
        {
            return dynamic_cast<dawsession::DawEngineBehaviour&> (w->getEngine().getEngineBehaviour());
        }
    };
}

TEST_F (AppChannelCommands, TheWindowTellsTheBrainOfItsMovesAndTheFocusedChannelIsTheDefault)
{
    expectOk (run ("track.set_pan", R"({"track": "Vox", "pan": -0.5})"));
    EXPECT_TRUE (queued ("/api/set_stem?stem=Vox&pan=-0.500"));
    expectOk (run ("track.set_gain", R"({"track": "Vox", "gain_db": -6})"));
    EXPECT_TRUE (queued ("/api/set_stem?stem=Vox&gain_db=-6.00"));
    expectOk (run ("track.set_mute", R"({"track": "Vox", "muted": true})"));
    EXPECT_TRUE (queued ("/api/set_stem?stem=Vox&muted=true"));

    w->focusedNode = "Kick";
    const auto toggled = run ("track.mute_toggle");
    EXPECT_EQ (juce::JSON::toString (toggled, true), R"({"ok": true, "track": "Kick", "muted": true})");
    EXPECT_TRUE (s->kick->isMuted (false));
    w->focusedNode = {};
    EXPECT_EQ (errorOf (run ("track.mute_toggle")), "no track selected");
}

TEST_F (AppChannelCommands, SoloingAReturnRestartsPlaybackOnceUnlessATakeOrExportRuns)
{
    int restarts = 0;
    auto previous = edit().onRestartPlayback;
    edit().onRestartPlayback = [&] { ++restarts; if (previous) previous(); };

    expectOk (run ("track.solo", R"({"track": "return:A"})"));
    EXPECT_TRUE (behaviour().returnSoloActive.load());
    EXPECT_EQ (restarts, 1);
    w->syncReturnSolo();
    EXPECT_EQ (restarts, 1) << "an unchanged signature changes nothing";

    // During a take or an export the returns stay safe, and the graph is left alone.
    for (int way = 0; way < 2; ++way)
    {
        s->ret->setSoloIsolate (false);
        w->takeFlag = way == 0;
        w->exportRunning = way == 1;
        s->ret->setSolo (false);
        w->syncReturnSolo();
        EXPECT_TRUE (s->ret->isSoloIsolate (false));
        EXPECT_EQ (restarts, 1);
        EXPECT_TRUE (behaviour().returnSoloActive.load());
        s->ret->setSolo (true);
    }

    w->takeFlag = false;
    w->exportRunning = false;
    edit().onRestartPlayback = previous;
}

TEST_F (AppChannelCommands, SpectrogramReadsTheTapsHistoryInRows)
{
    EXPECT_EQ (errorOf (run ("track.spectrogram", R"({"window_s": 0.5})")), "window_s is 0.5 - the history holds 1 to 60 seconds");
    EXPECT_EQ (errorOf (run ("track.spectrogram")),
               text ("no played audio in 'master' yet \xe2\x80\x94 the spectrogram history fills while the transport runs (play the section first)"));
    EXPECT_EQ (errorOf (run ("track.spectrogram", R"({"track": "Nope"})")), "unknown track: Nope");

    // The test drains the chain's meters itself: stereo noise through a low pass near 200 Hz,
    // whose bands fall with frequency.
    auto& chain = s->chainOf ("Vox");
    chain.feed.drain->remove (&chain.feed);
    chain.feed.meters.prepare (48000.0, 2);

    auto falling = [] (double seconds)
    {
        auto audio = qtest::audio::noise (0.5f, seconds, 48000.0, 2, 31);
        for (int ch = 0; ch < 2; ++ch)
        {
            float y = 0.0f;
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, y += 0.026f * (audio.getSample (ch, i) - y));
        }
        return audio;
    };

    juce::int64 fed = 0;
    qtest::meters::feed (chain.feed.meters, falling (25.0), fed);
    const auto rows = chain.readBandHistory (0, 40);
    ASSERT_EQ (rows.size(), 40u) << "a row every quarter second";
    double lowMid = 0.0;
    for (const auto& row : rows)
        lowMid += row.bands[2];

    auto reply = run ("track.spectrogram", R"({"track": "Vox", "window_s": 10})");
    EXPECT_EQ (reply["tap"].toString(), "output");
    EXPECT_EQ (reply["history"].size(), 40);
    EXPECT_DOUBLE_EQ ((double) reply["window_s"], 10.0);
    EXPECT_DOUBLE_EQ ((double) reply["row_s"], 0.3);
    EXPECT_NEAR ((double) reply["bands"][2]["mean_db"], lowMid / 40.0, 0.051) << "the meters' own rows";
    EXPECT_EQ ((int) reply["bands"][7]["hi_hz"], 20000);
    EXPECT_LT ((double) reply["band_tilt_db_per_oct"], 0.0) << "falling bands tilt down";

    qtest::meters::feed (chain.feed.meters, falling (50.0), fed);
    reply = run ("track.spectrogram", R"({"track": "Vox"})");
    EXPECT_EQ (reply["history"].size(), 60);
    EXPECT_EQ (reply["lufs_m"].size(), 60);
    EXPECT_DOUBLE_EQ ((double) reply["row_s"], 1.0);
    EXPECT_DOUBLE_EQ ((double) reply["window_s"], 60.0);

    chain.setChain (juce::JSON::parse (R"({"entries": [{"type": "spectrogram", "enabled": false}, {"type": "spectrogram"}]})"));
    juce::int64 tapFed = 0;
    qtest::meters::feed (chain.feed.tapMetersFor (1), falling (1.0), tapFed);
    EXPECT_EQ (run ("track.spectrogram", R"({"track": "Vox"})")["tap"].toString(), "spectrogram#1");
}

TEST_F (AppChannelCommands, TheTimersRoutingPassKeepsTheReturnSoloStateInStep)
{
    s->ret->setSolo (true);
    s->ret->setSoloIsolate (false);

    for (int tick = 0; tick < 15; ++tick)
        w->tickSlowBlock();

    EXPECT_TRUE (s->ret->isSoloIsolate (false));
    EXPECT_TRUE (behaviour().returnSoloActive.load());
    EXPECT_FALSE (w->getSession().channels().returnSoloSig.isEmpty());

    s->ret->setSolo (false);

    for (int tick = 0; tick < 15; ++tick)
        w->tickSlowBlock();

    EXPECT_FALSE (behaviour().returnSoloActive.load());
}
