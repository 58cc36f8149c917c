// The session window's timer keeps a return's solo state in step (the channel commands, the
// co-edits they queue, the focused channel as their default and the restarts a return's solo
// makes are tests/core/CoreChannelTests.cpp).
#include "daw/session/DawChannelDelays.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/snapshot/TrackQueries.h"
#include "tests/app/AppChannelFixture.h"
#include "tests/support/AudioGen.h"

#include "engine/model/Engine.h"

namespace
{
    namespace te = tracktion::engine;

    class AppChannelCommands : public app_channel::ChannelTest
    {
    protected:
        dawsession::DawEngineBehaviour& behaviour()
        {
            return dynamic_cast<dawsession::DawEngineBehaviour&> (w->getEngine().getEngineBehaviour());
        }
    };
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
