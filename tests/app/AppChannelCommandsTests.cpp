// A channel's moves through the session window: the co-edits queued for the brain, the focused
// channel as the default, the playback restarts a return's solo makes and the timer's routing
// pass (the spectrogram is tests/core/CoreChannelTests.cpp).
#include "daw/session/DawChannelDelays.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/snapshot/TrackQueries.h"
#include "tests/app/AppChannelFixture.h"
#include "tests/support/AudioGen.h"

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
