// The model's upkeep that both clocks run (the window's timer and a headless session's own):
// the tempo handed to the devices that follow it, and the upkeep a session no window holds
// now runs too.
#include "daw/core/project/SessionClock.h"
#include "daw/core/project/SessionTicks.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_session_ticks_tests
{
    namespace te = tracktion::engine;
    using dawcore::sessionticks::TempoHand;

    class CoreSessionTicks : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            SessionTest::SetUp();
            // The test ticks the clock itself.
            session->clock()->stop();
        }

        te::SimplerPlugin& sampler()
        {
            if (trackNamed ("Keys") == nullptr)
            {
                dawsession::appendNamedTrack (edit(), "Keys", "midi");
                ok ("track.set_instrument", R"({"track": "Keys", "instrument": "sampler"})");
            }

            auto* s = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*trackNamed ("Keys")));
            EXPECT_NE (s, nullptr);
            return *s;
        }

        void looks (TempoHand& hand, int n, int tickSpan = 1)
        {
            for (int i = 0; i < n; ++i)
                dawcore::sessionticks::handTempo (*session, hand, tickSpan);
        }

        void setBpm (double bpm) { edit().tempoSequence.getTempo (0)->setBpm (bpm); }
    };
}

using namespace core_session_ticks_tests;

TEST_F (CoreSessionTicks, AHeldTempoReachesTheDevicesEveryTenthLookAndAChangeAtOnce)
{
    auto& keys = sampler();
    TempoHand hand;
    looks (hand, 3);
    const double tempo = hand.lastTempo;
    EXPECT_GT (tempo, 0.0);
    EXPECT_DOUBLE_EQ (keys.getSongTempo(), tempo);

    // Held: handed on when the count reaches its tenth look.
    hand.lastTempo = -1.0;            // looks changed: handed on at the next look
    looks (hand, 1);
    EXPECT_DOUBLE_EQ (hand.lastTempo, tempo);
    hand.looks = 0;
    hand.lastTempo = tempo + 1.0e-12; // the same tempo within the tolerance
    looks (hand, 9);
    EXPECT_DOUBLE_EQ (hand.lastTempo, tempo + 1.0e-12) << "not before the tenth look";
    looks (hand, 1);
    EXPECT_DOUBLE_EQ (hand.lastTempo, tempo);

    // A change reaches the sampler on the same look.
    setBpm (97.0);
    EXPECT_DOUBLE_EQ (dawcore::sessionticks::handTempo (*session, hand, 1), 97.0);
    EXPECT_DOUBLE_EQ (hand.lastTempo, 97.0);
    EXPECT_DOUBLE_EQ (keys.getSongTempo(), 97.0);

    // Resting (a span of three), an edit unchanged since the tempo was handed gets nothing
    // more; once it changes, the next look that counts hands the tempo again.
    keys.setSongTempo (50.0);
    looks (hand, 8, 3);
    EXPECT_DOUBLE_EQ (keys.getSongTempo(), 50.0) << "nothing new to hand an unchanged edit";
    ok ("track.rename", R"({"track": "Keys", "name": "Keys 1"})");
    looks (hand, 4, 3);
    EXPECT_DOUBLE_EQ (keys.getSongTempo(), 97.0);
}

TEST_F (CoreSessionTicks, TheHeadlessClockKeepsTheModelAsTheWindowsTimerDoes)
{
    // A track's stored output that the edit does not play yet, and a tempo the sampler was
    // never handed: one tick of the session's own clock routes the one and hands the other.
    setTrackCount (2);
    auto& bus = *te::getAudioTracks (edit())[0];
    auto& voice = *te::getAudioTracks (edit())[1];
    ok ("track.rename", R"({"track": "Audio 1", "name": "Bus"})");
    dawsession::setTrackOutputTarget (voice, "track:Bus", nullptr);
    ASSERT_NE (voice.getOutput().getDestinationTrack(), &bus);

    auto& keys = sampler();
    setBpm (133.0);
    keys.setSongTempo (50.0);

    session->clock()->tick();
    EXPECT_EQ (voice.getOutput().getDestinationTrack(), &bus);
    EXPECT_DOUBLE_EQ (keys.getSongTempo(), 133.0);

    // While a freeze renders, the upkeep waits.
    struct RenderingHost : qtest::KeepingHost
    {
        bool renderHeld() const override { return true; }
    };

    RenderingHost rendering;
    auto held = dawcore::Session::open (*engine, home().getChildFile ("Held"), rendering);
    ASSERT_NE (held, nullptr);
    held->clock()->stop();
    EXPECT_FALSE (dawcore::sessionticks::slowBlock (*held, {}));
    EXPECT_TRUE (dawcore::sessionticks::slowBlock (*session, {}));
}
